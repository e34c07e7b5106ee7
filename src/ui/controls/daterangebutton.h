#pragma once

#include "ui/date_range.h"

#include <QPushButton>

#include <functional>

class QMenu;

// A chip with a calendar icon and the period's text; its menu offers the eight presets and a custom
// period from the range picker. Reports every choice through rangeChosen (not for a closed picker).
class DateRangeButton : public QPushButton {
    Q_OBJECT
public:
    explicit DateRangeButton(const DateRange& range, QWidget* parent = nullptr);

    void setRange(const DateRange& range);
    [[nodiscard]] const DateRange& range() const { return range_; }
    // The day the presets count from; the current date by default (tests fix it).
    void setToday(std::function<QDate()> today) { today_ = std::move(today); }
    [[nodiscard]] QMenu* menu() const { return menu_; }

Q_SIGNALS:
    void rangeChosen(const DateRange& range);

private:
    void openCustom();
    DateRange range_;
    QMenu* menu_;
    std::function<QDate()> today_ = [] { return QDate::currentDate(); };
};
