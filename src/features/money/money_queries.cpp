/*
 * Reads and writes one business's payments, expenses, accounts, cheques and daily cash closes
 * through the repo and its database, scoping every query by the business id given at construction.
 * Payment lists, totals and the membership test all build their WHERE clause from paymentWhere, so
 * the three always agree on which rows match a filter. A cheque payment is tied to its cheque row
 * by the payment's cheque_id and the cheque's payment_id, and a cleared cheque's money sits in an
 * account_txns row whose ref_id is the cheque id. Each write runs its checks and changes inside
 * one db_.tx call.
 */
#include "features/money/money_queries.h"

#include "core/calc.h"
#include "core/errors.h"
#include "core/i18n.h"
#include "core/models.h"
#include "data/repo.h"
#include "features/money/account_queries.h"
#include "features/money/money_common.h"
#include "data/repo_filter.h"
#include "data/repo_sql.h"
#include "data/repo_checks.h"

#include <QHash>

#include <cmath>

namespace money {

namespace {

// The kind stored on the account entry a cleared cheque creates; several SQL strings below spell
// the same 'cheque_clear' literal, so they must change together.
const QString chequeClear = QStringLiteral("cheque_clear");

// The sign an amount of the direction takes in an account: money received goes in.
double signedAmount(const QString& direction, double amount)
{
    // Any direction other than "in", including an empty one, negates: ("out", 500) gives -500.
    return direction == u"in" ? amount : -amount;
}

// The SQL expression of a payment's amount as the list writes it: Indian digit grouping (the last
// three digits, then pairs) and two decimals, "1,50,000.00". Works on whole paise, so that no float
// is printed twice; amounts stay below 10^13 rupees, so at most six groups.
QString groupedAmountSql()
{
    // The sign is dropped here and written separately, so -1234.567 gives 123457 paise.
    const QString paise = QStringLiteral("CAST(round(abs(amount) * 100) AS INTEGER)");
    // Integer division, so 123457 paise give 1234 rupees.
    const QString rupees = QStringLiteral("(") + paise + QStringLiteral(" / 100)");
    // 10^n as an SQL integer literal.
    const auto power = [](int n) -> QString { return QStringLiteral("1") + QString(n, u'0'); };
    // The minus is written only at or below -0.005, so an amount that rounds to 0.00 never prints
    // as "-0.00".
    QString sql = QStringLiteral("(CASE WHEN amount <= -0.005 THEN '-' ELSE '' END || CASE");
    // Each pass adds one CASE branch for the rupee values with that many groups: below 1000 one
    // group, below 10^5 two, below 10^7 three, and so on, with six groups as the ELSE.
    for (int groups = 1; groups <= 6; ++groups) {
        QString format = QStringLiteral("%d");
        QStringList parts;
        if (groups == 1) {
            parts << rupees;
        } else {
            // The leading group, the pairs, then the last three digits.
            parts << rupees + QStringLiteral(" / ") + power(3 + 2 * (groups - 2));
            // Traced for 150000 rupees (three groups): the leading part is 150000 / 10^5 = 1, the
            // single pair is 150000 / 1000 % 100 = 50, and the last part is 150000 % 1000 = 0,
            // printed by '%d,%02d,%03d' as "1,50,000".
            for (int pair = groups - 2; pair >= 1; --pair) {
                format += QStringLiteral(",%02d");
                parts << rupees + QStringLiteral(" / ") + power(3 + 2 * (pair - 1)) + QStringLiteral(" % 100");
            }
            format += QStringLiteral(",%03d");
            parts << rupees + QStringLiteral(" % 1000");
        }
        const QString printed = QStringLiteral("printf('") + format + QStringLiteral("', ") + parts.join(QStringLiteral(", ")) + u')';
        // The thresholds run 1000, 10^5, 10^7, 10^9, 10^11; a value in none of them takes the
        // six-group branch.
        if (groups < 6)
            sql += QStringLiteral(" WHEN ") + rupees + QStringLiteral(" < ") + power(3 + 2 * (groups - 1))
                   + QStringLiteral(" THEN ") + printed;
        else
            sql += QStringLiteral(" ELSE ") + printed;
    }
    // The paise part comes from the same integer: 123457 % 100 = 57, so the whole expression
    // yields "1,234.57".
    return sql + QStringLiteral(" END || printf('.%02d', ") + paise + QStringLiteral(" % 100))");
}

// Whether the text could be part of an amount as groupedAmountSql writes it.
bool couldBeAmount(const QString& text)
{
    // Allows only digits, commas, dots and minus signs; an empty text is never taken as an amount.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.isDigit() || c == u',' || c == u'.' || c == u'-';
    });
}

// The conditions every payment list and total shares, in `where`.
SqlFilter paymentWhere(const QString& select, const QString& businessId, const PaymentFilter& filter)
{
    // The arguments are positional, so every condition added below appends its values in the same
    // order as its placeholders appear in the SQL.
    SqlFilter where{select + QStringLiteral(" FROM payments WHERE business_id = ? AND direction = ? AND deleted_at IS NULL"),
                    {businessId, filter.direction}};
    where.dates(filter.from, filter.to);
    if (filter.mode)
        where.add(u"COALESCE(mode, 'cash') = ?", *filter.mode);
    // When containsPattern gives an empty pattern, no search condition is added at all.
    const QString like = repo_sql::containsPattern(filter.search);
    if (like.isEmpty())
        return where;
    where.sql += QStringLiteral(" AND (party_name LIKE ? ESCAPE '\\' OR number LIKE ? ESCAPE '\\' "
                                "OR reference LIKE ? ESCAPE '\\' OR note LIKE ? ESCAPE '\\'");
    where.args << like << like << like << like;
    // The amount test is ORed into the same bracket as the text columns. Searching "1,50" matches
    // a payment of 150000 because its plain figure "150000.00" contains "150" and its grouped form
    // "1,50,000.00" contains "1,50". The grouped SQL is built once and kept in a function-local
    // static.
    const QString text = repo_sql::searchText(filter.search);
    if (couldBeAmount(text)) {
        // The plain figure holds the text without its commas whenever the grouped one holds the text:
        // a cheap test first, so that few rows are grouped.
        static const QString grouped = groupedAmountSql();
        where.sql += QStringLiteral(" OR (printf('%.2f', amount) LIKE ? ESCAPE '\\' AND ") + grouped
                     + QStringLiteral(" LIKE ? ESCAPE '\\')");
        where.args << repo_sql::containsPattern(QString(text).remove(u',')) << like;
    }
    where.sql += u')';
    return where;
}

// Gives a message such as "Payment not found".
ValidationError notFound(const char* what)
{
    return ValidationError(QString::fromLatin1(what) + QStringLiteral(" not found"));
}

} // namespace

// Each query below binds biz_, so an id owned by another business is treated as absent.
MoneyQueries::MoneyQueries(Repo& repo, QString businessId) : repo_(repo), db_(repo.db()), biz_(std::move(businessId)) {}

// An empty id returns without querying. The table name is pasted into the SQL, so callers pass
// only fixed names. Deleted rows are returned too, and callers test deleted_at themselves.
std::optional<Row> MoneyQueries::ownRow(const QString& table, const QString& id)
{
    if (id.isEmpty())
        return std::nullopt;
    return db_.one(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE id = ? AND business_id = ?"),
                   {id, biz_});
}

// With WithDeleted::no, a row whose deleted_at is set is reported as absent.
std::optional<Payment> MoneyQueries::payment(const QString& id, WithDeleted deleted)
{
    const auto row = ownRow(QStringLiteral("payments"), id);
    if (!row || (deleted == WithDeleted::no && !models::isNull(row->value(u"deleted_at"))))
        return std::nullopt;
    return Payment::fromRow(*row);
}

std::optional<Expense> MoneyQueries::expense(const QString& id, WithDeleted deleted)
{
    const auto row = ownRow(QStringLiteral("expenses"), id);
    if (!row || (deleted == WithDeleted::no && !models::isNull(row->value(u"deleted_at"))))
        return std::nullopt;
    return Expense::fromRow(*row);
}

// Searches the list repo_.accounts returns for the business instead of querying by id.
std::optional<Account> MoneyQueries::account(const QString& id)
{
    for (const Account& a : repo_.accounts(biz_))
        if (a.id == id)
            return a;
    return std::nullopt;
}

// Takes an optional so savePayment can pass the stored cheque_id as it is. A cheque with
// deleted_at set is still returned, because ownRow does not filter on it.
std::optional<Cheque> MoneyQueries::cheque(const std::optional<QString>& id)
{
    if (!id)
        return std::nullopt;
    const auto row = ownRow(QStringLiteral("cheques"), *id);
    if (!row)
        return std::nullopt;
    return Cheque::fromRow(*row);
}

QList<Cheque> MoneyQueries::cheques(const QString& direction)
{
    QList<Cheque> out;
    // Lists all live cheques of one direction, newest date first, with the creation time breaking
    // ties.
    for (const Row& row : db_.query(QStringLiteral("SELECT * FROM cheques WHERE business_id = ? AND deleted_at IS NULL "
                                                   "AND direction = ? ORDER BY date DESC, created_at DESC"),
                                    {biz_, direction}))
        out.append(Cheque::fromRow(row));
    return out;
}

QList<Cheque> MoneyQueries::chequesPage(const QString& direction, const std::optional<QString>& status, int offset,
                                        int limit)
{
    SqlFilter where{QStringLiteral("SELECT * FROM cheques WHERE business_id = ? AND deleted_at IS NULL AND direction = ?"),
                    {biz_, direction}};
    // A cheque with no status is counted as pending, as in chequeFigures.
    if (status)
        where.add(u"COALESCE(status, 'pending') = ?", *status);
    // A cheque without a date sorts after the dated ones (NULL is the smallest value).
    where.sql += QStringLiteral(" ORDER BY date DESC, created_at DESC LIMIT ? OFFSET ?");
    where.args << std::max(0, limit) << std::max(0, offset);
    QList<Cheque> out;
    for (const Row& row : db_.query(where.sql, where.args))
        out.append(Cheque::fromRow(row));
    return out;
}

ChequeFigures MoneyQueries::chequeFigures(const QString& direction)
{
    ChequeFigures out;
    // Produces one entry per status, keyed by the same pending default, holding the count and the
    // rounded sum of amounts.
    for (const Row& row : db_.query(QStringLiteral("SELECT COALESCE(status, 'pending') AS s, COUNT(*) AS n, SUM(amount) AS t "
                                                   "FROM cheques WHERE business_id = ? AND deleted_at IS NULL AND direction = ? "
                                                   "GROUP BY s"),
                                    {biz_, direction}))
        out.insert(row.value(u"s").toString(),
                   ChequeFigure{int(row.value(u"n").toLongLong()), calc::round2(models::d(row.value(u"t")))});
    return out;
}

bool MoneyQueries::paymentListed(const PaymentFilter& filter, const QString& id)
{
    // Adds the id condition to the page's own WHERE clause, so it tells whether that payment would
    // appear in the list for this filter.
    SqlFilter where = paymentWhere(QStringLiteral("SELECT 1"), biz_, filter);
    where.add(u"id = ?", id);
    return db_.one(where.sql, where.args).has_value();
}

QList<Payment> MoneyQueries::paymentsPage(const PaymentFilter& filter, int offset, int limit)
{
    // Uses the same order and the same clamping as chequesPage.
    SqlFilter where = paymentWhere(QStringLiteral("SELECT *"), biz_, filter);
    where.sql += QStringLiteral(" ORDER BY date DESC, created_at DESC LIMIT ? OFFSET ?");
    where.args << std::max(0, limit) << std::max(0, offset);
    QList<Payment> out;
    for (const Row& row : db_.query(where.sql, where.args))
        out.append(Payment::fromRow(row));
    return out;
}

PaymentTotals MoneyQueries::paymentsTotals(const PaymentFilter& filter)
{
    // The rows are ordered by each mode's newest payment, taken as the largest "date created_at"
    // text, so byMode lists the most recently used mode first.
    SqlFilter where = paymentWhere(QStringLiteral("SELECT COALESCE(mode, 'cash') AS m, COUNT(*) AS n, SUM(amount) AS s, "
                                                  "MAX(date || ' ' || created_at) AS newest"),
                                   biz_, filter);
    where.sql += QStringLiteral(" GROUP BY m ORDER BY newest DESC");
    PaymentTotals out;
    for (const Row& row : db_.query(where.sql, where.args)) {
        const double sum = calc::round2(models::d(row.value(u"s")));
        out.count += int(row.value(u"n").toLongLong());
        // The total is rounded after each addition so that float error does not build up across
        // modes: 100.10 + 200.20 stays 300.30.
        out.total = calc::round2(out.total + sum);
        out.byMode.append({row.value(u"m").toString(), sum});
    }
    return out;
}

namespace {

// A bill from a row of id, (type), number, seq, date, due_date, total and paid.
OpenBill billOf(const TypedRow& r, DocType type)
{
    // Reads columns by position; column 1 is not read here, because the caller supplies the type.
    // A missing due date gives an invalid QDate and becomes nullopt.
    const QDate due = r.day(5);
    return OpenBill(r.text(0), type, r.text(2), r.integer(3), r.day(4), due.isValid() ? std::optional(due) : std::nullopt,
                    r.real(6), r.real(7));
}

} // namespace

void MoneyQueries::eachOpenBill(const QString& partyId, const QString& direction,
                                const std::function<void(OpenBill&&)>& f)
{
    // The unary plus keeps the business test off the index: the party's own index finds its few
    // bills, where the business's index would walk every bill of the type.
    const bool in = direction == u"in";
    // For "in" the open bills are sales and purchase returns; any other direction gives purchases
    // and sale returns.
    const DocType first = in ? DocType::sale : DocType::purchase;
    const DocType second = in ? DocType::purchaseReturn : DocType::saleReturn;
    // Column 1 is the result of type = ?, which is 1 for the first type and 0 for the second, so
    // the lambda picks the type without parsing the code. A bill counts as open while more than
    // 0.009 is unpaid, so sub-paise leftovers do not keep it open. Bills come oldest first, by
    // date then seq.
    db_.eachTyped(QStringLiteral("SELECT id, type = ?, number, seq, date, due_date, total, paid FROM documents "
                                 "WHERE party_id = ? AND +business_id = ? AND deleted_at IS NULL AND status != 'cancelled' "
                                 "AND total - paid > 0.009 AND type IN (?, ?) ORDER BY date, seq"),
                  {first.code(), partyId, biz_, first.code(), second.code()},
                  [&](const TypedRow& r) { f(billOf(r, r.integer(1) ? first : second)); });
}

std::optional<OpenBill> MoneyQueries::bill(const QString& id)
{
    std::optional<OpenBill> out;
    // Unlike eachOpenBill, this returns the document whatever its state (deleted, cancelled or
    // fully paid), with the type decoded from its stored code; it returns nullopt when no row
    // matches.
    db_.eachTyped(QStringLiteral("SELECT id, type, number, seq, date, due_date, total, paid FROM documents "
                                 "WHERE id = ? AND business_id = ?"),
                  {id, biz_}, [&](const TypedRow& r) { out = billOf(r, DocType::of(QLatin1StringView(r.utf8(1)))); });
    return out;
}

QList<OpenBill> MoneyQueries::openBills(const QString& partyId, const QString& direction)
{
    QList<OpenBill> out;
    // Collects every bill eachOpenBill yields, in its oldest-first order.
    eachOpenBill(partyId, direction, [&](OpenBill&& bill) { out.append(std::move(bill)); });
    return out;
}

QList<BillRow> MoneyQueries::openBillRows(const QString& partyId, const QString& direction)
{
    QList<BillRow> out;
    // Does the same, but wraps each bill with BillRow::offered.
    eachOpenBill(partyId, direction, [&](OpenBill&& bill) { out.append(BillRow::offered(std::move(bill))); });
    return out;
}

int MoneyQueries::accountTxnCount(const QString& accountId)
{
    // Counts the account's live entries; the query filters by account id alone, not by business.
    return int(db_.scalar(QStringLiteral("SELECT COUNT(*) FROM account_txns WHERE account_id = ? AND deleted_at IS NULL"),
                          {accountId})
                   .toLongLong());
}

QString MoneyQueries::savePayment(Payment& given, const std::optional<Allocations>& allocations,
                                  const std::optional<ChequeInfo>& info)
{
    // Works on a copy and writes it back into given only after the transaction has returned, so
    // given is left as it was if anything throws.
    Payment payment = given;
    payment.businessId = biz_;
    const QString id = db_.tx([&] {
        const bool isNew = payment.id.isEmpty();
        std::optional<QString> oldChequeId;
        // An edit must find a live stored payment of this business. The old cheque id is read from
        // the stored row, not from the caller's copy, and payment.chequeId is overwritten in both
        // branches below.
        if (!isNew) {
            const auto stored = ownRow(QStringLiteral("payments"), payment.id);
            if (!stored || !models::isNull(stored->value(u"deleted_at")))
                throw notFound("Payment");
            if (const QVariant v = stored->value(u"cheque_id"); !models::isNull(v) && !v.toString().isEmpty())
                oldChequeId = v.toString();
        }

        if (payment.mode == u"cheque") {
            const std::optional<Cheque> old = cheque(oldChequeId);
            Cheque record{.businessId = biz_,
                          .direction = payment.direction,
                          .number = info ? info->number : std::nullopt,
                          .bank = info ? info->bank : std::nullopt,
                          .date = calc::ymd(info && info->date.isValid() ? info->date : payment.date.date()),
                          .amount = payment.amount,
                          .partyId = payment.partyId,
                          .partyName = payment.partyName,
                          .status = old ? old->status : QStringLiteral("pending"),
                          .accountId = payment.accountId,
                          .paymentId = isNew ? std::nullopt : std::optional<QString>(payment.id),
                          .note = payment.note};
            // Switching a payment from another mode to cheque always inserts a new pending cheque.
            if (!old) {
                payment.chequeId = db_.insert(QStringLiteral("cheques"), record.toMap(), false);
            } else {
                record.id = old->id;
                // If a cleared cheque goes from 500 to 600, its clearing entry becomes +600 for
                // "in" and -600 for "out".
                db_.update(QStringLiteral("cheques"), old->id, record.toMap(), false);
                // A cleared cheque's clearing entry follows the amount and keeps its account and date.
                db_.exec(QStringLiteral("UPDATE account_txns SET amount = ? WHERE ref_id = ? AND kind = 'cheque_clear'"),
                         {signedAmount(payment.direction, payment.amount), old->id});
                payment.chequeId = old->id;
            }
        } else {
            // Moving away from cheque removes every account entry that references the old cheque,
            // of any kind, and marks the cheque deleted.
            if (oldChequeId) {
                db_.exec(QStringLiteral("DELETE FROM account_txns WHERE ref_id = ?"), {*oldChequeId});
                db_.update(QStringLiteral("cheques"), *oldChequeId, Row{{QStringLiteral("deleted_at"), db::nowIso()}}, false);
            }
            payment.chequeId = std::nullopt;
        }

        // The cheque's payment_id is written only after recordPayment, using the id the payment
        // holds at that point.
        repo_.recordPayment(payment, allocations);
        if (payment.chequeId)
            db_.update(QStringLiteral("cheques"), *payment.chequeId, Row{{QStringLiteral("payment_id"), payment.id}}, false);
        // Only edits are audited here, as "number amount party".
        if (!isNew) {
            repo_.audit(biz_, QStringLiteral("payment"), payment.id, QStringLiteral("edit"),
                        payment.number.value_or(QString()) + u' ' + calc::inr(payment.amount) + u' '
                            + payment.partyName.value_or(QString()));
        }
        return payment.id;
    });
    // The caller gets back the saved copy, with businessId and chequeId filled in.
    given = std::move(payment);
    return id;
}

void MoneyQueries::deletePayment(const Payment& payment)
{
    db_.tx([&] {
        // A payment that is not found is a silent no-op. The stored row is found even if it is
        // already marked deleted.
        const auto stored = ownRow(QStringLiteral("payments"), payment.id);
        if (!stored)
            return;
        if (const QVariant chequeId = stored->value(u"cheque_id"); !models::isNull(chequeId)) {
            // The clearing entry is only marked deleted, like the payment: restoring the payment from
            // the recycle bin puts the cheque's money back into the account it cleared into.
            const QString now = db::nowIso();
            db_.exec(QStringLiteral("UPDATE account_txns SET deleted_at = ?, updated_at = ? WHERE ref_id = ? "
                                    "AND kind = 'cheque_clear' AND deleted_at IS NULL"),
                     {now, now, chequeId});
            // Entries of any other kind that reference the cheque are removed outright.
            db_.exec(QStringLiteral("DELETE FROM account_txns WHERE ref_id = ? AND kind != 'cheque_clear'"), {chequeId});
            db_.update(QStringLiteral("cheques"), chequeId.toString(),
                       Row{{QStringLiteral("status"), QStringLiteral("cancelled")}, {QStringLiteral("deleted_at"), now}},
                       false);
        }
        repo_.deletePayment(payment.id);
    });
}

void MoneyQueries::setChequeStatus(const Cheque& given, const QString& status, const std::optional<QString>& accountId,
                                   const QDate& date)
{
    db_.tx([&] {
        // The money moves by the stored row; the caller's copy names the status it saw.
        const std::optional<Cheque> stored = cheque(given.id);
        if (!stored)
            throw notFound("Cheque");
        const Cheque& c = *stored;
        // An explicit account must belong to this business. Otherwise the cheque's own account is
        // used, and failing that the repo's account for the cheque mode.
        if (accountId && !ownRow(QStringLiteral("accounts"), *accountId))
            throw notFound("Account");

        std::optional<QString> account = accountId ? accountId : c.accountId;
        if (!account)
            account = repo_.accountForMode(biz_, QStringLiteral("cheque"));

        const QString number = c.number.value_or(QString());
        const QString party = c.partyName.value_or(QString());
        // When no account can be found, the status still changes to cleared but no money moves.
        const bool cleared = status == u"cleared" && account;
        // Read inside the write: another window may have deleted the account since this one was chosen.
        if (cleared) {
            // Only an account that exists and is marked deleted stops the clearing here.
            const std::optional<Row> into = ownRow(QStringLiteral("accounts"), *account);
            if (into && !models::isNull(into->value(u"deleted_at")))
                throw ValidationError(QStringLiteral("Account %1 was deleted, so no balance would count this cheque. "
                                                     "Clear it into another account.")
                                          .arg(into->value(u"name").toString()));
        }
        // Every entry for the cheque is removed first, whatever the new status. Clearing twice
        // never doubles the money, and a cheque cleared into a bank for 1000 and then bounced
        // takes 1000 back off that account.
        db_.exec(QStringLiteral("DELETE FROM account_txns WHERE ref_id = ?"), {c.id});
        if (cleared) {
            // The entry is dated by the date argument, not the cheque date, and trimmed, so a
            // cheque with no number or party gets the note "Cheque".
            db_.insert(QStringLiteral("account_txns"),
                       Row{{QStringLiteral("business_id"), c.businessId},
                           {QStringLiteral("account_id"), *account},
                           {QStringLiteral("date"), calc::ymd(date)},
                           {QStringLiteral("amount"), signedAmount(c.direction, c.amount)},
                           {QStringLiteral("kind"), chequeClear},
                           {QStringLiteral("ref_id"), c.id},
                           {QStringLiteral("note"), QString(QStringLiteral("Cheque ") + number + u' ' + party).trimmed()}},
                       false);
        }

        bool removedPayment = false;
        // A bounced or cancelled cheque also deletes its payment through the repo, and only while
        // that payment is live, so the removal is logged once.
        if ((status == u"bounced" || status == u"cancelled") && c.paymentId) {
            const auto paid = db_.one(QStringLiteral("SELECT deleted_at FROM payments WHERE id = ?"), {*c.paymentId});
            if (paid && models::isNull(paid->value(u"deleted_at"))) {
                repo_.deletePayment(*c.paymentId);
                removedPayment = true;
            }
        }

        Row values{{QStringLiteral("status"), status}};
        // account_id changes only when the cheque is cleared, so bouncing a cheque keeps the
        // account it last cleared into.
        if (cleared)
            values.set(QStringLiteral("account_id"), *account);
        db_.update(QStringLiteral("cheques"), c.id, values, false);
        // The audit records the change, for example "...: pending -> cleared".
        repo_.audit(biz_, QStringLiteral("cheque"), c.id, status,
                    QStringLiteral("Cheque ") + number + u' ' + calc::inr(c.amount) + u' ' + party + QStringLiteral(": ")
                        + given.status + QStringLiteral(" -> ") + status
                        + (removedPayment ? QStringLiteral(" (payment removed, bills reopened)") : QString()));
    });
}

QString MoneyQueries::saveAccount(const Account& given)
{
    Account account = given;
    account.businessId = biz_;
    return db_.tx([&] {
        const bool isNew = account.id.isEmpty();
        // An edit must name an account this business owns.
        if (!isNew && !ownRow(QStringLiteral("accounts"), account.id))
            throw notFound("Account");
        // When the saved account is marked default, the flag is first cleared on all of the
        // business's accounts in the same transaction.
        if (account.isDefault)
            db_.exec(QStringLiteral("UPDATE accounts SET is_default = 0 WHERE business_id = ?"), {biz_});
        const QString id = repo_.saveAccount(account);
        // Audited as create or edit with the account name.
        repo_.audit(biz_, QStringLiteral("account"), id, isNew ? QStringLiteral("create") : QStringLiteral("edit"),
                    account.name);
        return id;
    });
}

QString MoneyQueries::saveExpense(Expense& given)
{
    Expense expense = given;
    expense.businessId = biz_;
    const QString id = db_.tx([&] {
        // this-> is needed because the local named expense hides the member function. An id this
        // business does not own raises "Expense not found".
        if (!expense.id.isEmpty() && !this->expense(expense.id))
            throw notFound("Expense");
        return repo_.saveExpense(expense);
    });
    // As in savePayment, the caller's copy is replaced only after a successful save.
    given = std::move(expense);
    return id;
}

void MoneyQueries::deleteExpense(const QString& id)
{
    db_.tx([&] {
        // An unknown id, or one owned by another business, is a silent no-op.
        if (expense(id))
            repo_.deleteExpense(id);
    });
}

// ---- the day close

namespace {

// The live cash accounts of the business (an account without a kind counts as cash), as a sub-select.
const QString cashAccounts = QStringLiteral("SELECT id FROM accounts WHERE business_id = ? AND deleted_at IS NULL "
                                            "AND (kind IS NULL OR kind = '' OR kind = 'cash')");

// Treats anything within 0.009 of zero as zero: 0.004 gives false, 0.01 gives true.
bool notZero(double value)
{
    return std::abs(value) > 0.009;
}

} // namespace

double DayCloseData::expectedFrom(double opening) const
{
    // For example, an opening of 1000 with 500 received, 200 paid out and 100 of expenses expects
    // 1000 + 500 - 200 - 100 = 1200.
    return calc::round2(opening + received + otherIn - paidOut - expenses - otherOut);
}

DayCloseData MoneyQueries::dayClose(const QDate& day)
{
    const QString d = calc::ymd(day);
    DayCloseData out;
    // Counts the cash accounts with the same cash test as cashAccounts and adds up their opening
    // balances.
    const auto cash = db_.one(QStringLiteral("SELECT COUNT(*) AS n, COALESCE(SUM(opening_balance), 0) AS opening FROM accounts "
                                             "WHERE business_id = ? AND deleted_at IS NULL "
                                             "AND (kind IS NULL OR kind = '' OR kind = 'cash')"),
                              {biz_});
    // Without a cash account, the books opening and every cash flow stay 0.
    out.hasCashAccount = cash && cash->value(u"n").toLongLong() > 0;
    double books = 0;
    if (out.hasCashAccount) {
        // The books opening is the accounts' opening balances plus every live entry dated before
        // the day. The dates are compared as text, so they must share calc::ymd's format.
        // cashAccounts carries one placeholder, which is why biz_ comes first in the arguments.
        books = models::d(cash->value(u"opening"))
                + models::d(db_.scalar(QStringLiteral("SELECT COALESCE(SUM(amount), 0) FROM account_txns WHERE account_id IN (")
                                           + cashAccounts + QStringLiteral(") AND deleted_at IS NULL AND date < ?"),
                                       {biz_, d}));
        double otherIn = 0, otherOut = 0;
        // Inflows and outflows are split for each kind. payment_in inflow becomes received and
        // payment_out outflow becomes paidOut; other inflows (a cleared cheque's +300, say) go to
        // otherIn. An outflow of any kind other than payment_out or expense, payment_in included,
        // goes to otherOut.
        db_.each(QStringLiteral("SELECT kind, COALESCE(SUM(CASE WHEN amount > 0 THEN amount END), 0) AS inflow, "
                                "COALESCE(SUM(CASE WHEN amount < 0 THEN -amount END), 0) AS outflow FROM account_txns "
                                "WHERE account_id IN (") + cashAccounts + QStringLiteral(") AND deleted_at IS NULL AND date = ? GROUP BY kind"),
                 {biz_, d}, [&](const Row& row) {
                     const QString kind = row.value(u"kind").toString();
                     const double inflow = models::d(row.value(u"inflow"));
                     const double outflow = models::d(row.value(u"outflow"));
                     if (kind == u"payment_in")
                         out.received = inflow;
                     else
                         otherIn += inflow;
                     if (kind == u"payment_out")
                         out.paidOut = outflow;
                     else if (kind == u"expense")
                         out.expenses = outflow;
                     else
                         otherOut += outflow;
                 });
        out.otherIn = calc::round2(otherIn);
        out.otherOut = calc::round2(otherOut);
    }
    out.booksOpening = calc::round2(books);

    // Only the day just before counts. If it has a close, its counted cash is the opening;
    // otherwise the books opening is used.
    if (const auto previous = dayCloseFor(day.addDays(-1))) {
        out.hasPrevClose = true;
        out.opening = models::d(previous->value(u"counted_cash"));
    } else {
        out.opening = out.booksOpening;
    }

    // Sums the live, non-cancelled sale documents dated that day.
    out.salesTotal = models::d(db_.scalar(QStringLiteral("SELECT COALESCE(SUM(total), 0) FROM documents WHERE business_id = ? "
                                                         "AND date = ? AND type = 'sale' AND COALESCE(status, '') != 'cancelled' "
                                                         "AND deleted_at IS NULL"),
                                          {biz_, d}));
    QHash<QString, double> sales, receipts;
    double paidSameDay = 0;
    // Adds up, by payment mode, the allocations to that day's sales from payments dated the same
    // day; paidSameDay is their total.
    db_.each(QStringLiteral("SELECT COALESCE(p.mode, 'cash') AS m, SUM(a.amount) AS s FROM documents d "
                            "JOIN payment_allocations a ON a.document_id = d.id AND a.deleted_at IS NULL "
                            "JOIN payments p ON p.id = a.payment_id AND p.deleted_at IS NULL AND p.date = ? "
                            "WHERE d.business_id = ? AND d.date = ? AND d.type = 'sale' "
                            "AND COALESCE(d.status, '') != 'cancelled' AND d.deleted_at IS NULL GROUP BY m"),
             {d, biz_, d}, [&](const Row& row) {
                 const double sum = models::d(row.value(u"s"));
                 sales[row.value(u"m").toString()] += sum;
                 paidSameDay += sum;
             });
    // Receipts are all inbound payments dated that day, by mode, whether or not they settle that
    // day's sales.
    db_.each(QStringLiteral("SELECT COALESCE(mode, 'cash') AS m, SUM(amount) AS s FROM payments WHERE business_id = ? "
                            "AND direction = 'in' AND date = ? AND deleted_at IS NULL GROUP BY m"),
             {biz_, d}, [&](const Row& row) { receipts[row.value(u"m").toString()] += models::d(row.value(u"s")); });
    // Cash, UPI and card always appear; other modes appear only when either figure is non-zero.
    // The order follows payModes().
    for (const QString& mode : payModes()) {
        const double s = sales.value(mode), r = receipts.value(mode);
        if (mode == u"cash" || mode == u"upi" || mode == u"card" || notZero(s) || notZero(r))
            out.modes.append({mode, s, r});
    }
    // Credit is the part of the day's sales not paid that same day: sales of 10000 with 7000 paid
    // gives 3000. It never goes below 0.
    out.modes.append({QStringLiteral("credit"), std::max(0.0, calc::round2(out.salesTotal - paidSameDay)), 0});
    return out;
}

std::optional<Row> MoneyQueries::dayCloseFor(const QDate& day)
{
    // If a day has several live closes, the newest is the one used.
    return db_.one(QStringLiteral("SELECT * FROM day_closes WHERE business_id = ? AND date = ? AND deleted_at IS NULL "
                                  "ORDER BY created_at DESC LIMIT 1"),
                   {biz_, calc::ymd(day)});
}

Rows MoneyQueries::dayCloses()
{
    // Returns at most the 90 newest live closes.
    return db_.query(QStringLiteral("SELECT * FROM day_closes WHERE business_id = ? AND deleted_at IS NULL "
                                    "ORDER BY date DESC, created_at DESC LIMIT 90"),
                     {biz_});
}

QString MoneyQueries::saveDayClose(const QDate& day, const std::optional<QString>& note, const QString& summaryJson,
                                   double counted, double expected, double opening, const std::optional<QString>& adjustNote)
{
    // The form's fields always give a number; this stops a caller handing over a broken figure.
    if (!std::isfinite(counted))
        throw ValidationError(i18n::tr(QStringLiteral("Counted cash must be a number")));
    // These checks run before the transaction, so a rejected figure writes nothing.
    checks::figure(counted, u"Counted cash");
    checks::figure(opening, u"Opening cash");
    checks::figure(expected, u"Expected cash");
    return db_.tx([&] {
        // The stored difference is rounded, while the audit text below prints the unrounded
        // counted - expected.
        const double difference = calc::round2(counted - expected);
        const std::optional<Row> stored = dayCloseFor(day);
        Row values{{QStringLiteral("business_id"), biz_},
                   {QStringLiteral("date"), calc::ymd(day)},
                   {QStringLiteral("opening_cash"), opening},
                   {QStringLiteral("expected_cash"), expected},
                   {QStringLiteral("counted_cash"), counted},
                   {QStringLiteral("difference"), difference},
                   {QStringLiteral("summary"), summaryJson},
                   {QStringLiteral("note"), note ? QVariant(*note) : QVariant()}};
        QString id;
        // A live close for the day is updated in place, so saving twice keeps a single live close
        // for that date.
        if (stored) {
            id = stored->value(u"id").toString();
            db_.update(QStringLiteral("day_closes"), id, values, false);
        } else {
            id = db_.insert(QStringLiteral("day_closes"), values, false);
        }
        repo_.audit(biz_, QStringLiteral("day_close"), id, stored ? QStringLiteral("edit") : QStringLiteral("create"),
                    calc::dateStr(day) + QStringLiteral(" counted ") + calc::inr(counted) + QStringLiteral(" (")
                        + (counted - expected >= 0 ? QStringLiteral("+") : QString()) + calc::num2(counted - expected)
                        + u')');
        // The adjustment is made only when a note is given and the rounded difference is not zero.
        // It goes entirely to the first cash or kindless account in the order repo_.accounts
        // returns.
        if (adjustNote && notZero(difference)) {
            for (const Account& a : repo_.accounts(biz_)) {
                if (a.kind == u"cash" || a.kind.isEmpty()) {
                    AccountQueries(repo_, biz_).adjust(a.id, day, adjustNote, difference);
                    break;
                }
            }
        }
        return id;
    });
}

} // namespace money
