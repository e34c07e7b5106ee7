#pragma once

#include <QDate>
#include <QObject>
#include <QString>

class AppState;

// How a GST return period was chosen.
enum class PeriodKind { month, quarter, custom };

// The return period every GST screen works on: a calendar month, a calendar quarter or a free range of
// days, both ends included. A plain value; the GST screens share one through gstPeriodProvider.
struct GstPeriod {
    PeriodKind kind = PeriodKind::month;
    QDate from{}; // first day
    QDate to{};   // last day (not the day after)

    // The month that holds the date.
    [[nodiscard]] static GstPeriod month(const QDate& date);
    // The calendar quarter (Jan–Mar, Apr–Jun, Jul–Sep, Oct–Dec) that holds the date.
    [[nodiscard]] static GstPeriod quarter(const QDate& date);
    [[nodiscard]] static GstPeriod custom(const QDate& from, const QDate& to);
    // The period offered at start: up to the 20th the previous month (its return is still being
    // prepared), from the 21st the current one.
    [[nodiscard]] static GstPeriod initial(const QDate& today);

    // The same stretch seen as another kind: a month or quarter is the one holding the last day, so a
    // quarter seen as a month is its last month; custom keeps both days.
    [[nodiscard]] GstPeriod as(PeriodKind other) const;
    // n months or quarters later (earlier when negative); a custom range is returned unchanged.
    [[nodiscard]] GstPeriod shift(int n) const;
    // "April 2024", "Apr–Jun 2024 (FY 2024-25)" (FY through the translation) or "01/04/2024 – 15/04/2024".
    [[nodiscard]] QString label() const;
    // The portal's return period code of the last day's month ("062024" for Apr–Jun 2024).
    [[nodiscard]] QString fp() const;

    // The period as a quarter-only selector shows it: a month becomes the quarter holding its last
    // day; a quarter or custom range stays.
    [[nodiscard]] GstPeriod forQuarterOnly() const;
    // Whether the next period may be chosen: it does not start after today.
    [[nodiscard]] bool canShiftForward(const QDate& today) const;
};

// The application-wide holder of the chosen GST period; kept in memory for the run, never stored.
class GstPeriodNotifier : public QObject {
    Q_OBJECT
public:
    // Starts at GstPeriod::initial(today).
    explicit GstPeriodNotifier(const QDate& today, QObject* parent = nullptr);

    [[nodiscard]] const GstPeriod& value() const { return value_; }
    // Replaces the held period; every watcher follows.
    void set(const GstPeriod& period);

Q_SIGNALS:
    void changed();

private:
    GstPeriod value_;
};

namespace gst_period {

// The one GST period holder of the run, made on first use with the state's clock and owned by the
// state, so every GST screen of the run shares it.
[[nodiscard]] GstPeriodNotifier& gstPeriodProvider(AppState& state);

} // namespace gst_period
