#pragma once

#include <QWidget>

class QBoxLayout;

// Form controls side by side with equal widths from a 600-pixel-wide window, stacked below that;
// 12 apart either way, aligned at the top. Follows the window as it is resized. Side by side, the
// fields' labels take the height of the tallest, so that their boxes line up whatever script each label
// is written in (a line of Devanagari stands taller than one of Latin letters).
class FieldRow : public QWidget {
    Q_OBJECT
public:
    explicit FieldRow(const QList<QWidget*>& fields, QWidget* parent = nullptr);
    [[nodiscard]] bool isStacked() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void arrange(int windowWidth);
    void lineUpLabels();
    QBoxLayout* layout_;
};
