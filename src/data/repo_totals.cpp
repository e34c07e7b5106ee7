/*
 * Works out a business's money figures for a period or for the last thirty days: net sales,
 * purchases, expenses, money collected, gross profit, sales by day and the five best-selling
 * items. Most document sums share one SQL tail and its three bound values. The tail ends with a
 * space and names only documents that are not deleted or cancelled, and each caller appends its
 * own "AND type ..." condition straight after it. Every figure is read fresh from the database,
 * and nothing is kept between calls.
 */
#include "data/repo.h"

#include "core/calc.h"

#include <QHash>

namespace {

// The counted documents of a business in a period; binds business id, from and to.
const QString& docsInPeriod()
{
    // Built once on first use and shared by every caller. The trailing space lets a caller append
    // its condition without one.
    static const QString sql = QStringLiteral(
        "FROM documents WHERE business_id = ? AND deleted_at IS NULL AND status != 'cancelled' "
        "AND date BETWEEN ? AND ? ");
    return sql;
}

QVariantList periodArgs(const QString& businessId, const QDate& from, const QDate& to)
{
    // The order must match the placeholders: business, then from, then to. The dates go in as ymd
    // text, so BETWEEN includes both ends.
    return {businessId, calc::ymd(from), calc::ymd(to)};
}

} // namespace

double Repo::salesTotal(const QString& businessId, const QDate& from, const QDate& to)
{
    // Returns count against sales: a sale of 1000 and a return of 200 in the period give 800.
    return db_.sum(QStringLiteral("SELECT SUM(CASE type WHEN 'sale' THEN total ELSE -total END) ") + docsInPeriod() +
                       QStringLiteral("AND type IN ('sale', 'sale_return')"),
                   periodArgs(businessId, from, to));
}

double Repo::purchaseTotal(const QString& businessId, const QDate& from, const QDate& to)
{
    return db_.sum(QStringLiteral("SELECT SUM(total) ") + docsInPeriod() + QStringLiteral("AND type = 'purchase'"),
                   periodArgs(businessId, from, to));
}

double Repo::expenseTotal(const QString& businessId, const QDate& from, const QDate& to)
{
    // Rows marked as income are left out, so only money spent is counted.
    return db_.sum(QStringLiteral("SELECT SUM(amount) FROM expenses WHERE business_id = ? AND deleted_at IS NULL "
                                  "AND is_income = 0 AND date BETWEEN ? AND ?"),
                   periodArgs(businessId, from, to));
}

double Repo::collected(const QString& businessId, const QDate& from, const QDate& to)
{
    // Only payments received are counted; outgoing ones are left out.
    return db_.sum(QStringLiteral("SELECT SUM(amount) FROM payments WHERE business_id = ? AND deleted_at IS NULL "
                                  "AND direction = 'in' AND date BETWEEN ? AND ?"),
                   periodArgs(businessId, from, to));
}

double Repo::grossProfit(const QString& businessId, const QDate& from, const QDate& to)
{
    return salesProfit(businessId, from, to).profit();
}

SalesProfit Repo::salesProfit(const QString& businessId, const QDate& from, const QDate& to)
{
    const std::optional<Row> r =
        db_.one(QStringLiteral("SELECT SUM(CASE type WHEN 'sale' THEN taxable ELSE -taxable END), "
                               "SUM(CASE type WHEN 'sale' THEN cost_total ELSE -cost_total END) ") +
                    docsInPeriod() + QStringLiteral("AND type IN ('sale', 'sale_return')"),
                periodArgs(businessId, from, to));
    // An aggregate without GROUP BY always gives one row, so r holds a value. Its first column is
    // net taxable value and its second is net cost.
    return {models::d(r->columns()[0].second), models::d(r->columns()[1].second)};
}

QList<DaySales> Repo::dailySales(const QString& businessId, const QDate& today)
{
    // Going back 29 days and including today gives 30 days in all.
    const QDate start = today.addDays(-29);
    QHash<QString, double> byDay;
    // Through the index of sums by type and date, which holds every column read: left to itself the
    // planner takes the index by date for its order and reads every document of the days from the table.
    for (const Row& r : db_.query(QStringLiteral("SELECT date, SUM(CASE type WHEN 'sale' THEN total ELSE -total END) AS amount "
                                                 "FROM documents INDEXED BY idx_docs_type_sums "
                                                 "WHERE business_id = ? AND deleted_at IS NULL "
                                                 "AND status != 'cancelled' AND type IN ('sale', 'sale_return') "
                                                 "AND date BETWEEN ? AND ? GROUP BY date"),
                                  {businessId, calc::ymd(start), calc::ymd(today)}))
        byDay.insert(r[u"date"].toString(), models::d(r[u"amount"]));
    QList<DaySales> out;
    out.reserve(30);
    // A day with no sales gets 0 from the hash. The key only matches if the stored date text has
    // calc::ymd's format.
    for (int i = 0; i < 30; ++i) {
        const QDate day = start.addDays(i);
        out.append({day, byDay.value(calc::ymd(day), 0.0)});
    }
    return out;
}

// Lines with an item are grouped by the item alone, because the CASE gives NULL for all of them.
// At most five rows come back, highest amount first and ties by name. The latest column is only
// used to pick the name.
Rows Repo::topItems(const QString& businessId, const QDate& from, const QDate& to)
{
    // Lines without an item are grouped by their text; the name shown is that of the group's latest line.
    return db_.query(QStringLiteral("SELECT item_id, name, qty, amount FROM ("
                                    "SELECT l.item_id AS item_id, l.name AS name, SUM(l.qty) AS qty, "
                                    "SUM(l.total) AS amount, MAX(d.date || d.created_at) AS latest "
                                    "FROM document_lines l JOIN documents d ON d.id = l.document_id "
                                    "WHERE d.business_id = ? AND d.deleted_at IS NULL AND d.status != 'cancelled' "
                                    "AND d.type = 'sale' AND d.date BETWEEN ? AND ? AND l.deleted_at IS NULL "
                                    "GROUP BY l.item_id, CASE WHEN l.item_id IS NULL THEN l.name END "
                                    ") ORDER BY amount DESC, name LIMIT 5"),
                     periodArgs(businessId, from, to));
}
