#pragma once

#include "ui/controls/icons.h"

#include <QList>
#include <QWidget>

#include <optional>

class QPushButton;

// A row of two to four joined choices of which exactly one is selected. Each segment is a button named
// "segment_<value>". Choosing a segment selects it and emits chosen(value); setValue selects without
// emitting. `onBrand` gives the white form for the brand's coloured panel. Where the row is too narrow
// for the icons, the segments show their labels alone.
class SegmentedButton : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QString value;
        QString label;
        std::optional<Icon> icon{};
    };
    SegmentedButton(QList<Segment> segments, const QString& value, bool onBrand = false, QWidget* parent = nullptr);

    [[nodiscard]] QString value() const { return value_; }
    void setValue(const QString& value);
    [[nodiscard]] QPushButton* segment(const QString& value) const;

    [[nodiscard]] bool showsIcons() const { return iconsShown_; }
    [[nodiscard]] QSize minimumSizeHint() const override;

Q_SIGNALS:
    void chosen(const QString& value);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void mark();
    void showIcons(bool on);
    [[nodiscard]] int widthFor(bool withIcons) const;
    bool onBrand_;
    bool iconsShown_ = false;
    QList<Segment> segments_;
    QList<QPushButton*> buttons_;
    QString value_;
};
