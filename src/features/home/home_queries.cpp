/*
 * Builds everything the home dashboard shows for one business, partly from repository reads and
 * partly from direct SQL aggregates, and shapes the rows into display lines. readDashboard calls
 * each reader in turn, among them salesCount, dashAlerts, recentTx and refusedCopies. recentTx
 * turns document rows and payment rows into RecentTx lines through docLine and paymentLine, then
 * merges the two lists by created_at. refusedCopies runs the bill checks again to build an editor
 * route that can open on the charge at fault. Nothing is kept between calls; each function reads
 * only through the Repo it is given.
 */
#include "features/home/home_queries.h"

#include "core/calc.h"
#include "core/constants.h"
#include "core/doc.h"
#include "core/errors.h"
#include "core/i18n.h"
#include "core/models.h"
#include "core/money_records.h"
#include "data/repo_checks.h"

#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>

namespace home_queries {

namespace {

// A database value as a real number: null (an aggregate over no rows) gives 0.
double n(const QVariant& value)
{
    return models::d(value);
}

// Rounds to the nearest whole number instead of truncating, so a count read back as 2.9999 still
// gives 3; a null aggregate gives 0 through n.
int count(const QVariant& value)
{
    return int(std::llround(n(value)));
}

QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

// A null created_at becomes an empty string, which is less than any non-empty time, so the
// newest-first sort in recentTx puts such lines last.
QString createdAt(const Row& row)
{
    const QVariant v = row[u"created_at"];
    return models::isNull(v) ? QString() : v.toString();
}

RecentTx docLine(const Row& row, const QDate& today)
{
    const Doc doc = Doc::fromRow(row);
    // Only ledger-type or cancelled documents get a payment status; for any other document the
    // line's status stays nullopt.
    const bool withStatus = doc.type.isLedger() || doc.isCancelled();
    // A document without a party shows "Cash sale" in the subtitle in place of the party, followed
    // by the short date.
    const QString party = doc.partyName.value_or(QString());
    return RecentTx{
        .kind = QStringLiteral("doc"),
        .title = i18n::tr(doc.type.shortLabel()) + QLatin1Char(' ') + doc.number,
        .subtitle = (party.isEmpty() ? tx("Cash sale") : party) + QStringLiteral(" · ") + calc::dateShort(doc.date.date()),
        .amount = doc.total,
        .link = QStringLiteral("/doc/") + doc.id,
        .createdAt = createdAt(row),
        .status = withStatus ? std::optional(doc.payStatus(today)) : std::nullopt,
    };
}

RecentTx paymentLine(const Row& row)
{
    const Payment p = Payment::fromRow(row);
    // Any direction other than exactly "in" is treated as an outgoing payment and gets kind "out".
    const bool in = p.direction == u"in";
    QStringList parts;
    // An absent or empty party is left out of the parts, so the subtitle then starts with the mode
    // label instead of a leading separator.
    if (p.partyName && !p.partyName->isEmpty())
        parts << *p.partyName;
    parts << i18n::tr(constants::modeLabel(p.mode)) << calc::dateShort(p.date.date());
    // trimmed() drops the trailing space left when the payment has no number, so the title is then
    // just "Payment in" or "Payment out".
    return RecentTx{
        .kind = in ? QStringLiteral("in") : QStringLiteral("out"),
        .title = QString(tx(in ? "Payment in" : "Payment out") + QLatin1Char(' ') + p.number.value_or(QString())).trimmed(),
        .subtitle = parts.join(QStringLiteral(" · ")),
        .amount = p.amount,
        .link = QStringLiteral("/money/payment/") + p.id,
        .createdAt = createdAt(row),
        .status = std::nullopt,
    };
}

// Caps each of the two queries and the merged list. Ten of each is enough, because the ten newest
// lines overall hold at most ten of either kind.
constexpr int recentLimit = 10;

} // namespace

QList<RecentTx> recentTx(Repo& repo, const QString& businessId, const QDate& today)
{
    QList<RecentTx> out;
    for (const Row& r : repo.db().query(QStringLiteral("SELECT * FROM documents WHERE business_id = ? AND deleted_at IS NULL "
                                                       "ORDER BY created_at DESC LIMIT ?"),
                                        {businessId, recentLimit}))
        out << docLine(r, today);
    for (const Row& r : repo.db().query(QStringLiteral("SELECT * FROM payments WHERE business_id = ? AND deleted_at IS NULL "
                                                       "ORDER BY created_at DESC LIMIT ?"),
                                        {businessId, recentLimit}))
        out << paymentLine(r);
    // Stable: on equal times documents stay ahead of payments, each in its query's order.
    std::stable_sort(out.begin(), out.end(), [](const RecentTx& a, const RecentTx& b) { return a.createdAt > b.createdAt; });
    // Up to 20 lines arrive (ten of each kind) and only the ten newest are kept, for example 7
    // documents and 3 payments.
    if (out.size() > recentLimit)
        out.resize(recentLimit);
    return out;
}

DashAlerts dashAlerts(Repo& repo, const QString& businessId, const QDate& today)
{
    Db& db = repo.db();
    DashAlerts out;
    // The conditions are those of the index of owed bills by due date, word for word, so that only
    // the overdue bills are read however many others there are.
    const std::optional<Row> owed = db.one(
        QStringLiteral("SELECT SUM(type = 'sale'), SUM(CASE type WHEN 'sale' THEN total - paid END), "
                       "SUM(type = 'purchase'), SUM(CASE type WHEN 'purchase' THEN total - paid END) "
                       "FROM documents WHERE business_id = ? AND deleted_at IS NULL AND status != 'cancelled' "
                       "AND total - paid > 0.009 AND due_date IS NOT NULL AND type IN (?, ?) AND due_date < ?"),
        {businessId, QStringLiteral("sale"), QStringLiteral("purchase"), calc::ymd(today)});
    // Each sum is null when no overdue bill of that type matches, and n and count turn null into
    // 0. SUM(type = ...) counts rows, each comparison adding 1 or 0, and the CASE without ELSE
    // gives null for the other type, which SUM skips. A bill owing 0.009 or less counts as
    // settled.
    const auto& o = owed->columns();
    out.overdueCount = count(o[0].second);
    out.overdueAmount = n(o[1].second);
    out.payableCount = count(o[2].second);
    out.payableAmount = n(o[3].second);

    // Only pending cheques count. With none, COUNT(*) gives 0 and SUM gives null, which n reads as
    // 0.
    const std::optional<Row> cheques =
        db.one(QStringLiteral("SELECT COUNT(*), SUM(amount) FROM cheques WHERE business_id = ? AND deleted_at IS NULL "
                              "AND status = 'pending'"),
               {businessId});
    out.chequeCount = count(cheques->columns()[0].second);
    out.chequeAmount = n(cheques->columns()[1].second);

    out.lowStockCount = repo.itemsCount(businessId, ItemQuery{.lowOnly = true});
    out.expiringCount = repo.expiringBatchCount(businessId, today);
    out.heldCount = count(db.scalar(QStringLiteral("SELECT COUNT(*) FROM held_bills WHERE business_id = ? AND deleted_at IS NULL"),
                                    {businessId}));
    return out;
}

int salesCount(Repo& repo, const QString& businessId, const QDate& from, const QDate& to)
{
    return count(repo.db().scalar(QStringLiteral("SELECT COUNT(*) FROM documents WHERE business_id = ? AND type = 'sale' "
                                                 "AND status != 'cancelled' AND deleted_at IS NULL AND date BETWEEN ? AND ?"),
                                  {businessId, calc::ymd(from), calc::ymd(to)}));
}

QList<RefusedCopy> refusedCopies(Repo& repo, const QString& businessId)
{
    QList<RefusedCopy> out;
    for (const RecurringRefusal& r : repo.recurringRefusals(businessId)) {
        // The bill's own checks run again on the bill as it now stands to find the field at fault; a
        // bill mended since, or one that cannot be read (the refusal says why), opens as a whole.
        QUrlQuery focus;
        // Stays empty when the bill cannot be read, so no fault is looked for and the route gets
        // no focus.
        std::optional<Doc> bill;
        try {
            // Only TypeError is caught here; any other error from the read leaves the function.
            bill = repo.doc(r.sourceDocId);
        } catch (const TypeError&) {
            // Opened as a whole: the refusal already says what could not be read.
        }
        const std::optional<checks::DocFault> fault = bill ? checks::docFault(*bill) : std::nullopt;
        // Only a charge HSN fault gets a focus; a fault in any other field still opens the bill as
        // a whole.
        if (fault && fault->field == checks::DocFault::Field::chargeHsn) {
            focus.addQueryItem(QStringLiteral("focus"), QStringLiteral("charge_hsn"));
            // The charge index from the fault picks the charge whose trimmed name is sent, for
            // example a charge "Freight" gives "/doc/<id>/edit?focus=charge_hsn&charge=Freight".
            focus.addQueryItem(QStringLiteral("charge"),
                               QString::fromUtf8(QUrl::toPercentEncoding(bill->charges[fault->charge].name.trimmed())));
        }
        QString route = QStringLiteral("/doc/") + r.sourceDocId + QStringLiteral("/edit");
        if (!focus.isEmpty())
            route += u'?' + focus.toString(QUrl::FullyEncoded);
        // Refusals keep the order in which the repository returns them.
        out.append({r, route});
    }
    return out;
}

DashFigures readDashboard(Repo& repo, const DashQuery& q)
{
    DashFigures f;
    const QString& biz = q.businessId;
    f.sales = repo.salesTotal(biz, q.from, q.to);
    f.bills = salesCount(repo, biz, q.from, q.to);
    f.collected = repo.collected(biz, q.from, q.to);
    const PartySummary parties = repo.partiesSummary(biz);
    f.receivable = parties.receivable;
    f.payable = parties.payable;
    // cashAndBank adds every account and cash only those whose kind is exactly "cash": a cash
    // account of 500 and a bank account of 1,200 give 1,700 and 500.
    for (const Account& a : repo.accounts(biz)) {
        f.cashAndBank += a.balance;
        if (a.kind == u"cash")
            f.cash += a.balance;
    }
    f.expenses = repo.expenseTotal(biz, q.from, q.to);
    f.purchases = repo.purchaseTotal(biz, q.from, q.to);
    // While profit is hidden the profit read is skipped and profit stays nullopt.
    if (!q.hideProfit)
        f.profit = repo.salesProfit(biz, q.from, q.to);
    // The daily sales and the alerts follow q.today, not the chosen range, so they stay the same
    // when the range changes. Top items do follow the range.
    f.days = repo.dailySales(biz, q.today);
    f.alerts = dashAlerts(repo, biz, q.today);
    f.recent = recentTx(repo, biz, q.today);
    f.topItems = repo.topItems(biz, q.from, q.to);
    f.refusals = refusedCopies(repo, biz);
    return f;
}

} // namespace home_queries
