#include "data/repo.h"

#include "core/calc.h"
#include "core/constants.h"
#include "core/schema.h"
#include "data/repo_checks.h"
#include "data/repo_sql.h"

#include <algorithm>

namespace {

// What a document of a party adds to its balance: sales and purchase returns raise it, sales returns and
// purchases lower it, every other type leaves it.
const QString& docEffectSql()
{
    static const QString sql = QStringLiteral(
        "CASE type WHEN 'sale' THEN total WHEN 'purchase_return' THEN total "
        "WHEN 'sale_return' THEN -total WHEN 'purchase' THEN -total ELSE 0 END");
    return sql;
}

// What the ledger documents and payments of the party p add to its balance, each sum found through the
// party_id indexes of documents and payments; `bound` narrows both sums (empty: everything).
QString movementsExpr(const QString& bound)
{
    return QStringLiteral("(SELECT COALESCE(SUM(") + docEffectSql() + QStringLiteral("), 0) "
                          "FROM documents WHERE party_id = p.id AND deleted_at IS NULL AND status != 'cancelled' "
                          "AND type IN ('sale', 'sale_return', 'purchase', 'purchase_return')") + bound + QStringLiteral(") "
                          "+ (SELECT COALESCE(SUM(CASE direction WHEN 'in' THEN -amount ELSE amount END), 0) "
                          "FROM payments WHERE party_id = p.id AND deleted_at IS NULL") + bound + QStringLiteral(")");
}

// The balance of the party p as it stands: its opening balance and the running total of its documents
// and payments, kept in step with every change, so that a list of thousands of parties sums nothing.
const QString& balanceSql()
{
    static const QString sql = QStringLiteral("p.opening_balance + ") + schema::partyTotalSql(QStringLiteral("p.id"))
                               + QStringLiteral(" AS balance ");
    return sql;
}

// One party row with its balance and points.
const QString& partySelect()
{
    static const QString sql = QStringLiteral("SELECT p.*, p.rowid AS rid, ") + balanceSql() +
                               QStringLiteral(", (SELECT COALESCE(SUM(points), 0) FROM loyalty_txns "
                                              "WHERE business_id = p.business_id AND party_id = p.id "
                                              "AND deleted_at IS NULL) AS points FROM parties p ");
    return sql;
}

// Every party of a business with balance and points. loyalty_txns has no index on party_id, so its
// points are summed per party in one pass over the business's lines instead of one pass per party.
const QString& partyListSelect()
{
    static const QString sql = QStringLiteral("SELECT p.*, p.rowid AS rid, ") + balanceSql() +
                               QStringLiteral(", COALESCE(l.s, 0) AS points FROM parties p "
                                              "LEFT JOIN (SELECT party_id, SUM(points) AS s FROM loyalty_txns "
                                              "WHERE business_id = ?1 AND deleted_at IS NULL GROUP BY party_id) l "
                                              "ON l.party_id = p.id WHERE p.business_id = ?1 AND p.deleted_at IS NULL ");
    return sql;
}

// The type, search and group conditions of a party query on "parties p", appended to sql with their
// values (the business id is ?1, a search pattern ?2).
void partyConditions(const PartyQuery& query, QString& sql, QVariantList& args)
{
    if (query.type == u"customer")
        sql += QStringLiteral("AND p.type IN ('customer', 'both') ");
    else if (query.type == u"supplier")
        sql += QStringLiteral("AND p.type IN ('supplier', 'both') ");
    if (const QString like = repo_sql::containsPattern(query.search); !like.isEmpty()) {
        if (query.joinedSearch)
            sql += QStringLiteral("AND (COALESCE(p.name, '') || ' ' || COALESCE(p.phone, '') || ' ' || "
                                  "COALESCE(p.gstin, '') || ' ' || COALESCE(p.city, '') || ' ' || "
                                  "COALESCE(p.group_name, '')) LIKE ?2 ESCAPE '\\' ");
        else
            sql += QStringLiteral("AND (p.name LIKE ?2 ESCAPE '\\' OR p.phone LIKE ?2 ESCAPE '\\' "
                                  "OR p.gstin LIKE ?2 ESCAPE '\\') ");
        args << like;
    }
    if (query.group) {
        sql += QStringLiteral("AND p.group_name = ? ");
        args << *query.group;
    }
}

// The order of every party list: by name, ties in the order the parties were stored.
const QString partyOrder = QStringLiteral("ORDER BY name COLLATE NOCASE, rid");

bool keyedSort(const PartyQuery& query)
{
    return query.sort == u"balance" || query.sort == u"recent";
}

// The day of a party's latest live document or payment, or of its creation when later: the row x
// carries the party's id and created_at.
QString activityExpr(const QString& x)
{
    return QStringLiteral("MAX(COALESCE(substr(%1.created_at, 1, 10), ''), "
                          "COALESCE((SELECT substr(MAX(date), 1, 10) FROM documents WHERE party_id = %1.id "
                          "AND deleted_at IS NULL), ''), "
                          "COALESCE((SELECT substr(MAX(date), 1, 10) FROM payments WHERE party_id = %1.id "
                          "AND deleted_at IS NULL), ''))")
        .arg(x);
}

// ", <key> AS k" over the row x (which carries balance for the balance sort), or nothing in name order.
QString sortKeyColumn(const PartyQuery& query, const QString& x)
{
    if (query.sort == u"balance")
        return QStringLiteral(", ABS(%1.balance) AS k").arg(x);
    if (query.sort == u"recent")
        return QStringLiteral(", ") + activityExpr(x) + QStringLiteral(" AS k");
    return {};
}

// The order of a party list with its sort key k; ties by name, then as stored.
QString partyOrderBy(const PartyQuery& query, const QString& prefix = {})
{
    if (!keyedSort(query))
        return QStringLiteral("ORDER BY %1name COLLATE NOCASE, %1rid").arg(prefix);
    return QStringLiteral("ORDER BY %1k DESC, %1name COLLATE NOCASE, %1rid").arg(prefix);
}

// The balance filter over a row source that carries balance.
QString balanceWhere(const PartyQuery& query)
{
    if (query.filter == u"receivable")
        return QStringLiteral(" WHERE balance > 0.009 ");
    if (query.filter == u"payable")
        return QStringLiteral(" WHERE balance < -0.009 ");
    return QStringLiteral(" ");
}

// The ids (with name, rid and, when withKey, the sort key k) of the parties a query lists, unordered.
// Balances are summed only when the balance filter or the sort needs them.
QString listedParties(const PartyQuery& query, QVariantList& args, bool withKey)
{
    const bool byBalance = query.filter == u"receivable" || query.filter == u"payable"
                           || (withKey && query.sort == u"balance");
    QString sql = QStringLiteral("SELECT p.id, p.name, p.rowid AS rid, p.created_at");
    if (byBalance)
        sql += QStringLiteral(", ") + balanceSql();
    sql += QStringLiteral(" FROM parties p WHERE p.business_id = ?1 AND p.deleted_at IS NULL ");
    partyConditions(query, sql, args);
    return QStringLiteral("SELECT x.id, x.name, x.rid") + (withKey ? sortKeyColumn(query, QStringLiteral("x")) : QString())
           + QStringLiteral(" FROM (") + sql + QStringLiteral(") x") + balanceWhere(query);
}

// The parties of a party query, read one row at a time.
QList<Party> toParties(Db& db, const QString& sql, const QVariantList& args)
{
    QList<Party> out;
    db.each(sql, args, [&](const Row& r) { out.append(Party::fromRow(r)); });
    return out;
}

LedgerEntry openingLine(const QDateTime& date, double balance)
{
    return LedgerEntry{.date = date,
                       .label = QStringLiteral("Opening balance"),
                       .debit = balance > 0 ? balance : 0,
                       .credit = balance < 0 ? -balance : 0};
}

// A ledger line of a document row (id, kind = its type, number, date, amount = its total).
LedgerEntry docLine(const Row& r)
{
    const DocType type = DocType::of(r[u"kind"].toString());
    const double total = models::d(r[u"amount"]);
    const bool raises = type == DocType::sale || type == DocType::purchaseReturn;
    return LedgerEntry{.date = calc::parseDate(r[u"date"].toString()),
                       .label = type.label(),
                       .number = r[u"number"].toString(),
                       .debit = raises ? total : 0,
                       .credit = raises ? 0 : total,
                       .id = r[u"id"].toString()};
}

// A ledger line of a payment row (id, kind = its direction, number, date, amount, mode, reference).
LedgerEntry paymentLine(const Row& r)
{
    const bool in = r[u"kind"].toString() == u"in";
    const double amount = models::d(r[u"amount"]);
    QString detail = constants::modeLabel(r[u"mode"].isNull() ? QStringLiteral("cash") : r[u"mode"].toString());
    if (!r[u"reference"].isNull())
        detail += QStringLiteral(" · ") + r[u"reference"].toString();
    return LedgerEntry{.date = calc::parseDate(r[u"date"].toString()),
                       .label = in ? QStringLiteral("Payment received") : QStringLiteral("Payment paid"),
                       .number = r[u"number"].toString(),
                       .debit = in ? 0 : amount,
                       .credit = in ? amount : 0,
                       .id = r[u"id"].toString(),
                       .detail = detail};
}

const QString ledgerDocFilter = QStringLiteral(
    "party_id = ? AND deleted_at IS NULL AND status != 'cancelled' "
    "AND type IN ('sale', 'sale_return', 'purchase', 'purchase_return')");
const QString ledgerPaymentFilter = QStringLiteral("party_id = ? AND deleted_at IS NULL");
// The order of a party's documents and of its payments in the ledger: by day, then as they were
// written. The remaining columns of the (party, date) indexes settle entries written in the same
// instant, so that both reading directions walk the index without sorting.
const QString ledgerDocOrder = QStringLiteral("date, created_at, status, type, total, rowid");
const QString ledgerPaymentOrder = QStringLiteral("date, created_at, direction, amount, rowid");

QString descending(const QString& order)
{
    return order.split(QStringLiteral(", ")).join(QStringLiteral(" DESC, ")) + QStringLiteral(" DESC");
}

} // namespace

QList<Party> Repo::parties(const QString& businessId, const PartyQuery& query)
{
    QString sql = partyListSelect();
    QVariantList args{businessId};
    partyConditions(query, sql, args);
    sql = QStringLiteral("SELECT x.*") + sortKeyColumn(query, QStringLiteral("x")) + QStringLiteral(" FROM (") + sql
          + QStringLiteral(") x") + balanceWhere(query) + partyOrderBy(query);
    return toParties(db_, sql, args);
}

QList<Party> Repo::partiesPage(const QString& businessId, const PartyQuery& query, int offset, int limit)
{
    if (limit <= 0)
        return {};
    QVariantList args{businessId};
    const QString ids = listedParties(query, args, true);
    args << qlonglong(limit) << qlonglong(std::max(offset, 0));
    // The page is chosen first, so balances and points are summed for its parties only (and for all the
    // listed ones only when they are ordered by balance).
    const QString sql = partySelect() + QStringLiteral("JOIN (") + ids + QStringLiteral(" ") + partyOrderBy(query)
                        + QStringLiteral(" LIMIT ? OFFSET ?) o ON o.id = p.id ")
                        + partyOrderBy(query, QStringLiteral("o."));
    return toParties(db_, sql, args);
}

int Repo::partiesCount(const QString& businessId, const PartyQuery& query)
{
    QVariantList args{businessId};
    const QString ids = listedParties(query, args, false);
    return int(db_.scalar(QStringLiteral("SELECT COUNT(*) FROM (") + ids + QStringLiteral(")"), args).toLongLong());
}

PartySummary Repo::partiesSummary(const QString& businessId)
{
    // Added up in whole millionths of a rupee, so that the figures do not depend on the order of the
    // parties; a balance counts when it is more than 0.009 either way. The running totals are joined, not
    // looked up in the balance's expression, which each of the four figures would repeat.
    const std::optional<Row> r = db_.one(
        QStringLiteral("SELECT COUNT(CASE WHEN b > 9000 THEN 1 END), SUM(CASE WHEN b > 9000 THEN b END), "
                       "COUNT(CASE WHEN b < -9000 THEN 1 END), SUM(CASE WHEN b < -9000 THEN -b END) "
                       "FROM (SELECT CAST(round(COALESCE(p.opening_balance, 0) * 1000000) AS INTEGER) "
                       "+ COALESCE(t.micros, 0) AS b FROM parties p LEFT JOIN party_totals t ON t.party_id = p.id "
                       "WHERE p.business_id = ? AND p.deleted_at IS NULL)"),
        {businessId});
    const auto& c = r->columns();
    return PartySummary{.receivableCount = c[0].second.toInt(),
                        .receivable = models::d(c[1].second) / 1e6,
                        .payableCount = c[2].second.toInt(),
                        .payable = models::d(c[3].second) / 1e6};
}

std::optional<Party> Repo::party(const QString& id)
{
    const auto r = db_.one(partySelect() + QStringLiteral("WHERE p.id = ?"), {id});
    if (!r)
        return std::nullopt;
    return Party::fromRow(*r);
}

std::optional<Party> Repo::partyByPhone(const QString& businessId, const QString& phone)
{
    const auto r = db_.one(partySelect() + QStringLiteral("WHERE p.business_id = ? AND p.deleted_at IS NULL "
                                                          "AND p.phone = ? ORDER BY p.created_at LIMIT 1"),
                           {businessId, phone});
    if (!r)
        return std::nullopt;
    return Party::fromRow(*r);
}

// The row and its audit line commit together: a row left without its line after a failed audit
// would be saved again by a retry, as a second party.
QString Repo::saveParty(const Party& party)
{
    checks::party(party);
    Row row = party.toMap();
    row.remove(u"loyalty_points");
    return db_.tx([&] {
        if (!party.id.isEmpty()) {
            db_.update(QStringLiteral("parties"), party.id, row);
            audit(party.businessId, QStringLiteral("party"), party.id, QStringLiteral("edit"), party.name);
            return party.id;
        }
        const QString id = db_.insert(QStringLiteral("parties"), row);
        audit(party.businessId, QStringLiteral("party"), id, QStringLiteral("create"), party.name);
        return id;
    });
}

void Repo::deleteParty(const QString& id)
{
    // The deletion and its audit line commit together, so the log never misses a deleted party.
    db_.tx([&] {
        const std::optional<Party> p = party(id);
        db_.softDelete(QStringLiteral("parties"), id);
        if (p)
            audit(p->businessId, QStringLiteral("party"), id, QStringLiteral("delete"), p->name);
    });
}

QStringList Repo::partyGroups(const QString& businessId)
{
    return repo_sql::texts(db_,
                           QStringLiteral("SELECT DISTINCT group_name FROM parties WHERE business_id = ? "
                                          "AND deleted_at IS NULL AND group_name IS NOT NULL AND group_name != '' "
                                          "ORDER BY group_name"),
                           {businessId});
}

QList<LedgerEntry> Repo::partyLedger(const QString& partyId, const std::optional<QDateTime>& from,
                                     const std::optional<QDateTime>& to)
{
    const std::optional<Party> p = party(partyId);
    if (!p)
        return {};

    // The opening balance is an entry on its own date, before the documents and payments of that
    // moment: so each period opens where the one before it closed, on either side of that date.
    const QDateTime openingDate = p->openingDate ? calc::parseDate(*p->openingDate)
                                                 : QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    QList<LedgerEntry> lines{openingLine(openingDate, p->openingBalance)};
    db_.each(QStringLiteral("SELECT id, type AS kind, number, date, total AS amount FROM documents WHERE ") +
                 ledgerDocFilter + QStringLiteral(" ORDER BY ") + ledgerDocOrder,
             {partyId}, [&](const Row& r) { lines.append(docLine(r)); });
    db_.each(QStringLiteral("SELECT id, direction AS kind, number, date, amount, mode, reference FROM payments WHERE ") +
                 ledgerPaymentFilter + QStringLiteral(" ORDER BY ") + ledgerPaymentOrder,
             {partyId}, [&](const Row& r) { lines.append(paymentLine(r)); });
    std::stable_sort(lines.begin(), lines.end(),
                     [](const LedgerEntry& a, const LedgerEntry& b) { return a.date < b.date; });

    double running = 0;
    double carried = 0;
    QList<LedgerEntry> kept;
    for (LedgerEntry& line : lines) {
        running = calc::round2(running + line.debit - line.credit);
        line.balance = running;
        if (from && line.date < *from) {
            carried = running;
            continue;
        }
        if (to && line.date > *to)
            continue;
        kept.append(std::move(line));
    }
    // A period opens on one line carrying everything before its start, so that it opens where the one
    // before it closed; the party's own opening entry, dated inside it, is a line on its own date.
    if (from) {
        LedgerEntry carriedLine = openingLine(*from, calc::round2(carried));
        carriedLine.balance = calc::round2(carried);
        kept.prepend(carriedLine);
    }
    return kept;
}

LedgerSummary ledgerFigures(const QList<LedgerEntry>& lines)
{
    LedgerSummary s;
    s.count = int(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const LedgerEntry& e = lines[i];
        if (i == 0 && e.label == u"Opening balance" && !e.id) {
            s.opening = e.balance;
            continue;
        }
        s.debit += e.debit;
        s.credit += e.credit;
    }
    s.debit = calc::round2(s.debit);
    s.credit = calc::round2(s.credit);
    s.closing = lines.isEmpty() ? 0 : lines.last().balance;
    return s;
}

double Repo::totalReceivable(const QString& businessId)
{
    double total = 0;
    for (const Party& p : parties(businessId))
        if (p.balance > 0)
            total += p.balance;
    return total;
}

double Repo::totalPayable(const QString& businessId)
{
    double total = 0;
    for (const Party& p : parties(businessId))
        if (p.balance < 0)
            total -= p.balance;
    return total;
}

namespace {

// The period of a ledger as conditions on the `date` column of documents and payments. Dates are
// "yyyy-MM-dd" texts (a time may follow), so whole days compare as text, which an index on the date
// answers; only entries of a bound's own day are read as date and time.
struct LedgerPeriod {
    std::optional<QDateTime> from;
    std::optional<QDateTime> to;

    static QString day(const QDate& d) { return d.toString(Qt::ISODate); }
    static QString moment(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

    // An expression, true for entries dated before the start.
    void before(QString& sql, QVariantList& args) const
    {
        if (!from) {
            sql += QStringLiteral("0");
            return;
        }
        sql += QStringLiteral("(date < ? OR (date < ? AND datetime(date) < datetime(?)))");
        args << day(from->date()) << day(from->date().addDays(1)) << moment(*from);
    }
    // A condition keeping the entries from the start on.
    void fromStart(QString& sql, QVariantList& args) const
    {
        if (!from)
            return;
        sql += QStringLiteral(" AND date >= ? AND (date >= ? OR datetime(date) >= datetime(?))");
        args << day(from->date()) << day(from->date().addDays(1)) << moment(*from);
    }
    // A condition keeping the entries up to the end.
    void upToEnd(QString& sql, QVariantList& args) const
    {
        if (!to)
            return;
        sql += QStringLiteral(" AND date < ? AND (date < ? OR datetime(date) <= datetime(?))");
        args << day(to->date().addDays(1)) << day(to->date()) << moment(*to);
    }
    [[nodiscard]] bool holds(const QDateTime& t) const { return (!from || t >= *from) && (!to || t <= *to); }
};

// An expression, true for entries dated before the moment (the `date` column compared as text for
// whole days, as date and time only on the moment's own day).
void earlierThan(QString& sql, QVariantList& args, const QDateTime& moment)
{
    sql += QStringLiteral("(date < ? OR (date < ? AND datetime(date) < datetime(?)))");
    args << LedgerPeriod::day(moment.date()) << LedgerPeriod::day(moment.date().addDays(1)) << LedgerPeriod::moment(moment);
}

// What the period's figures and pages are worked out from: the party's opening entry, and aggregates
// of its documents and payments read from the (party, date) indexes without building a line. The
// opening balance is an entry on its date: it counts from that date on, nowhere before.
struct LedgerTotals {
    QDateTime openingDate;
    double openingBalance = 0;
    bool openingInside = false; // the opening entry is dated inside the period
    bool openingHeads = false;  // ... of a period with no start, nothing before it: its opening line
    bool openingBefore = false; // the opening entry is dated before the period's start
    bool openingCounts = true;  // the opening entry is dated no later than the period's end
    bool carried = false;       // a carried "Opening balance" line starts the period
    int inside = 0;             // documents and payments inside the period
    int olderInside = 0;        // ... of them dated before the opening entry
    double debit = 0;           // their debits and credits
    double credit = 0;
    int before = 0;             // documents and payments dated before the start
    double beforeNet = 0;       // what those add to the balance
    double upToEnd = 0;         // what every document and payment up to the end adds to the balance

    [[nodiscard]] double openingShare() const { return openingCounts ? openingBalance : 0; }
    // The balance after the newest line of the period.
    [[nodiscard]] double endBalance() const { return openingShare() + upToEnd; }
    // The balance reached before the start: everything dated before it, the opening entry included.
    [[nodiscard]] double carriedBalance() const
    {
        return calc::round2((openingBefore ? openingBalance : 0) + beforeNet);
    }
    // Lines of the history inside the period (without the carried line).
    [[nodiscard]] int kept() const { return inside + (openingInside ? 1 : 0); }
    // Settles which line opens the period once the entries before the start and before the opening are counted.
    void settle(const LedgerPeriod& period)
    {
        carried = period.from.has_value();
        openingHeads = !carried && openingInside && olderInside == 0;
    }
};

// The party's opening entry as the period sees it, without the aggregates; none for an unknown party.
std::optional<LedgerTotals> ledgerOpening(Db& db, const QString& partyId, const LedgerPeriod& period)
{
    const std::optional<Row> p =
        db.one(QStringLiteral("SELECT opening_balance, opening_date FROM parties WHERE id = ?"), {partyId});
    if (!p)
        return std::nullopt;
    LedgerTotals t;
    t.openingDate = (*p)[u"opening_date"].isNull() ? QDateTime(QDate(2000, 1, 1), QTime(0, 0))
                                                   : calc::parseDate((*p)[u"opening_date"].toString());
    t.openingBalance = models::d((*p)[u"opening_balance"]);
    t.openingInside = period.holds(t.openingDate);
    t.openingBefore = period.from && t.openingDate < *period.from;
    t.openingCounts = !period.to || t.openingDate <= *period.to;
    return t;
}

std::optional<LedgerTotals> ledgerTotals(Db& db, const QString& partyId, const LedgerPeriod& period)
{
    std::optional<LedgerTotals> opening = ledgerOpening(db, partyId, period);
    if (!opening)
        return std::nullopt;
    LedgerTotals& t = *opening;

    // What each document and each payment adds to the debit and to the credit side.
    struct Side {
        const char* table;
        const QString& filter;
        const char* debit;
        const char* credit;
    };
    static const Side sides[] = {
        {"documents", ledgerDocFilter,
         "CASE WHEN type IN ('sale', 'purchase_return') THEN COALESCE(total, 0) ELSE 0 END",
         "CASE WHEN type IN ('sale', 'purchase_return') THEN 0 ELSE COALESCE(total, 0) END"},
        {"payments", ledgerPaymentFilter, "CASE WHEN direction = 'in' THEN 0 ELSE COALESCE(amount, 0) END",
         "CASE WHEN direction = 'in' THEN COALESCE(amount, 0) ELSE 0 END"},
    };
    QString sql = QStringLiteral("WITH e(b, o, debit, credit) AS (");
    QVariantList args;
    for (const Side& side : sides) {
        if (&side != sides)
            sql += QStringLiteral(" UNION ALL ");
        sql += QStringLiteral("SELECT ");
        period.before(sql, args);
        sql += QStringLiteral(", ");
        earlierThan(sql, args, t.openingDate);
        sql += QStringLiteral(", %1, %2 FROM %3 WHERE ").arg(QLatin1StringView(side.debit), QLatin1StringView(side.credit),
                                                           QLatin1StringView(side.table)) + side.filter;
        args << partyId;
        period.upToEnd(sql, args);
    }
    sql += QStringLiteral(") SELECT COALESCE(SUM(b = 0), 0) AS inside, "
                          "COALESCE(SUM(b = 0 AND o != 0), 0) AS older, "
                          "COALESCE(SUM(CASE WHEN b THEN 0 ELSE debit END), 0) AS debit, "
                          "COALESCE(SUM(CASE WHEN b THEN 0 ELSE credit END), 0) AS credit, "
                          "COALESCE(SUM(b != 0), 0) AS before, "
                          "COALESCE(SUM(CASE WHEN b THEN debit - credit ELSE 0 END), 0) AS before_net, "
                          "COALESCE(SUM(debit - credit), 0) AS net FROM e");
    const Row r = *db.one(sql, args);
    t.inside = int(r[u"inside"].toLongLong());
    t.olderInside = int(r[u"older"].toLongLong());
    t.debit = models::d(r[u"debit"]);
    t.credit = models::d(r[u"credit"]);
    t.before = int(r[u"before"].toLongLong());
    t.beforeNet = models::d(r[u"before_net"]);
    t.upToEnd = models::d(r[u"net"]);
    t.settle(period);
    return opening;
}

LedgerSummary toSummary(const LedgerTotals& t)
{
    LedgerSummary s;
    s.kept = t.kept();
    s.carried = t.carried;
    s.carriedBalance = s.carried ? t.carriedBalance() : 0;
    s.count = s.kept + (s.carried ? 1 : 0);
    // An opening entry in the middle of the period is one of its movements.
    const bool openingMoves = t.openingInside && !t.openingHeads;
    s.debit = calc::round2(t.debit + (openingMoves && t.openingBalance > 0 ? t.openingBalance : 0));
    s.credit = calc::round2(t.credit + (openingMoves && t.openingBalance < 0 ? -t.openingBalance : 0));
    s.opening = s.carried ? s.carriedBalance : t.openingHeads ? calc::round2(t.openingBalance) : 0;
    s.closing = s.count > 0 ? calc::round2(t.endBalance()) : 0;
    s.entries = t.inside;
    s.endBalance = t.endBalance();
    return s;
}

} // namespace

std::optional<double> Repo::partyBalanceAtPayment(const QString& paymentId)
{
    // Rows of the payment's day count when they were created up to it, so that a reprint shows the
    // same balance as the first print whatever was recorded later.
    static const QString sql = QStringLiteral("SELECT p.id AS party_id, x.date, ") +
                               movementsExpr(QStringLiteral(" AND (substr(date, 1, 10) < substr(x.date, 1, 10) "
                                                            "OR (substr(date, 1, 10) = substr(x.date, 1, 10) "
                                                            "AND created_at <= x.created_at))")) +
                               QStringLiteral(" AS moved FROM payments x JOIN parties p ON p.id = x.party_id WHERE x.id = ?");
    const auto r = db_.one(sql, {paymentId});
    if (!r)
        return std::nullopt;
    // The opening balance counts as the statement counts it: from its own date on.
    const std::optional<LedgerTotals> opening =
        ledgerOpening(db_, r->value(u"party_id").toString(),
                      LedgerPeriod{.from = std::nullopt, .to = calc::parseDate(r->value(u"date").toString())});
    return calc::round2((opening ? opening->openingShare() : 0) + models::d(r->value(u"moved")));
}

LedgerSummary Repo::partyLedgerSummary(const QString& partyId, const std::optional<QDateTime>& from,
                                       const std::optional<QDateTime>& to)
{
    const LedgerPeriod period{from, to};
    const std::optional<LedgerTotals> t = ledgerTotals(db_, partyId, period);
    return t ? toSummary(*t) : LedgerSummary{};
}

QList<LedgerEntry> Repo::partyLedgerPage(const QString& partyId, const std::optional<QDateTime>& from,
                                         const std::optional<QDateTime>& to, int offset, int limit,
                                         const LedgerSummary* figures)
{
    if (limit <= 0 || offset < 0)
        return {};
    const LedgerPeriod period{from, to};
    std::optional<LedgerTotals> t;
    if (figures) {
        // Only what the page needs: how many lines the period holds and where their balances end.
        t = ledgerOpening(db_, partyId, period);
        if (!t)
            return {};
        t->inside = figures->entries;
        t->openingInside = figures->kept > figures->entries;
        t->carried = figures->carried;
        t->upToEnd = figures->endBalance - t->openingShare();
    } else {
        t = ledgerTotals(db_, partyId, period);
    }
    if (!t)
        return {};

    // The newest documents and payments of the period down to the end of the page, each read newest
    // first straight along its (party, date) index, then merged with the opening entry: the ledger
    // puts a moment's opening entry before its documents and a day's documents before its payments,
    // so newest first a day's payments come first and the opening entry last.
    const int kept = t->kept();
    const int wanted = std::min(offset + limit, kept);
    QList<LedgerEntry> out;
    if (offset < wanted) {
        const int rows = std::min(wanted, t->inside);
        QString docSql = QStringLiteral("SELECT id, type AS kind, number, date, total AS amount FROM documents WHERE ") +
                         ledgerDocFilter;
        QVariantList docArgs{partyId};
        period.fromStart(docSql, docArgs);
        period.upToEnd(docSql, docArgs);
        docSql += QStringLiteral(" ORDER BY ") + descending(ledgerDocOrder) + QStringLiteral(" LIMIT ?");
        docArgs << rows;
        QString paySql = QStringLiteral("SELECT id, direction AS kind, number, date, amount, mode, reference "
                                        "FROM payments WHERE ") + ledgerPaymentFilter;
        QVariantList payArgs{partyId};
        period.fromStart(paySql, payArgs);
        period.upToEnd(paySql, payArgs);
        paySql += QStringLiteral(" ORDER BY ") + descending(ledgerPaymentOrder) + QStringLiteral(" LIMIT ?");
        payArgs << rows;
        const Rows docs = db_.query(docSql, docArgs);
        const Rows payments = db_.query(paySql, payArgs);

        // Running balances go backwards from the balance after the newest line of the period.
        double after = 0; // what the newer lines added
        bool openingLeft = t->openingInside;
        out.reserve(std::min(limit, wanted - offset));
        qsizetype d = 0, p = 0;
        for (int position = 0; position < wanted && (d < docs.size() || p < payments.size() || openingLeft); ++position) {
            const bool payment = d == docs.size() ||
                                 (p < payments.size() && payments[p][u"date"].toString() >= docs[d][u"date"].toString());
            const Row* next = payment ? (p < payments.size() ? &payments[p] : nullptr) : &docs[d];
            LedgerEntry line;
            if (openingLeft && (!next || calc::parseDate((*next)[u"date"].toString()) < t->openingDate)) {
                openingLeft = false;
                line = openingLine(t->openingDate, t->openingBalance);
            } else {
                line = payment ? paymentLine(*next) : docLine(*next);
                if (payment)
                    ++p;
                else
                    ++d;
            }
            if (position >= offset) {
                line.balance = calc::round2(t->endBalance() - after);
                out.append(line);
            }
            // A newer line above the page: only what it added counts.
            after += line.debit - line.credit;
        }
    }
    // The carried line is the oldest of all.
    if (t->carried && offset + limit > kept && offset <= kept) {
        const double carried = figures ? figures->carriedBalance : t->carriedBalance();
        LedgerEntry line = openingLine(*from, carried);
        line.balance = carried;
        out.append(line);
    }
    return out;
}
