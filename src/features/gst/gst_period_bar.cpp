/*
 * A card-style bar for choosing the shared GST period: a segmented month, quarter or custom
 * choice, previous and next arrows, and a label button that opens a date-range picker. Every
 * change goes to the shared holder through set, and the bar redraws only from the holder's changed
 * signal, so all bars and screens stay in step. In quarter-only mode the month choice is left out,
 * and a held month is shown as its quarter without changing what is held. The bar switches between
 * one line and two as its width changes.
 */
#include "features/gst/gst_period_bar.h"

#include "core/i18n.h"
#include "state/appstate.h"
#include "ui/controls/buttons.h"
#include "ui/controls/segmentedbutton.h"
#include "ui/date_range.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/theme.h"

#include <QBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>

namespace {

QString say(const char* text)
{
    return i18n::tr(QString::fromUtf8(text));
}

// GST began on 1 July 2017; nothing before it can be filed.
const QDate gstStart(2017, 7, 1);
// How far past today a custom range may reach.
constexpr int daysAhead = 31;

// The segment key for a kind; these strings must match the keys given to the SegmentedButton, or
// setValue finds no segment.
QString kindKey(PeriodKind kind)
{
    switch (kind) {
    case PeriodKind::month: return QStringLiteral("month");
    case PeriodKind::quarter: return QStringLiteral("quarter");
    case PeriodKind::custom: break;
    }
    return QStringLiteral("custom");
}

} // namespace

GstPeriodBar::GstPeriodBar(AppState& state, bool quarterOnly, QWidget* parent)
    : QFrame(parent), state_(state), holder_(gst_period::gstPeriodProvider(state)), quarterOnly_(quarterOnly)
{
    setObjectName(QStringLiteral("gst_period_bar"));
    ui::setKind(this, "card");
    lines_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    lines_->setContentsMargins(12, 8, 12, 8);
    lines_->setSpacing(10);

    QList<SegmentedButton::Segment> segments;
    if (!quarterOnly_)
        segments.append({QStringLiteral("month"), say("Month")});
    segments.append({QStringLiteral("quarter"), say("Quarter")});
    segments.append({QStringLiteral("custom"), say("Custom")});
    kinds_ = new SegmentedButton(segments, kindKey(shown().kind));
    kinds_->setObjectName(QStringLiteral("gst_period_kinds"));
    connect(kinds_, &SegmentedButton::chosen, this, [this](const QString& kind) {
        ui::guard(this, say("Something went wrong"), [this, kind] { choose(kind); });
    });
    lines_->addWidget(kinds_);

    arrowsRow_ = new QWidget;
    auto* row = new QHBoxLayout(arrowsRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    prev_ = ui::iconButton(Icon::chevronLeft, say("Previous"));
    prev_->setObjectName(QStringLiteral("gst_period_prev"));
    next_ = ui::iconButton(Icon::chevronRight, say("Next"));
    next_->setObjectName(QStringLiteral("gst_period_next"));
    label_ = ui::textButton(QString());
    label_->setObjectName(QStringLiteral("gst_period_label"));
    label_->setMinimumWidth(60);
    label_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QFont bold = label_->font();
    bold.setBold(true);
    label_->setFont(bold);
    connect(prev_, &QToolButton::clicked, this, [this] { holder_.set(shown().shift(-1)); });
    // Checks canShiftForward again at click time, as well as through the enabled state, so the
    // period never moves to one starting after today.
    connect(next_, &QToolButton::clicked, this, [this] {
        if (shown().canShiftForward(state_.now().date()))
            holder_.set(shown().shift(1));
    });
    connect(label_, &QPushButton::clicked, this, &GstPeriodBar::pickRange);
    // The filter catches the label's own resizes, so its text is re-elided to the label's new
    // width.
    label_->installEventFilter(this);
    row->addWidget(prev_);
    row->addWidget(label_, 1);
    row->addWidget(next_);
    lines_->addWidget(arrowsRow_, 1);

    // refresh also runs once now, so the controls match the held period before any change.
    connect(&holder_, &GstPeriodNotifier::changed, this, &GstPeriodBar::refresh);
    refresh();
}

GstPeriod GstPeriodBar::shown() const
{
    return quarterOnly_ ? holder_.value().forQuarterOnly() : holder_.value();
}

void GstPeriodBar::choose(const QString& kind)
{
    if (kind == QLatin1String("custom")) {
        // The segment returns to the current kind at once. The period becomes custom only when the
        // picker returns a range, so a cancelled picker leaves everything as it was.
        kinds_->setValue(kindKey(shown().kind)); // stays as it was until a range is picked
        pickRange();
        return;
    }
    // Converting keeps the month or quarter of the last day; for example, custom 5–20 May 2024
    // turned into a quarter becomes Apr–Jun 2024.
    holder_.set(shown().as(kind == QLatin1String("month") ? PeriodKind::month : PeriodKind::quarter));
}

void GstPeriodBar::pickRange()
{
    const GstPeriod period = shown();
    // The picker opens on the shown period and allows dates from the GST start up to 31 days past
    // today.
    ui::pickDateRange(this, DateRange::custom(period.from, period.to), gstStart, state_.now().date().addDays(daysAhead),
                      [this](std::optional<std::pair<QDate, QDate>> picked) {
                          if (picked)
                              holder_.set(GstPeriod::custom(picked->first, picked->second));
                      });
}

void GstPeriodBar::refresh()
{
    const GstPeriod period = shown();
    kinds_->setValue(kindKey(period.kind));
    const bool arrows = period.kind != PeriodKind::custom;
    prev_->setVisible(arrows);
    next_->setVisible(arrows);
    // Next is disabled when the following period would start after today.
    next_->setEnabled(period.canShiftForward(state_.now().date()));
    label_->setToolTip(period.label());
    fitLabel();
}

void GstPeriodBar::fitLabel()
{
    const QString text = shown().label();
    // The room for text is the label's width less 24, never below zero; the full text is used when
    // it fits, otherwise it is cut at the right with an ellipsis.
    const int room = std::max(0, label_->width() - 24);
    label_->setText(label_->fontMetrics().horizontalAdvance(text) <= room ? text
                                                                          : label_->fontMetrics().elidedText(text, Qt::ElideRight, room));
}

void GstPeriodBar::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // One line when the choice and a readable label fit side by side, else the choice above the row.
    const int needed = kinds_->minimumSizeHint().width() + 2 * 44 + label_->fontMetrics().horizontalAdvance(shown().label())
                       + 24 + 60;
    lines_->setDirection(event->size().width() >= needed ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// The label's resize triggers a refit, and every event is still passed on, so the label handles
// its own resize as usual.
bool GstPeriodBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == label_ && event->type() == QEvent::Resize)
        fitLabel();
    return QFrame::eventFilter(watched, event);
}
