/*
 * Keeps the money accounts of a business and the entries that move their balances: adjustments,
 * transfers, and the entry each expense or income record posts. An account's balance is never
 * stored; it is the opening balance plus the sum of its live entries, computed on each read. An
 * expense or income posts its entry in the same transaction as the record and is linked to it
 * through ref_id. Editing or deleting a record removes the entries linked to it first. A payment
 * mode finds its account by kind, through a fixed order of preference.
 */
#include "data/repo.h"

#include "core/calc.h"
#include "core/errors.h"
#include "core/i18n.h"
#include "data/repo_checks.h"
#include "data/repo_sql.h"

namespace {

// The account kinds a payment mode goes to, in order of preference.
QStringList kindsForMode(const QString& mode)
{
    // For example, "wallet" tries wallet, then upi, then bank accounts. Any other mode, "credit"
    // included, gives no kind, and accountForMode then falls to the first account.
    if (mode == u"cash")
        return {QStringLiteral("cash")};
    if (mode == u"upi")
        return {QStringLiteral("upi"), QStringLiteral("bank")};
    if (mode == u"wallet")
        return {QStringLiteral("wallet"), QStringLiteral("upi"), QStringLiteral("bank")};
    if (mode == u"card" || mode == u"bank" || mode == u"cheque")
        return {QStringLiteral("bank"), QStringLiteral("upi")};
    return {};
}

// The order of every list of accounts: the default first, then by kind and name.
const QString accountOrder = QStringLiteral(" ORDER BY a.is_default DESC, a.kind, a.name");

} // namespace

QList<Account> Repo::accounts(const QString& businessId)
{
    QList<Account> out;
    // An account with no live entries shows just its opening balance.
    for (const Row& r : db_.query(QStringLiteral("SELECT a.*, a.opening_balance + (SELECT COALESCE(SUM(t.amount), 0) "
                                                 "FROM account_txns t WHERE t.account_id = a.id AND t.deleted_at IS NULL) "
                                                 "AS balance FROM accounts a WHERE a.business_id = ? "
                                                 "AND a.deleted_at IS NULL") + accountOrder,
                                  {businessId}))
        out.append(Account::fromRow(r));
    return out;
}

QString Repo::saveAccount(const Account& account)
{
    checks::account(account);
    return repo_sql::save(db_, QStringLiteral("accounts"), account.id, account.toMap());
}

Rows Repo::accountTxns(const QString& accountId)
{
    return db_.query(QStringLiteral("SELECT * FROM account_txns WHERE account_id = ? AND deleted_at IS NULL "
                                    "ORDER BY date DESC, created_at DESC"),
                     {accountId});
}

void Repo::accountAdjust(const QString& businessId, const QString& accountId, const QDate& date,
                         const std::optional<QString>& note, double amount)
{
    // The amount is stored with the sign it is given, so a negative adjustment lowers the balance.
    // The entry has no ref_id, so editing or deleting an expense never removes it, and with no
    // note it reads "Adjustment".
    checks::figure(amount, u"Amount");
    checks::date(date, u"Date");
    db_.insert(QStringLiteral("account_txns"), {{QStringLiteral("business_id"), businessId},
                                                {QStringLiteral("account_id"), accountId},
                                                {QStringLiteral("date"), calc::ymd(date)},
                                                {QStringLiteral("amount"), amount},
                                                {QStringLiteral("kind"), QStringLiteral("adjust")},
                                                {QStringLiteral("ref_id"), QVariant()},
                                                {QStringLiteral("note"), note.value_or(QStringLiteral("Adjustment"))}});
}

void Repo::accountTransfer(const QString& businessId, const QString& fromAccountId, const QString& toAccountId,
                           const QDate& date, const QString& note, double amount)
{
    // The other direction is a transfer between the accounts swapped.
    checks::positive(amount, u"Amount");
    checks::date(date, u"Date");
    // Refused before the transaction opens, so a same-account transfer writes nothing.
    if (fromAccountId == toAccountId)
        throw ValidationError(i18n::tr(QStringLiteral("A transfer needs two different accounts")));
    db_.tx([&] {
        // Both entries share one ref_id. A transfer of 500 posts -500 to the source and +500 to
        // the target, leaving the total of all balances unchanged.
        const QString ref = db::newId();
        for (const auto& [account, signedAmount] : {std::pair{fromAccountId, -amount}, std::pair{toAccountId, amount}})
            db_.insert(QStringLiteral("account_txns"), {{QStringLiteral("business_id"), businessId},
                                                        {QStringLiteral("account_id"), account},
                                                        {QStringLiteral("date"), calc::ymd(date)},
                                                        {QStringLiteral("amount"), signedAmount},
                                                        {QStringLiteral("kind"), QStringLiteral("transfer")},
                                                        {QStringLiteral("ref_id"), ref},
                                                        {QStringLiteral("note"), note}});
    });
}

std::optional<QString> Repo::accountForMode(const QString& businessId, const QString& mode)
{
    // The kind alone decides, so no account's entries are summed: the accounts in the order of
    // accounts(), the first of the first kind the mode goes to, else the first of all.
    const Rows all = db_.query(QStringLiteral("SELECT a.id, a.kind FROM accounts a WHERE a.business_id = ? "
                                              "AND a.deleted_at IS NULL") + accountOrder,
                               {businessId});
    // A business with no live accounts gives none.
    if (all.isEmpty())
        return std::nullopt;
    // Kind preference is the outer loop, so it beats account order: a "wallet" payment with a
    // default bank account and a non-default UPI account picks the UPI one.
    for (const QString& kind : kindsForMode(mode))
        for (const Row& a : all)
            if (a.value(u"kind").toString() == kind)
                return a.value(u"id").toString();
    // No account of any preferred kind: the first account in order, which is the default when one
    // exists.
    return all.front().value(u"id").toString();
}

QList<Expense> Repo::expenses(const QString& businessId, const ExpenseQuery& query)
{
    QString sql = QStringLiteral("SELECT * FROM expenses WHERE business_id = ? AND deleted_at IS NULL ");
    QVariantList args{businessId};
    if (query.from) {
        sql += QStringLiteral("AND date >= ? ");
        args << calc::ymd(*query.from);
    }
    if (query.to) {
        sql += QStringLiteral("AND date <= ? ");
        args << calc::ymd(*query.to);
    }
    if (query.income) {
        sql += QStringLiteral("AND is_income = ? ");
        // A false income filter lists expenses only, and no filter lists both.
        args << (*query.income ? 1 : 0);
    }
    QList<Expense> out;
    for (const Row& r : db_.query(sql + QStringLiteral("ORDER BY date DESC, created_at DESC"), args))
        out.append(Expense::fromRow(r));
    return out;
}

QString Repo::saveExpense(Expense& saved)
{
    checks::expense(saved);
    // The record takes its new id, number and account only once they are committed: a record left
    // holding the id of a rolled-back insert would be "updated" by the next save, and lost.
    Expense expense = saved;
    const QString id = db_.tx([&] {
        // The account is picked on the working copy, inside the transaction, so the caller's
        // record changes only after the commit.
        if (!expense.accountId)
            expense.accountId = accountForMode(expense.businessId, expense.mode);
        const bool isNew = expense.id.isEmpty();
        if (isNew) {
            // A new record without a number takes the next one of its own series, INC for income
            // and EXP for expense.
            if (!expense.number)
                expense.number = repo_sql::nextInSeries(db_, QStringLiteral("expenses"), expense.businessId,
                                                        expense.isIncome ? QStringLiteral("INC") : QStringLiteral("EXP"));
            expense.id = db_.insert(QStringLiteral("expenses"), expense.toMap());
        } else {
            db_.update(QStringLiteral("expenses"), expense.id, expense.toMap());
            // An edit hard-deletes the record's old entries before posting afresh, so changes to
            // amount, account or date never leave a stale entry behind.
            db_.exec(QStringLiteral("DELETE FROM account_txns WHERE ref_id = ?"), {expense.id});
        }
        // A credit record, or one with no account, posts nothing. Income adds its amount and an
        // expense subtracts it: an expense of 250 posts -250.
        if (expense.accountId && expense.mode != u"credit")
            db_.insert(QStringLiteral("account_txns"),
                       {{QStringLiteral("business_id"), expense.businessId},
                        {QStringLiteral("account_id"), *expense.accountId},
                        {QStringLiteral("date"), calc::ymd(expense.date.date())},
                        {QStringLiteral("amount"), expense.isIncome ? expense.amount : -expense.amount},
                        {QStringLiteral("kind"), expense.isIncome ? QStringLiteral("income") : QStringLiteral("expense")},
                        {QStringLiteral("ref_id"), expense.id},
                        {QStringLiteral("note"), models::nullable(expense.category)}});
        audit(expense.businessId, expense.isIncome ? QStringLiteral("income") : QStringLiteral("expense"), expense.id,
              isNew ? QStringLiteral("create") : QStringLiteral("edit"),
              expense.category.value_or(QString()) + u' ' + calc::inr(expense.amount));
        return expense.id;
    });
    // Copied back only after the transaction returns; a throw inside it leaves the caller's record
    // untouched.
    saved = expense;
    return id;
}

void Repo::deleteExpense(const QString& id)
{
    db_.tx([&] {
        // The linked entries are removed outright while the record is only soft-deleted, so the
        // account balance drops the record at once.
        db_.exec(QStringLiteral("DELETE FROM account_txns WHERE ref_id = ?"), {id});
        db_.softDelete(QStringLiteral("expenses"), id);
    });
}

QStringList Repo::expenseCategories(const QString& businessId)
{
    return repo_sql::texts(db_,
                           QStringLiteral("SELECT name FROM expense_categories WHERE business_id = ? "
                                          "AND deleted_at IS NULL ORDER BY name"),
                           {businessId});
}
