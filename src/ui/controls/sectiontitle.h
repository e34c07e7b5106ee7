#pragma once

#include <QWidget>

class QLabel;

// A heading row: the bold title takes the free width, then an optional trailing control.
class SectionTitle : public QWidget {
    Q_OBJECT
public:
    explicit SectionTitle(const QString& title, QWidget* trailing = nullptr, QWidget* parent = nullptr);
    [[nodiscard]] QString title() const;

private:
    QLabel* title_;
};
