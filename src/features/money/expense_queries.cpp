/*
 * Builds the SQL behind the expenses tab's three reads of one business's records. A shared WHERE
 * clause fixes the business, the kind, the period and skips rows whose deleted_at is set. Each
 * query method builds a fresh SqlFilter and runs it through Db, so the object holds nothing but
 * its Db and business id.
 */
#include "features/money/expense_queries.h"

#include "core/calc.h"
#include "core/db.h"
#include "core/models.h"
#include "data/repo_filter.h"
#include "data/repo_sql.h"

#include <algorithm>

namespace money {

namespace {

// The base clause shared by all three reads: the business, the kind (is_income stored as 1 or 0),
// no deleted_at, and the filter's date range added by SqlFilter::dates.
SqlFilter periodWhere(const QString& select, const QString& businessId, const ExpenseFilter& filter)
{
    SqlFilter where{select + QStringLiteral(" FROM expenses WHERE business_id = ? AND is_income = ? AND deleted_at IS NULL"),
                    {businessId, filter.income ? 1 : 0}};
    where.dates(filter.from, filter.to);
    return where;
}

// Adds the category and search to periodWhere. An empty pattern from containsPattern adds no
// search clause, so a blank search keeps every row.
SqlFilter listWhere(const QString& select, const QString& businessId, const ExpenseFilter& filter)
{
    SqlFilter where = periodWhere(select, businessId, filter);
    where.equals(u"category", filter.category);
    const QString like = repo_sql::containsPattern(filter.search);
    // The same pattern is bound four times, once per column, and backslash is named as the escape
    // character in each LIKE.
    if (!like.isEmpty()) {
        where.sql += QStringLiteral(" AND (category LIKE ? ESCAPE '\\' OR party_name LIKE ? ESCAPE '\\' "
                                    "OR note LIKE ? ESCAPE '\\' OR number LIKE ? ESCAPE '\\')");
        where.args << like << like << like << like;
    }
    return where;
}

} // namespace

ExpenseQueries::ExpenseQueries(Db& db, QString businessId)
    : db_(db)
    , biz_(std::move(businessId))
{
}

// Negative offset or limit is clamped to 0, so a negative limit returns no rows rather than an
// error.
QList<Expense> ExpenseQueries::page(const ExpenseFilter& filter, int offset, int limit)
{
    SqlFilter where = listWhere(QStringLiteral("SELECT *"), biz_, filter);
    where.sql += QStringLiteral(" ORDER BY date DESC, created_at DESC LIMIT ? OFFSET ?");
    where.args << std::max(0, limit) << std::max(0, offset);
    QList<Expense> out;
    db_.each(where.sql, where.args, [&](const Row& row) { out.append(Expense::fromRow(row)); });
    return out;
}

// One aggregate row over the same filter as page(); the sums are rounded to two places after
// conversion.
ExpenseTotals ExpenseQueries::totals(const ExpenseFilter& filter)
{
    const SqlFilter where =
        listWhere(QStringLiteral("SELECT COUNT(*) AS n, SUM(amount) AS s, SUM(tax_amount) AS t"), biz_, filter);
    const auto row = db_.one(where.sql, where.args);
    ExpenseTotals out;
    if (row) {
        out.count = int(row->value(u"n").toLongLong());
        out.total = calc::round2(models::d(row->value(u"s")));
        out.tax = calc::round2(models::d(row->value(u"t")));
    }
    return out;
}

// Uses periodWhere, not listWhere, so choosing a category or searching does not change the bars.
// COALESCE folds NULL categories into the empty name, and the second sort key orders equal sums by
// name.
ExpenseBreakdown ExpenseQueries::breakdown(const ExpenseFilter& filter)
{
    SqlFilter where = periodWhere(QStringLiteral("SELECT COALESCE(category, '') AS c, SUM(amount) AS s"), biz_, filter);
    where.sql += QStringLiteral(" GROUP BY c ORDER BY s DESC, c");
    ExpenseBreakdown out;
    db_.each(where.sql, where.args, [&](const Row& row) {
        out.append({row.value(u"c").toString(), calc::round2(models::d(row.value(u"s")))});
    });
    return out;
}

} // namespace money
