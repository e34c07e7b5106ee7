// Payments: numbers, account lines, allocation oldest first, editing, deleting and reading.
#include "doc_fixture.h"

#include "core/calc.h"
#include "core/db.h"
#include "core/errors.h"
#include "core/business.h"
#include "core/i18n.h"
#include "core/i18n_messages.h"
#include "core/schema.h"

#include <QHash>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <thread>

namespace {

class PaymentsTest : public ::testing::Test, public docfix::DocShop {
protected:
    PaymentsTest()
    {
        older = save(DocType::sale, customerId, {line(soapId, 15, 40)}, QDate(2024, 6, 1));  // 600
        newer = save(DocType::sale, customerId, {line(soapId, 14, 50)}, QDate(2024, 6, 3));  // 700
        changes = 0;
    }

    Payment in(double amount, const std::optional<QString>& partyId) const
    {
        return Payment{.businessId = bizId,
                       .direction = QStringLiteral("in"),
                       .date = QDate(2024, 6, 20).startOfDay(),
                       .partyId = partyId,
                       .partyName = partyId ? std::optional<QString>(QStringLiteral("Asha Stores")) : std::nullopt,
                       .amount = amount,
                       .note = QStringLiteral("Counter")};
    }

    [[nodiscard]] Rows allocations(const QString& paymentId) const
    {
        return db->query(QStringLiteral("SELECT document_id, amount FROM payment_allocations WHERE payment_id = ? "
                                        "ORDER BY created_at"),
                         {paymentId});
    }

    [[nodiscard]] qint64 accountLines(const QString& paymentId) const
    {
        return count(QStringLiteral("SELECT COUNT(*) FROM account_txns WHERE ref_id = ?"), {paymentId});
    }

    QString older;
    QString newer;
};

TEST_F(PaymentsTest, NumbersCountEveryPaymentOfTheDirection)
{
    Payment first = in(10, std::nullopt);
    repo.recordPayment(first);
    EXPECT_EQ(first.number, QStringLiteral("RCPT-1"));
    Payment second = in(10, std::nullopt);
    repo.recordPayment(second);
    repo.deletePayment(second.id);
    Payment third = in(10, std::nullopt);
    repo.recordPayment(third);
    EXPECT_EQ(third.number, QStringLiteral("RCPT-3"));
    EXPECT_EQ(repo.nextPaymentNumber(bizId, QStringLiteral("out")), QStringLiteral("PAY-1"));
    Payment typed = in(10, std::nullopt);
    typed.number = QStringLiteral("R/77");
    repo.recordPayment(typed);
    EXPECT_EQ(typed.number, QStringLiteral("R/77"));
}

// The series is what follows "RCPT-" when that is nothing but digits, fewer than 16 of them; the
// highest is read from the series index.
TEST_F(PaymentsTest, OnlyNumbersOfTheSeriesFormMoveItOn)
{
    struct Case {
        const char* stored;
        const char* next; // the next receipt number with this one stored beside RCPT-4
    };
    const Case cases[] = {
        {"RCPT-9", "RCPT-10"},
        {"RCPT-0012", "RCPT-13"},                          // leading zeros
        {"RCPT-999999999999999", "RCPT-1000000000000000"}, // 15 digits
        {"RCPT-1234567890123456", "RCPT-5"},               // 16 digits are no number of the series
        {"RCPT-12a", "RCPT-5"},
        {"RCPT-", "RCPT-5"},
        {"RCPT--12", "RCPT-5"},
        {"RCPT-1-20", "RCPT-5"},
        {"rcpt-50", "RCPT-5"}, // another series: letter case counts
        {"XRCPT-50", "RCPT-5"},
        {"R-CPT-50", "RCPT-5"},
        {"RCPT 50", "RCPT-5"},
        {"PAY-50", "RCPT-5"}, // the other direction's series
        {"RCPT-\u0661\u0662", "RCPT-5"}, // digits of another script
    };
    const QString fourth = db->insert(QStringLiteral("payments"), {{QStringLiteral("business_id"), bizId},
                                                                  {QStringLiteral("direction"), QStringLiteral("in")},
                                                                  {QStringLiteral("number"), QStringLiteral("RCPT-4")},
                                                                  {QStringLiteral("date"), QStringLiteral("2024-06-20")},
                                                                  {QStringLiteral("amount"), 10.0}});
    for (const Case& c : cases) {
        const QString stored = QString::fromUtf8(c.stored);
        const QString id = db->insert(QStringLiteral("payments"), {{QStringLiteral("business_id"), bizId},
                                                                  {QStringLiteral("direction"), QStringLiteral("in")},
                                                                  {QStringLiteral("number"), stored},
                                                                  {QStringLiteral("date"), QStringLiteral("2024-06-20")},
                                                                  {QStringLiteral("amount"), 10.0},
                                                                  {QStringLiteral("deleted_at"), QStringLiteral("2024-06-21")}});
        EXPECT_EQ(repo.nextPaymentNumber(bizId, QStringLiteral("in")), QString::fromLatin1(c.next)) << c.stored;
        db->exec(QStringLiteral("DELETE FROM payments WHERE id = ?"), {id});
    }
    // Another business's receipts are its own series.
    const QString other = repo.createBusiness(Business{.name = QStringLiteral("Other Shop")});
    EXPECT_EQ(repo.nextPaymentNumber(other, QStringLiteral("in")), QStringLiteral("RCPT-1"));
    db->exec(QStringLiteral("DELETE FROM payments WHERE id = ?"), {fourth});
    EXPECT_EQ(repo.nextPaymentNumber(bizId, QStringLiteral("in")), QStringLiteral("RCPT-1"));

    // The highest number comes from the series index, not from a look at every payment.
    QString plan;
    for (const Row& r : db->query(QStringLiteral("EXPLAIN QUERY PLAN SELECT MAX(%1) FROM payments WHERE business_id = ? "
                                                 "AND %2 = ?")
                                      .arg(schema::seriesPlaceOf(u"number"), schema::seriesKeyOf(u"number")),
                                  {bizId, QStringLiteral("RCPT-")}))
        plan += r.value(u"detail").toString();
    EXPECT_TRUE(plan.contains(QStringLiteral("idx_pay_series"))) << plan.toStdString();
}

TEST_F(PaymentsTest, APaymentInSettlesTheOldestBillsFirstAndDeletingItReopensThem)
{
    const double balanceBefore = repo.party(customerId)->balance;
    Payment p = in(1000, customerId);
    const QString id = repo.recordPayment(p);
    EXPECT_EQ(p.id, id);
    EXPECT_EQ(changes, 1);
    const Rows parts = allocations(id);
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts[0].value(u"document_id").toString(), older);
    EXPECT_EQ(models::d(parts[0].value(u"amount")), 600);
    EXPECT_EQ(parts[1].value(u"document_id").toString(), newer);
    EXPECT_EQ(models::d(parts[1].value(u"amount")), 400);
    EXPECT_EQ(paid(older), 600);
    EXPECT_EQ(paid(newer), 400);
    EXPECT_EQ(repo.doc(older)->payStatus(QDate(2024, 6, 20)), QStringLiteral("paid"));
    EXPECT_EQ(repo.doc(newer)->payStatus(QDate(2024, 6, 20)), QStringLiteral("partial"));
    EXPECT_EQ(repo.party(customerId)->balance, balanceBefore - 1000);

    const auto txn = db->one(QStringLiteral("SELECT account_id, amount, kind, note, date FROM account_txns WHERE ref_id = ?"), {id});
    ASSERT_TRUE(txn.has_value());
    EXPECT_EQ(txn->value(u"account_id").toString(), p.accountId);
    EXPECT_EQ(p.accountId, repo.accountForMode(bizId, QStringLiteral("cash")));
    EXPECT_EQ(models::d(txn->value(u"amount")), 1000);
    EXPECT_EQ(txn->value(u"kind").toString(), QStringLiteral("payment_in"));
    EXPECT_EQ(txn->value(u"note").toString(), QStringLiteral("Asha Stores"));
    EXPECT_EQ(txn->value(u"date").toString(), QStringLiteral("2024-06-20"));
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT summary FROM audit_log WHERE entity = 'payment'")).toString(),
              QStringLiteral("Received ₹1,000.00 Asha Stores"));

    changes = 0;
    repo.deletePayment(id);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(paid(older), 0);
    EXPECT_EQ(paid(newer), 0);
    EXPECT_EQ(accountLines(id), 0);
    EXPECT_EQ(allocations(id).size(), 0);
    EXPECT_EQ(repo.party(customerId)->balance, balanceBefore);
    EXPECT_TRUE(repo.payment(id).has_value());
    EXPECT_TRUE(repo.payments(bizId).isEmpty());
    EXPECT_EQ(db->scalar(QStringLiteral("SELECT summary FROM audit_log WHERE action = 'delete'")).toString(),
              QStringLiteral("RCPT-1 ₹1,000.00"));
    repo.deletePayment(QStringLiteral("nope"));
}

TEST_F(PaymentsTest, WhatIsNotAllocatedStaysAnAdvance)
{
    const double balanceBefore = repo.party(customerId)->balance;
    Payment p = in(1500, customerId);
    repo.recordPayment(p);
    EXPECT_EQ(allocations(p.id).size(), 2);
    EXPECT_EQ(paid(older), 600);
    EXPECT_EQ(paid(newer), 700);
    EXPECT_EQ(repo.party(customerId)->balance, balanceBefore - 1500);
}

TEST_F(PaymentsTest, GivenAllocationsAreUsedAsGiven)
{
    struct Case {
        const char* name;
        std::optional<Allocations> given;
        std::optional<QString> partyId;
        double olderPaid;
        double newerPaid;
    };
    const std::vector<Case> cases = {
        {"an empty map allocates nothing", Allocations{}, customerId, 0, 0},
        {"a zero amount writes no row", Allocations{{older, 0}}, customerId, 0, 0},
        {"amounts within the payment and the balance go as given", Allocations{{newer, 250}, {older, 50}}, customerId, 50,
         250},
        {"without a party nothing is allocated automatically", std::nullopt, std::nullopt, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Payment p = in(300, c.partyId);
        repo.recordPayment(p, c.given);
        EXPECT_EQ(paid(older), c.olderPaid);
        EXPECT_EQ(paid(newer), c.newerPaid);
        repo.deletePayment(p.id);
    }
}

TEST_F(PaymentsTest, EditingAPaymentAllocatesAfresh)
{
    Payment p = in(600, customerId);
    repo.recordPayment(p);
    EXPECT_EQ(paid(older), 600);
    const QString number = *p.number;
    p.amount = 400;
    repo.recordPayment(p);
    EXPECT_EQ(p.number, number);
    EXPECT_EQ(paid(older), 400);
    EXPECT_EQ(paid(newer), 0);
    EXPECT_EQ(accountLines(p.id), 1);
    EXPECT_EQ(models::d(db->scalar(QStringLiteral("SELECT amount FROM account_txns WHERE ref_id = ?"), {p.id})), 400);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE entity = 'payment'")), 1);
}

TEST_F(PaymentsTest, AccountLinesOfPaymentsOutChequesAndNoAccount)
{
    Payment out{.businessId = bizId, .direction = QStringLiteral("out"), .amount = 300, .note = QStringLiteral("Rent advance")};
    repo.recordPayment(out);
    const auto txn = db->one(QStringLiteral("SELECT amount, kind, note FROM account_txns WHERE ref_id = ?"), {out.id});
    EXPECT_EQ(models::d(txn->value(u"amount")), -300);
    EXPECT_EQ(txn->value(u"kind").toString(), QStringLiteral("payment_out"));
    EXPECT_EQ(txn->value(u"note").toString(), QStringLiteral("Rent advance"));
    EXPECT_EQ(out.number, QStringLiteral("PAY-1"));

    Payment cheque = in(200, customerId);
    cheque.mode = QStringLiteral("cheque");
    cheque.chequeId = QStringLiteral("chq");
    repo.recordPayment(cheque);
    EXPECT_EQ(accountLines(cheque.id), 0);
    EXPECT_EQ(paid(older), 200);

    const QString bare = repo.createBusiness(Business{.name = QStringLiteral("Bare")});
    db->exec(QStringLiteral("DELETE FROM accounts WHERE business_id = ?"), {bare});
    Payment none{.businessId = bare, .direction = QStringLiteral("in"), .amount = 50};
    repo.recordPayment(none);
    EXPECT_EQ(none.accountId, std::nullopt);
    EXPECT_EQ(accountLines(none.id), 0);
}

TEST_F(PaymentsTest, AFailedRecordingLeavesNothingAndThePaymentAsGiven)
{
    db->exec(QStringLiteral("CREATE TEMP TRIGGER fail_alloc BEFORE INSERT ON payment_allocations "
                            "BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
    Payment p = in(1000, customerId);
    EXPECT_THROW(repo.recordPayment(p), DbError);
    EXPECT_EQ(p.id, QString());
    EXPECT_EQ(p.number, std::nullopt);
    EXPECT_EQ(p.accountId, std::nullopt);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM payments")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM account_txns")), 0);
    EXPECT_EQ(paid(older), 0);

    Payment gone = in(10, customerId);
    gone.id = QStringLiteral("never stored");
    EXPECT_THROW(repo.recordPayment(gone), ValidationError);
}

TEST_F(PaymentsTest, ListsAndAllocationRows)
{
    Payment a = in(100, customerId);
    a.date = QDate(2024, 6, 5).startOfDay();
    repo.recordPayment(a);
    Payment b = in(700, customerId);
    b.date = QDate(2024, 6, 9).startOfDay();
    repo.recordPayment(b, Allocations{{newer, 700}});
    Payment c{.businessId = bizId, .direction = QStringLiteral("out"), .date = QDate(2024, 6, 7).startOfDay(), .amount = 5};
    repo.recordPayment(c);

    EXPECT_EQ(docfix::idsOf(repo.payments(bizId)), (QStringList{b.id, c.id, a.id}));
    EXPECT_EQ(docfix::idsOf(repo.payments(bizId, {.direction = QStringLiteral("out")})), QStringList{c.id});
    EXPECT_EQ(docfix::idsOf(repo.payments(bizId, {.partyId = customerId})), (QStringList{b.id, a.id}));
    EXPECT_EQ(docfix::idsOf(repo.payments(bizId, {.from = QDate(2024, 6, 5), .to = QDate(2024, 6, 7)})), (QStringList{c.id, a.id}));
    EXPECT_EQ(docfix::idsOf(repo.payments(bizId, {.docId = newer})), QStringList{b.id});
    EXPECT_EQ(repo.payment(QStringLiteral("nope")), std::nullopt);

    const Rows rows = repo.paymentAllocations(b.id);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(u"number").toString(), repo.doc(newer)->number);
    EXPECT_EQ(rows[0].value(u"type").toString(), QStringLiteral("sale"));
    EXPECT_EQ(rows[0].value(u"date").toString(), QStringLiteral("2024-06-03"));
    EXPECT_EQ(models::d(rows[0].value(u"total")), 700);
    EXPECT_EQ(models::d(rows[0].value(u"amount")), 700);
    repo.deleteDoc(newer);
    EXPECT_TRUE(repo.paymentAllocations(b.id).isEmpty());
}

// A receipt printed again later shows the balance as it stood at the payment, not as it stands now.
TEST_F(PaymentsTest, BalanceAsOfAPaymentLeavesOutWhatCameAfterIt)
{
    Payment paid = in(500, customerId); // dated 20 June, against 600 + 700 of bills
    repo.recordPayment(paid);
    EXPECT_EQ(repo.partyBalanceAtPayment(paid.id), 800);

    // Recorded later: a bill and a payment of a later day, a bill and a payment of the same day.
    save(DocType::sale, customerId, {line(soapId, 2, 50)}, QDate(2024, 6, 25));
    save(DocType::sale, customerId, {line(soapId, 1, 30)}, QDate(2024, 6, 20));
    Payment sameDay = in(200, customerId);
    repo.recordPayment(sameDay);
    Payment later = in(50, customerId);
    later.date = QDate(2024, 7, 1).startOfDay();
    repo.recordPayment(later);
    EXPECT_EQ(repo.party(customerId)->balance, 680);
    EXPECT_EQ(repo.partyBalanceAtPayment(paid.id), 800);
    EXPECT_EQ(repo.partyBalanceAtPayment(sameDay.id), 630);
    EXPECT_EQ(repo.partyBalanceAtPayment(later.id), 680);

    // A bill dated before the payment counts, even when it was entered after it; a cancelled one does not.
    const QString backdated = save(DocType::sale, customerId, {line(soapId, 1, 40)}, QDate(2024, 6, 10));
    EXPECT_EQ(repo.partyBalanceAtPayment(paid.id), 840);
    repo.cancelDoc(backdated);
    EXPECT_EQ(repo.partyBalanceAtPayment(paid.id), 800);

    Payment walkIn = in(10, std::nullopt);
    repo.recordPayment(walkIn);
    EXPECT_EQ(repo.partyBalanceAtPayment(walkIn.id), std::nullopt);
    EXPECT_EQ(repo.partyBalanceAtPayment(QStringLiteral("nope")), std::nullopt);
}

// The receipt's "balance after this payment" and the party's statement follow one rule for the
// opening balance: it counts from its own date on, never before it.
TEST_F(PaymentsTest, BalanceAfterAPaymentCountsTheOpeningFromItsOwnDate)
{
    const QString ravi = repo.saveParty(Party{.businessId = bizId, .name = QStringLiteral("Ravi"), .openingBalance = 1000,
                                              .openingDate = QStringLiteral("2024-09-10")});
    save(DocType::sale, ravi, {line(soapId, 10, 50)}, QDate(2024, 8, 5)); // 500
    Payment receipt = in(300, ravi);
    receipt.date = QDate(2024, 8, 20).startOfDay();
    repo.recordPayment(receipt);
    Payment onTheOpeningDay = in(100, ravi);
    onTheOpeningDay.date = QDate(2024, 9, 10).startOfDay();
    repo.recordPayment(onTheOpeningDay);

    // Before the opening date only the sale and the receipt count; from it on, the opening too.
    const std::pair<const Payment*, double> expected[] = {{&receipt, 200}, {&onTheOpeningDay, 1100}};
    const LedgerSummary figures = repo.partyLedgerSummary(ravi);
    const QList<LedgerEntry> statement = repo.partyLedger(ravi, std::nullopt, std::nullopt);
    const QList<LedgerEntry> page = repo.partyLedgerPage(ravi, std::nullopt, std::nullopt, 0, 50, &figures);
    for (const auto& [payment, balance] : expected) {
        SCOPED_TRACE(payment->date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(repo.partyBalanceAtPayment(payment->id), balance);
        for (const QList<LedgerEntry>* lines : {&statement, &page}) {
            const auto line = std::find_if(lines->begin(), lines->end(),
                                           [&](const LedgerEntry& e) { return e.id == payment->id; });
            ASSERT_NE(line, lines->end());
            EXPECT_EQ(line->balance, balance);
        }
    }
    EXPECT_EQ(repo.party(ravi)->balance, 1100);
}

// A stored bill given another party: the payment taken with it (at the counter or as its "Received")
// and the walk-in's payment go with it, a payment recorded apart stays with its payer as an advance, and
// every balance is what the party's bills and payments say.
class BillPartyTest : public ::testing::Test, public docfix::DocShop {
protected:
    QString party(const QString& name) { return repo.saveParty(Party{.businessId = bizId, .name = name}); }

    // A ₹1,000 sale of the party (none: walk-in) with what was paid at the counter.
    QString bill(const std::optional<QString>& partyId, double paidNow)
    {
        Doc d = doc(DocType::sale, partyId, {line(soapId, 25, 40)});
        return repo.saveDoc(d, {PaySplit{.mode = QStringLiteral("cash"), .amount = paidNow}});
    }

    Payment in(double amount, const QString& partyId) const
    {
        return Payment{.businessId = bizId,
                       .direction = QStringLiteral("in"),
                       .date = QDate(2024, 6, 20).startOfDay(),
                       .partyId = partyId,
                       .partyName = db->scalar(QStringLiteral("SELECT name FROM parties WHERE id = ?"), {partyId}).toString(),
                       .amount = amount};
    }

    // The stored bill saved again under the party (none: a walk-in bill), as the editor saves it.
    void giveTo(const QString& docId, const std::optional<QString>& partyId)
    {
        Doc stored = *repo.doc(docId);
        const Doc named = doc(stored.type, partyId, {});
        stored.partyId = named.partyId;
        stored.partyName = partyId ? named.partyName : std::optional<QString>(QStringLiteral("Walk-in"));
        stored.partyPhone = named.partyPhone;
        repo.saveDoc(stored);
    }

    // The party's balance, as its row, its ledger and the ledger's summary give it, each equal to
    // what its bills and payments say: what is left on its bills less what its payments hold unused.
    void expectBalance(const QString& partyId, double balance)
    {
        EXPECT_EQ(repo.party(partyId)->balance, balance);
        // A party left with no bill and no payment has an empty statement, which stands at 0.
        const QList<LedgerEntry> ledger = repo.partyLedger(partyId);
        EXPECT_EQ(ledger.isEmpty() ? 0.0 : ledger.last().balance, balance);
        EXPECT_EQ(repo.partyLedgerSummary(partyId).closing, balance);
        const double due = db->sum(QStringLiteral("SELECT SUM(total - paid) FROM documents WHERE party_id = ? "
                                                  "AND type = 'sale' AND status != 'cancelled' AND deleted_at IS NULL"),
                                   {partyId});
        const double unused = db->sum(QStringLiteral("SELECT SUM(p.amount - COALESCE((SELECT SUM(a.amount) FROM "
                                                     "payment_allocations a WHERE a.payment_id = p.id "
                                                     "AND a.deleted_at IS NULL), 0)) FROM payments p "
                                                     "WHERE p.party_id = ? AND p.direction = 'in' AND p.deleted_at IS NULL"),
                                      {partyId});
        EXPECT_EQ(calc::round2(due - unused), balance);
    }

    // The party of the payment and the number of documents it settles.
    [[nodiscard]] std::pair<QString, qint64> paymentOf(const QString& paymentId) const
    {
        return {db->scalar(QStringLiteral("SELECT party_id FROM payments WHERE id = ?"), {paymentId}).toString(),
                count(QStringLiteral("SELECT COUNT(*) FROM payment_allocations WHERE payment_id = ?"), {paymentId})};
    }
};

TEST_F(BillPartyTest, APaidBillGivenAnotherPartyKeepsEveryBalanceTrue)
{
    enum class Paid { withBill, afterwards };
    struct Case {
        const char* name;
        bool fromParty;       // false: a walk-in bill
        bool toParty;         // false: made a walk-in bill
        double received;
        Paid when;
        double fromBalance;   // the old party's balance after the change
        double toBalance;     // the new party's
        double billPaid;
        bool paymentMoves;    // the payment takes the new party
    };
    const Case cases[] = {
        {"a walk-in cash sale put in Chetan's name", false, true, 1000, Paid::withBill, 0, 0, 1000, true},
        {"Asha's bill with 400 received with it, moved to Chetan", true, true, 400, Paid::withBill, 0, 600, 400, true},
        {"Asha's bill with 400 received later, moved to Chetan", true, true, 400, Paid::afterwards, -400, 1000, 0, false},
        {"Asha's paid bill made a walk-in bill", true, false, 1000, Paid::withBill, 0, 0, 1000, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        const QString asha = party(QStringLiteral("Asha %1").arg(n));
        const QString chetan = party(QStringLiteral("Chetan %1").arg(n));
        const std::optional<QString> from = c.fromParty ? std::optional(asha) : std::nullopt;
        const std::optional<QString> to = c.toParty ? std::optional(chetan) : std::nullopt;
        const QString id = bill(from, c.when == Paid::withBill ? c.received : 0);
        if (c.when == Paid::afterwards) {
            Payment later = in(c.received, asha);
            repo.recordPayment(later);
        }
        const QString paymentId = db->scalar(QStringLiteral("SELECT payment_id FROM payment_allocations "
                                                            "WHERE document_id = ?"),
                                             {id})
                                      .toString();
        ASSERT_FALSE(paymentId.isEmpty());

        giveTo(id, to);
        EXPECT_EQ(paid(id), c.billPaid);
        const auto [payer, settles] = paymentOf(paymentId);
        EXPECT_EQ(settles, c.paymentMoves ? 1 : 0);
        if (c.paymentMoves)
            EXPECT_EQ(payer, to.value_or(QString()));
        else
            EXPECT_EQ(payer, asha);
        if (from) {
            SCOPED_TRACE("the old party");
            expectBalance(*from, c.fromBalance);
        }
        if (!to)
            continue;
        {
            SCOPED_TRACE("the new party");
            expectBalance(chetan, c.toBalance);
        }
        // What is left on the bill is what the new party pays on it, through the payment form's own check.
        const double due = calc::round2(1000 - c.billPaid);
        if (due > 0) {
            Payment settle = in(due, chetan);
            repo.recordPayment(settle, Allocations{{id, due}});
            EXPECT_EQ(paid(id), 1000);
            expectBalance(chetan, 0);
        }
    }
}

// A wrong customer put right, however many times: the ₹1,000 taken at the counter goes wherever the bill
// goes, so no one it passed through keeps an advance he never paid and the bill stays paid.
TEST_F(BillPartyTest, TheMoneyTakenWithABillFollowsEveryCorrectionOfItsParty)
{
    struct Case {
        const char* name;
        QList<const char*> parties; // the bill's party at each save, the first when it is made ("": walk-in)
    };
    const Case cases[] = {
        {"walk-in, Chetan, walk-in", {"", "Chetan", ""}},
        {"walk-in, Chetan, Deepa", {"", "Chetan", "Deepa"}},
        {"walk-in, Chetan, walk-in, Deepa", {"", "Chetan", "", "Deepa"}},
        {"Chetan, walk-in, Deepa, Chetan", {"Chetan", "", "Deepa", "Chetan"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ++n;
        QHash<QString, QString> ids;
        for (const char* name : {"Chetan", "Deepa"})
            ids.insert(QString::fromLatin1(name), party(QStringLiteral("%1 %2").arg(QString::fromLatin1(name)).arg(n)));
        const auto partyOf = [&](const char* name) {
            return *name ? std::optional(ids.value(QString::fromLatin1(name))) : std::nullopt;
        };
        const QString id = bill(partyOf(c.parties.first()), 1000);
        const QString paymentId =
            db->scalar(QStringLiteral("SELECT payment_id FROM payment_allocations WHERE document_id = ?"), {id}).toString();
        for (qsizetype step = 1; step < c.parties.size(); ++step) {
            SCOPED_TRACE(std::string("to ") + (*c.parties[step] ? c.parties[step] : "walk-in"));
            const std::optional<QString> to = partyOf(c.parties[step]);
            giveTo(id, to);
            EXPECT_EQ(paid(id), 1000);
            EXPECT_EQ(paymentOf(paymentId), (std::pair<QString, qint64>{to.value_or(QString()), 1}));
            for (const QString& p : ids) {
                SCOPED_TRACE(repo.party(p)->name.toStdString());
                expectBalance(p, 0);
            }
        }
    }
}

// Money taken with a bill that was since spread over other bills of its payer cannot follow the bill
// alone: the change is refused, naming the payment and whose other bills it settles.
TEST_F(BillPartyTest, MoneyTakenWithABillThatSettlesOthersRefusesTheChange)
{
    const QString chetan = party(QStringLiteral("Chetan"));
    const QString deepa = party(QStringLiteral("Deepa"));
    const QString id = bill(chetan, 1000);
    const QString other = bill(chetan, 0);
    Payment taken = *repo.payment(
        db->scalar(QStringLiteral("SELECT payment_id FROM payment_allocations WHERE document_id = ?"), {id}).toString());
    repo.recordPayment(taken, Allocations{{id, 600}, {other, 400}});
    struct Case {
        const char* lang;
        const char* message;
    };
    for (const Case& c : {Case{"en", "Payment RCPT-1 also settles other bills of Chetan. Take it off those bills first, "
                                     "then change the party."},
                          Case{"hi", "भुगतान RCPT-1 Chetan के दूसरे बिलों को भी चुकाता है। पहले उसे उन बिलों से हटाएँ, "
                                     "फिर पार्टी बदलें।"}}) {
        SCOPED_TRACE(c.lang);
        changes = 0;
        try {
            giveTo(id, deepa);
            ADD_FAILURE() << "the bill was given to Deepa";
        } catch (const ValidationError& e) {
            i18n::setCurrentLang(QString::fromLatin1(c.lang));
            EXPECT_EQ(i18n::trMessage(e.message()), QString::fromUtf8(c.message));
            i18n::setCurrentLang(QStringLiteral("en"));
        }
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(repo.doc(id)->partyId, chetan);
        EXPECT_EQ(paymentOf(taken.id), (std::pair<QString, qint64>{chetan, 2}));
        expectBalance(chetan, 1000);
        EXPECT_EQ(repo.party(deepa)->balance, 0);
    }
}

// The walk-in's payment given a name says whose it is wherever it shows: its cheque and its account line.
TEST_F(BillPartyTest, TheWalkInsPaymentTakesTheNameEverywhere)
{
    const QString id = bill(std::nullopt, 1000);
    const QString paymentId =
        db->scalar(QStringLiteral("SELECT payment_id FROM payment_allocations WHERE document_id = ?"), {id}).toString();
    const QString cheque = db->insert(QStringLiteral("cheques"), Row{{QStringLiteral("business_id"), bizId},
                                                                    {QStringLiteral("direction"), QStringLiteral("in")},
                                                                    {QStringLiteral("amount"), 1000.0},
                                                                    {QStringLiteral("payment_id"), paymentId}});
    db->exec(QStringLiteral("UPDATE payments SET cheque_id = ? WHERE id = ?"), {cheque, paymentId});
    const QString chetan = party(QStringLiteral("Chetan"));
    giveTo(id, chetan);
    const auto row = [&](const QString& sql) { return *db->one(sql, {paymentId}); };
    const Row payment = row(QStringLiteral("SELECT party_id, party_name FROM payments WHERE id = ?"));
    EXPECT_EQ(payment.value(u"party_id").toString(), chetan);
    EXPECT_EQ(payment.value(u"party_name").toString(), QStringLiteral("Chetan"));
    const Row chequeRow = row(QStringLiteral("SELECT party_id, party_name FROM cheques WHERE payment_id = ?"));
    EXPECT_EQ(chequeRow.value(u"party_id").toString(), chetan);
    EXPECT_EQ(chequeRow.value(u"party_name").toString(), QStringLiteral("Chetan"));
    EXPECT_EQ(row(QStringLiteral("SELECT note FROM account_txns WHERE ref_id = ?")).value(u"note").toString(),
              QStringLiteral("Chetan"));
}

// One walk-in payment that settles two walk-in bills cannot follow one of them to a party: the
// change is refused and nothing is written.
TEST_F(BillPartyTest, AWalkInPaymentOfTwoBillsRefusesTheChange)
{
    const QString first = bill(std::nullopt, 0);
    const QString second = bill(std::nullopt, 0);
    Payment both{.businessId = bizId, .direction = QStringLiteral("in"), .date = QDate(2024, 6, 20).startOfDay(),
                 .amount = 2000};
    repo.recordPayment(both, Allocations{{first, 1000}, {second, 1000}});
    const QString chetan = party(QStringLiteral("Chetan"));
    struct Case {
        const char* lang;
        const char* message;
    };
    for (const Case& c : {Case{"en", "Payment RCPT-1 also settles other bills without a party. Take it off those bills "
                                     "first, then change the party."},
                          Case{"hi", "भुगतान RCPT-1 बिना पार्टी वाले दूसरे बिलों को भी चुकाता है। पहले उसे उन बिलों से "
                                     "हटाएँ, फिर पार्टी बदलें।"}}) {
        SCOPED_TRACE(c.lang);
        changes = 0;
        try {
            giveTo(first, chetan);
            ADD_FAILURE() << "the bill was given to Chetan";
        } catch (const ValidationError& e) {
            i18n::setCurrentLang(QString::fromLatin1(c.lang));
            EXPECT_EQ(i18n::trMessage(e.message()), QString::fromUtf8(c.message));
            i18n::setCurrentLang(QStringLiteral("en"));
        }
        EXPECT_EQ(changes, 0);
        EXPECT_EQ(repo.doc(first)->partyId, std::nullopt);
        EXPECT_EQ(paymentOf(both.id), (std::pair<QString, qint64>{QString(), 2}));
        EXPECT_EQ(paid(first), 1000);
        EXPECT_EQ(repo.party(chetan)->balance, 0);
    }
}

} // namespace

// A bill edited below what was paid on it gives the rest back to the payment, latest money first: paid
// never exceeds the total, and the freed money stays with the payment.
TEST_F(PaymentsTest, ABillEditedBelowWhatWasPaidGivesTheRestBackToThePayment)
{
    // The walk-in's counter sale of a phone and three soaps, paid 5,063 by UPI; the phone taken off.
    Doc sale = doc(DocType::sale, std::nullopt, {line(phoneId, 1, 4937), line(soapId, 3, 42)});
    sale.lines[0].serials = QStringLiteral("IMEI-1");
    repo.saveDoc(sale, {PaySplit{.mode = QStringLiteral("upi"), .amount = 5063}});
    EXPECT_EQ(paid(sale.id), 5063);
    Doc edited = *repo.doc(sale.id);
    edited.lines.removeFirst();
    repo.saveDoc(edited);
    EXPECT_EQ(paid(sale.id), 126);
    EXPECT_EQ(models::d(db->scalar(QStringLiteral("SELECT SUM(amount) FROM payment_allocations WHERE document_id = ?"),
                                   {sale.id})),
              126);

    // A supplier's bill of 120 settled from a payment of 1,250, then its rate corrected to 24: 24 paid,
    // the rest the supplier's advance.
    const QString bill = save(DocType::purchase, supplierId, {line(soapId, 1, 120)});
    Payment out{.businessId = bizId,
                .direction = QStringLiteral("out"),
                .date = QDate(2024, 6, 20).startOfDay(),
                .partyId = supplierId,
                .partyName = QStringLiteral("Bharat Supplies"),
                .amount = 1250};
    repo.recordPayment(out);
    EXPECT_EQ(paid(bill), 120);
    Doc corrected = *repo.doc(bill);
    corrected.lines[0].rate = 24;
    repo.saveDoc(corrected);
    EXPECT_EQ(paid(bill), 24);
    EXPECT_EQ(models::d(db->scalar(QStringLiteral("SELECT SUM(amount) FROM payment_allocations WHERE payment_id = ?"),
                                   {out.id})),
              24);
}

// A walk-in's payment edited with its allocation left to the repository settles the bill it was taken
// with, as far as it goes: it has no other bills to go to.
TEST_F(PaymentsTest, AWalkInsPaymentEditedStillSettlesItsOwnBill)
{
    Doc sale = doc(DocType::sale, std::nullopt, {line(soapId, 5, 44)});
    repo.saveDoc(sale, {PaySplit{.mode = QStringLiteral("cash"), .amount = 220}});
    Payment p = repo.payments(bizId).front();
    EXPECT_EQ(paid(sale.id), 220);
    p.amount = 100;
    repo.recordPayment(p);
    EXPECT_EQ(paid(sale.id), 100);
    p.amount = 500;
    repo.recordPayment(p);
    EXPECT_EQ(paid(sale.id), 220);
}

// Money taken with a bill is its payer's whatever it settles now: made an advance, or left unallocated
// by the bill's delete and restore, it still goes with the bill to its new party.
TEST_F(BillPartyTest, MoneyTakenWithABillFollowsItEvenWhenItNoLongerSettlesIt)
{
    const QString asha = party(QStringLiteral("Asha")), chetan = party(QStringLiteral("Chetan")),
                  deepa = party(QStringLiteral("Deepa"));
    struct Case {
        const char* name;
        QString from;
        std::optional<QString> to;
        std::function<void(const QString& bill, Payment& taken)> between;
    };
    const Case cases[] = {
        {"the payment made an advance, the bill to walk-in", asha, std::nullopt,
         [&](const QString&, Payment& taken) {
             taken.amount = 600;
             repo.recordPayment(taken, Allocations{});
         }},
        {"the bill deleted and restored, then to Deepa", chetan, deepa,
         [&](const QString& bill, Payment&) {
             repo.deleteDoc(bill);
             repo.restoreDoc(bill);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = bill(c.from, 1000);
        Payment taken = *repo.payment(db->scalar(QStringLiteral("SELECT id FROM payments WHERE doc_id = ?"), {id}).toString());
        c.between(id, taken);
        giveTo(id, c.to);
        EXPECT_EQ(paymentOf(taken.id).first, c.to.value_or(QString()));
        expectBalance(c.from, 0);
        if (c.to)
            expectBalance(*c.to, 0);
    }
}

// A walk-in's bill takes back the money taken with it that settles nothing: after a restore from the bin,
// and after an edit that raised it again once an earlier edit gave part of the payment back.
TEST_F(BillPartyTest, AWalkInsBillIsSettledAgainByTheMoneyTakenWithIt)
{
    const QString restored = bill(std::nullopt, 1000);
    repo.deleteDoc(restored);
    repo.restoreDoc(restored);
    EXPECT_EQ(paid(restored), 1000);

    // Deepa's ₹172 sale paid by UPI, given to walk-in, 4 soaps made 3 (₹129), then the rate 43 made 49.
    const QString deepa = party(QStringLiteral("Deepa"));
    Doc sale = doc(DocType::sale, deepa, {line(soapId, 4, 43)});
    repo.saveDoc(sale, {PaySplit{.mode = QStringLiteral("upi"), .amount = 172}});
    giveTo(sale.id, std::nullopt);
    Doc fewer = *repo.doc(sale.id);
    fewer.lines[0].qty = 3;
    repo.saveDoc(fewer);
    EXPECT_EQ(paid(sale.id), 129);
    Doc dearer = *repo.doc(sale.id);
    dearer.lines[0].rate = 49;
    repo.saveDoc(dearer);
    EXPECT_EQ(paid(sale.id), 147);
}

// A payment taken with a bill and deleted comes back from the bin as the payment of whoever the bill is
// for now; a walk-in's, whatever allocations it is edited with, settles its own open bill.
TEST_F(BillPartyTest, APaymentBackFromTheBinOrEditedStaysWithItsBill)
{
    const QString asha = party(QStringLiteral("Asha")), chetan = party(QStringLiteral("Chetan"));
    struct Case {
        const char* name;
        QString from;
        std::optional<QString> to;
        double paidAfter;
    };
    const Case cases[] = {
        {"Asha's bill given to walk-in", asha, std::nullopt, 400},
        {"Chetan's bill given to Asha", chetan, asha, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = bill(c.from, 400);
        const QString payment = db->scalar(QStringLiteral("SELECT id FROM payments WHERE doc_id = ?"), {id}).toString();
        repo.deletePayment(payment);
        giveTo(id, c.to);
        repo.restoreFromBin(QStringLiteral("payments"), payment);
        EXPECT_EQ(paymentOf(payment).first, c.to.value_or(QString()));
        expectBalance(c.from, 0);
        EXPECT_EQ(paid(id), c.to ? 400 : c.paidAfter);
    }

    // The walk-in's ₹141 sale paid ₹70.50 by UPI; its payment edited to ₹350 with nothing allocated.
    Doc sale = doc(DocType::sale, std::nullopt, {line(soapId, 3, 47)});
    repo.saveDoc(sale, {PaySplit{.mode = QStringLiteral("upi"), .amount = 70.5}});
    Payment taken = *repo.payment(db->scalar(QStringLiteral("SELECT id FROM payments WHERE doc_id = ?"), {sale.id}).toString());
    taken.amount = 350;
    repo.recordPayment(taken, Allocations{});
    EXPECT_EQ(paid(sale.id), 141);
}

namespace {

// Money taken with a bill that the owner then puts in another party's name in the payment form is that
// party's own payment: a later correction of the bill's party leaves it where it is. Dev's bill paid
// ₹300 at the counter; the payment put in Asha's name; the bill corrected to Chetan.
TEST_F(BillPartyTest, APaymentGivenAnotherPartyInItsFormNoLongerFollowsItsBill)
{
    const QString dev = party(QStringLiteral("Dev")), asha = party(QStringLiteral("Asha")),
                  chetan = party(QStringLiteral("Chetan"));
    const QString id = bill(dev, 300);
    Payment taken = *repo.payment(db->scalar(QStringLiteral("SELECT id FROM payments WHERE doc_id = ?"), {id}).toString());
    taken.partyId = asha;
    taken.partyName = QStringLiteral("Asha");
    repo.recordPayment(taken);
    EXPECT_FALSE(repo.payment(taken.id)->docId.has_value());
    expectBalance(asha, -300);
    expectBalance(dev, 1000);

    giveTo(id, chetan);
    EXPECT_EQ(paymentOf(taken.id), (std::pair<QString, qint64>{asha, 0}));
    expectBalance(asha, -300);
    expectBalance(chetan, 1000);
    expectBalance(dev, 0);
    EXPECT_EQ(paid(id), 0);

    // Saved again under the bill's own party, the payment taken with a bill keeps it.
    const QString kept = bill(dev, 200);
    Payment same = *repo.payment(db->scalar(QStringLiteral("SELECT id FROM payments WHERE doc_id = ?"), {kept}).toString());
    same.note = QStringLiteral("counted twice");
    repo.recordPayment(same);
    EXPECT_EQ(repo.payment(same.id)->docId, kept);
}

// A payment put back from the bin under its bill's new party takes its cheque along, whether the cheque
// stayed or went to the bin with it: the cheque list names who paid.
TEST_F(BillPartyTest, APaymentBackFromTheBinUnderItsBillsNewPartyTakesItsCheque)
{
    for (const bool chequeBinned : {false, true}) {
        SCOPED_TRACE(chequeBinned ? "the cheque deleted with the payment" : "the cheque kept");
        const QString id = bill(std::nullopt, 1000);
        const QString paymentId = db->scalar(QStringLiteral("SELECT id FROM payments WHERE doc_id = ?"), {id}).toString();
        const QString cheque = db->insert(QStringLiteral("cheques"), Row{{QStringLiteral("business_id"), bizId},
                                                                        {QStringLiteral("direction"), QStringLiteral("in")},
                                                                        {QStringLiteral("amount"), 1000.0},
                                                                        {QStringLiteral("status"), QStringLiteral("pending")},
                                                                        {QStringLiteral("payment_id"), paymentId}});
        db->exec(QStringLiteral("UPDATE payments SET cheque_id = ?, mode = 'cheque' WHERE id = ?"), {cheque, paymentId});
        repo.deletePayment(paymentId);
        if (chequeBinned)
            db->exec(QStringLiteral("UPDATE cheques SET status = 'cancelled', deleted_at = ? WHERE id = ?"),
                     {db::nowIso(), cheque});
        const QString chetan = party(QStringLiteral("Chetan %1").arg(chequeBinned ? 2 : 1));
        giveTo(id, chetan);
        repo.restoreFromBin(QStringLiteral("payments"), paymentId);
        EXPECT_EQ(paymentOf(paymentId).first, chetan);
        const Row row = *db->one(QStringLiteral("SELECT party_id, party_name, deleted_at FROM cheques WHERE id = ?"), {cheque});
        EXPECT_EQ(row.value(u"party_id").toString(), chetan);
        EXPECT_EQ(row.value(u"party_name").toString(), QStringLiteral("Chetan %1").arg(chequeBinned ? 2 : 1));
        EXPECT_TRUE(models::isNull(row.value(u"deleted_at")));
    }
}

// A bill paid at its save and deleted forever is named by no payment any more, whether its payment
// stayed live, went to the bin with it or after it, and whether the bin was emptied or the one entry
// deleted; the payment put back later is its payer's own.
TEST_F(BillPartyTest, ABillDeletedForeverIsNamedByNoPayment)
{
    const QString asha = party(QStringLiteral("Asha"));
    for (const bool purge : {false, true}) {
        for (const bool paymentBinned : {false, true}) {
            SCOPED_TRACE(std::string(purge ? "bin emptied" : "deleted forever") + (paymentBinned ? ", payment in the bin" : ""));
            const QString id = bill(asha, 400);
            const QString paymentId = db->scalar(QStringLiteral("SELECT id FROM payments WHERE doc_id = ?"), {id}).toString();
            ASSERT_FALSE(paymentId.isEmpty());
            if (paymentBinned)
                repo.deletePayment(paymentId);
            repo.deleteDoc(id);
            if (purge)
                repo.purgeBin(bizId);
            else
                repo.deleteFromBin(QStringLiteral("documents"), id);
            EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM payments WHERE doc_id = ?"), {id}), 0);
            if (paymentBinned && !purge)
                repo.restoreFromBin(QStringLiteral("payments"), paymentId);
            if (!purge) {
                EXPECT_FALSE(repo.payment(paymentId)->docId.has_value());
            }
        }
    }
    // The three payments left (the one in the bin when it was emptied went with it) are Asha's advances.
    expectBalance(asha, -1200);
}

} // namespace
