#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// A labelled period that lists, reports and the dashboard filter by. A null QDate means no bound.
struct DateRange {
    QString label;
    QDate from; // first day, included; null: no lower bound
    QDate to;   // last day, included; null: no upper bound

    // The preset of a key (today, yesterday, week, month, last_month, fy, last_fy, all; any other key
    // gives "All time"), computed from `today` (the current date when null).
    [[nodiscard]] static DateRange presets(const QString& key, QDate today = {});
    // The preset keys in menu order.
    [[nodiscard]] static QStringList presetKeys();
    // A custom period ("Custom") from the first to the last day.
    [[nodiscard]] static DateRange custom(const QDate& from, const QDate& to);
    // The label, or "dd/MM/yyyy – dd/MM/yyyy" for a custom or unlabelled period with dates.
    [[nodiscard]] QString text() const;

    friend bool operator==(const DateRange&, const DateRange&) = default;
};
