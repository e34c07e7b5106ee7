#pragma once

#include <QWidget>

class QBoxLayout;

// Form controls side by side with equal widths from a 600-pixel-wide window, stacked below that;
// 12 apart either way, aligned at the top. Follows the window as it is resized.
class FieldRow : public QWidget {
    Q_OBJECT
public:
    explicit FieldRow(const QList<QWidget*>& fields, QWidget* parent = nullptr);
    [[nodiscard]] bool isStacked() const;

private:
    void arrange(int windowWidth);
    QBoxLayout* layout_;
};
