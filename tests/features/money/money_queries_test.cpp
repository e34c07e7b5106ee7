// Money writes: numbering, the one default account, whole-or-nothing operations and records of one
// business only.
#include "money_fixture.h"

#include "core/calc.h"
#include "core/errors.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using moneyfix::MoneyShop;

// Five receipts take RCPT-1 to RCPT-5; after the third is deleted and purged from the bin the
// highest left is 5, so the next is RCPT-6, not the 5 that a count of stored rows would give.
TEST(MoneyNumbers, TheNextNumberIsOnePastTheHighestOfItsSeries)
{
    MoneyShop s;
    QStringList ids;
    for (int i = 0; i < 5; ++i) {
        Payment p = s.payment(10);
        s.q.savePayment(p, Allocations{});
        EXPECT_EQ(p.number, QStringLiteral("RCPT-%1").arg(i + 1));
        ids << p.id;
    }
    Payment third = *s.q.payment(ids[2]);
    // deletePayment moves the payment to the bin; deleteFromBin then removes its row for good.
    s.q.deletePayment(third);
    s.repo.deleteFromBin(QStringLiteral("payments"), ids[2]);
    Payment next = s.payment(10);
    s.q.savePayment(next, Allocations{});
    EXPECT_EQ(next.number, QStringLiteral("RCPT-6"));

    // Each series counts on its own; numbers typed in another form are left out.
    Payment typed = s.payment(10, QStringLiteral("cash"), QStringLiteral("out"));
    typed.number = QStringLiteral("V/900");
    s.q.savePayment(typed, Allocations{});
    Payment out = s.payment(10, QStringLiteral("cash"), QStringLiteral("out"));
    s.q.savePayment(out, Allocations{});
    EXPECT_EQ(out.number, QStringLiteral("PAY-1"));

    // Expenses the same way: the highest stored number, in the bin or not, counts.
    for (const char* number : {"EXP-4", "EXP-9x", "INC-2"}) {
        Expense e{.businessId = s.bizId, .number = QString::fromLatin1(number), .amount = 5,
                  .isIncome = QByteArray(number).startsWith("INC")};
        s.q.saveExpense(e);
        if (e.number == u"EXP-4")
            s.q.deleteExpense(e.id);
    }
    Expense e{.businessId = s.bizId, .amount = 5};
    s.q.saveExpense(e);
    EXPECT_EQ(e.number, QStringLiteral("EXP-5"));
    Expense income{.businessId = s.bizId, .amount = 5, .isIncome = true};
    s.q.saveExpense(income);
    EXPECT_EQ(income.number, QStringLiteral("INC-3"));
}

TEST(MoneyAccounts, SavingADefaultAccountLeavesItTheOnlyDefault)
{
    MoneyShop s;
    const auto defaults = [&] {
        QStringList out;
        for (const Row& r : s.db->query(QStringLiteral("SELECT name FROM accounts WHERE is_default = 1 ORDER BY name")))
            out << r[u"name"].toString();
        return out;
    };
    // Every account is made default first, so the save below has more than one flag to clear.
    s.db->exec(QStringLiteral("UPDATE accounts SET is_default = 1"));
    s.changes = 0;
    const QString upi = s.q.saveAccount(Account{.businessId = s.bizId, .name = QStringLiteral("PhonePe"),
                                                .kind = QStringLiteral("upi"), .isDefault = true});
    // One notification for the whole save, the clearing of the other flags included.
    EXPECT_EQ(s.changes, 1);
    EXPECT_EQ(defaults(), QStringList{QStringLiteral("PhonePe")});
    // The repo lists the default account first.
    EXPECT_EQ(s.repo.accounts(s.bizId).front().id, upi);

    // Saving the bank account without the flag leaves the default where it is; saving it with the
    // flag moves the default to it.
    Account hdfc = *s.q.account(s.bank);
    hdfc.name = QStringLiteral("HDFC Current");
    s.q.saveAccount(hdfc);
    EXPECT_EQ(defaults(), QStringList{QStringLiteral("PhonePe")});
    hdfc.isDefault = true;
    s.q.saveAccount(hdfc);
    EXPECT_EQ(defaults(), QStringList{QStringLiteral("HDFC Current")});

    // Exactly three account lines: the new account's create and one edit per save of the bank
    // account; the bank account made in setup through the repo added none.
    const Rows audit = s.db->query(QStringLiteral("SELECT entity_id, action, summary FROM audit_log WHERE entity = 'account' "
                                                  "ORDER BY rowid"));
    ASSERT_EQ(audit.size(), 3);
    EXPECT_EQ(audit[0][u"action"].toString(), QStringLiteral("create"));
    EXPECT_EQ(audit[0][u"entity_id"].toString(), upi);
    EXPECT_EQ(audit[2][u"action"].toString(), QStringLiteral("edit"));
    EXPECT_EQ(audit[2][u"summary"].toString(), QStringLiteral("HDFC Current"));
}

TEST(MoneyAccounts, TransactionCountLeavesOutDeletedEntries)
{
    MoneyShop s;
    // accountTxnCount counts an account's entries, leaving out soft-deleted ones: a cash payment
    // and an adjustment make 2, and marking the adjustment deleted brings it to 1.
    EXPECT_EQ(s.q.accountTxnCount(s.cash), 0);
    Payment p = s.payment(100);
    s.q.savePayment(p, Allocations{});
    s.repo.accountAdjust(s.bizId, s.cash, QDate(2025, 3, 2), std::nullopt, 5);
    EXPECT_EQ(s.q.accountTxnCount(s.cash), 2);
    s.db->exec(QStringLiteral("UPDATE account_txns SET deleted_at = '2025-03-03' WHERE kind = 'adjust'"));
    EXPECT_EQ(s.q.accountTxnCount(s.cash), 1);
}

// Each operation with a failure forced at its allocation rows: nothing it wrote stays, nothing is
// announced, and the record passed in is left as it was.
TEST(MoneyFailures, AFailingOperationLeavesEveryRowAsItWas)
{
    // The new payment only adds allocations, so it fails at INSERT; the cases that change a stored
    // payment fail at the removal of its existing allocations.
    struct Case {
        const char* name;
        const char* trigger;    // the statement the failure is forced at
        std::function<void(MoneyShop&, Payment&)> run;
    };
    const std::vector<Case> cases = {
        {"new payment", "INSERT", [](MoneyShop& s, Payment&) {
             Payment p = s.payment(900, QStringLiteral("cheque"));
             // std::nullopt lets savePayment spread the amount over the open bills itself.
             s.q.savePayment(p, std::nullopt);
         }},
        {"edited payment", "DELETE", [](MoneyShop& s, Payment& stored) {
             // Works on a copy, so only the failing save itself could alter the stored record.
             Payment p = stored;
             p.amount = 50;
             p.mode = QStringLiteral("cash");
             s.q.savePayment(p, std::nullopt);
         }},
        {"deleted payment", "DELETE", [](MoneyShop& s, Payment& stored) { s.q.deletePayment(stored); }},
        {"bounced cheque", "DELETE", [](MoneyShop& s, Payment& stored) {
             s.q.setChequeStatus(*s.q.cheque(stored.chequeId), QStringLiteral("bounced"), std::nullopt, QDate(2025, 3, 9));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoneyShop s;
        // Every case starts from a 1000 cheque payment cleared into the bank, so the bank holds
        // 1000 and the cheque reads cleared.
        Payment stored = s.payment(1000, QStringLiteral("cheque"));
        s.q.savePayment(stored, std::nullopt, money::ChequeInfo{.number = QStringLiteral("11")});
        s.q.setChequeStatus(*s.q.cheque(stored.chequeId), QStringLiteral("cleared"), s.bank, QDate(2025, 3, 5));
        const Payment before = stored;
        const QList<qint64> counts = s.rowCounts();
        // The temporary trigger aborts the chosen statement on payment_allocations, raising
        // DbError part way through each operation.
        s.db->exec(QStringLiteral("CREATE TEMP TRIGGER forced BEFORE %1 ON main.payment_allocations "
                                  "BEGIN SELECT RAISE(ABORT, 'forced failure'); END")
                       .arg(QLatin1StringView(c.trigger)));
        // Zeroed here so only notifications from the failing call are counted.
        s.changes = 0;
        EXPECT_THROW(c.run(s, stored), DbError);
        // Row counts, notifications, the passed record, the cheque's status and the bank balance
        // must all match the state before the call.
        EXPECT_EQ(s.rowCounts(), counts);
        EXPECT_EQ(s.changes, 0);
        EXPECT_EQ(stored.amount, before.amount);
        EXPECT_EQ(s.q.cheque(stored.chequeId)->status, QStringLiteral("cleared"));
        EXPECT_EQ(s.balance(s.bank), 1000);
    }
}

TEST(MoneyFailures, AFailedNewPaymentLeavesTheRecordWithoutIdOrNumber)
{
    MoneyShop s;
    s.db->exec(QStringLiteral("CREATE TEMP TRIGGER forced BEFORE INSERT ON main.payment_allocations "
                              "BEGIN SELECT RAISE(ABORT, 'forced failure'); END"));
    Payment p = s.payment(300, QStringLiteral("cheque"));
    // After the failed insert, the payment passed in must keep an empty id and no number or cheque
    // id, just as before the call.
    EXPECT_THROW(s.q.savePayment(p, std::nullopt), DbError);
    EXPECT_TRUE(p.id.isEmpty());
    EXPECT_FALSE(p.number);
    EXPECT_FALSE(p.chequeId);
}

// A second business's records, seen from the first.
TEST(MoneyScope, AnotherBusinesssRecordsAreNotFound)
{
    MoneyShop s;
    const QString other = s.repo.createBusiness(Business{.name = QStringLiteral("Other Shop")});
    // A second query object bound to the other business; saving through it stamps that business on
    // the payment, though the payment was built for ours.
    money::MoneyQueries theirs{s.repo, other};
    Payment p = s.payment(400, QStringLiteral("cheque"));
    theirs.savePayment(p, Allocations{});
    EXPECT_EQ(p.businessId, other);
    Expense e{.businessId = other, .amount = 20};
    theirs.saveExpense(e);
    const QString theirCash = s.repo.accounts(other).front().id;

    // Reads by id through our queries find none of their records, deleted ones included.
    EXPECT_FALSE(s.q.payment(p.id));
    EXPECT_FALSE(s.q.payment(p.id, money::WithDeleted::yes));
    EXPECT_FALSE(s.q.cheque(p.chequeId));
    EXPECT_FALSE(s.q.expense(e.id));
    EXPECT_FALSE(s.q.account(theirCash));
    EXPECT_TRUE(theirs.payment(p.id));

    const QList<qint64> counts = s.rowCounts();
    // Passes only when f throws ValidationError with exactly this message; no throw adds a
    // failure, and any other exception escapes and fails the test.
    const auto expectNotFound = [&](const std::function<void()>& f, const QString& message) {
        try {
            f();
            ADD_FAILURE() << "no error for " << message.toStdString();
        } catch (const ValidationError& error) {
            EXPECT_EQ(error.message(), message);
        }
    };
    Payment edited = p;
    edited.amount = 1;
    expectNotFound([&] { s.q.savePayment(edited, Allocations{}); }, QStringLiteral("Payment not found"));
    Cheque theirCheque = *theirs.cheque(p.chequeId);
    expectNotFound([&] { s.q.setChequeStatus(theirCheque, QStringLiteral("bounced"), std::nullopt, QDate(2025, 3, 9)); },
                   QStringLiteral("Cheque not found"));
    Account account = *theirs.account(theirCash);
    expectNotFound([&] { s.q.saveAccount(account); }, QStringLiteral("Account not found"));
    Expense expense = e;
    expectNotFound([&] { s.q.saveExpense(expense); }, QStringLiteral("Expense not found"));
    // None of the refused writes changed a row.
    EXPECT_EQ(s.rowCounts(), counts);
    // Clearing our cheque into their account is refused too.
    Payment ours = s.payment(10, QStringLiteral("cheque"));
    s.q.savePayment(ours, Allocations{});
    const QList<qint64> withOurs = s.rowCounts();
    // Clearing our own cheque is refused when the target account belongs to the other business,
    // and no row changes.
    expectNotFound([&] { s.q.setChequeStatus(*s.q.cheque(ours.chequeId), QStringLiteral("cleared"), theirCash, QDate(2025, 3, 9)); },
                   QStringLiteral("Account not found"));
    EXPECT_EQ(s.rowCounts(), withOurs);
    // Deletes through our queries with their ids raise nothing here and leave their records,
    // amount included, in place.
    s.q.deletePayment(p);
    s.q.deleteExpense(e.id);
    EXPECT_TRUE(theirs.payment(p.id));
    EXPECT_TRUE(theirs.expense(e.id));
    EXPECT_EQ(theirs.payment(p.id)->amount, 400);
}

TEST(MoneyScope, ADeletedPaymentOrExpenseCannotBeEdited)
{
    MoneyShop s;
    Payment p = s.payment(100);
    s.q.savePayment(p, Allocations{});
    s.q.deletePayment(p);
    Expense e{.businessId = s.bizId, .amount = 20};
    s.q.saveExpense(e);
    s.q.deleteExpense(e.id);
    // A deleted expense is found only when deleted ones are asked for.
    EXPECT_TRUE(s.q.expense(e.id, money::WithDeleted::yes));
    EXPECT_FALSE(s.q.expense(e.id));

    const QList<qint64> counts = s.rowCounts();
    p.amount = 150;
    // Editing a deleted payment or expense throws ValidationError and writes nothing; the stored
    // payment keeps 100.
    EXPECT_THROW(s.q.savePayment(p, Allocations{}), ValidationError);
    e.amount = 30;
    EXPECT_THROW(s.q.saveExpense(e), ValidationError);
    EXPECT_EQ(s.rowCounts(), counts);
    EXPECT_EQ(s.q.payment(p.id, money::WithDeleted::yes)->amount, 100);
}

TEST(MoneyPayments, AnEditWritesItsAuditLineAndANewPaymentOnlyTheCreateLine)
{
    MoneyShop s;
    Payment p = s.payment(1000);
    // With std::nullopt the 1000 is spread over the open bills oldest first, and the save raises
    // one notification.
    s.q.savePayment(p, std::nullopt);
    EXPECT_EQ(s.changes, 1);
    EXPECT_EQ(s.balance(s.cash), 1000);
    p.amount = 400;
    // Cutting it to 400 spreads the amount again: bill A, 600 and oldest, takes all 400 and bill B
    // drops back to 0; the cash balance follows to 400.
    s.q.savePayment(p, std::nullopt);
    EXPECT_EQ(s.paid(s.billA), 400);
    EXPECT_EQ(s.paid(s.billB), 0);
    EXPECT_EQ(s.balance(s.cash), 400);
    const Rows audit = s.db->query(QStringLiteral("SELECT action, summary FROM audit_log WHERE entity = 'payment' ORDER BY rowid"));
    // Two lines: the create and one edit, whose summary is number, amount and party name.
    ASSERT_EQ(audit.size(), 2);
    EXPECT_EQ(audit[0][u"action"].toString(), QStringLiteral("create"));
    EXPECT_EQ(audit[1][u"summary"].toString(), QStringLiteral("RCPT-1 ₹400.00 Asha Stores"));
}

} // namespace

namespace {

// Receipts ("in") offer the party's open sales and purchase returns, oldest first; cancelled
// bills, quotations and settled ones are left out, and a sale return is offered only for payments
// out.
TEST(MoneyBills, OpenBillsAreThePartysUnsettledBillsOfTheDirectionOldestFirst)
{
    MoneyShop s;
    const auto bill = [&](const char* type, const char* date, double total, const char* status = "open") {
        return fixtures::insertDoc(*s.db, s.bizId, {.type = QString::fromLatin1(type), .date = QString::fromLatin1(date),
                                                    .partyId = s.customerId, .total = total,
                                                    .status = QString::fromLatin1(status)});
    };
    const QString early = bill("sale", "2024-12-01", 100);
    const QString debit = bill("purchase_return", "2025-01-15", 80);
    bill("sale", "2024-11-01", 90, "cancelled");
    bill("quotation", "2024-11-01", 90);
    const QString credit = bill("sale_return", "2025-01-05", 40);
    const QString settled = bill("sale", "2024-10-01", 50);
    // 49.995 paid on a 50 bill leaves 0.005, which counts as settled.
    s.db->exec(QStringLiteral("UPDATE documents SET paid = 49.995 WHERE id = ?"), {settled});
    // Bill A keeps 300 unpaid and stays open.
    s.db->exec(QStringLiteral("UPDATE documents SET paid = 300 WHERE id = ?"), {s.billA});
    s.db->exec(QStringLiteral("UPDATE documents SET due_date = '2025-02-01' WHERE id = ?"), {s.billB});

    QStringList in;
    for (const money::OpenBill& d : s.q.openBills(s.customerId, QStringLiteral("in")))
        in << d.id;
    // Oldest first by date: 1 Dec 2024, then 10, 15 and 20 Jan 2025.
    EXPECT_EQ(in, (QStringList{early, s.billA, debit, s.billB}));
    const QList<money::OpenBill> bills = s.q.openBills(s.customerId, QStringLiteral("in"));
    EXPECT_EQ(bills[1].number, QStringLiteral("INV-1"));
    EXPECT_EQ(bills[1].total - bills[1].paid, 300);
    // Bill B, due 1 Feb 2025, is overdue on 1 Mar but not on the due date itself.
    EXPECT_TRUE(bills[3].isOverdue(QDate(2025, 3, 1)));
    // The light rows carry what the bill list shows: type, date and due date.
    EXPECT_EQ(bills[0].type, DocType::sale);
    EXPECT_EQ(bills[2].type, DocType::purchaseReturn);
    EXPECT_EQ(bills[0].date, QDate(2024, 12, 1));
    EXPECT_EQ(bills[3].dueDate, QDate(2025, 2, 1));
    EXPECT_EQ(bills[0].dueDate, std::nullopt);
    EXPECT_FALSE(bills[3].isOverdue(QDate(2025, 2, 1)));
    ASSERT_EQ(s.q.openBills(s.customerId, QStringLiteral("out")).size(), 1);
    EXPECT_EQ(s.q.openBills(s.customerId, QStringLiteral("out"))[0].id, credit);
    EXPECT_EQ(s.q.openBills(s.customerId, QStringLiteral("out"))[0].type, DocType::saleReturn);

    // Seen from another business the party has no bills.
    const QString other = s.repo.createBusiness(Business{.name = QStringLiteral("Other Shop")});
    // Queries bound to another business find none of the party's bills.
    EXPECT_TRUE(money::MoneyQueries(s.repo, other).openBills(s.customerId, QStringLiteral("in")).isEmpty());
}

} // namespace

namespace {

TEST(MoneyBills, TheOfferedRowsAreTheOpenBillsWithTheirUnpaidAmountUnticked)
{
    MoneyShop s;
    s.db->exec(QStringLiteral("UPDATE documents SET paid = 120.456 WHERE id = ?"), {s.billA});
    const QList<money::OpenBill> bills = s.q.openBills(s.customerId, QStringLiteral("in"));
    // Each offered row mirrors the open bill at the same place, with the unpaid amount rounded to
    // paise, nothing ticked, no amount and no text.
    const QList<money::BillRow> rows = s.q.openBillRows(s.customerId, QStringLiteral("in"));
    ASSERT_EQ(rows.size(), bills.size());
    ASSERT_FALSE(rows.isEmpty());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].doc.id, bills[i].id);
        EXPECT_EQ(rows[i].doc.number, bills[i].number);
        EXPECT_DOUBLE_EQ(rows[i].balance, calc::round2(bills[i].total - bills[i].paid));
        EXPECT_FALSE(rows[i].selected);
        EXPECT_EQ(rows[i].amount, 0);
        EXPECT_EQ(rows[i].text, QString());
    }
    // Bill A: 600 − 120.456 = 479.544, rounded to 479.54.
    EXPECT_DOUBLE_EQ(rows[0].balance, 479.54) << "the unpaid amount in paise";
}

// bill(id) finds a bill whether settled or in the bin, but only within the business the queries
// are bound to.
TEST(MoneyBills, ABillByIdIsFoundSettledOrDeletedButOnlyInItsBusiness)
{
    MoneyShop s;
    const QString settled = fixtures::insertDoc(*s.db, s.bizId, {.type = QStringLiteral("purchase_return"),
                                                                 .date = QStringLiteral("2025-02-03"),
                                                                 .partyId = s.customerId, .number = QStringLiteral("DN-4"),
                                                                 .total = 80});
    // Paid equal to total settles the bill, so openBills would leave it out while bill(id) still
    // finds it.
    s.db->exec(QStringLiteral("UPDATE documents SET paid = total, due_date = '2025-02-10' WHERE id = ?"), {settled});
    // Bill B goes to the bin and must still be found.
    s.db->softDelete(QStringLiteral("documents"), s.billB);
    const QString other = s.repo.createBusiness(Business{.name = QStringLiteral("Other Shop")});

    const auto bill = s.q.bill(settled);
    ASSERT_TRUE(bill.has_value());
    EXPECT_EQ(bill->type, DocType::purchaseReturn);
    EXPECT_EQ(bill->number, QStringLiteral("DN-4"));
    EXPECT_EQ(bill->date, QDate(2025, 2, 3));
    EXPECT_EQ(bill->dueDate, QDate(2025, 2, 10));
    EXPECT_EQ(bill->total - bill->paid, 0);

    const struct {
        const char* name;
        QString businessId;
        QString id;
        bool found;
    } cases[] = {
        {"a deleted bill", s.bizId, s.billB, true},
        {"an open bill", s.bizId, s.billA, true},
        {"an unknown id", s.bizId, QStringLiteral("nothing"), false},
        {"another business's bill", other, s.billA, false},
    };
    for (const auto& c : cases) {
        // A fresh MoneyQueries per case, bound to that case's business.
        const auto found = money::MoneyQueries(s.repo, c.businessId).bill(c.id);
        EXPECT_EQ(found.has_value(), c.found) << c.name;
        if (found) {
            EXPECT_EQ(found->id, c.id) << c.name;
        }
    }
}

} // namespace
