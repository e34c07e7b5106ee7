#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

// A label-value row: the label takes the free width on the left (grey, or bold when emphasised), the
// value sits on the right in tabular figures (16 bold when emphasised, else 14 medium).
class KV : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool emphasised = false;
        QColor valueColor{}; // the text colour when invalid
    };
    KV(const QString& label, const QString& value, const Options& options, QWidget* parent = nullptr);
    KV(const QString& label, const QString& value, QWidget* parent = nullptr) : KV(label, value, Options{}, parent) {}

    void setValue(const QString& value);
    [[nodiscard]] QLabel* valueLabel() const { return value_; }

private:
    void refresh();
    Options options_;
    QLabel* label_;
    QLabel* value_;
};
