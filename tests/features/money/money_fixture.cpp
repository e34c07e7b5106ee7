/*
 * Builds the money test shop on top of fixtures::Shop and gives tests small helpers that read its
 * database. The constructor takes the first account listed for the business as cash, adds a bank
 * account and inserts two customer bills, then zeroes the change counter so each test counts only
 * its own notifications. The helpers read single values through plain SQL or the business-bound
 * MoneyQueries, and rowCounts snapshots every table a money write can touch so a test can compare
 * before and after.
 */
#include "money_fixture.h"

#include "core/models.h"

namespace moneyfix {

MoneyShop::MoneyShop()
{
    cash = repo.accounts(bizId).front().id;
    bank = repo.saveAccount(Account{.businessId = bizId, .name = QStringLiteral("HDFC"), .kind = QStringLiteral("bank")});
    billA = fixtures::insertDoc(*db, bizId, {.date = QStringLiteral("2025-01-10"), .partyId = customerId,
                                             .number = QStringLiteral("INV-1"), .total = 600});
    billB = fixtures::insertDoc(*db, bizId, {.date = QStringLiteral("2025-01-20"), .partyId = customerId,
                                             .number = QStringLiteral("INV-2"), .total = 700});
    // Reset after the setup writes, so a test's count covers only what the test itself does.
    changes = 0;
}

Payment MoneyShop::payment(double amount, const QString& mode, const QString& direction) const
{
    // Any direction other than "in" is taken as paying the supplier.
    const bool in = direction == u"in";
    return Payment{.businessId = bizId,
                   .direction = direction,
                   .date = QDate(2025, 3, 1).startOfDay(),
                   .partyId = in ? customerId : supplierId,
                   .partyName = in ? QStringLiteral("Asha Stores") : QStringLiteral("Bharat Supplies"),
                   .amount = amount,
                   .mode = mode};
}

qint64 MoneyShop::count(const QString& sql, const QVariantList& args) const
{
    return db->scalar(sql, args).toLongLong();
}

double MoneyShop::balance(const QString& accountId)
{
    const auto account = q.account(accountId);
    // An account the queries cannot find reads as a balance of 0 instead of failing.
    return account ? account->balance : 0;
}

double MoneyShop::paid(const QString& docId) const
{
    return models::d(db->scalar(QStringLiteral("SELECT paid FROM documents WHERE id = ?"), {docId}));
}

QList<qint64> MoneyShop::rowCounts() const
{
    QList<qint64> out;
    for (const char* table : {"payments", "payment_allocations", "account_txns", "cheques", "accounts", "expenses",
                              "audit_log"})
        out << count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1StringView(table)));
    // Soft deletes and default flags are counted apart, since a delete or a default moved from one
    // account to another leaves the plain row totals unchanged.
    out << count(QStringLiteral("SELECT COUNT(*) FROM payments WHERE deleted_at IS NOT NULL"));
    out << count(QStringLiteral("SELECT COUNT(*) FROM cheques WHERE deleted_at IS NOT NULL"));
    out << count(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE is_default = 1"));
    // Paid amounts are summed over every document and turned into whole paise so the snapshot
    // stays a list of qint64: paid totals of 300.5 become 30050.
    out << count(QStringLiteral("SELECT CAST(SUM(paid) * 100 AS INTEGER) FROM documents"));
    return out;
}

} // namespace moneyfix
