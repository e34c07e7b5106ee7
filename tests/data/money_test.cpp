/*
 * Tests accounts and expenses: account balances as opening plus their transactions, transfers as a
 * pair of rows, adjustments, and choosing an account for a payment mode. They also cover expense
 * and income numbering, the one transaction each expense keeps in step with its account, rollback
 * on a failed save, and list filters. MoneyShop sets the fixture's cash account to an opening of
 * 1000 and adds a bank account, and the helpers read balances and transaction counts back from the
 * database.
 */
#include "core/errors.h"
#include "support/fixtures.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

const QDate day(2024, 7, 1);

// Expenses carry a QDateTime, so each test date is turned into midnight of that day.
QDateTime on(const QDate& d)
{
    return QDateTime(d, QTime(0, 0));
}

// Reads the balance from the accounts list. If the id is missing, the test is marked failed and 0
// is returned, so the test carries on.
double balanceOf(Repo& repo, const QString& bizId, const QString& accountId)
{
    for (const Account& a : repo.accounts(bizId))
        if (a.id == accountId)
            return a.balance;
    ADD_FAILURE() << "no such account";
    return 0;
}

// The shop's cash account (opening 1000) and a bank account.
struct MoneyShop : fixtures::Shop {
    // Takes the first listed account as the cash one and resets the changes counter, so only calls
    // made in a test are counted.
    MoneyShop()
    {
        Account c = accounts()[0];
        c.openingBalance = 1000;
        cash = repo.saveAccount(c);
        bank = repo.saveAccount(Account{.businessId = bizId, .name = "HDFC", .kind = "bank"});
        changes = 0;
    }
    QList<Account> accounts() { return repo.accounts(bizId); }
    // Counts rows whatever their deleted_at. A count of 0 after a delete therefore means the rows
    // were removed.
    qint64 txnCount(const QString& refId)
    {
        return db->scalar("SELECT COUNT(*) FROM account_txns WHERE ref_id = ?", {refId}).toLongLong();
    }
    QString cash, bank;
};

// 1000 opening + 500 received − 200 rent = 1300. The transfer is one change that writes −300 to
// cash and +300 to bank under a shared ref_id. Adjustments of −50 and +5 bring the bank to 255. A
// soft-deleted transaction drops out of the balance, leaving 250.
TEST(Accounts, BalancesFollowPaymentsExpensesAndTransfers)
{
    MoneyShop s;
    s.db->insert("account_txns", {{"business_id", s.bizId}, {"account_id", s.cash}, {"date", "2024-07-01"},
                                  {"amount", 500}, {"kind", "payment_in"}, {"ref_id", "p1"}});
    Expense e{.businessId = s.bizId, .date = on(day), .category = QString("Rent"), .amount = 200, .accountId = s.cash};
    s.repo.saveExpense(e);
    EXPECT_EQ(balanceOf(s.repo, s.bizId, s.cash), 1300);

    s.changes = 0;
    s.repo.accountTransfer(s.bizId, s.cash, s.bank, day, "To bank", 300);
    EXPECT_EQ(s.changes, 1);
    EXPECT_EQ(balanceOf(s.repo, s.bizId, s.cash), 1000);
    EXPECT_EQ(balanceOf(s.repo, s.bizId, s.bank), 300);
    const Rows out = s.repo.accountTxns(s.cash);
    const Rows in = s.repo.accountTxns(s.bank);
    ASSERT_EQ(in.size(), 1);
    EXPECT_EQ(in[0][u"kind"].toString(), QStringLiteral("transfer"));
    EXPECT_EQ(in[0][u"note"].toString(), QStringLiteral("To bank"));
    EXPECT_EQ(in[0][u"amount"].toDouble(), 300);
    const auto transferOut = std::find_if(out.begin(), out.end(), [](const Row& r) { return r[u"kind"] == QString("transfer"); });
    ASSERT_NE(transferOut, out.end());
    EXPECT_EQ((*transferOut)[u"amount"].toDouble(), -300);
    EXPECT_EQ((*transferOut)[u"ref_id"], in[0][u"ref_id"]);

    s.changes = 0;
    s.repo.accountAdjust(s.bizId, s.bank, day, std::nullopt, -50);
    s.repo.accountAdjust(s.bizId, s.bank, day.addDays(1), QString("Counted"), 5);
    EXPECT_EQ(s.changes, 2);
    EXPECT_EQ(balanceOf(s.repo, s.bizId, s.bank), 255);
    const Rows bankTxns = s.repo.accountTxns(s.bank);
    ASSERT_EQ(bankTxns.size(), 3);
    EXPECT_EQ(bankTxns[0][u"note"].toString(), QStringLiteral("Counted")); // newest first
    EXPECT_EQ(bankTxns[1][u"note"].toString(), QStringLiteral("Adjustment"));
    EXPECT_TRUE(bankTxns[1][u"ref_id"].isNull());
    EXPECT_EQ(bankTxns[1][u"kind"].toString(), QStringLiteral("adjust"));

    s.db->softDelete("account_txns", bankTxns[0][u"id"].toString());
    EXPECT_EQ(balanceOf(s.repo, s.bizId, s.bank), 250);
}

// Only the positive, incoming half is blocked. The −300 already written is rolled back with it, so
// no rows remain.
TEST(Accounts, FailedTransferWritesNothing)
{
    MoneyShop s;
    s.db->exec("CREATE TRIGGER fail_second BEFORE INSERT ON account_txns WHEN NEW.amount > 0 "
               "BEGIN SELECT RAISE(ABORT, 'forced failure'); END");
    s.changes = 0;
    EXPECT_THROW(s.repo.accountTransfer(s.bizId, s.cash, s.bank, day, "", 300), DbError);
    EXPECT_EQ(s.db->scalar("SELECT COUNT(*) FROM account_txns").toLongLong(), 0);
    EXPECT_EQ(s.changes, 0);
}

// The default account is listed first, and Paytm, though first by name, comes after the UPI
// accounts. Card and cheque fall to UPI a while there is no bank. Credit and unknown modes fall to
// the cash account. Once cash is deleted, the cash mode takes SBI.
TEST(Accounts, OrderAndAccountForMode)
{
    fixtures::TestDb t;
    const QString biz = t.db->insert("businesses", {{"name", "Bare"}});
    EXPECT_FALSE(t.repo.accountForMode(biz, "cash"));
    const auto add = [&](const char* name, const char* kind, bool isDefault = false) {
        return t.repo.saveAccount(Account{.businessId = biz, .name = name, .kind = kind, .isDefault = isDefault});
    };
    const QString wallet = add("Paytm", "wallet");
    const QString upiB = add("UPI b", "upi");
    const QString upiA = add("UPI a", "upi");
    const QString cash = add("Till", "cash", true);
    QStringList order;
    for (const Account& a : t.repo.accounts(biz))
        order << a.name;
    EXPECT_EQ(order, (QStringList{"Till", "UPI a", "UPI b", "Paytm"}));

    struct Case {
        const char* mode;
        QString account;
    };
    for (const Case& c : std::vector<Case>{{"cash", cash}, {"upi", upiA}, {"wallet", wallet}, {"card", upiA},
                                           {"cheque", upiA}, {"credit", cash}, {"barter", cash}}) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(t.repo.accountForMode(biz, c.mode), c.account);
    }
    const QString bank = add("SBI", "bank");
    EXPECT_EQ(t.repo.accountForMode(biz, "bank"), bank);
    EXPECT_EQ(t.repo.accountForMode(biz, "upi"), upiA);
    t.db->softDelete("accounts", cash);
    EXPECT_EQ(t.repo.accountForMode(biz, "cash"), bank); // no cash account: the first of the list
}

// Expenses (EXP) and income (INC) number separately, one past the highest number in their own
// series. A typed V-77 is kept but does not move the series. The deleted EXP-2 still blocks its
// number, so the next is EXP-3.
TEST(Expenses, EachKindNumbersOnePastItsHighestNumber)
{
    MoneyShop s;
    const auto save = [&](Expense e) {
        e.businessId = s.bizId;
        e.date = on(day);
        s.repo.saveExpense(e);
        return e;
    };
    EXPECT_EQ(save({.amount = 10}).number, QStringLiteral("EXP-1"));
    EXPECT_EQ(save({.amount = 10, .isIncome = true}).number, QStringLiteral("INC-1"));
    EXPECT_EQ(save({.number = QString("V-77"), .amount = 10}).number, QStringLiteral("V-77"));
    const Expense second = save({.amount = 10});
    EXPECT_EQ(second.number, QStringLiteral("EXP-2")); // a number typed in another form is no part of the series
    s.repo.deleteExpense(second.id);
    EXPECT_EQ(save({.amount = 10}).number, QStringLiteral("EXP-3")); // a deleted row still holds its number
    EXPECT_EQ(save({.amount = 10, .isIncome = true}).number, QStringLiteral("INC-2"));
}

// With no account or mode set, the expense goes to cash as −120, leaving 880. Re-saving with the
// bank replaces that single transaction. In credit mode the transaction goes but the account
// stays, and a new credit expense still gets cash. Income adds +40: 1000 + 40 = 1040.
TEST(Expenses, AccountTransactionFollowsModeAndAccount)
{
    MoneyShop s;
    Expense e{.businessId = s.bizId, .date = on(day), .category = QString("Transport"), .amount = 120};
    s.repo.saveExpense(e);
    EXPECT_EQ(s.changes, 1);
    EXPECT_EQ(e.accountId, s.cash); // picked by mode
    ASSERT_EQ(s.txnCount(e.id), 1);
    const Row txn = s.repo.accountTxns(s.cash)[0];
    EXPECT_EQ(txn[u"kind"].toString(), QStringLiteral("expense"));
    EXPECT_EQ(txn[u"amount"].toDouble(), -120);
    EXPECT_EQ(txn[u"note"].toString(), QStringLiteral("Transport"));
    EXPECT_EQ(txn[u"date"].toString(), QStringLiteral("2024-07-01"));
    EXPECT_EQ(balanceOf(s.repo, s.bizId, s.cash), 880);

    // Moving it to the bank replaces its one transaction.
    e.accountId = s.bank;
    e.mode = "bank";
    s.repo.saveExpense(e);
    EXPECT_EQ(s.txnCount(e.id), 1);
    EXPECT_EQ(balanceOf(s.repo, s.bizId, s.cash), 1000);
    EXPECT_EQ(balanceOf(s.repo, s.bizId, s.bank), -120);

    // On credit it keeps its account and leaves no transaction.
    e.mode = "credit";
    s.repo.saveExpense(e);
    EXPECT_EQ(s.txnCount(e.id), 0);
    EXPECT_EQ(s.repo.expenses(s.bizId)[0].accountId, s.bank);
    Expense owed{.businessId = s.bizId, .date = on(day), .amount = 70, .mode = "credit"};
    s.repo.saveExpense(owed);
    EXPECT_EQ(owed.accountId, s.cash);
    EXPECT_EQ(s.txnCount(owed.id), 0);

    Expense income{.businessId = s.bizId, .date = on(day), .category = QString("Scrap sale"), .amount = 40, .isIncome = true};
    s.repo.saveExpense(income);
    EXPECT_EQ(s.repo.accountTxns(s.cash)[0][u"kind"].toString(), QStringLiteral("income"));
    EXPECT_EQ(balanceOf(s.repo, s.bizId, s.cash), 1040);

    // Summaries are the category, a space and the amount to two decimals, so an expense without a
    // category starts with a space.
    QStringList audit;
    for (const Row& r : s.db->query("SELECT entity || ':' || action || ':' || summary AS a FROM audit_log "
                                    "WHERE entity IN ('expense', 'income') ORDER BY rowid"))
        audit << r[u"a"].toString();
    EXPECT_EQ(audit, (QStringList{"expense:create:Transport ₹120.00", "expense:edit:Transport ₹120.00",
                                  "expense:edit:Transport ₹120.00", "expense:create: ₹70.00",
                                  "income:create:Scrap sale ₹40.00"}));

    s.changes = 0;
    // Deleting removes the transaction row and soft-deletes the expense, so the balance returns to
    // 1000 while the row keeps a deleted_at.
    s.repo.deleteExpense(income.id);
    EXPECT_EQ(s.changes, 1);
    EXPECT_EQ(s.txnCount(income.id), 0);
    EXPECT_EQ(balanceOf(s.repo, s.bizId, s.cash), 1000);
    EXPECT_FALSE(s.db->scalar("SELECT deleted_at FROM expenses WHERE id = ?", {income.id}).isNull());
}

// A failure in the audit insert rolls back the expense and its transaction. The caller's record
// keeps no id, number or account, so the same object can be saved again and takes EXP-1.
TEST(Expenses, FailedSaveLeavesNothingAndTheRecordAsItWas)
{
    MoneyShop s;
    s.db->exec("CREATE TRIGGER fail_audit BEFORE INSERT ON audit_log BEGIN SELECT RAISE(ABORT, 'forced failure'); END");
    s.changes = 0;
    Expense e{.businessId = s.bizId, .date = on(day), .amount = 99};
    EXPECT_THROW(s.repo.saveExpense(e), DbError);
    EXPECT_EQ(s.db->scalar("SELECT COUNT(*) FROM expenses").toLongLong(), 0);
    EXPECT_EQ(s.db->scalar("SELECT COUNT(*) FROM account_txns").toLongLong(), 0);
    EXPECT_EQ(s.changes, 0);
    EXPECT_TRUE(e.id.isEmpty());
    EXPECT_FALSE(e.number);
    EXPECT_FALSE(e.accountId);

    // Once the failure is gone, saving the same record again stores it.
    s.db->exec("DROP TRIGGER fail_audit");
    s.repo.saveExpense(e);
    EXPECT_EQ(s.repo.expenses(s.bizId).size(), 1);
    EXPECT_EQ(e.number, QStringLiteral("EXP-1"));
}

// Lists run newest date first. On 2 July the income of 3, saved after the expense of 2, comes
// first. from and to are both inclusive, and either may be left out. The category list holds 13
// names: the added row plus 12 others.
TEST(Expenses, ListFiltersAndCategories)
{
    MoneyShop s;
    const auto save = [&](const QDate& d, bool income, double amount) {
        Expense e{.businessId = s.bizId, .date = on(d), .amount = amount, .isIncome = income};
        s.repo.saveExpense(e);
    };
    save(QDate(2024, 7, 1), false, 1);
    save(QDate(2024, 7, 2), false, 2);
    save(QDate(2024, 7, 2), true, 3);
    save(QDate(2024, 7, 3), false, 4);
    const auto amounts = [&](const ExpenseQuery& q) {
        QList<double> out;
        for (const Expense& e : s.repo.expenses(s.bizId, q))
            out << e.amount;
        return out;
    };
    EXPECT_EQ(amounts({}), (QList<double>{4, 3, 2, 1}));
    EXPECT_EQ(amounts({.income = false}), (QList<double>{4, 2, 1}));
    EXPECT_EQ(amounts({.income = true}), QList<double>{3});
    EXPECT_EQ(amounts({.from = QDate(2024, 7, 2), .to = QDate(2024, 7, 2)}), (QList<double>{3, 2}));
    EXPECT_EQ(amounts({.from = QDate(2024, 7, 2)}), (QList<double>{4, 3, 2}));
    EXPECT_EQ(amounts({.to = QDate(2024, 7, 1)}), QList<double>{1});

    s.db->insert("expense_categories", {{"business_id", s.bizId}, {"name", "advertising"}});
    const QStringList categories = s.repo.expenseCategories(s.bizId);
    EXPECT_EQ(categories.size(), 13);
    EXPECT_EQ(categories.front(), QStringLiteral("Bank charges"));
    EXPECT_EQ(categories.back(), QStringLiteral("advertising")); // plain text order: capitals first
}

} // namespace
