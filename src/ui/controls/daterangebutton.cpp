/*
 * A chip button whose click pops up a menu of preset ranges and a custom entry just below it.
 * Either choice sets range_ and the chip's text, then emits rangeChosen; setRange alone emits
 * nothing. Presets are rebuilt from today_ at the moment one is chosen, so a menu built earlier
 * still counts from the current day.
 */
#include "ui/controls/daterangebutton.h"

#include "core/i18n.h"
#include "ui/controls/buttons.h"
#include "ui/dialogs.h"

#include <QMenu>

DateRangeButton::DateRangeButton(const DateRange& range, QWidget* parent) : QPushButton(parent), range_(range)
{
    setObjectName(QStringLiteral("date_range_button"));
    setProperty("kind", QStringLiteral("chip"));
    setToolTip(i18n::tr(QStringLiteral("Date range")));
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(18, 18));
    ui::setThemedIcon(this, Icon::calendar, theme::Role::primary);
    setText(range.text());

    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("date_range_menu"));
    for (const QString& key : DateRange::presetKeys()) {
        // Only the label is read here, so any fixed day serves; the range itself is recomputed
        // from today_() when the action fires.
        QAction* action = menu_->addAction(DateRange::presets(key, QDate(2000, 1, 1)).label);
        action->setData(key);
        connect(action, &QAction::triggered, this, [this, key] {
            setRange(DateRange::presets(key, today_()));
            Q_EMIT rangeChosen(range_);
        });
    }
    QAction* custom = menu_->addAction(i18n::tr(QStringLiteral("Custom")) + QStringLiteral("\u2026"));
    // Each action carries its key as data: a preset key, or "custom" for this one.
    custom->setData(QStringLiteral("custom"));
    connect(custom, &QAction::triggered, this, &DateRangeButton::openCustom);
    // The menu opens at the button's bottom-left corner, 4 pixels below it.
    connect(this, &QPushButton::clicked, this, [this] { menu_->popup(mapToGlobal(QPoint(0, height() + 4))); });
}

void DateRangeButton::setRange(const DateRange& range)
{
    range_ = range;
    setText(range.text());
}

void DateRangeButton::openCustom()
{
    const QDate today = today_();
    // A custom period may run from the first pickable date to a year after today; a closed picker
    // leaves the range unchanged.
    ui::pickDateRange(this, range_, ui::firstPickableDate(), today.addDays(365),
                      [this](std::optional<std::pair<QDate, QDate>> picked) {
                          if (!picked)
                              return;
                          setRange(DateRange::custom(picked->first, picked->second));
                          Q_EMIT rangeChosen(range_);
                      });
}
