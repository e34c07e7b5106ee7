#include "data/repo.h"

#include "core/calc.h"
#include "core/constants.h"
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

// The balance of the party p: its opening balance, ledger documents and payments, each sum found through
// the party_id indexes of documents and payments; `bound` narrows both sums (empty: everything).
QString balanceExpr(const QString& bound)
{
    return QStringLiteral("p.opening_balance + (SELECT COALESCE(SUM(") + docEffectSql() + QStringLiteral("), 0) "
                          "FROM documents WHERE party_id = p.id AND deleted_at IS NULL AND status != 'cancelled' "
                          "AND type IN ('sale', 'sale_return', 'purchase', 'purchase_return')") + bound + QStringLiteral(") "
                          "+ (SELECT COALESCE(SUM(CASE direction WHEN 'in' THEN -amount ELSE amount END), 0) "
                          "FROM payments WHERE party_id = p.id AND deleted_at IS NULL") + bound + QStringLiteral(")");
}

const QString& balanceSql()
{
    static const QString sql = balanceExpr({}) + QStringLiteral(" AS balance ");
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
    // Added up here in list order, as the cards have always been.
    PartySummary out;
    db_.each(QStringLiteral("SELECT ") + balanceSql()
                 + QStringLiteral(", p.name, p.rowid AS rid FROM parties p WHERE p.business_id = ? AND p.deleted_at IS NULL ")
                 + partyOrder,
             {businessId}, [&](const Row& r) {
        const double balance = models::d(r.columns().front().second);
        if (balance > 0.009) {
            ++out.receivableCount;
            out.receivable += balance;
        } else if (balance < -0.009) {
            ++out.payableCount;
            out.payable -= balance;
        }
    });
    return out;
}

std::optional<Party> Repo::party(const QString& id)
{
    const auto r = db_.one(partySelect() + QStringLiteral("WHERE p.id = ?"), {id});
    if (!r)
        return std::nullopt;
    return Party::fromRow(*r);
}

std::optional<double> Repo::partyBalanceAtPayment(const QString& paymentId)
{
    // Rows of the payment's day count when they were created up to it, so that a reprint shows the
    // same balance as the first print whatever was recorded later.
    static const QString sql = QStringLiteral("SELECT ") +
                               balanceExpr(QStringLiteral(" AND (substr(date, 1, 10) < substr(x.date, 1, 10) "
                                                          "OR (substr(date, 1, 10) = substr(x.date, 1, 10) "
                                                          "AND created_at <= x.created_at))")) +
                               QStringLiteral(" AS balance FROM payments x JOIN parties p ON p.id = x.party_id WHERE x.id = ?");
    const auto r = db_.one(sql, {paymentId});
    if (!r)
        return std::nullopt;
    return calc::round2(models::d(r->value(u"balance")));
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

    const QDateTime openingDate = p->openingDate ? calc::parseDate(*p->openingDate)
                                                 : QDateTime(QDate(2000, 1, 1), QTime(0, 0));
    QList<LedgerEntry> lines;
    for (const Row& r : db_.query(QStringLiteral("SELECT id, type, number, date, total FROM documents "
                                                 "WHERE party_id = ? AND deleted_at IS NULL AND status != 'cancelled' "
                                                 "AND type IN ('sale', 'sale_return', 'purchase', 'purchase_return') "
                                                 "ORDER BY date, created_at"),
                                  {partyId})) {
        const DocType type = DocType::of(r[u"type"].toString());
        const double total = models::d(r[u"total"]);
        const bool raises = type == DocType::sale || type == DocType::purchaseReturn;
        lines.append(LedgerEntry{.date = calc::parseDate(r[u"date"].toString()),
                                 .label = type.label(),
                                 .number = r[u"number"].toString(),
                                 .debit = raises ? total : 0,
                                 .credit = raises ? 0 : total,
                                 .id = r[u"id"].toString()});
    }
    for (const Row& r : db_.query(QStringLiteral("SELECT id, direction, number, date, amount, mode, reference "
                                                 "FROM payments WHERE party_id = ? AND deleted_at IS NULL "
                                                 "ORDER BY date, created_at"),
                                  {partyId})) {
        const bool in = r[u"direction"].toString() == u"in";
        const double amount = models::d(r[u"amount"]);
        QString detail = constants::modeLabel(r[u"mode"].isNull() ? QStringLiteral("cash") : r[u"mode"].toString());
        if (!r[u"reference"].isNull())
            detail += QStringLiteral(" · ") + r[u"reference"].toString();
        lines.append(LedgerEntry{.date = calc::parseDate(r[u"date"].toString()),
                                 .label = in ? QStringLiteral("Payment received") : QStringLiteral("Payment paid"),
                                 .number = r[u"number"].toString(),
                                 .debit = in ? 0 : amount,
                                 .credit = in ? amount : 0,
                                 .id = r[u"id"].toString(),
                                 .detail = detail});
    }
    std::stable_sort(lines.begin(), lines.end(),
                     [](const LedgerEntry& a, const LedgerEntry& b) { return a.date < b.date; });
    lines.prepend(openingLine(openingDate, p->openingBalance));

    double balance = 0;
    for (LedgerEntry& line : lines) {
        balance = calc::round2(balance + line.debit - line.credit);
        line.balance = balance;
    }
    if (!from && !to)
        return lines;

    double carried = 0;
    bool openingKept = false;
    QList<LedgerEntry> kept;
    for (const LedgerEntry& line : std::as_const(lines)) {
        if (from && line.date < *from) {
            carried = line.balance;
            continue;
        }
        if (to && line.date > *to)
            continue;
        openingKept = openingKept || line.label == u"Opening balance";
        kept.append(line);
    }
    if (!from || openingKept)
        return kept;
    LedgerEntry carriedLine = openingLine(*from, carried);
    carriedLine.balance = carried;
    kept.prepend(carriedLine);
    return kept;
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

// The party's ledger lines as SQL rows in ledger order (seq from 1), each with its running balance (bal):
// the opening line first, then documents before payments within one moment, as partyLedger orders them.
// Binds ?1 = party id, ?2 = opening date, ?3 = opening balance.
const QString& ledgerLinesSql()
{
    static const QString sql = QStringLiteral(
        "WITH lines(grp, d, raw, created, id, kind, number, debit, credit, mode, ref) AS ("
        " SELECT 0, datetime(?2), ?2, '', NULL, 'opening', '', MAX(?3, 0), MAX(-?3, 0), NULL, NULL"
        " UNION ALL"
        " SELECT 1, datetime(date), date, created_at, id, type, COALESCE(number, ''),"
        "  CASE WHEN type IN ('sale', 'purchase_return') THEN COALESCE(total, 0) ELSE 0 END,"
        "  CASE WHEN type IN ('sale', 'purchase_return') THEN 0 ELSE COALESCE(total, 0) END, NULL, NULL"
        "  FROM documents WHERE party_id = ?1 AND deleted_at IS NULL AND status != 'cancelled'"
        "  AND type IN ('sale', 'sale_return', 'purchase', 'purchase_return')"
        " UNION ALL"
        " SELECT 2, datetime(date), date, created_at, id, direction, COALESCE(number, ''),"
        "  CASE WHEN direction = 'in' THEN 0 ELSE COALESCE(amount, 0) END,"
        "  CASE WHEN direction = 'in' THEN COALESCE(amount, 0) ELSE 0 END, mode, reference"
        "  FROM payments WHERE party_id = ?1 AND deleted_at IS NULL),"
        " ordered AS MATERIALIZED (SELECT *, ROW_NUMBER() OVER w AS seq, SUM(debit - credit) OVER w AS bal FROM lines"
        "  WINDOW w AS (ORDER BY grp != 0, d, grp, created ROWS UNBOUNDED PRECEDING)) ");
    return sql;
}

// The condition keeping the lines of the period: the bounds bind as ?4 (from) and ?5 (to), NULL for none.
const QString& ledgerKeptSql()
{
    static const QString sql =
        QStringLiteral("(?4 IS NULL OR d >= datetime(?4)) AND (?5 IS NULL OR d <= datetime(?5))");
    return sql;
}

QVariant ledgerBound(const std::optional<QDateTime>& bound)
{
    return bound ? QVariant(bound->toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))) : QVariant();
}

} // namespace

LedgerSummary Repo::partyLedgerSummary(const QString& partyId, const std::optional<QDateTime>& from,
                                       const std::optional<QDateTime>& to)
{
    const std::optional<Row> p =
        db_.one(QStringLiteral("SELECT opening_balance, opening_date FROM parties WHERE id = ?"), {partyId});
    if (!p)
        return {};
    const QDateTime openingDate = (*p)[u"opening_date"].isNull()
                                      ? QDateTime(QDate(2000, 1, 1), QTime(0, 0))
                                      : calc::parseDate((*p)[u"opening_date"].toString());
    const QVariantList args{partyId, ledgerBound(std::optional<QDateTime>(openingDate)), models::d((*p)[u"opening_balance"]),
                            ledgerBound(from), ledgerBound(to)};
    const QString& kept = ledgerKeptSql();
    const Row r = *db_.one(
        ledgerLinesSql() +
            QStringLiteral("SELECT (SELECT COUNT(*) FROM ordered WHERE ") + kept +
            QStringLiteral(") AS kept, (SELECT COALESCE(SUM(debit), 0) FROM ordered WHERE grp != 0 AND ") + kept +
            QStringLiteral(") AS debit, (SELECT COALESCE(SUM(credit), 0) FROM ordered WHERE grp != 0 AND ") + kept +
            QStringLiteral(") AS credit, (SELECT COUNT(*) FROM ordered WHERE grp = 0 AND ") + kept +
            QStringLiteral(") AS opening_kept, (SELECT bal FROM ordered WHERE grp = 0 AND ") + kept +
            QStringLiteral(") AS opening_bal, (SELECT bal FROM ordered WHERE ") + kept +
            QStringLiteral(" ORDER BY seq DESC LIMIT 1) AS closing, ") +
            QStringLiteral("(SELECT bal FROM ordered WHERE ?4 IS NOT NULL AND d < datetime(?4) "
                           "ORDER BY seq DESC LIMIT 1) AS carried_bal"),
        args);

    LedgerSummary s;
    s.kept = int(r[u"kept"].toLongLong());
    s.debit = calc::round2(models::d(r[u"debit"]));
    s.credit = calc::round2(models::d(r[u"credit"]));
    s.carried = from && r[u"opening_kept"].toLongLong() == 0;
    s.carriedBalance = s.carried ? calc::round2(models::d(r[u"carried_bal"])) : 0;
    s.count = s.kept + (s.carried ? 1 : 0);
    s.opening = s.carried ? s.carriedBalance : calc::round2(models::d(r[u"opening_bal"]));
    s.closing = s.kept > 0 ? calc::round2(models::d(r[u"closing"])) : s.carriedBalance;
    return s;
}

QList<LedgerEntry> Repo::partyLedgerPage(const QString& partyId, const std::optional<QDateTime>& from,
                                         const std::optional<QDateTime>& to, int offset, int limit)
{
    const std::optional<Row> p =
        db_.one(QStringLiteral("SELECT opening_balance, opening_date FROM parties WHERE id = ?"), {partyId});
    if (!p || limit <= 0 || offset < 0)
        return {};
    const QDateTime openingDate = (*p)[u"opening_date"].isNull()
                                      ? QDateTime(QDate(2000, 1, 1), QTime(0, 0))
                                      : calc::parseDate((*p)[u"opening_date"].toString());
    const QVariantList args{partyId, ledgerBound(std::optional<QDateTime>(openingDate)), models::d((*p)[u"opening_balance"]),
                            ledgerBound(from), ledgerBound(to), limit, offset};
    const Rows rows = db_.query(ledgerLinesSql() + QStringLiteral("SELECT * FROM ordered WHERE ") +
                                    ledgerKeptSql() + QStringLiteral(" ORDER BY seq DESC LIMIT ?6 OFFSET ?7"),
                                args);
    QList<LedgerEntry> out;
    out.reserve(rows.size() + 1);
    for (const Row& r : rows) {
        const int grp = int(r[u"grp"].toLongLong());
        LedgerEntry line{.date = grp == 0 ? openingDate : calc::parseDate(r[u"raw"].toString()),
                         .number = r[u"number"].toString(),
                         .debit = models::d(r[u"debit"]),
                         .credit = models::d(r[u"credit"]),
                         .balance = calc::round2(models::d(r[u"bal"]))};
        if (grp == 0) {
            line.label = QStringLiteral("Opening balance");
        } else if (grp == 1) {
            line.label = DocType::of(r[u"kind"].toString()).label();
            line.id = r[u"id"].toString();
        } else {
            const bool in = r[u"kind"].toString() == u"in";
            line.label = in ? QStringLiteral("Payment received") : QStringLiteral("Payment paid");
            line.id = r[u"id"].toString();
            QString detail = constants::modeLabel(r[u"mode"].isNull() ? QStringLiteral("cash") : r[u"mode"].toString());
            if (!r[u"ref"].isNull())
                detail += QStringLiteral(" · ") + r[u"ref"].toString();
            line.detail = detail;
        }
        out.append(line);
    }
    if (from && rows.size() < limit) {
        // The carried line is the oldest of the period: it comes after every kept line.
        const LedgerSummary s = partyLedgerSummary(partyId, from, to);
        if (s.carried && offset + limit > s.kept && offset <= s.kept) {
            LedgerEntry carried = openingLine(*from, s.carriedBalance);
            carried.balance = s.carriedBalance;
            out.append(carried);
        }
    }
    return out;
}
