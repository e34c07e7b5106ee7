#include "ui/controls/segmentedbutton.h"

#include "ui/controls/buttons.h"

#include <QHBoxLayout>
#include <QPushButton>

SegmentedButton::SegmentedButton(QList<Segment> segments, const QString& value, bool onBrand, QWidget* parent)
    : QWidget(parent), segments_(std::move(segments)), value_(value)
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
        b->setProperty("pos", i == 0 ? QStringLiteral("first")
                              : i == segments_.size() - 1 ? QStringLiteral("last") : QStringLiteral("middle"));
        b->setProperty("onBrand", onBrand);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        if (s.icon) {
            if (onBrand)
                ui::setFixedIcon(b, *s.icon, Qt::white);
            else
                ui::setThemedIcon(b, *s.icon, theme::Role::text);
        }
        connect(b, &QPushButton::clicked, this, [this, v = s.value] {
            setValue(v);
            Q_EMIT chosen(v);
        });
        row->addWidget(b, 1);
        buttons_.append(b);
    }
    mark();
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
