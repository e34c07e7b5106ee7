/*
 * Turns account form fields into records and back, formats amounts, masks and statement rows for
 * display, and through AccountQueries reads and writes one business's accounts in the database.
 * figures sums a period in one query. page then works each row's running balance back from the
 * closing balance that figures returned, so page needs figures for the same account and period.
 * Writes run inside db_.tx and first look the account up through own, so an account of another
 * business throws before anything is written; each write adds its audit line in the same
 * transaction.
 */
#include "features/money/account_queries.h"

#include "core/calc.h"
#include "core/errors.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "features/money/money_common.h"
#include "ui/controls/helpers.h"

#include <algorithm>
#include <limits>

namespace money {

namespace {

// Trimmed text, or none when only whitespace remains, so blank form fields are stored as absent
// rather than as empty texts.
std::optional<QString> kept(const QString& text)
{
    const QString t = text.trimmed();
    return t.isEmpty() ? std::nullopt : std::optional<QString>(t);
}

// The period's bounds as date texts; an open end compares past every stored date.
QString lower(const DateRange& period)
{
    return period.from.isValid() ? calc::ymd(period.from) : QString(QStringLiteral(""));
}

// An open end becomes a date text that sorts after any stored four-digit-year date, so the
// period's upper test passes every row.
QString upper(const DateRange& period)
{
    return period.to.isValid() ? calc::ymd(period.to) : QStringLiteral("9999-12-31");
}

// Newest first: by date, then creation. Amount and rowid only settle rows created in the same instant,
// so that pages never overlap; all four follow the account's date index.
const QString inPeriod = QStringLiteral(
    "FROM account_txns WHERE account_id = ? AND deleted_at IS NULL AND date >= ? AND date <= ? "
    "ORDER BY date DESC, created_at DESC, amount DESC, rowid DESC");

} // namespace

// The reverse of accountFromInput: absent optional fields become empty texts, and the opening
// balance goes through openingText.
AccountInput accountInput(const Account& account)
{
    return {.kind = account.kind,
            .name = account.name,
            .opening = openingText(account.openingBalance),
            .bankName = account.bankName.value_or(QString()),
            .accountNo = account.accountNo.value_or(QString()),
            .ifsc = account.ifsc.value_or(QString()),
            .upi = account.upiId.value_or(QString()),
            .isDefault = account.isDefault};
}

// Zero gives an empty field rather than a written zero; any commas num2 groups with are removed,
// so the field holds a plain number.
QString openingText(double opening)
{
    if (opening == 0)
        return {};
    return calc::num2(opening).remove(QLatin1Char(','));
}

// Which optional fields survive depends on the kind: cash keeps none, bank keeps all four, and any
// other kind keeps the bank name and UPI only. Each kept field is trimmed and dropped when blank;
// a name of only spaces counts as empty.
std::optional<Account> accountFromInput(const AccountInput& input, const QString& id, const QString& businessId)
{
    const QString name = input.name.trimmed();
    if (name.isEmpty())
        return std::nullopt;
    // Both kinds are compared as exact texts, so a kind with any other text falls into the middle
    // case.
    const bool cash = input.kind == u"cash";
    const bool bank = input.kind == u"bank";
    Account a;
    a.id = id;
    a.businessId = businessId;
    a.name = name;
    a.kind = input.kind;
    a.openingBalance = ui::parseNum(input.opening);
    if (!cash) {
        a.bankName = kept(input.bankName);
        a.upiId = kept(input.upi);
    }
    if (bank) {
        a.accountNo = kept(input.accountNo);
        if (auto ifsc = kept(input.ifsc))
            a.ifsc = ifsc->toUpper();
    }
    a.isDefault = input.isDefault;
    return a;
}

// Rounds before the test, so "0.004" rounds to 0 and is refused; the negated comparison also
// refuses a NaN, and any negative amount is refused too.
std::optional<double> typedAmount(const QString& text)
{
    const double amount = calc::round2(ui::parseNum(text));
    if (!(amount > 0))
        return std::nullopt;
    return amount;
}

// A typed note wins once trimmed; only a blank one falls back to the two account names.
QString transferNote(const QString& typed, const QString& from, const QString& to)
{
    const QString note = typed.trimmed();
    return note.isEmpty() ? from + QStringLiteral(" → ") + to : note;
}

// "12345678" gives "••5678"; "5678" and anything shorter comes back unmasked.
QString maskAccountNo(const QString& number)
{
    return number.size() <= 4 ? number : QStringLiteral("••") + number.right(4);
}

// Every kind other than cash adds to the bank total; balances are summed without rounding.
AccountTotals accountTotals(const QList<Account>& accounts)
{
    AccountTotals t;
    for (const Account& a : accounts)
        (a.kind == u"cash" ? t.cash : t.bank) += a.balance;
    return t;
}

QStringList statementHeaders()
{
    QStringList out;
    for (const char* h : {"Date", "Type", "Details", "In", "Out", "Balance"})
        out << i18n::tr(QString::fromLatin1(h));
    return out;
}

// Walks the list from its end, so rows come out oldest first. A positive amount fills In, a
// negative one fills Out as a positive number, and an amount of exactly zero leaves both blank;
// Balance is the balance after that row as page worked it out.
QList<QStringList> statementRows(const QList<AccountTxn>& newestFirst)
{
    QList<QStringList> rows;
    rows.reserve(newestFirst.size());
    for (auto it = newestFirst.crbegin(); it != newestFirst.crend(); ++it)
        rows << QStringList{calc::dateShort(it->date), txnKindLabel(it->kind), it->note,
                            it->amount > 0 ? calc::num2(it->amount) : QString(),
                            it->amount < 0 ? calc::num2(-it->amount) : QString(), calc::num2(it->balance)};
    return rows;
}

AccountQueries::AccountQueries(Repo& repo, QString businessId)
    : repo_(repo)
    , db_(repo.db())
    , biz_(std::move(businessId))
{
}

// A linear scan of the accounts repo_ returns for this business, so an id belonging to another
// business is not found.
std::optional<Account> AccountQueries::account(const QString& id)
{
    for (const Account& a : repo_.accounts(biz_))
        if (a.id == id)
            return a;
    return std::nullopt;
}

// For the write paths: a missing account becomes a ValidationError instead of an empty result.
Account AccountQueries::own(const QString& id)
{
    auto a = account(id);
    if (!a)
        throw ValidationError(i18n::tr(QStringLiteral("Account not found")));
    return *a;
}

// The placeholders follow the query text: the period's start for the rows before it, then account,
// start and end for the period, then account and business for the account itself.
AccountFigures AccountQueries::figures(const QString& accountId, const DateRange& period)
{
    AccountFigures f;
    // The period's rows summed along the date index once; the rows before it as one more range.
    const auto row = db_.one(QStringLiteral("SELECT a.opening_balance AS opening, "
                                            "(SELECT TOTAL(amount) FROM account_txns WHERE account_id = a.id "
                                            "AND deleted_at IS NULL AND date < ?) AS before, p.* FROM accounts a, "
                                            "(SELECT TOTAL(CASE WHEN amount > 0 THEN amount END) AS money_in, "
                                            "TOTAL(CASE WHEN amount < 0 THEN amount END) AS money_out, "
                                            "TOTAL(amount) AS inside, COUNT(*) AS n FROM account_txns "
                                            "WHERE account_id = ? AND deleted_at IS NULL AND date >= ? AND date <= ?) p "
                                            "WHERE a.id = ? AND a.business_id = ? AND a.deleted_at IS NULL"),
                             {lower(period), accountId, lower(period), upper(period), accountId, biz_});
    // No row when the account is missing, deleted or of another business, and every figure then
    // stays zero. TOTAL gives 0 rather than NULL over no rows, so an account without transactions
    // still yields a row.
    if (!row)
        return f;
    const Row& r = *row;
    // Example: an opening balance of 1000 and 200 from earlier rows give an opening of 1200. With
    // +500 and −300 inside the period, money in is 500, money out 300 and the closing balance
    // 1400.
    f.opening = calc::round2(r[u"opening"].toDouble() + r[u"before"].toDouble());
    f.moneyIn = r[u"money_in"].toDouble();
    f.moneyOut = -r[u"money_out"].toDouble();
    f.closing = calc::round2(f.opening + r[u"inside"].toDouble());
    f.count = r[u"n"].toInt();
    return f;
}

// Relies on figures having been read for the same account and period; otherwise every balance is
// off by the difference.
QList<AccountTxn> AccountQueries::page(const QString& accountId, const DateRange& period, const AccountFigures& figures,
                                       int offset, int limit)
{
    QList<AccountTxn> out;
    // A negative offset, or a limit of zero or less, yields an empty page without reading
    // anything.
    if (offset < 0 || limit <= 0)
        return out;
    const QVariantList bounds{accountId, lower(period), upper(period)};
    // The balance after the page's newest row: the closing balance less what the newer rows added.
    double balance = figures.closing;
    // Sums the offset newest rows in the same order as the page query, so both agree on which rows
    // are newer. Example: a closing balance of 1400 and offset 2, with newest rows +500 and −300,
    // leaves 1200, the balance after the third-newest row.
    if (offset > 0)
        balance = calc::round2(balance - db_.sum(QStringLiteral("SELECT TOTAL(amount) FROM (SELECT amount ") + inPeriod +
                                                     QStringLiteral(" LIMIT ?)"),
                                                 QVariantList(bounds) << offset));
    const Rows rows = db_.query(QStringLiteral("SELECT id, date, amount, kind, ref_id, note ") + inPeriod +
                                    QStringLiteral(" LIMIT ? OFFSET ?"),
                                QVariantList(bounds) << limit << offset);
    out.reserve(rows.size());
    for (const Row& r : rows) {
        AccountTxn t;
        t.id = r[u"id"].toString();
        t.date = calc::parseDate(r[u"date"].toString()).date();
        t.amount = r[u"amount"].toDouble();
        t.kind = r[u"kind"].toString();
        t.refId = r[u"ref_id"].toString();
        t.note = r[u"note"].toString();
        // Each row gets the balance after itself; subtracting its amount gives the balance after
        // the next older row, rounded at each step.
        t.balance = balance;
        balance = calc::round2(balance - t.amount);
        out << t;
    }
    return out;
}

void AccountQueries::adjust(const QString& accountId, const QDate& date, const std::optional<QString>& reason,
                            double amount)
{
    db_.tx([&] {
        (void)own(accountId); // throws for an account of another business
        repo_.accountAdjust(biz_, accountId, date, reason, amount);
        // The audit text is the sign, the formatted absolute amount and the reason: −250 with the
        // reason Loss reads "-", then inr(250), then " Loss".
        repo_.audit(biz_, QStringLiteral("account"), accountId, QStringLiteral("adjust"),
                    (amount < 0 ? QStringLiteral("-") : QStringLiteral("+")) + calc::inr(std::abs(amount)) +
                        QStringLiteral(" ") + reason.value_or(QString()));
    });
}

void AccountQueries::transfer(const QString& fromId, const QString& toId, const QDate& date, const QString& note,
                              double amount)
{
    db_.tx([&] {
        // Both accounts must belong to this business; the same-account check comes after those
        // lookups and before any write.
        const Account from = own(fromId);
        const Account to = own(toId);
        if (from.id == to.id)
            throw ValidationError(i18n::tr(QStringLiteral("Choose two different accounts")));
        repo_.accountTransfer(biz_, fromId, toId, date, note, amount);
        repo_.audit(biz_, QStringLiteral("account"), fromId, QStringLiteral("transfer"),
                    calc::inr(amount) + QStringLiteral(" ") + from.name + QStringLiteral(" → ") + to.name);
    });
}

// Returns the first reason that applies, checked in the order transactions, open cheques, binned
// entries; once one matches, the later checks are not run.
QString AccountQueries::deleteRefusal(const QString& accountId)
{
    // Counts only live transactions; soft-deleted ones do not block deletion.
    if (db_.scalar(QStringLiteral("SELECT COUNT(*) FROM account_txns WHERE account_id = ? AND deleted_at IS NULL"),
                   {accountId}).toInt() > 0)
        return i18n::tr(QStringLiteral("This account has transactions and cannot be deleted."));
    // A cheque still to clear lands in its account: a deleted one would count it in no balance.
    if (db_.scalar(QStringLiteral("SELECT COUNT(*) FROM cheques WHERE account_id = ? AND business_id = ? "
                                  "AND status IN ('pending', 'deposited') AND deleted_at IS NULL"),
                   {accountId, biz_}).toInt() > 0)
        return i18n::tr(QStringLiteral("This account awaits a pending cheque and cannot be deleted. "
                                       "Clear, bounce or cancel the cheque first."));
    // Restored onto a deleted account, their money would drop out of every balance.
    if (repo_.binnedEntriesOn(biz_, accountId) > 0)
        return i18n::tr(QStringLiteral("This account has entries in the recycle bin and cannot be deleted. "
                                       "Restore them or delete them forever first."));
    // Empty means deletion may go ahead, and deleteAccount treats any non-empty text as a refusal.
    return {};
}

void AccountQueries::deleteAccount(const QString& accountId)
{
    db_.tx([&] {
        // own comes first, so an unknown or foreign account fails with "Account not found" before
        // the refusal checks run.
        const Account a = own(accountId);
        // The refusal is read inside the same transaction as the soft delete, so it judges the
        // same data the delete then acts on.
        if (const QString why = deleteRefusal(accountId); !why.isEmpty())
            throw ValidationError(why);
        // softDelete on the accounts table; the queries above skip rows whose deleted_at is set.
        db_.softDelete(QStringLiteral("accounts"), accountId);
        repo_.audit(biz_, QStringLiteral("account"), accountId, QStringLiteral("delete"), a.name);
    });
}

} // namespace money
