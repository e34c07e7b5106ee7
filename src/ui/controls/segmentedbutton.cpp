/*
 * Builds one checkable QPushButton per segment in a row with no spacing, tagged with style
 * properties for its position and brand form. A click sets value_ and emits chosen; mark() checks
 * each button whose value equals value_. minimumSizeHint asks only for the width the labels need,
 * and resizeEvent shows the icons only when the width also fits them.
 */
#include "ui/controls/segmentedbutton.h"

#include <algorithm>

#include "ui/controls/buttons.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>

namespace {
// The horizontal padding of a segment's label (the theme's segment style).
constexpr int segmentPadding = 12;

// The label's width in the selected segment's semi-bold type, with room to spare.
int labelWidth(const QString& label)
{
    // Measured at size 14 semi-bold, as the selected segment is drawn, plus 4 pixels to spare.
    return QFontMetrics(theme::current().font(14, QFont::DemiBold)).horizontalAdvance(label) + 4;
}
} // namespace

SegmentedButton::SegmentedButton(QList<Segment> segments, const QString& value, bool onBrand, QWidget* parent)
    : QWidget(parent), onBrand_(onBrand), segments_(std::move(segments)), value_(value)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (qsizetype i = 0; i < segments_.size(); ++i) {
        const Segment& s = segments_[i];
        auto* b = new QPushButton(s.label);
        b->setObjectName(QStringLiteral("segment_") + s.value);
        b->setCheckable(true);
        b->setCursor(Qt::PointingHandCursor);
        b->setProperty("kind", QStringLiteral("segment"));
        // A lone segment counts as "first", since that test comes before "last".
        b->setProperty("segment", i == 0 ? QStringLiteral("first")
                              : i == segments_.size() - 1 ? QStringLiteral("last") : QStringLiteral("middle"));
        b->setProperty("onBrand", onBrand);
        // The Ignored width policy lets the stretch of 1 below share the row evenly; the minimum
        // width keeps each label whole. A 50-pixel label gives 54 + 24 + 2 = 80.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        b->setMinimumWidth(labelWidth(s.label) + 2 * segmentPadding + 2);
        connect(b, &QPushButton::clicked, this, [this, v = s.value] {
            setValue(v);
            Q_EMIT chosen(v);
        });
        row->addWidget(b, 1);
        buttons_.append(b);
    }
    mark();
    // iconsShown_ starts false, so this call puts the icons on; the first resize takes them off
    // again if the row is too narrow.
    showIcons(true);
}

QSize SegmentedButton::minimumSizeHint() const
{
    return {widthFor(false), QWidget::minimumSizeHint().height()};
}

int SegmentedButton::widthFor(bool withIcons) const
{
    // The segments share the width equally, so the widest one decides.
    int widest = 0;
    for (qsizetype i = 0; i < segments_.size(); ++i) {
        const int text = labelWidth(segments_[i].label);
        // The icon's width plus 6 counts only when icons are asked for and the segment has one.
        const int icon = withIcons && segments_[i].icon ? buttons_[i]->iconSize().width() + 6 : 0;
        widest = std::max(widest, text + icon + 2 * segmentPadding + 2);
    }
    // Every segment gets the widest one's width: a widest of 80 across three segments asks for
    // 240.
    return widest * int(segments_.size());
}

void SegmentedButton::showIcons(bool on)
{
    // Returning when nothing changes avoids setting icons again on every resize.
    if (on == iconsShown_)
        return;
    iconsShown_ = on;
    for (qsizetype i = 0; i < segments_.size(); ++i) {
        QPushButton* b = buttons_[i];
        if (!segments_[i].icon)
            continue;
        if (!on) {
            ui::setFixedIcon(b, *segments_[i].icon, Qt::transparent); // also drops the theme's follow-up
            b->setIcon(QIcon());
        } else if (onBrand_) {
            ui::setFixedIcon(b, *segments_[i].icon, Qt::white);
        } else {
            ui::setThemedIcon(b, *segments_[i].icon, theme::Role::text);
        }
    }
}

void SegmentedButton::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Icons show only when the row is at least as wide as labels and icons together need.
    showIcons(width() >= widthFor(true));
}

void SegmentedButton::setValue(const QString& value)
{
    value_ = value;
    mark();
}

QPushButton* SegmentedButton::segment(const QString& value) const
{
    for (qsizetype i = 0; i < segments_.size(); ++i) {
        if (segments_[i].value == value)
            return buttons_[i];
    }
    return nullptr;
}

void SegmentedButton::mark()
{
    for (qsizetype i = 0; i < segments_.size(); ++i)
        buttons_[i]->setChecked(segments_[i].value == value_);
}
