// Cheque payments: the cheque row they keep, the status changes that move money, and edits between
// cheque and other modes.
#include "money_fixture.h"

#include "core/calc.h"
#include "core/errors.h"

#include <gtest/gtest.h>

namespace {

using moneyfix::MoneyShop;

// The clearing date used below; it is stored as "2025-03-05".
const QDate clearedOn(2025, 3, 5);

// A received cheque of 1000 that settled A (600) and B (400).
struct ChequeShop : MoneyShop {
    // Saves a 1000 received cheque with default allocations, which settle A 600 and B 400. changes
    // is zeroed so each test counts only its own writes.
    ChequeShop()
    {
        p = payment(1000, QStringLiteral("cheque"));
        q.savePayment(p, std::nullopt, money::ChequeInfo{.number = QStringLiteral("004512"),
                                                         .bank = QStringLiteral("SBI"), .date = QDate(2025, 3, 3)});
        changes = 0;
    }
    // Re-reads the cheque each time, so every status change starts from the stored row, not a
    // stale copy.
    [[nodiscard]] Cheque cheque() { return *q.cheque(p.chequeId); }
    [[nodiscard]] Rows clearings() const
    {
        // Only live clearing entries: a reversed clearing drops out of this list.
        return db->query(QStringLiteral("SELECT account_id, date, amount, note FROM account_txns WHERE kind = 'cheque_clear' "
                                        "AND deleted_at IS NULL"));
    }
    [[nodiscard]] QString lastAudit(const QString& entity) const
    {
        // The newest audit summary for the entity, by rowid.
        return db->scalar(QStringLiteral("SELECT summary FROM audit_log WHERE entity = ? ORDER BY rowid DESC LIMIT 1"),
                          {entity})
            .toString();
    }
    Payment p;
};

TEST(ChequePayments, ANewChequePaymentKeepsOnePendingChequeAndNoAccountEntry)
{
    ChequeShop s;
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM cheques")), 1);
    const Cheque c = s.cheque();
    // A new cheque is pending and carries the payment's id, amount, direction and the given
    // details.
    EXPECT_EQ(c.status, QStringLiteral("pending"));
    EXPECT_EQ(c.paymentId, s.p.id);
    EXPECT_EQ(c.amount, 1000);
    EXPECT_EQ(c.direction, QStringLiteral("in"));
    EXPECT_EQ(c.number, QStringLiteral("004512"));
    EXPECT_EQ(c.bank, QStringLiteral("SBI"));
    EXPECT_EQ(c.date, QStringLiteral("2025-03-03"));
    // No account entry yet: a cheque's money comes in only when it clears.
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM account_txns")), 0);
    EXPECT_EQ(s.paid(s.billA), 600);
    EXPECT_EQ(s.paid(s.billB), 400);

    // Without cheque details the cheque takes the payment's date.
    Payment plain = s.payment(50, QStringLiteral("cheque"));
    // Saved without cheque details, so the cheque's date falls back to the payment's own date.
    s.q.savePayment(plain, Allocations{});
    EXPECT_EQ(s.q.cheque(plain.chequeId)->date, QStringLiteral("2025-03-01"));
}

TEST(ChequePayments, ClearingPostsOneEntryOnTheClearingDateAndOtherStatusesTakeItBack)
{
    ChequeShop s;
    const double before = s.balance(s.bank);
    // Clearing twice counts two changes but posts a single entry. The second only logs "cleared ->
    // cleared".
    s.q.setChequeStatus(s.cheque(), QStringLiteral("cleared"), s.bank, clearedOn);
    s.q.setChequeStatus(s.cheque(), QStringLiteral("cleared"), s.bank, clearedOn);
    EXPECT_EQ(s.changes, 2);
    const Rows rows = s.clearings();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][u"account_id"].toString(), s.bank);
    EXPECT_EQ(rows[0][u"date"].toString(), QStringLiteral("2025-03-05"));
    EXPECT_EQ(rows[0][u"amount"].toDouble(), 1000);
    // The entry note joins the cheque number and the party name.
    EXPECT_EQ(rows[0][u"note"].toString(), QStringLiteral("Cheque 004512 Asha Stores"));
    EXPECT_EQ(s.balance(s.bank), before + 1000);
    EXPECT_EQ(s.cheque().status, QStringLiteral("cleared"));
    EXPECT_EQ(s.cheque().accountId, s.bank);
    EXPECT_EQ(s.lastAudit(QStringLiteral("cheque")), QStringLiteral("Cheque 004512 ₹1,000.00 Asha Stores: cleared -> cleared"));

    // Moving a cleared cheque back to deposited removes its entry and the bank balance returns.
    // The payment stays.
    s.q.setChequeStatus(s.cheque(), QStringLiteral("deposited"), std::nullopt, clearedOn);
    EXPECT_TRUE(s.clearings().isEmpty());
    EXPECT_EQ(s.balance(s.bank), before);
    EXPECT_EQ(s.cheque().status, QStringLiteral("deposited"));
    EXPECT_EQ(s.p.id, s.cheque().paymentId);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM payments WHERE deleted_at IS NULL")), 1);
}

TEST(ChequePayments, AnIssuedChequeClearsOutOfItsOwnOrTheChequeAccount)
{
    MoneyShop s;
    Payment out = s.payment(250, QStringLiteral("cheque"), QStringLiteral("out"));
    s.q.savePayment(out, Allocations{});
    // No account chosen: the cheque's own account (the one the payment went to by mode: the bank).
    s.q.setChequeStatus(*s.q.cheque(out.chequeId), QStringLiteral("cleared"), std::nullopt, clearedOn);
    EXPECT_EQ(s.balance(s.bank), -250);
    EXPECT_EQ(s.db->scalar(QStringLiteral("SELECT amount FROM account_txns WHERE ref_id = ?"), {*out.chequeId}).toDouble(),
              -250);
}

TEST(ChequePayments, ClearingInABusinessWithoutAccountsChangesOnlyTheStatus)
{
    MoneyShop s;
    // Soft-deletes every account with raw SQL, leaving clearing nothing to post to.
    s.db->exec(QStringLiteral("UPDATE accounts SET deleted_at = '2025-01-01'"));
    Payment p = s.payment(300, QStringLiteral("cheque"));
    s.q.savePayment(p, Allocations{});
    s.q.setChequeStatus(*s.q.cheque(p.chequeId), QStringLiteral("cleared"), std::nullopt, clearedOn);
    EXPECT_EQ(s.q.cheque(p.chequeId)->status, QStringLiteral("cleared"));
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM account_txns")), 0);
}

TEST(ChequePayments, ABouncedChequeRemovesItsPaymentAndReopensTheBillsOnce)
{
    ChequeShop s;
    s.q.setChequeStatus(s.cheque(), QStringLiteral("cleared"), s.bank, clearedOn);
    // Bouncing after clearing undoes everything: allocations, bill paid amounts, the payment and
    // the clearing entry.
    s.q.setChequeStatus(s.cheque(), QStringLiteral("bounced"), std::nullopt, QDate(2025, 3, 9));
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM payment_allocations a JOIN payments p ON p.id = a.payment_id "
                                     "WHERE a.deleted_at IS NULL AND p.deleted_at IS NULL")),
              0);
    EXPECT_EQ(s.paid(s.billA), 0);
    EXPECT_EQ(s.paid(s.billB), 0);
    EXPECT_FALSE(s.q.payment(s.p.id));
    EXPECT_TRUE(s.clearings().isEmpty());
    EXPECT_EQ(s.cheque().status, QStringLiteral("bounced"));
    EXPECT_EQ(s.lastAudit(QStringLiteral("cheque")),
              QStringLiteral("Cheque 004512 ₹1,000.00 Asha Stores: cleared -> bounced (payment removed, bills reopened)"));

    // A second bounce changes nothing more. Its audit line has no removal note, and the payment
    // delete is logged once.
    s.q.setChequeStatus(s.cheque(), QStringLiteral("bounced"), std::nullopt, QDate(2025, 3, 9));
    EXPECT_EQ(s.lastAudit(QStringLiteral("cheque")), QStringLiteral("Cheque 004512 ₹1,000.00 Asha Stores: bounced -> bounced"));
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE entity = 'payment' AND action = 'delete'")), 1);
}

TEST(ChequePayments, EditsBetweenChequeAndCash)
{
    ChequeShop s;
    // Kept because editing the payment to cash clears its cheque id.
    const QString chequeId = *s.p.chequeId;
    s.q.setChequeStatus(s.cheque(), QStringLiteral("deposited"), std::nullopt, clearedOn);

    // Cheque to cash: the cheque is set aside with its status, the payment posts to the cash account.
    Payment edited = *s.q.payment(s.p.id);
    edited.mode = QStringLiteral("cash");
    edited.accountId = s.cash;
    // Cheque to cash: the cheque is soft-deleted but keeps "deposited". A single payment_in entry
    // of 1000 posts to cash.
    s.q.savePayment(edited, std::nullopt);
    EXPECT_FALSE(edited.chequeId);
    const Cheque setAside = *s.q.cheque(chequeId);
    EXPECT_EQ(setAside.status, QStringLiteral("deposited"));
    EXPECT_TRUE(s.db->one(QStringLiteral("SELECT 1 FROM cheques WHERE id = ? AND deleted_at IS NOT NULL"), {chequeId}));
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM account_txns WHERE ref_id = ? AND kind = 'payment_in' AND amount = 1000"),
                      {s.p.id}),
              1);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM account_txns")), 1);

    // Cash to cheque: the cash entry goes and a new pending cheque names the payment.
    edited.mode = QStringLiteral("cheque");
    // Cash to cheque: a new pending cheque for the same payment replaces the cash entry. Only this
    // cheque is listed.
    s.q.savePayment(edited, std::nullopt, money::ChequeInfo{.number = QStringLiteral("77"), .date = QDate(2025, 3, 4)});
    ASSERT_TRUE(edited.chequeId);
    EXPECT_NE(*edited.chequeId, chequeId);
    const Cheque fresh = *s.q.cheque(edited.chequeId);
    EXPECT_EQ(fresh.status, QStringLiteral("pending"));
    EXPECT_EQ(fresh.paymentId, s.p.id);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM account_txns")), 0);
    EXPECT_EQ(s.q.cheques(QStringLiteral("in")).size(), 1);
}

TEST(ChequePayments, EditingAClearedChequePaymentsAmountMovesItsClearingEntry)
{
    ChequeShop s;
    // Cleared into cash before the edit, so the clearing entry lives in cash.
    s.q.setChequeStatus(s.cheque(), QStringLiteral("cleared"), s.cash, clearedOn);
    Payment edited = *s.q.payment(s.p.id);
    edited.amount = 1200;
    // Raising the amount to 1200 keeps the same cheque. Its clearing entry moves to 1200 with the
    // same account and date.
    s.q.savePayment(edited, std::nullopt, money::ChequeInfo{.number = QStringLiteral("004512"), .date = QDate(2025, 3, 3)});
    EXPECT_EQ(edited.chequeId, s.p.chequeId);
    const Rows rows = s.clearings();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][u"amount"].toDouble(), 1200);
    EXPECT_EQ(rows[0][u"account_id"].toString(), s.cash);
    EXPECT_EQ(rows[0][u"date"].toString(), QStringLiteral("2025-03-05"));
    EXPECT_EQ(s.cheque().status, QStringLiteral("cleared"));
    EXPECT_EQ(s.cheque().amount, 1200);
    EXPECT_EQ(s.lastAudit(QStringLiteral("payment")), QStringLiteral("RCPT-1 ₹1,200.00 Asha Stores"));
}

TEST(ChequePayments, DeletingAChequePaymentCancelsItsCheque)
{
    ChequeShop s;
    // Two changes are counted, the clearing and the delete. Deleting removes the clearing entry,
    // cancels the cheque and reopens the bills.
    s.q.setChequeStatus(s.cheque(), QStringLiteral("cleared"), s.bank, clearedOn);
    s.q.deletePayment(s.p);
    EXPECT_EQ(s.changes, 2);
    EXPECT_TRUE(s.clearings().isEmpty());
    EXPECT_EQ(s.cheque().status, QStringLiteral("cancelled"));
    EXPECT_TRUE(s.q.cheques(QStringLiteral("in")).isEmpty());
    EXPECT_EQ(s.paid(s.billA), 0);
    // The payment is soft-deleted: it is still found only when deleted rows are asked for.
    EXPECT_TRUE(s.q.payment(s.p.id, money::WithDeleted::yes));
    EXPECT_FALSE(s.q.payment(s.p.id));
}

TEST(ChequePayments, ChequesOfADirectionNewestDateFirstThenNewestCreated)
{
    MoneyShop s;
    QStringList ids;
    // Received cheques dated the 5th, 9th and 9th, plus one issued on the 7th.
    for (const auto& [day, direction] : {std::pair{5, "in"}, {9, "in"}, {9, "in"}, {7, "out"}}) {
        Payment p = s.payment(100, QStringLiteral("cheque"), QString::fromLatin1(direction));
        s.q.savePayment(p, Allocations{}, money::ChequeInfo{.date = QDate(2025, 3, day)});
        ids << *p.chequeId;
    }
    QStringList in;
    for (const Cheque& c : s.q.cheques(QStringLiteral("in")))
        in << c.id;
    // Newest date first. The two dated the 9th put the later-created one ahead, then comes the
    // 5th. The issued cheque stays on its own side.
    EXPECT_EQ(in, (QStringList{ids[2], ids[1], ids[0]}));
    ASSERT_EQ(s.q.cheques(QStringLiteral("out")).size(), 1);
    EXPECT_EQ(s.q.cheques(QStringLiteral("out"))[0].id, ids[3]);
}

// A bounced (or cancelled) cheque took its payment away for good: the recycle bin says why and will
// not bring the payment back to settle A 600 and B 400 with money that never arrived.
TEST(ChequePayments, APaymentWhoseChequeBouncedStaysInTheBin)
{
    struct Case {
        const char* status;
        const char* why;
    };
    // Each status runs in its own fresh shop, since the first leaves the payment gone.
    for (const Case& c : {Case{"bounced", "This payment's cheque bounced. Record a new payment if it is presented again."},
                          Case{"cancelled", "This payment's cheque was cancelled. Record a new payment if it is presented again."}}) {
        SCOPED_TRACE(c.status);
        ChequeShop s;
        // Bouncing or cancelling removes the payment, and the bin marks it "blocked" with the
        // reason.
        s.q.setChequeStatus(s.cheque(), QString::fromLatin1(c.status), std::nullopt, clearedOn);
        const Rows bin = s.repo.recycleBin(s.bizId);
        ASSERT_EQ(bin.size(), 1);
        EXPECT_EQ(bin[0].value(u"blocked").toString(), QString::fromUtf8(c.why));
        // Restore must throw ValidationError carrying the same reason. Returning normally fails
        // the test.
        try {
            s.repo.restoreFromBin(QStringLiteral("payments"), s.p.id);
            ADD_FAILURE() << "restored a payment whose cheque never paid";
        } catch (const ValidationError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.why));
        }
        // The failed restore leaves no trace: no payment, no paid amounts and no live account
        // entries.
        EXPECT_FALSE(s.q.payment(s.p.id));
        EXPECT_EQ(s.paid(s.billA), 0);
        EXPECT_EQ(s.paid(s.billB), 0);
        EXPECT_EQ(s.cheque().status, QString::fromLatin1(c.status));
        EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM account_txns WHERE deleted_at IS NULL")), 0);
    }
}

// Restoring a deleted cheque payment brings its cheque back as it was before the delete: its status,
// and for a cleared cheque the clearing entry (same account, same day), so the money is where it was.
TEST(ChequePayments, ARestoredChequePaymentBringsBackItsChequeAsItWas)
{
    for (const char* status : {"pending", "deposited", "cleared"}) {
        SCOPED_TRACE(status);
        ChequeShop s;
        const bool cleared = QLatin1StringView(status) == u"cleared";
        // Pending needs no change, since a new cheque already starts there.
        if (QLatin1StringView(status) != u"pending")
            s.q.setChequeStatus(s.cheque(), QString::fromLatin1(status), s.bank, clearedOn);
        const double bank = s.balance(s.bank);
        s.q.deletePayment(s.p);
        // Only a cleared cheque's delete takes its 1000 back out of the bank.
        EXPECT_EQ(s.balance(s.bank), bank - (cleared ? 1000 : 0));
        ASSERT_EQ(s.repo.recycleBin(s.bizId).size(), 1);
        EXPECT_FALSE(s.repo.recycleBin(s.bizId)[0].contains(u"blocked"));

        // Restore brings back the status, the allocations (A 600, B 400) and, for cleared, the
        // same clearing entry.
        s.repo.restoreFromBin(QStringLiteral("payments"), s.p.id);
        const Cheque c = s.cheque();
        EXPECT_EQ(c.status, QString::fromLatin1(status));
        ASSERT_EQ(s.q.cheques(QStringLiteral("in")).size(), 1);
        EXPECT_EQ(s.paid(s.billA), 600);
        EXPECT_EQ(s.paid(s.billB), 400);
        EXPECT_EQ(s.balance(s.bank), bank);
        // Still no receipt entry of its own: a cheque's money comes in only by clearing.
        EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM account_txns WHERE kind != 'cheque_clear'")), 0);
        const Rows clearing = s.clearings();
        ASSERT_EQ(clearing.size(), cleared ? 1 : 0);
        if (cleared) {
            EXPECT_EQ(clearing[0][u"account_id"].toString(), s.bank);
            EXPECT_EQ(clearing[0][u"date"].toString(), QStringLiteral("2025-03-05"));
        } else {
            // What was left to do can still be done: it clears into the bank.
            s.q.setChequeStatus(c, QStringLiteral("cleared"), s.bank, clearedOn);
            EXPECT_EQ(s.balance(s.bank), bank + 1000);
        }
    }
}

// A cleared cheque deleted with its payment before clearing entries were kept: restoring clears it
// again into its account, on the day it was marked cleared.
TEST(ChequePayments, ARestoredClearedChequeWithoutItsOldEntryClearsAgain)
{
    ChequeShop s;
    s.q.setChequeStatus(s.cheque(), QStringLiteral("cleared"), s.bank, clearedOn);
    const double bank = s.balance(s.bank);
    s.q.deletePayment(s.p);
    // Hard-deletes every clearing entry, so restore has no old entry to bring back.
    s.db->exec(QStringLiteral("DELETE FROM account_txns WHERE kind = 'cheque_clear'"));
    // Restore posts a fresh 1000 clearing, so the bank matches its pre-delete balance. The new
    // entry is dated today, as calc::ymd formats it.
    s.repo.restoreFromBin(QStringLiteral("payments"), s.p.id);
    EXPECT_EQ(s.cheque().status, QStringLiteral("cleared"));
    EXPECT_EQ(s.balance(s.bank), bank);
    const Rows clearing = s.clearings();
    ASSERT_EQ(clearing.size(), 1);
    EXPECT_EQ(clearing[0][u"amount"].toDouble(), 1000);
    EXPECT_EQ(clearing[0][u"date"].toString(), calc::ymd(QDate::currentDate()));
}

} // namespace
