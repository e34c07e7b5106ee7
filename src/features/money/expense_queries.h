#pragma once

#include "core/money_records.h"

#include <QDate>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

class Db;

namespace money {

// What the expenses tab lists: one kind, a period (both ends included, an absent end open), one
// category or all, and a search text.
struct ExpenseFilter {
    bool income = false;
    std::optional<QDate> from{};
    std::optional<QDate> to{};
    std::optional<QString> category{};
    // Kept when the category, party name, note or number contains it, ignoring the case of Latin letters.
    QString search{};
};

// The figures over every record a filter keeps.
struct ExpenseTotals {
    int count = 0;
    double total = 0;
    double tax = 0;   // the GST input credit
};

// The period's sum per category, largest first (equal sums by name); a record without a category
// counts under an empty name.
using ExpenseBreakdown = QList<std::pair<QString, double>>;

// The paged and summed reads of one business's expenses and other income, for the expenses tab.
// Keeps no state; rows marked deleted are left out.
class ExpenseQueries {
public:
    ExpenseQueries(Db& db, QString businessId);

    // The records the filter keeps, newest first (by date, then creation), from position offset, at
    // most limit of them.
    [[nodiscard]] QList<Expense> page(const ExpenseFilter& filter, int offset, int limit);
    [[nodiscard]] ExpenseTotals totals(const ExpenseFilter& filter);
    // Over the filter's kind and period only: its category and search are not applied.
    [[nodiscard]] ExpenseBreakdown breakdown(const ExpenseFilter& filter);

private:
    Db& db_;
    QString biz_;
};

} // namespace money
