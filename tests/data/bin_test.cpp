// The recycle bin and held bills.
#include "doc_fixture.h"

#include "core/errors.h"
#include "core/i18n.h"
#include "core/i18n_messages.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <latch>
#include <string_view>
#include <thread>

namespace {

// Fixture for the bin tests: it mixes the gtest base with docfix::DocShop, so each test uses the
// shop's members directly (repo, db, bizId, customerId, supplierId, soapId, riceId, save, line,
// stock, paid, count, changes).
class BinTest : public ::testing::Test, public docfix::DocShop {
protected:
    // Gives the "table" column of each bin row, in the bin's order, so one list comparison checks
    // both which kinds are listed and how they are sorted. An empty bin gives an empty list.
    [[nodiscard]] QStringList tables(const Rows& bin) const
    {
        QStringList out;
        for (const Row& row : bin)
            out << row.value(u"table").toString();
        return out;
    }

    // Stamps a row's deletion time so that the bin's order is known.
    void deletedAt(const QString& table, const QString& id, const QString& when)
    {
        // A table name cannot be bound as a parameter, so it is joined into the SQL text. The
        // stamp and the id are bound. Callers pass only fixed table names.
        db->exec(u"UPDATE " + table + u" SET deleted_at = ? WHERE id = ?", {when, id});
    }
};

// Puts one entry of each of five kinds in the bin, then restamps their deletion times out of
// creation order: documents first, then expenses, items, payments and parties last. The expected
// list (parties, payments, items, expenses, documents) only comes out if the bin sorts by
// deleted_at, newest first, across all kinds.
TEST_F(BinTest, ListsEveryKindMostRecentlyDeletedFirst)
{
    // With round-off off, the walk-in total stays at the line amount, 1 × 1180, so its subtitle
    // can expect exactly "₹1,180.00".
    setting(QStringLiteral("round_off"), false);
    // No party (std::nullopt) is what makes this a cash sale. The bin's subtitle for it begins
    // "Cash sale" instead of a party name.
    Doc walkIn = doc(DocType::sale, std::nullopt, {line(riceId, 1, 1180)});
    walkIn.number = QStringLiteral("INV-7");
    repo.saveDoc(walkIn);
    repo.deleteDoc(walkIn.id);
    // The party has only a name. The test pins its subtitle as the word "Party" followed by a
    // space and nothing after it.
    const QString party = repo.saveParty(Party{.businessId = bizId, .name = QStringLiteral("No Phone")});
    repo.deleteParty(party);
    repo.deleteItem(soapId);
    Payment payment{.businessId = bizId, .direction = QStringLiteral("in"), .partyId = customerId,
                    .partyName = QStringLiteral("Asha Stores"), .amount = 250};
    // recordPayment fills in payment.id and payment.number. The expected title below reads
    // *payment.number, so it must be set by now.
    repo.recordPayment(payment);
    repo.deletePayment(payment.id);
    Expense expense{.businessId = bizId, .category = QStringLiteral("Rent"), .amount = 5000};
    repo.saveExpense(expense);
    repo.deleteExpense(expense.id);

    // The stamps differ only by day. The fixed format keeps them in the same order as text and as
    // time.
    deletedAt(QStringLiteral("documents"), walkIn.id, QStringLiteral("2024-06-01T10:00:00.000"));
    deletedAt(QStringLiteral("parties"), party, QStringLiteral("2024-06-05T10:00:00.000"));
    deletedAt(QStringLiteral("items"), soapId, QStringLiteral("2024-06-03T10:00:00.000"));
    deletedAt(QStringLiteral("payments"), payment.id, QStringLiteral("2024-06-04T10:00:00.000"));
    deletedAt(QStringLiteral("expenses"), expense.id, QStringLiteral("2024-06-02T10:00:00.000"));

    const Rows bin = repo.recycleBin(bizId);
    EXPECT_EQ(tables(bin), (QStringList{QStringLiteral("parties"), QStringLiteral("payments"), QStringLiteral("items"),
                                        QStringLiteral("expenses"), QStringLiteral("documents")}));
    // Pairs the title and subtitle of the i-th bin row, so each expectation checks both at once.
    const auto entry = [&](int i) {
        return QStringList{bin[i].value(u"title").toString(), bin[i].value(u"subtitle").toString()};
    };
    EXPECT_EQ(entry(0), (QStringList{QStringLiteral("No Phone"), QStringLiteral("Party ")}));
    // A payment's subtitle is its party name and the formatted amount, joined by " · ". 250 is
    // shown as "₹250.00".
    EXPECT_EQ(entry(1), (QStringList{u"Payment " + *payment.number, QStringLiteral("Asha Stores · ₹250.00")}));
    EXPECT_EQ(entry(2), (QStringList{QStringLiteral("Soap"), QStringLiteral("Item")}));
    // An expense has no party, so its category stands where the name would be. 5000 is shown with
    // a thousands separator, as "₹5,000.00".
    EXPECT_EQ(entry(3), (QStringList{u"Expense " + *expense.number, QStringLiteral("Rent · ₹5,000.00")}));
    EXPECT_EQ(entry(4), (QStringList{QStringLiteral("Invoice INV-7"), QStringLiteral("Cash sale · ₹1,180.00")}));
    // The oldest row also carries its id, and its deleted_at exactly as deletedAt wrote it, so the
    // caller can restore or purge by id.
    EXPECT_EQ(bin[4].value(u"id").toString(), walkIn.id);
    EXPECT_EQ(bin[4].value(u"deleted_at").toString(), QStringLiteral("2024-06-01T10:00:00.000"));
}

// Restores each of the five kinds after deleting it. For the money kinds it checks that the side
// rows come back as well: stock moves, account transactions and allocations.
TEST_F(BinTest, RestoringBringsEachKindBack)
{
    // 3 soap at 40 comes to 120, the same as the payment below, so the payment fully settles this
    // sale.
    const QString sale = save(DocType::sale, customerId, {line(soapId, 3, 40)}, QDate(2024, 6, 1));
    Payment payment{.businessId = bizId, .direction = QStringLiteral("in"), .partyId = customerId, .amount = 120};
    // No allocations are passed. The assertion just after shows the ₹120 lands on the customer's
    // open sale.
    repo.recordPayment(payment);
    ASSERT_EQ(paid(sale), 120);

    // The sale goes to the bin while its payment stays live. After the restore the stock move is
    // back (−3), but paid reads 0. Restoring the bill does not re-attach the payment's allocation.
    repo.deleteDoc(sale);
    repo.restoreFromBin(QStringLiteral("documents"), sale);
    EXPECT_EQ(stock(soapId), -3);
    EXPECT_EQ(paid(sale), 0);

    // Deleting and restoring the payment must leave exactly one account_txns row for it, not two.
    // It also re-allocates the payment, so the restored sale reads paid 120 again.
    repo.deletePayment(payment.id);
    repo.restoreFromBin(QStringLiteral("payments"), payment.id);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM account_txns WHERE ref_id = ?"), {payment.id}), 1);
    EXPECT_EQ(paid(sale), 120);
    EXPECT_TRUE(repo.payment(payment.id).has_value());
    EXPECT_EQ(repo.payments(bizId).size(), 1);

    // An expense restore likewise brings back exactly one ledger row, and the expense shows in the
    // live list.
    Expense expense{.businessId = bizId, .category = QStringLiteral("Rent"), .amount = 5000};
    repo.saveExpense(expense);
    repo.deleteExpense(expense.id);
    repo.restoreFromBin(QStringLiteral("expenses"), expense.id);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM account_txns WHERE ref_id = ?"), {expense.id}), 1);
    EXPECT_EQ(repo.expenses(bizId).size(), 1);

    // Parties and items have no side rows checked here. Once they are restored too, the bin is
    // empty, which proves each restore cleared deleted_at.
    repo.deleteParty(supplierId);
    repo.restoreFromBin(QStringLiteral("parties"), supplierId);
    repo.deleteItem(riceId);
    repo.restoreFromBin(QStringLiteral("items"), riceId);
    EXPECT_TRUE(repo.recycleBin(bizId).isEmpty());

    // An id that matches no row is an error for payments and expenses, not a silent no-op.
    EXPECT_THROW(repo.restoreFromBin(QStringLiteral("payments"), QStringLiteral("nope")), ValidationError);
    EXPECT_THROW(repo.restoreFromBin(QStringLiteral("expenses"), QStringLiteral("nope")), ValidationError);
}

// A counter sale paid ₹1,000 in cash, its payment deleted and then restored: with no party to find open
// bills of, the payment settles the bill it was taken with, as far as that bill is still open.
TEST_F(BinTest, ARestoredWalkInPaymentSettlesTheBillItWasTakenWith)
{
    // One scenario for a walk-in cash payment. Something happens to its bill while the payment
    // sits in the bin, and the case gives the expected outcome.
    struct Case {
        const char* name;
        // Runs between deleting the payment and restoring it. It gets the fixture, the bill's id
        // and Chetan's id.
        std::function<void(BinTest&, const QString& bill, const QString& chetan)> meanwhile;
        double paid;              // the bill's paid amount after the restore
        double settled;           // what the restored payment allocates to it
        bool toChetan;            // the restored payment is Chetan's
    };
    // Worked case: ₹400 paid again while the payment is binned leaves ₹600 open. The restored
    // ₹1,000 payment settles just that 600, so paid = 400 + 600 = 1000. Its other ₹400 goes to no
    // other document. A cancelled or deleted bill takes nothing, so both figures are 0.
    const Case cases[] = {
        {"nothing else happened", [](BinTest&, const QString&, const QString&) {}, 1000, 1000, false},
        {"₹400 of it paid again meanwhile",
         [](BinTest& t, const QString& bill, const QString&) {
             Payment again{.businessId = t.bizId, .direction = QStringLiteral("in"), .amount = 400};
             t.repo.recordPayment(again, Allocations{{bill, 400}});
         },
         1000, 600, false},
        {"the bill given to Chetan meanwhile",
         [](BinTest& t, const QString& bill, const QString& chetan) {
             Doc stored = *t.repo.doc(bill);
             stored.partyId = chetan;
             stored.partyName = QStringLiteral("Chetan");
             t.repo.saveDoc(stored);
         },
         1000, 1000, true},
        {"the bill cancelled meanwhile", [](BinTest& t, const QString& bill, const QString&) { t.repo.cancelDoc(bill); },
         0, 0, false},
        {"the bill deleted meanwhile", [](BinTest& t, const QString& bill, const QString&) { t.repo.deleteDoc(bill); },
         0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one fixture and database. Each makes its own Chetan and sale, and every
        // check is scoped to this sale and this payment.
        const QString chetan = repo.saveParty(Party{.businessId = bizId, .name = QStringLiteral("Chetan")});
        // 25 soap at 40 comes to 1000, paid by a single cash split of 1000, so the bill starts
        // fully paid.
        Doc sale = doc(DocType::sale, std::nullopt, {line(soapId, 25, 40)});
        repo.saveDoc(sale, {PaySplit{.mode = QStringLiteral("cash"), .amount = 1000}});
        ASSERT_EQ(sale.total, 1000);
        // The payment the split created is found through its allocation row to this sale.
        const QString paymentId =
            db->scalar(QStringLiteral("SELECT payment_id FROM payment_allocations WHERE document_id = ?"), {sale.id})
                .toString();
        // Deleting the payment drops its allocation, so the bill reads unpaid before the case's
        // change is applied.
        repo.deletePayment(paymentId);
        ASSERT_EQ(paid(sale.id), 0);
        c.meanwhile(*this, sale.id, chetan);

        repo.restoreFromBin(QStringLiteral("payments"), paymentId);
        EXPECT_EQ(paid(sale.id), c.paid);
        EXPECT_EQ(db->sum(QStringLiteral("SELECT SUM(amount) FROM payment_allocations WHERE payment_id = ? "
                                         "AND document_id = ?"),
                          {paymentId, sale.id}),
                  c.settled);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM payment_allocations WHERE payment_id = ? "
                                       "AND document_id != ?"),
                        {paymentId, sale.id}),
                  0);
        // The restored payment takes a party only when the bill was handed to Chetan while it was
        // binned. In the other cases it stays without a party.
        EXPECT_EQ(repo.payment(paymentId)->partyId, c.toChetan ? std::optional(chetan) : std::nullopt);
        // However much the payment settles, all ₹1,000 of it is live in account_txns again.
        EXPECT_EQ(db->sum(QStringLiteral("SELECT SUM(amount) FROM account_txns WHERE ref_id = ? AND deleted_at IS NULL"),
                          {paymentId}),
                  1000)
            << "the cash is back in the drawer";
        // Expected 0 in every case. Where both the ₹1,000 bill and the ₹1,000 payment became
        // Chetan's, they net to zero.
        EXPECT_EQ(repo.party(chetan)->balance, 0);
    }
}

// Each restore must fail as a whole. A temporary trigger aborts every insert into account_txns, so
// a restore that had already un-deleted the row must roll that back.
TEST_F(BinTest, RestoringAPaymentOrExpenseIsAllOrNothing)
{
    Payment payment{.businessId = bizId, .direction = QStringLiteral("in"), .amount = 120};
    repo.recordPayment(payment);
    repo.deletePayment(payment.id);
    Expense expense{.businessId = bizId, .category = QStringLiteral("Rent"), .amount = 5000};
    repo.saveExpense(expense);
    repo.deleteExpense(expense.id);

    // A TEMP trigger exists only on this connection. It goes away with the test's database, so no
    // other test sees it.
    db->exec(QStringLiteral("CREATE TEMP TRIGGER fail_txn BEFORE INSERT ON account_txns "
                            "BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
    EXPECT_THROW(repo.restoreFromBin(QStringLiteral("payments"), payment.id), DbError);
    EXPECT_THROW(repo.restoreFromBin(QStringLiteral("expenses"), expense.id), DbError);
    // Both entries are still in the bin, and neither shows among the live payments or expenses.
    EXPECT_EQ(repo.recycleBin(bizId).size(), 2);
    EXPECT_TRUE(repo.payments(bizId).isEmpty());
    EXPECT_TRUE(repo.expenses(bizId).isEmpty());
}

// A restore looks at what happened while the bill sat in the bin: it comes back only where it makes
// nothing wrong, and otherwise is refused, naming the other bill or serial number, with nothing written.
TEST(BinRestore, ARestoreThatWouldMakeSomethingWrongIsRefusedWithNothingWritten)
{
    using docfix::DocShop;
    using docfix::snapshot;
    // One way a bill's restore can become wrong while the bill is binned. It carries the exact
    // English refusal, the stock expected afterwards, and which invoice is in the way.
    struct Case {
        const char* name;
        std::function<QString(DocShop&)> arrange; // leaves the bill to restore in the bin and returns its id
        const char* message;
        double soap;   // stock after the refusal
        double phones;
        int otherSeq;  // the number of the invoice in the way
    };
    // Worked stock: in the number case, only the typed INV-1 takes soap (−4). In the serial case:
    // purchase +1, sale −1, delete +1, resale −1, giving 0 phones. The binned bill still holds
    // INV-1, so the resale is INV-2. In the challan case, the live second conversion, INV-2,
    // carries the 4 soap.
    const Case cases[] = {
        {"its number was typed on a new bill",
         [](DocShop& s) {
             const QString old = s.save(DocType::sale, s.customerId, {s.line(s.soapId, 4, 40)});
             s.repo.deleteDoc(old);
             Doc typed = s.doc(DocType::sale, s.supplierId, {s.line(s.soapId, 4, 40)});
             typed.number = QStringLiteral("INV-1");
             s.repo.saveDoc(typed);
             return old;
         },
         "Invoice INV-1 already uses this number. Renumber it, then restore this one.", -4, 0, 1},
        {"its phone was sold again",
         [](DocShop& s) {
             DocLine bought = s.line(s.phoneId, 1, 8000);
             bought.serials = QStringLiteral("SN123");
             s.save(DocType::purchase, s.supplierId, {bought});
             DocLine sold = s.line(s.phoneId, 1, 10000);
             sold.serials = QStringLiteral("SN123");
             const QString old = s.save(DocType::sale, s.customerId, {sold});
             s.repo.deleteDoc(old);
             s.save(DocType::sale, s.supplierId, {sold});
             return old;
         },
         "Serial SN123 was sold again on Invoice INV-2. Take it off that bill first.", 0, 0, 2},
        {"its challan was converted again",
         [](DocShop& s) {
             const QString challan = s.save(DocType::challan, s.customerId, {s.line(s.soapId, 4, 40)});
             Doc first = s.repo.deriveDoc(challan, QStringLiteral("convert"));
             s.repo.saveDoc(first);
             s.repo.deleteDoc(first.id);
             Doc second = s.repo.deriveDoc(challan, QStringLiteral("convert"));
             s.repo.saveDoc(second);
             return first.id;
         },
         "Challan DC-1 was converted again, into Invoice INV-2. Cancel or delete that one, then restore this one.", -4, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh DocShop for each case restarts numbering, which lets otherSeq be a fixed number.
        DocShop s;
        const QString id = c.arrange(s);
        // The snapshot and the changes counter are both taken after arranging. Anything the
        // look-ahead or the refused restore wrote would show as a difference.
        const QStringList before = docfix::snapshot(*s.db);
        s.changes = 0;
        // Asked beforehand, the bin hears the same refusal, naming the same bill, with nothing written.
        const std::optional<RestoreRefusal> foreseen = s.repo.restoreOutlook(QStringLiteral("documents"), id).refusal;
        ASSERT_TRUE(foreseen.has_value());
        EXPECT_EQ(foreseen->reason, QString::fromUtf8(c.message));
        const std::optional<Doc> other = s.repo.doc(foreseen->otherDocId);
        ASSERT_TRUE(other.has_value());
        EXPECT_EQ(other->number, QStringLiteral("INV-%1").arg(c.otherSeq));
        // The bill named as in the way is a live one, never another binned bill.
        EXPECT_FALSE(s.repo.docInBin(other->id));
        EXPECT_EQ(s.changes, 0);
        EXPECT_EQ(docfix::snapshot(*s.db), before);
        // The restore must throw DocConflictError carrying the same message and other id as the
        // outlook. Any other exception escapes and fails the test.
        try {
            s.repo.restoreFromBin(QStringLiteral("documents"), id);
            ADD_FAILURE() << "the bill came back";
        } catch (const DocConflictError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
            EXPECT_EQ(e.otherDocId(), foreseen->otherDocId);
        }
        EXPECT_EQ(s.changes, 0);
        EXPECT_EQ(docfix::snapshot(*s.db), before);
        EXPECT_TRUE(s.repo.docInBin(id));
        EXPECT_EQ(s.stock(s.soapId), c.soap);
        EXPECT_EQ(s.stock(s.phoneId), c.phones);
        // One live bill per number, and one sale per serial number.
        EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT type || ' ' || number) FROM documents "
                                         "WHERE deleted_at IS NULL")),
                  0);
        // The live sale lines for SN123 must equal the serial rows marked sold. A refused restore
        // must not leave the phone counted sold to two bills, or to none.
        EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM document_lines l JOIN documents d ON d.id = l.document_id "
                                         "WHERE d.deleted_at IS NULL AND d.type = 'sale' AND l.serials = 'SN123'")),
                  s.count(QStringLiteral("SELECT COUNT(*) FROM serials WHERE serial = 'SN123' AND status = 'sold'")));
    }
}

// A bill nothing stands in the way of is foreseen to come back, and the look ahead leaves it in the
// bin with nothing written, asked alone or inside another write; the restore itself then goes through.
TEST_F(BinTest, ARestoreThatWouldGoThroughIsForeseenWithNothingWritten)
{
    // A bill with nothing in its way, used to show the look-ahead neither blocks nor writes
    // anything.
    const QString sale = save(DocType::sale, customerId, {line(soapId, 3, 40)});
    repo.deleteDoc(sale);
    const QStringList before = docfix::snapshot(*db);
    changes = 0;
    // A default RestoreOutlook is the answer for a binned entry whose restore would go through.
    EXPECT_EQ(repo.restoreOutlook(QStringLiteral("documents"), sale), RestoreOutlook{});
    // refuseRestore runs inside a write transaction and must not throw for this bill. The snapshot
    // after it shows the transaction left nothing behind.
    EXPECT_NO_THROW(db->tx([&] { repo.refuseRestore(QStringLiteral("documents"), sale); }));
    EXPECT_EQ(docfix::snapshot(*db), before);
    EXPECT_TRUE(repo.docInBin(sale));
    // The stock stays 0 until the real restore takes the 3 soap out again.
    EXPECT_EQ(stock(soapId), 0);

    repo.restoreFromBin(QStringLiteral("documents"), sale);
    EXPECT_FALSE(repo.docInBin(sale));
    EXPECT_EQ(stock(soapId), -3);
}

// The bin's look ahead reads the file in place on a reader connection, as the bin's background
// reader does: it answers as the restore does while another window holds the write lock for a save
// (so that save never waits on it), writes nothing, and sees that window's next commit at once.
TEST_F(BinTest, TheLookAheadAnswersAsTheRestoreWithoutTheWriteLock)
{
    // taken is blocked by a new bill typed as INV-1. free is a rice sale with nothing in its way.
    // The expected refusal is read first on the main connection.
    const QString taken = save(DocType::sale, customerId, {line(soapId, 4, 40)});
    repo.deleteDoc(taken);
    Doc typed = doc(DocType::sale, supplierId, {line(soapId, 4, 40)});
    typed.number = QStringLiteral("INV-1");
    repo.saveDoc(typed);
    const QString free = save(DocType::sale, customerId, {line(riceId, 1, 300)});
    repo.deleteDoc(free);
    const std::optional<RestoreRefusal> expected = repo.restoreOutlook(QStringLiteral("documents"), taken).refusal;
    ASSERT_TRUE(expected.has_value());
    ASSERT_EQ(expected->otherDocId, typed.id);
    const QStringList before = docfix::snapshot(*db);

    // Another window is in the middle of a save: it holds the write lock throughout the look ahead.
    std::unique_ptr<Db> other = Db::open(db->fileName());
    other->exec(QStringLiteral("PRAGMA busy_timeout = 0"));
    other->exec(QStringLiteral("BEGIN IMMEDIATE"));
    other->exec(QStringLiteral("UPDATE items SET name = 'Soap bar' WHERE id = ?"), {soapId});
    // The reader opens the same file. Its answers, given while the writer still holds the lock,
    // must match the main connection's answers for both bills.
    std::unique_ptr<Db> reader = Db::openReader(db->fileName());
    Repo readerRepo(*reader);
    changes = 0;
    EXPECT_EQ(readerRepo.restoreOutlook(QStringLiteral("documents"), taken), RestoreOutlook{.refusal = expected});
    EXPECT_EQ(readerRepo.restoreOutlook(QStringLiteral("documents"), free), RestoreOutlook{});
    // The commit runs with no wait allowed. It succeeding means the reader's look-ahead left
    // nothing that blocks the writer.
    other->exec(QStringLiteral("COMMIT"));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(docfix::snapshot(*db), before);
    EXPECT_TRUE(repo.docInBin(taken));
    EXPECT_TRUE(repo.docInBin(free));

    // A bill saved since takes the free bill's number: the next look ahead names it.
    Doc typedAgain = doc(DocType::sale, supplierId, {line(soapId, 1, 40)});
    typedAgain.number = repo.doc(free)->number;
    // The other window is closed before the main connection saves, so it holds no lock on that
    // save.
    other.reset();
    repo.saveDoc(typedAgain);
    // Asked again on the same reader, the look-ahead names the bill saved since, so it reads
    // current data rather than a view fixed when it was first used. The main connection agrees.
    const RestoreOutlook now = readerRepo.restoreOutlook(QStringLiteral("documents"), free);
    ASSERT_TRUE(now.refusal.has_value());
    EXPECT_EQ(now.refusal->otherDocId, typedAgain.id);
    EXPECT_EQ(repo.restoreOutlook(QStringLiteral("documents"), free), now);
}

// For every kind of refusal a restore has, the look ahead (on a reader connection, as the bin asks it)
// gives the reason the restore gives, naming the same document, and neither writes anything.
TEST(BinRestore, TheLookAheadAndTheRestoreGiveTheSameReasonForEveryRefusal)
{
    using docfix::DocShop;
    // One refusal per case. message holds %1 for the number of the document in the way. Cases with
    // no document in the way (cheques, accounts) have no %1.
    struct Case {
        const char* name;
        const char* table;
        std::function<QString(DocShop&)> arrange; // leaves the entry to restore in the bin and returns its id
        const char* message;                      // %1: the number of the document in the way, if any
    };
    // One phone carrying serial SN123 at the given rate, so every bill in a case moves the same
    // unit.
    const auto phoneLine = [](DocShop& s, double rate) {
        DocLine l = s.line(s.phoneId, 1, rate);
        l.serials = QStringLiteral("SN123");
        return l;
    };
    // A payment of 1,000 in the bin whose cheque is in `status`, deleted with it or not.
    const auto chequePayment = [](DocShop& s, const char* status, bool chequeDeleted) {
        const QString payment = s.db->insert(QStringLiteral("payments"),
                                             {{QStringLiteral("business_id"), s.bizId},
                                              {QStringLiteral("direction"), QStringLiteral("in")},
                                              {QStringLiteral("number"), QStringLiteral("RCPT-14")},
                                              {QStringLiteral("date"), QStringLiteral("2025-03-01")},
                                              {QStringLiteral("amount"), 1000},
                                              {QStringLiteral("mode"), QStringLiteral("cheque")},
                                              {QStringLiteral("deleted_at"), QStringLiteral("2025-03-09T10:00:00.000")}});
        const QString cheque = s.db->insert(
            QStringLiteral("cheques"),
            {{QStringLiteral("business_id"), s.bizId},
             {QStringLiteral("direction"), QStringLiteral("in")},
             {QStringLiteral("amount"), 1000},
             {QStringLiteral("status"), chequeDeleted ? QStringLiteral("cancelled") : QString::fromLatin1(status)},
             {QStringLiteral("payment_id"), payment},
             {QStringLiteral("deleted_at"), chequeDeleted ? QVariant(QStringLiteral("2025-03-09T10:00:00.000")) : QVariant()}});
        // The cheque's id exists only once its row is inserted, so the payment's link to it is set
        // afterwards.
        s.db->update(QStringLiteral("payments"), payment, {{QStringLiteral("cheque_id"), cheque}});
        if (chequeDeleted)
            s.db->insert(QStringLiteral("audit_log"), {{QStringLiteral("business_id"), s.bizId},
                                                       {QStringLiteral("entity"), QStringLiteral("cheque")},
                                                       {QStringLiteral("entity_id"), cheque},
                                                       {QStringLiteral("action"), QString::fromLatin1(status)}});
        return payment;
    };
    // Soft-deletes and renames the account the entry's account_id points to. The expected message
    // can then name "Old Cash".
    const auto dropAccount = [](DocShop& s, const QString& table, const QString& id) {
        s.db->exec(u"UPDATE accounts SET deleted_at = '2025-03-09T10:00:00.000', name = 'Old Cash' WHERE id = "
                       u"(SELECT account_id FROM " + table + u" WHERE id = ?)",
                   {id});
    };
    // Worked numbering for "sold before it": the first sale is INV-1, the return brings the phone
    // back, and the binned old sale is INV-2. With the return binned too, SN123 stands sold on
    // INV-1 with nothing to bring it back, so %1 is INV-1. The "sold again after it" case gives
    // INV-2 instead.
    const Case cases[] = {
        {"its number was typed on a new bill", "documents",
         [](DocShop& s) {
             const QString old = s.save(DocType::sale, s.customerId, {s.line(s.soapId, 4, 40)});
             s.repo.deleteDoc(old);
             Doc typed = s.doc(DocType::sale, s.supplierId, {s.line(s.soapId, 4, 40)});
             typed.number = QStringLiteral("INV-1");
             s.repo.saveDoc(typed);
             return old;
         },
         "Invoice %1 already uses this number. Renumber it, then restore this one."},
        {"its challan was converted again", "documents",
         [](DocShop& s) {
             const QString challan = s.save(DocType::challan, s.customerId, {s.line(s.soapId, 4, 40)});
             Doc first = s.repo.deriveDoc(challan, QStringLiteral("convert"));
             s.repo.saveDoc(first);
             s.repo.deleteDoc(first.id);
             Doc second = s.repo.deriveDoc(challan, QStringLiteral("convert"));
             s.repo.saveDoc(second);
             return first.id;
         },
         "Challan DC-1 was converted again, into Invoice %1. Cancel or delete that one, then restore this one."},
        {"its phone was sold again after it", "documents",
         [phoneLine](DocShop& s) {
             s.save(DocType::purchase, s.supplierId, {phoneLine(s, 8000)});
             const QString old = s.save(DocType::sale, s.customerId, {phoneLine(s, 10000)});
             s.repo.deleteDoc(old);
             s.save(DocType::sale, s.supplierId, {phoneLine(s, 10000)});
             return old;
         },
         "Serial SN123 was sold again on Invoice %1. Take it off that bill first."},
        {"its phone was sold before it and the return that brought it back is gone", "documents",
         [phoneLine](DocShop& s) {
             s.save(DocType::purchase, s.supplierId, {phoneLine(s, 8000)});
             s.save(DocType::sale, s.supplierId, {phoneLine(s, 10000)});
             const QString back = s.save(DocType::saleReturn, s.supplierId, {phoneLine(s, 10000)});
             const QString old = s.save(DocType::sale, s.customerId, {phoneLine(s, 10000)});
             s.repo.deleteDoc(old);
             s.repo.deleteDoc(back);
             return old;
         },
         "Serial SN123 was sold already on Invoice %1 and has not come back. Take it off this bill."},
        {"its phone was bought again on another purchase", "documents",
         [phoneLine](DocShop& s) {
             const QString old = s.save(DocType::purchase, s.supplierId, {phoneLine(s, 8000)});
             s.repo.deleteDoc(old);
             s.save(DocType::purchase, s.supplierId, {phoneLine(s, 8000)});
             return old;
         },
         "Serial SN123 is in stock already from Purchase %1. Take it off one of the two bills first."},
        {"its phone was added to stock by hand", "documents",
         [phoneLine](DocShop& s) {
             const QString old = s.save(DocType::purchase, s.supplierId, {phoneLine(s, 8000)});
             s.repo.deleteDoc(old);
             s.db->insert(QStringLiteral("serials"), {{QStringLiteral("business_id"), s.bizId},
                                                      {QStringLiteral("item_id"), s.phoneId},
                                                      {QStringLiteral("serial"), QStringLiteral("SN123")},
                                                      {QStringLiteral("status"), QStringLiteral("in_stock")}});
             return old;
         },
         "Serial SN123 is in stock already, added without a bill. Take it off this bill."},
        {"its cheque bounced", "payments", [chequePayment](DocShop& s) { return chequePayment(s, "bounced", false); },
         "This payment's cheque bounced. Record a new payment if it is presented again."},
        {"its cheque was cancelled", "payments",
         [chequePayment](DocShop& s) { return chequePayment(s, "cancelled", false); },
         "This payment's cheque was cancelled. Record a new payment if it is presented again."},
        {"its cheque, deleted with it, had bounced", "payments",
         [chequePayment](DocShop& s) { return chequePayment(s, "bounced", true); },
         "This payment's cheque bounced. Record a new payment if it is presented again."},
        {"its account was deleted", "payments",
         [dropAccount](DocShop& s) {
             Payment payment{.businessId = s.bizId, .direction = QStringLiteral("in"), .partyId = s.customerId, .amount = 120};
             s.repo.recordPayment(payment);
             s.repo.deletePayment(payment.id);
             dropAccount(s, QStringLiteral("payments"), payment.id);
             return payment.id;
         },
         "Account Old Cash was deleted, so no balance would count this entry. Record it again on another account."},
        {"the expense's account was deleted", "expenses",
         [dropAccount](DocShop& s) {
             Expense expense{.businessId = s.bizId, .category = QStringLiteral("Rent"), .amount = 5000};
             s.repo.saveExpense(expense);
             s.repo.deleteExpense(expense.id);
             dropAccount(s, QStringLiteral("expenses"), expense.id);
             return expense.id;
         },
         "Account Old Cash was deleted, so no balance would count this entry. Record it again on another account."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocShop s;
        const QString table = QString::fromLatin1(c.table);
        const QString id = c.arrange(s);
        // Adds, for the money tables, the row count, the latest updated_at and the number of
        // binned rows. A write to them would change this list even if the snapshot does not cover
        // them.
        const auto everything = [&] {
            QStringList out = docfix::snapshot(*s.db);
            for (const char* t : {"payments", "cheques", "account_txns", "expenses"})
                out << QLatin1StringView(t) + u' '
                           + s.db->scalar(u"SELECT COUNT(*) || ' ' || IFNULL(MAX(updated_at), '') || ' ' || "
                                          u"IFNULL(SUM(deleted_at IS NOT NULL), 0) FROM " + QLatin1StringView(t))
                                 .toString();
            return out;
        };
        const QStringList before = everything();
        s.changes = 0;
        // The look-ahead is asked on a reader connection, as the bin asks it, while the restore
        // runs on the main connection.
        std::unique_ptr<Db> reader = Db::openReader(s.db->fileName());
        Repo readerRepo(*reader);
        const RestoreOutlook foreseen = readerRepo.restoreOutlook(table, id);
        // The entry must still stand as binned. A refusal only means something for an entry the
        // restore could act on.
        ASSERT_EQ(foreseen.standing, RestoreOutlook::Standing::binned);
        ASSERT_TRUE(foreseen.refusal.has_value()) << "not foreseen";
        std::optional<RestoreRefusal> met;
        try {
            s.repo.restoreFromBin(table, id);
            ADD_FAILURE() << "it came back";
        } catch (...) {
            met = RestoreRefusal::of(std::current_exception());
        }
        ASSERT_TRUE(met.has_value()) << "not refused as a refusal";
        // Compares the whole refusals, reason and other document, not only the text.
        EXPECT_EQ(foreseen.refusal, met);
        const std::optional<Doc> other = s.repo.doc(met->otherDocId);
        const QString message = QString::fromUtf8(c.message);
        // When no document is in the way, doc(otherDocId) is empty and the message is compared as
        // written. Otherwise %1 is filled with that document's number.
        EXPECT_EQ(met->reason, other ? message.arg(other->number) : message);
        if (other) {
            EXPECT_FALSE(s.repo.docInBin(other->id));
        }
        EXPECT_EQ(s.changes, 0);
        EXPECT_EQ(everything(), before);
    }
}

// An entry the bin drew that another window restored since is foreseen as back, and one deleted for
// good there as gone: neither reads as a refusal of a restore that was never tried.
TEST(BinRestore, AnEntryRestoredOrDeletedInAnotherWindowIsForeseenAsBackOrGone)
{
    using docfix::DocShop;
    // Covers a document, a payment and an item, so each kind's standing check is exercised.
    const char* const tables[] = {"documents", "payments", "items"};
    for (const char* name : tables) {
        SCOPED_TRACE(name);
        DocShop s;
        const QString table = QString::fromLatin1(name);
        QString id;
        if (table == u"documents") {
            id = s.save(DocType::sale, s.customerId, {s.line(s.soapId, 3, 40)});
            s.repo.deleteDoc(id);
        } else if (table == u"payments") {
            Payment payment{.businessId = s.bizId, .direction = QStringLiteral("in"), .partyId = s.customerId, .amount = 120};
            s.repo.recordPayment(payment);
            s.repo.deletePayment(payment.id);
            id = payment.id;
        } else {
            s.repo.deleteItem(s.riceId);
            id = s.riceId;
        }
        // The bin's reader connection. Before anything else happens it answers with the default
        // outlook: binned, restore would go through.
        std::unique_ptr<Db> reader = Db::openReader(s.db->fileName());
        Repo bin(*reader);
        EXPECT_EQ(bin.restoreOutlook(table, id), RestoreOutlook{});
        {
            std::unique_ptr<Db> otherDb = Db::open(s.db->fileName());
            Repo other(*otherDb);
            other.restoreFromBin(table, id);
        }
        // The entry is live again, so the answer is "back", not a refusal.
        EXPECT_EQ(bin.restoreOutlook(table, id), RestoreOutlook{.standing = RestoreOutlook::Standing::back});
        // Binned again by a direct update, then deleted forever on the main connection. The bin,
        // asking again, now hears "gone".
        s.db->exec(u"UPDATE " + table + u" SET deleted_at = '2025-03-01T10:00:00.000' WHERE id = ?", {id});
        s.repo.deleteFromBin(table, id);
        EXPECT_EQ(bin.restoreOutlook(table, id), RestoreOutlook{.standing = RestoreOutlook::Standing::gone});
    }
}

// A row the bin listed that another window restored meanwhile (a bill restored and paid there) is
// neither restored again (no second edit line on the live record) nor deleted for good: each is refused
// with the reason and nothing written. One deleted for good there has nothing left to restore.
TEST(BinRestore, AnEntryRestoredInAnotherWindowIsNeitherRestoredAgainNorDeletedForever)
{
    using docfix::DocShop;
    // One binned entry per table. Every table is tried against a restore and a delete-forever of a
    // row another window already restored.
    struct Case {
        const char* table;
        std::function<QString(DocShop&)> binned; // puts an entry of the table into the bin; returns its id
    };
    const Case cases[] = {
        {"documents", [](DocShop& s) {
             const QString sale = s.save(DocType::sale, s.customerId, {s.line(s.soapId, 3, 40)});
             s.repo.deleteDoc(sale);
             return sale;
         }},
        {"payments", [](DocShop& s) {
             Payment payment{.businessId = s.bizId, .direction = QStringLiteral("in"), .partyId = s.customerId, .amount = 120};
             s.repo.recordPayment(payment);
             s.repo.deletePayment(payment.id);
             return payment.id;
         }},
        {"expenses", [](DocShop& s) {
             Expense expense{.businessId = s.bizId, .category = QStringLiteral("Rent"), .amount = 5000};
             s.repo.saveExpense(expense);
             s.repo.deleteExpense(expense.id);
             return expense.id;
         }},
        {"parties", [](DocShop& s) {
             s.repo.deleteParty(s.supplierId);
             return s.supplierId;
         }},
        {"items", [](DocShop& s) {
             s.repo.deleteItem(s.riceId);
             return s.riceId;
         }},
    };
    // Every table a restore or a delete forever writes: row count, latest change, rows in the bin.
    const auto everything = [](Db& db) {
        QStringList out;
        for (const char* table : {"documents", "document_lines", "stock_moves", "payments", "payment_allocations",
                                  "account_txns", "expenses", "parties", "items", "audit_log"})
            out << QLatin1StringView(table) + u' '
                       + db.scalar(u"SELECT COUNT(*) || ' ' || IFNULL(MAX(updated_at), '') || ' ' || "
                                   u"IFNULL(SUM(deleted_at IS NOT NULL), 0) FROM " + QLatin1StringView(table))
                             .toString();
        return out;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        DocShop s;
        const QString table = QString::fromLatin1(c.table);
        const QString id = c.binned(s);
        // The other window restores it, and a restored bill is paid there in full.
        {
            std::unique_ptr<Db> otherDb = Db::open(s.db->fileName());
            Repo other(*otherDb);
            other.restoreFromBin(table, id);
            if (table == u"documents") {
                Payment payment{.businessId = s.bizId, .direction = QStringLiteral("in"), .partyId = s.customerId,
                                .amount = other.doc(id)->total};
                other.recordPayment(payment);
            }
        }
        // Precondition: the row is live before the stale calls are tried.
        ASSERT_TRUE(s.db->one(u"SELECT id FROM " + table + u" WHERE id = ? AND deleted_at IS NULL", {id}).has_value());
        const QStringList before = everything(*s.db);
        s.changes = 0;
        // Runs one call that must throw ValidationError with exactly this text and write nothing.
        // Other exception types are not caught and fail the test.
        const auto refused = [&](const std::function<void()>& action, const char* reason) {
            try {
                action();
                ADD_FAILURE() << "not refused";
            } catch (const ValidationError& e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(reason));
            }
            EXPECT_EQ(everything(*s.db), before);
            EXPECT_EQ(s.changes, 0);
        };
        // The restore is refused as already back, rather than repeating its side effects on the
        // live row.
        refused([&] { s.repo.restoreFromBin(table, id); },
                "This entry is already back: it was restored after the bin was shown. Nothing was changed.");
        refused([&] { s.repo.deleteFromBin(table, id); },
                "This entry was restored after the bin was shown, so it was not deleted.");
        EXPECT_TRUE(s.db->one(u"SELECT id FROM " + table + u" WHERE id = ? AND deleted_at IS NULL", {id}).has_value());
        if (table == u"documents") {
            // The payment made in the other window and the restored bill's stock move are
            // untouched by the refused calls.
            EXPECT_EQ(s.paid(id), 120);
            EXPECT_EQ(s.stock(s.soapId), -3);
        }

        // Deleted again, and deleted for good in the other window: nothing is left to restore, and a
        // second delete forever has nothing to do.
        s.db->exec(u"UPDATE " + table + u" SET deleted_at = '2025-03-01T10:00:00.000' WHERE id = ?", {id});
        s.repo.deleteFromBin(table, id);
        const QStringList gone = everything(*s.db);
        try {
            // A restore of a row deleted forever is refused with its own message. It is not
            // treated as "already back".
            s.repo.restoreFromBin(table, id);
            ADD_FAILURE() << "restored a row deleted for good";
        } catch (const ValidationError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("This entry was deleted forever, so there is nothing to restore."));
        }
        // A second delete forever of the same id is accepted without error, and the tables stay as
        // they were after the first one.
        EXPECT_NO_THROW(s.repo.deleteFromBin(table, id));
        EXPECT_EQ(everything(*s.db), gone);
    }
}

// The refusal is in the language on screen, the other document's kind translated.
TEST_F(BinTest, ARestoreRefusalIsInTheLanguageOnScreen)
{
    // The old bill holds INV-1 in the bin, and a new bill is typed with INV-1, so the restore is
    // refused.
    const QString old = save(DocType::sale, customerId, {line(soapId, 4, 40)});
    repo.deleteDoc(old);
    Doc typed = doc(DocType::sale, supplierId, {line(soapId, 4, 40)});
    typed.number = QStringLiteral("INV-1");
    repo.saveDoc(typed);
    // The language is global. The exception's message is compared through i18n::trMessage under
    // "hi", then set back to "en" so later tests see English.
    i18n::setCurrentLang(QStringLiteral("hi"));
    try {
        repo.restoreFromBin(QStringLiteral("documents"), old);
        ADD_FAILURE() << "the bill came back";
    } catch (const ValidationError& e) {
        // The expected Hindi text for the same refusal. The kind of the other document is
        // translated too, not left as "Invoice".
        EXPECT_EQ(i18n::trMessage(e.message()),
                  QStringLiteral("इनवॉइस INV-1 में यह नंबर पहले से है। पहले उसका नंबर बदलें, फिर इसे रीस्टोर करें।"));
    }
    i18n::setCurrentLang(QStringLiteral("en"));

    // Renumbered, the number is free and the bill comes back under it.
    typed.number = QStringLiteral("INV-9");
    repo.saveDoc(typed);
    repo.restoreFromBin(QStringLiteral("documents"), old);
    EXPECT_FALSE(repo.docInBin(old));
    EXPECT_EQ(repo.doc(old)->number, QStringLiteral("INV-1"));
    EXPECT_EQ(stock(soapId), -8);
}

// An invoice made from a challan and the challan itself both go to the bin and come back, in either
// order: the goods leave once, with the invoice, and the challan comes back converted, not open to be
// converted again.
TEST_F(BinTest, AChallanAndItsInvoiceComeBackWithTheGoodsCountedOnce)
{
    // Both orders run in one fixture, so each round ends by cancelling both documents, bringing
    // the soap back to 0 for the next round.
    for (const bool invoiceFirst : {true, false}) {
        SCOPED_TRACE(invoiceFirst ? "invoice first" : "challan first");
        const QString challan = save(DocType::challan, customerId, {line(soapId, 4, 40)});
        Doc sale = repo.deriveDoc(challan, QStringLiteral("convert"));
        repo.saveDoc(sale);
        // After conversion the invoice carries the 4 soap.
        ASSERT_EQ(stock(soapId), -4);
        repo.deleteDoc(sale.id);
        // Deleting the invoice reopens the challan before the challan itself goes to the bin.
        ASSERT_EQ(repo.doc(challan)->status, QStringLiteral("open"));
        repo.deleteDoc(challan);
        ASSERT_EQ(stock(soapId), 0);

        // The restore order is the only difference between rounds. Either order must end with the
        // same stock and status.
        for (const QString& id : invoiceFirst ? QStringList{sale.id, challan} : QStringList{challan, sale.id})
            repo.restoreFromBin(QStringLiteral("documents"), id);
        EXPECT_EQ(stock(soapId), -4);
        EXPECT_EQ(repo.doc(challan)->status, QStringLiteral("converted"));
        // The challan itself has no stock moves, and the invoice has one (one line). The goods are
        // counted once, on the invoice.
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM stock_moves WHERE doc_id = ?"), {challan}), 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM stock_moves WHERE doc_id = ?"), {sale.id}), 1);
        repo.cancelDoc(sale.id);
        repo.cancelDoc(challan);
        ASSERT_EQ(stock(soapId), 0);
    }

    // A converted challan whose invoice stopped counting while it sat in the bin comes back open and
    // takes its goods again.
    const QString challan = save(DocType::challan, customerId, {line(soapId, 4, 40)});
    Doc sale = repo.deriveDoc(challan, QStringLiteral("convert"));
    repo.saveDoc(sale);
    repo.deleteDoc(challan);
    repo.cancelDoc(sale.id);
    ASSERT_EQ(stock(soapId), 0);
    repo.restoreFromBin(QStringLiteral("documents"), challan);
    EXPECT_EQ(repo.doc(challan)->status, QStringLiteral("open"));
    EXPECT_EQ(stock(soapId), -4);
}

// A challan's goods leave with one live document. A conversion saved after another document made from
// the challan carries them is refused, naming that one, with nothing written, in whatever order the
// owner worked; once that one stops counting, the conversion saves.
TEST(BinRestore, ASecondConversionOfAChallanIsRefusedWithNothingWritten)
{
    using docfix::DocShop;
    // One ordering of work that ends with DC-1 carried by INV-1 and an earlier conversion still
    // unsaved. The case returns that conversion.
    struct Case {
        const char* name;
        // leaves challan DC-1 carried by invoice INV-1 and returns a conversion of it made earlier
        std::function<Doc(DocShop&, const QString&)> arrange;
    };
    const Case cases[] = {
        {"two conversions made while it was open, saved one after the other",
         [](DocShop& s, const QString& challan) {
             Doc first = s.repo.deriveDoc(challan, QStringLiteral("convert"));
             Doc second = s.repo.deriveDoc(challan, QStringLiteral("convert"));
             s.repo.saveDoc(first);
             return second;
         }},
        {"a conversion made while its invoice sat in the bin, saved after that invoice was restored",
         [](DocShop& s, const QString& challan) {
             // The second conversion is derived while the first sits in the bin. The first is then
             // restored and carries the challan as INV-1 again.
             Doc first = s.repo.deriveDoc(challan, QStringLiteral("convert"));
             s.repo.saveDoc(first);
             s.repo.deleteDoc(first.id);
             Doc second = s.repo.deriveDoc(challan, QStringLiteral("convert"));
             s.repo.restoreFromBin(QStringLiteral("documents"), first.id);
             return second;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocShop s;
        const QString challan = s.save(DocType::challan, s.customerId, {s.line(s.soapId, 4, 40)});
        Doc second = c.arrange(s, challan);
        // Only the first conversion was ever numbered INV-1, so this finds the carrying invoice in
        // both cases.
        const QString carrier = s.db->scalar(QStringLiteral("SELECT id FROM documents WHERE number = 'INV-1'")).toString();
        ASSERT_EQ(s.repo.doc(challan)->status, QStringLiteral("converted"));
        const QStringList before = docfix::snapshot(*s.db);
        s.changes = 0;
        // The save is tried under each language. A copy is saved each time, so the Doc returned by
        // arrange stays as it was for the save after the cancel.
        for (const char* lang : {"en", "hi"}) {
            i18n::setCurrentLang(QString::fromLatin1(lang));
            Doc attempt = second;
            try {
                s.repo.saveDoc(attempt);
                ADD_FAILURE() << "the second conversion was saved";
            } catch (const DocConflictError& e) {
                EXPECT_EQ(e.otherDocId(), carrier);
                EXPECT_EQ(i18n::trMessage(e.message()),
                          lang == std::string_view("en")
                              ? QStringLiteral("Challan DC-1 is already converted, into Invoice INV-1.")
                              : QStringLiteral("चालान DC-1 पहले ही इनवॉइस INV-1 में बदला जा चुका है।"));
            }
        }
        i18n::setCurrentLang(QStringLiteral("en"));
        EXPECT_EQ(s.changes, 0);
        EXPECT_EQ(docfix::snapshot(*s.db), before);
        EXPECT_EQ(s.stock(s.soapId), -4);

        // The invoice that carries the goods saves again as it is.
        Doc edited = *s.repo.doc(carrier);
        s.repo.saveDoc(edited);
        EXPECT_EQ(s.stock(s.soapId), -4);
        // Cancelled, it gives the goods back to the challan, and the conversion made earlier saves.
        s.repo.cancelDoc(carrier);
        s.repo.saveDoc(second);
        EXPECT_EQ(s.repo.doc(challan)->status, QStringLiteral("converted"));
        EXPECT_EQ(s.stock(s.soapId), -4);
        EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE ref_doc_id = ? AND deleted_at IS NULL "
                                         "AND status != 'cancelled'"),
                          {challan}),
                  1);
    }
}

// Two windows at once: one restores an invoice made from a challan, the other saves a conversion of
// the challan made while that invoice sat in the bin. Whichever comes second is refused, naming the
// first, and the goods leave once. Tried several times, since which one comes first differs.
TEST_F(BinTest, ARestoreAndANewConversionAtOnceLeaveTheChallanCarriedOnce)
{
    // Each thread opens its own connection to this file, so the fixture's database must live on
    // disk.
    const QString path = db->fileName();
    ASSERT_FALSE(path.isEmpty());
    // Twelve rounds raise the chance of seeing both orders of the race. Each round uses a new
    // challan, and records the stock before the race.
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const QString challan = save(DocType::challan, customerId, {line(soapId, 4, 40)});
        Doc old = repo.deriveDoc(challan, QStringLiteral("convert"));
        repo.saveDoc(old);
        repo.deleteDoc(old.id);
        // The competing conversion is derived while the old invoice sits in the bin.
        const Doc fresh = repo.deriveDoc(challan, QStringLiteral("convert"));
        const double before = stock(soapId);

        // Each thread opens its connection first, then waits on the latch, so the restore and the
        // save start together.
        std::latch ready(2);
        std::array<QString, 2> refusals;
        std::array<QString, 2> others;
        // Window 0 restores the old invoice and window 1 saves the fresh conversion. A
        // DocConflictError records its message and the other document. Any other exception records
        // only its text, leaving the other id empty, so the assertion after the join reports it.
        const auto window = [&](int i) {
            try {
                const std::unique_ptr<Db> own = Db::open(path);
                Repo ownRepo(*own);
                Doc conversion = fresh;
                ready.arrive_and_wait();
                if (i == 0)
                    ownRepo.restoreDoc(old.id);
                else
                    ownRepo.saveDoc(conversion);
            } catch (const DocConflictError& e) {
                refusals[i] = e.message();
                others[i] = e.otherDocId();
            } catch (const std::exception& e) {
                refusals[i] = QString::fromUtf8(e.what());
            }
        };
        std::thread first(window, 0);
        std::thread second(window, 1);
        first.join();
        second.join();

        const QString challanNo = repo.doc(challan)->number;
        // If window 0 was not refused, window 1 must be the loser. The next line then requires the
        // winner to have had no error.
        const int loser = refusals[0].isEmpty() ? 1 : 0;
        ASSERT_TRUE(refusals[1 - loser].isEmpty()) << refusals[1 - loser].toStdString();
        ASSERT_FALSE(others[loser].isEmpty()) << refusals[loser].toStdString();
        const Doc winner = *repo.doc(others[loser]);
        // The loser's text depends on which call lost: a refused restore says the challan "was
        // converted again", a refused save says it "is already converted". Both name the winner's
        // number.
        EXPECT_EQ(refusals[loser],
                  loser == 0 ? QStringLiteral("Challan %1 was converted again, into Invoice %2. Cancel or delete that one, "
                                              "then restore this one.")
                                   .arg(challanNo, winner.number)
                             : QStringLiteral("Challan %1 is already converted, into Invoice %2.").arg(challanNo, winner.number));
        // The winner is the old invoice exactly when the restore won. Otherwise the old invoice is
        // still in the bin.
        EXPECT_EQ(winner.id == old.id, loser == 1);
        EXPECT_EQ(repo.docInBin(old.id), loser == 0);
        EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM documents WHERE ref_doc_id = ? AND deleted_at IS NULL "
                                       "AND status != 'cancelled'"),
                        {challan}),
                  1);
        EXPECT_EQ(repo.doc(challan)->status, QStringLiteral("converted"));
        // Whichever window won, the goods leave once, so the stock ends where it stood before the
        // race.
        EXPECT_EQ(stock(soapId), before);
    }
}

// A restored sale gives the party back the points it earned and redeemed when it was made, as it keeps
// its totals, whatever the earn rate and point value are now; an edit earns at today's rates, and a
// later restore gives back what the edit earned.
TEST(BinRestore, ARestoredSaleGivesBackThePointsItEarnedAndRedeemed)
{
    using docfix::DocShop;
    // Worked numbers for the second case: ₹100 redeemed at half a rupee a point uses 200 points,
    // and the ₹1,000 total earns 1 % = 10, giving −190. After the edit at 5 % and a rupee a point:
    // earns 50 and uses 100, giving −50.
    struct Case {
        const char* name;
        double goods;     // the lines' amount
        double redeemed;  // rupees taken off the bill for points
        double made;      // the party's points once the sale is made at 1 %, half a rupee a point
        double edited;    // and once it is edited at 5 %, a rupee a point
    };
    const Case cases[] = {
        {"a ₹1,000 sale at 1 %", 1000, 0, 10, 50},
        {"₹1,100 of goods less ₹100 redeemed", 1100, 100, 10 - 200, 50 - 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocShop s;
        s.setting(QStringLiteral("round_off"), false);
        s.setting(QStringLiteral("loyalty_earn_pct"), 1.0);
        s.setting(QStringLiteral("loyalty_point_value"), 0.5);
        // Quantity is goods / 40 (25 or 27.5 soap), so the lines come to exactly c.goods.
        Doc sale = s.doc(DocType::sale, s.customerId, {s.line(s.soapId, c.goods / 40, 40)});
        sale.loyaltyRedeemed = c.redeemed;
        s.repo.saveDoc(sale);
        // Both cases total ₹1,000: 1000, or 1100 less the 100 redeemed.
        ASSERT_EQ(sale.total, 1000);
        ASSERT_EQ(s.points(s.customerId), c.made);

        s.repo.deleteDoc(sale.id);
        // Deleting the sale takes back both what it earned and what it redeemed, so the points
        // return to 0.
        EXPECT_EQ(s.points(s.customerId), 0);
        s.setting(QStringLiteral("loyalty_earn_pct"), 5.0);
        s.setting(QStringLiteral("loyalty_point_value"), 1.0);
        // The rates are changed before the restore, yet the restore gives back the points made at
        // the old rates.
        s.repo.restoreFromBin(QStringLiteral("documents"), sale.id);
        EXPECT_EQ(s.points(s.customerId), c.made);

        Doc edited = *s.repo.doc(sale.id);
        // Saving the sale again as it is counts as an edit, so its points are recomputed at
        // today's 5 % and one rupee a point.
        s.repo.saveDoc(edited);
        EXPECT_EQ(s.points(s.customerId), c.edited);
        s.repo.deleteDoc(sale.id);
        // The earn rate changes once more, and the second restore gives back what the edit earned,
        // not 2 %.
        s.setting(QStringLiteral("loyalty_earn_pct"), 2.0);
        s.repo.restoreFromBin(QStringLiteral("documents"), sale.id);
        EXPECT_EQ(s.points(s.customerId), c.edited);
        // The points a bill keeps are its own: a copy of it earns afresh.
        Doc copy = s.repo.deriveDoc(sale.id, QStringLiteral("duplicate"));
        // A duplicate carries no loyalty_points entry in its extra, so it does not inherit the
        // original's points.
        EXPECT_FALSE(copy.extra.contains(u"loyalty_points"));
    }
}

TEST_F(BinTest, EmptyingOneBusinessesBinLeavesEverythingElse)
{
    // The other business's binned party must survive emptying this business's bin.
    const QString other = repo.createBusiness(Business{.name = QStringLiteral("Other")});
    const QString otherParty = repo.saveParty(Party{.businessId = other, .name = QStringLiteral("Theirs")});
    repo.deleteParty(otherParty);
    // keptSale is INV-1 and stays live. goneSale is INV-2, with soap and rice lines, and goes to
    // the bin.
    const QString keptSale = save(DocType::sale, customerId, {line(soapId, 1, 40)});
    const QString goneSale = save(DocType::sale, customerId, {line(soapId, 2, 40), line(riceId, 1, 300)});
    repo.deleteDoc(goneSale);
    repo.deleteParty(supplierId);
    Payment payment{.businessId = bizId, .direction = QStringLiteral("in"), .amount = 120};
    repo.recordPayment(payment);
    repo.deletePayment(payment.id);

    changes = 0;
    // The whole purge counts as a single change.
    repo.purgeBin(bizId);
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(repo.recycleBin(bizId).isEmpty());
    EXPECT_EQ(repo.recycleBin(other).size(), 1);
    // Only the live sale is left. The purged sale went with all its lines, and the binned payment
    // is gone too.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM documents")), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM document_lines WHERE document_id = ?"), {goneSale}), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM document_lines WHERE document_id = ?"), {keptSale}), 1);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM payments")), 0);
    EXPECT_TRUE(repo.party(customerId).has_value());
    EXPECT_FALSE(repo.party(supplierId).has_value());
    // The removed sale's number is free again.
    EXPECT_EQ(repo.nextNumber(bizId, DocType::sale, QDate(2024, 6, 10)).number, QStringLiteral("INV-2"));
}

TEST_F(BinTest, DeletingForeverRemovesOnlyThatDeletedRow)
{
    // gone has two lines and live has one, so the line counts tell whose lines were removed.
    const QString gone = save(DocType::sale, customerId, {line(soapId, 2, 40), line(riceId, 1, 300)});
    const QString live = save(DocType::sale, customerId, {line(soapId, 1, 40)});
    repo.deleteDoc(gone);
    repo.deleteParty(supplierId);

    changes = 0;
    // Deleting one entry forever counts as one change. It removes the document and its lines and
    // leaves the binned party.
    repo.deleteFromBin(QStringLiteral("documents"), gone);
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(repo.doc(gone).has_value());
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM document_lines WHERE document_id = ?"), {gone}), 0);
    EXPECT_EQ(tables(repo.recycleBin(bizId)), QStringList{QStringLiteral("parties")});

    // A row that is not in the bin stays, lines and all: the delete is refused.
    EXPECT_THROW(repo.deleteFromBin(QStringLiteral("documents"), live), ValidationError);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM document_lines WHERE document_id = ?"), {live}), 1);
    EXPECT_TRUE(repo.doc(live).has_value());
}

TEST_F(BinTest, OnlyTheBinsTablesAreAccepted)
{
    // Bins a business so there is a real deleted row in a table the bin does not list.
    repo.db().softDelete(QStringLiteral("businesses"), bizId);
    // A table outside the bin, a child table, a name with SQL attached, and an empty name are each
    // refused by both calls. The business stays deleted.
    for (const QString& table : {QStringLiteral("businesses"), QStringLiteral("document_lines"),
                                 QStringLiteral("items; DROP TABLE items"), QString()}) {
        EXPECT_THROW(repo.restoreFromBin(table, bizId), ValidationError) << table.toStdString();
        EXPECT_THROW(repo.deleteFromBin(table, bizId), ValidationError) << table.toStdString();
    }
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM businesses WHERE deleted_at IS NOT NULL")), 1);
}

TEST_F(BinTest, EmptyingTheBinIsAllOrNothing)
{
    const QString sale = save(DocType::sale, customerId, {line(soapId, 2, 40)});
    repo.deleteDoc(sale);
    repo.deleteItem(riceId);
    // The trigger makes the purge fail when it reaches the binned item.
    db->exec(QStringLiteral("CREATE TEMP TRIGGER fail_purge BEFORE DELETE ON items "
                            "BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
    changes = 0;
    // Whatever the purge removed before failing is rolled back. Nothing counts as a change, both
    // entries stay in the bin, and the sale keeps its line.
    EXPECT_THROW(repo.purgeBin(bizId), DbError);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(repo.recycleBin(bizId).size(), 2);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM document_lines WHERE document_id = ?"), {sale}), 1);
}

TEST_F(BinTest, HeldBillsHoldListAndDrop)
{
    // A cart with text, a boolean and a number, to show the held data round-trips through JSON
    // unchanged.
    JsonMap cart;
    cart.insert(QStringLiteral("label"), QStringLiteral("Table 4"));
    cart.insert(QStringLiteral("redeem"), false);
    cart.insert(QStringLiteral("bill_disc_pct"), 2.5);
    const QString first = repo.holdBill(bizId, QStringLiteral("Table 4"), cart);
    const QString second = repo.holdBill(bizId, QStringLiteral("Counter"), JsonMap());
    repo.holdBill(repo.createBusiness(Business{.name = QStringLiteral("Other")}), QStringLiteral("Elsewhere"), JsonMap());
    EXPECT_EQ(changes, 4);

    // Only this business's held bills are listed, in the order they were held.
    Rows held = repo.heldBills(bizId);
    ASSERT_EQ(held.size(), 2);
    EXPECT_EQ(held[0].value(u"id").toString(), first);
    EXPECT_EQ(held[0].value(u"label").toString(), QStringLiteral("Table 4"));
    EXPECT_EQ(JsonMap::parse(held[0].value(u"data").toString()), cart);
    EXPECT_EQ(held[1].value(u"id").toString(), second);

    changes = 0;
    // Dropping a held bill is one change, and removes its row outright rather than marking it
    // deleted.
    repo.dropHeldBill(first);
    EXPECT_EQ(changes, 1);
    held = repo.heldBills(bizId);
    ASSERT_EQ(held.size(), 1);
    EXPECT_EQ(held[0].value(u"id").toString(), second);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM held_bills WHERE id = ?"), {first}), 0);
}

TEST_F(BinTest, ReplacingAHeldBillIsOneWrite)
{
    const QString first = repo.holdBill(bizId, QStringLiteral("Table 4"), JsonMap());
    changes = 0;
    // Replacing returns a new id and leaves only the new row, all as a single change.
    const QString second = repo.replaceHeldBill(bizId, first, QStringLiteral("Table 4"), JsonMap());
    EXPECT_EQ(changes, 1);
    Rows held = repo.heldBills(bizId);
    ASSERT_EQ(held.size(), 1);
    EXPECT_EQ(held[0].value(u"id").toString(), second);

    // Without an earlier row it only inserts.
    repo.replaceHeldBill(bizId, std::nullopt, QStringLiteral("Counter"), JsonMap());
    EXPECT_EQ(repo.heldBills(bizId).size(), 2);

    // A failed insert keeps the earlier row.
    db->exec(QStringLiteral("CREATE TEMP TRIGGER fail_hold BEFORE INSERT ON held_bills "
                            "BEGIN SELECT RAISE(ABORT, 'injected failure'); END"));
    changes = 0;
    // The insert is made to fail. The earlier row must survive, and nothing counts as a change, so
    // the removal and the insert succeed or fail together.
    EXPECT_THROW(repo.replaceHeldBill(bizId, second, QStringLiteral("Table 4"), JsonMap()), DbError);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM held_bills WHERE id = ?"), {second}), 1);
}

} // namespace
