// Figures that are not numbers, not positive where they must be, or beyond what a shop can mean are
// refused before anything is written; a row and its audit line commit together; searches are bounded.
#include "core/errors.h"
#include "data/repo_checks.h"
#include "support/fixtures.h"

#include <QDate>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <limits>
#include <map>
#include <mutex>
#include <thread>

namespace {

// A quiet NaN used by the refusal cases below; every figure set to it must be refused as "not a
// number" before anything is stored.
const double nan = std::numeric_limits<double>::quiet_NaN();
// Positive infinity; it is negated where a case needs minus infinity, and both signs are refused
// with the same "not a number" message as NaN.
const double inf = std::numeric_limits<double>::infinity();
// A fixed day inside the years 2000 to 2099, so that the date check passes and each case fails
// only on the figure it changes.
const QDate day(2024, 5, 10);

// The number of rows in every table a write can touch.
std::map<QString, qint64> rowCounts(Db& db)
{
    // Counts every row, soft-deleted ones included, so a soft delete leaves these counts
    // unchanged; tests that delete compare live counts separately.
    std::map<QString, qint64> out;
    // Only the tables listed here are compared, so a write that reaches a table missing from this
    // list would not show up as a change.
    for (const char* table : {"documents", "document_lines", "stock_moves", "payments", "payment_allocations",
                              "account_txns", "audit_log", "items", "parties", "expenses", "batches", "loyalty_txns",
                              "accounts", "businesses", "item_categories", "serials", "godowns"})
        out[QString::fromLatin1(table)] = db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
    return out;
}

// A write the repository must refuse, with its message.
struct Refusal {
    // Shown through SCOPED_TRACE, so that a failed expectation names the case it came from.
    const char* name;
    // Performs the whole write when called. It is built fresh for each case, so nothing from one
    // case carries over into the next.
    std::function<void()> write;
    // Compared whole and exactly with the ValidationError's message, so any change to the wording
    // has to be made here too.
    QString message;
};

// Each write is refused with its message, leaving every table as it was and no transaction open.
void expectEachRefused(Db& db, const std::vector<Refusal>& cases)
{
    // Each case takes its own snapshot, so an earlier case that wrongly wrote rows still lets the
    // later cases be checked on their own.
    for (const Refusal& c : cases) {
        // The trace stays in scope for the rest of this iteration, covering the try block and both
        // equality checks after it.
        SCOPED_TRACE(c.name);
        // The snapshot is taken immediately before the write, after any earlier accepted write, so
        // each case is judged only by what it changed.
        const auto before = rowCounts(db);
        try {
            // Only ValidationError is caught. Any other exception, such as a DbError from a check
            // that runs too late, leaves this loop and fails the test.
            c.write();
            // A non-fatal failure: the loop goes on, and the count check below still shows whether
            // the accepted write also changed rows.
            ADD_FAILURE() << "accepted";
        } catch (const ValidationError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        // Map equality compares the count of every listed table at once, so a partial write, for
        // example a document without its lines, fails here.
        EXPECT_EQ(rowCounts(db), before);
        // A refusal must not leave a transaction open on the connection, or the next write would
        // be nested inside it.
        EXPECT_EQ(db.depth(), 0);
    }
}

// Only builds the sale; nothing is saved here. Each caller chooses whether, and how, to save the
// document.
Doc saleOf(fixtures::Shop& s, const DocLine& line)
{
    // The sale is dated 10:00 on the fixed day, so date checks never decide the outcome of a case.
    Doc doc = s.repo.newDoc(s.bizId, DocType::sale, QDateTime(day, QTime(10, 0)));
    doc.partyId = s.customerId;
    doc.partyName = QStringLiteral("Asha Stores");
    doc.lines.append(line);
    return doc;
}

// This line has no item id, so it moves no stock. The stocked variant used by the quantity cases
// sets riceId on top of it.
DocLine rice(double qty, double rate)
{
    // The 5 % tax rate lies inside 0 to 100, so rate cases fail only on the field they change.
    return DocLine{.name = QStringLiteral("Rice 5kg"), .qty = qty, .rate = rate, .taxRate = 5};
}

// A money-in payment from the fixture's customer, with no allocations, so it settles no bill
// unless a case adds some.
Payment paymentOf(fixtures::Shop& s, double amount)
{
    return Payment{.businessId = s.bizId, .direction = QStringLiteral("in"), .partyId = s.customerId,
                   .partyName = QStringLiteral("Asha Stores"), .amount = amount};
}

// The limit behind "too large" here sits near ten lakh crore, 1e13. A payment of 2e13 is refused
// while 9e12 passes in a later test.
TEST(BadFigures, AreRefusedBeforeAnythingIsWritten)
{
    // Builds a fresh shop for this test: a business with a customer, a supplier, items and their
    // ids.
    fixtures::Shop s;
    // An open bill, so that a payment has something to settle.
    Doc open = saleOf(s, DocLine{.itemId = s.riceId, .name = QStringLiteral("Rice 5kg"), .qty = 1, .rate = 300, .taxRate = 5});
    // Saving fills open.id, which the NaN allocation case needs so that the only fault it has is
    // its amount.
    s.repo.saveDoc(open);
    // The business's first account, used as "cash"; the account cases fail on their amount, not on
    // the account they name.
    const QString cash = s.repo.accounts(s.bizId).front().id;
    // Dereferenced without a check: the fixture's business is expected to have a default godown.
    const QString mainStore = *s.repo.defaultGodownId(s.bizId);
    // A second godown, so that the transfer cases move between two different godowns and only the
    // quantity is at fault.
    const QString backRoom = s.repo.saveGodown(Godown{.businessId = s.bizId, .name = QStringLiteral("Back room")});

    // Returns a thunk rather than saving now. The line and the change are copied into it, because
    // the temporaries passed in are gone by the time expectEachRefused calls it.
    const auto sale = [&](const DocLine& line, const std::function<void(Doc&)>& change = {}) {
        // s is taken by reference, so the thunk must run while the fixture is still alive, as it
        // does inside expectEachRefused.
        return [&s, line, change] {
            Doc doc = saleOf(s, line);
            if (change)
                change(doc);
            s.repo.saveDoc(doc);
        };
    };
    // Like sale: it builds a thunk that records a fresh payment of the given amount each time it
    // is called.
    const auto pay = [&](double amount) {
        return [&s, amount] {
            Payment p = paymentOf(s, amount);
            s.repo.recordPayment(p);
        };
    };
    // A line tied to the fixture's rice item, so the quantity cases also go through the path that
    // moves stock.
    DocLine stocked = rice(1, 300);
    stocked.itemId = s.riceId;

    // Worked example for the overflow case: a quantity of 1e7 and a rate of 1e7 each pass alone,
    // but 1e7 × 1e7 = 1e14 is over the limit, so the refusal names the amount. The adjustment of
    // -1e14 shows the limit applies to the size of a negative figure too.
    const std::vector<Refusal> cases{
        {"sale at a rate of NaN", sale(rice(1, nan)), "Rate on line 1 is not a number"},
        {"sale of an infinite quantity", sale([&] { DocLine l = stocked; l.qty = inf; return l; }()),
         "Quantity on line 1 is not a number"},
        {"sale of minus infinity", sale(rice(-inf, 300)), "Quantity on line 1 is not a number"},
        {"sale of a NaN quantity", sale([&] { DocLine l = stocked; l.qty = nan; return l; }()),
         "Quantity on line 1 is not a number"},
        {"free quantity of NaN", sale([&] { DocLine l = stocked; l.freeQty = nan; return l; }()),
         "Free quantity on line 1 is not a number"},
        {"rate past ten lakh crore", sale(rice(1, 1e14)), "Rate on line 1 is too large"},
        {"figures that multiply past it", sale(rice(1e7, 1e7)), "Amount on line 1 is too large"},
        {"tax rate of infinity", sale([] { DocLine l = rice(1, 300); l.taxRate = inf; return l; }()),
         "Tax rate on line 1 is not a number"},
        {"discount % of NaN", sale([] { DocLine l = rice(1, 300); l.discountPct = nan; return l; }()),
         "Discount % on line 1 is not a number"},
        {"bill discount % of NaN", sale(rice(1, 300), [](Doc& d) { d.billDiscountPct = nan; }),
         "Bill discount % is not a number"},
        {"charge of infinity", sale(rice(1, 300), [](Doc& d) { d.charges.append(Charge{.name = "Freight", .amount = inf}); }),
         "Amount of charge \"Freight\" is not a number"},
        {"paid now: NaN",
         [&] {
             // Here the pay split, not the sale, carries the fault; the sale itself is valid.
             Doc doc = saleOf(s, rice(1, 300));
             // The second argument of saveDoc is the list of splits paid at once, and its NaN
             // amount has to be refused before the sale is written.
             s.repo.saveDoc(doc, {PaySplit{.mode = QStringLiteral("cash"), .amount = nan}});
         },
         "Amount paid is not a number"},
        {"payment of infinity", pay(inf), "Amount is not a number"},
        {"payment of NaN", pay(nan), "Amount is not a number"},
        {"payment of 0", pay(0), "Amount must be more than 0"},
        {"payment of -500", pay(-500), "Amount must be more than 0"},
        {"payment past ten lakh crore", pay(2e13), "Amount is too large"},
        {"allocation of NaN",
         [&] {
             // The payment amount of 100 is valid, so only the NaN allocated to the open bill is
             // at fault.
             Payment p = paymentOf(s, 100);
             s.repo.recordPayment(p, Allocations{{open.id, nan}});
         },
         "Amount allocated is not a number"},
        {"transfer of infinity",
         [&] { s.repo.transferStock(s.bizId, s.riceId, mainStore, backRoom, std::nullopt, inf, day); },
         "Quantity is not a number"},
        {"transfer of NaN",
         [&] { s.repo.transferStock(s.bizId, s.riceId, mainStore, backRoom, std::nullopt, nan, day); },
         "Quantity is not a number"},
        {"adjustment of NaN", [&] { s.repo.adjustStock(s.bizId, s.riceId, std::nullopt, day, std::nullopt, nan, "x"); },
         "Quantity is not a number"},
        {"adjustment of minus infinity",
         [&] { s.repo.adjustStock(s.bizId, s.riceId, std::nullopt, day, std::nullopt, -inf, "x"); },
         "Quantity is not a number"},
        {"adjustment past ten lakh crore",
         [&] { s.repo.adjustStock(s.bizId, s.riceId, std::nullopt, day, std::nullopt, -1e14, "x"); },
         "Quantity is too large"},
        {"assembly of NaN kits", [&] { s.repo.assemble(s.bizId, s.riceId, day, nan); }, "Quantity is not a number"},
        {"item with an infinite opening stock",
         [&] { s.repo.saveItem(Item{.businessId = s.bizId, .name = "Dal"}, {.openingStock = inf}); },
         "Opening stock is not a number"},
        {"item sold at NaN", [&] { s.repo.saveItem(Item{.businessId = s.bizId, .name = "Dal", .salePrice = nan}); },
         "Sale price is not a number"},
        {"party with a NaN opening balance",
         [&] { s.repo.saveParty(Party{.businessId = s.bizId, .name = "Ravi", .openingBalance = nan}); },
         "Opening balance is not a number"},
        {"expense of infinity", [&] {
             // Only businessId and the amount are set; the expected message shows that the
             // infinite amount is the fault found.
             Expense e{.businessId = s.bizId, .amount = inf};
             s.repo.saveExpense(e);
         },
         "Amount is not a number"},
        {"account adjustment of NaN", [&] { s.repo.accountAdjust(s.bizId, cash, day, std::nullopt, nan); },
         "Amount is not a number"},
        {"account transfer past ten lakh crore",
         [&] { s.repo.accountTransfer(s.bizId, cash, cash, day, "x", 1e14); }, "Amount is too large"},
        // Quantities and tax rates below zero: a returned quantity has a return document of its own.
        {"sale of a negative quantity", sale(rice(-2, 300)), "Quantity on line 1 cannot be negative"},
        {"negative free quantity", sale([] { DocLine l = rice(1, 300); l.freeQty = -1; return l; }()),
         "Free quantity on line 1 cannot be negative"},
        {"negative tax rate on a line", sale([] { DocLine l = rice(1, 300); l.taxRate = -5; return l; }()),
         "Tax rate on line 1 cannot be negative"},
        {"negative cess rate on a line", sale([] { DocLine l = rice(1, 300); l.cessRate = -1; return l; }()),
         "Cess rate on line 1 cannot be negative"},
        {"charge with a negative tax rate",
         sale(rice(1, 300), [](Doc& d) { d.charges.append(Charge{.name = "Freight", .amount = 50, .taxRate = -18}); }),
         "Tax rate of charge \"Freight\" cannot be negative"},
        {"transfer of 0", [&] { s.repo.transferStock(s.bizId, s.riceId, mainStore, backRoom, std::nullopt, 0, day); },
         "Quantity must be more than 0"},
        {"transfer of -5", [&] { s.repo.transferStock(s.bizId, s.riceId, mainStore, backRoom, std::nullopt, -5, day); },
         "Quantity must be more than 0"},
        {"item with a negative tax rate",
         [&] { s.repo.saveItem(Item{.businessId = s.bizId, .name = "Dal", .taxRate = -5}); }, "Tax rate cannot be negative"},
        {"item with a negative cess rate",
         [&] { s.repo.saveItem(Item{.businessId = s.bizId, .name = "Dal", .cessRate = -1}); }, "Cess rate cannot be negative"},
    };
    // Every case runs against the same shop, one after another, each checked against its own
    // snapshot of row counts.
    expectEachRefused(*s.db, cases);
    // Nothing stored is anything but a finite number.
    EXPECT_EQ(s.db->scalar("SELECT COUNT(*) FROM documents WHERE total IS NULL").toLongLong(), 0);
}

// Texts past their bounds are refused with the field's name, wherever they are written.
TEST(BadTexts, AreRefusedNamingTheField)
{
    // Each case starts from a fresh shop, so no earlier test's data affects the bounds checked
    // here.
    fixtures::Shop s;
    // One character past the 200 allowed for a name.
    const QString name201(201, u'n');
    // Far past every text bound checked here; the same text is reused for many fields to show that
    // each field names itself in its message.
    const QString huge(5 * 1024 * 1024, u'x');
    // Saves a party after the change. s is captured by reference and the change by value, as the
    // cases need.
    const auto party = [&](const std::function<void(Party&)>& change) {
        return [&s, change] {
            Party p{.businessId = s.bizId, .name = QStringLiteral("Ravi")};
            change(p);
            s.repo.saveParty(p);
        };
    };
    // Each message gives the field's name and its bound: 200 for names, 30 for a phone, 1000 for
    // an address, 5000 for notes.
    const std::vector<Refusal> cases{
        {"a party name of 201 characters", party([&](Party& p) { p.name = name201; }),
         "Name is too long (at most 200 characters)"},
        {"a party name of 5 MB", party([&](Party& p) { p.name = huge; }), "Name is too long (at most 200 characters)"},
        {"a phone of 31 characters", party([](Party& p) { p.phone = QString(31, u'9'); }),
         "Phone is too long (at most 30 characters)"},
        {"a billing address of 5 MB", party([&](Party& p) { p.billingAddress = huge; }),
         "Billing address is too long (at most 1000 characters)"},
        {"a shipping address of 5 MB", party([&](Party& p) { p.shippingAddress = huge; }),
         "Shipping address is too long (at most 1000 characters)"},
        {"party notes of 5 MB", party([&](Party& p) { p.notes = huge; }), "Note is too long (at most 5000 characters)"},
        {"an item name of 5 MB", [&] { s.repo.saveItem(Item{.businessId = s.bizId, .name = huge}); },
         "Name is too long (at most 200 characters)"},
        {"a bill to a walk-in name of 5 MB",
         [&] {
             // A sale with a valid line, whose typed party name alone is past its bound.
             Doc d = saleOf(s, rice(1, 300));
             d.partyName = huge;
             s.repo.saveDoc(d);
         },
         "Party name is too long (at most 200 characters)"},
        {"a bill line named with 5 MB", [&] {
             DocLine l = rice(1, 300);
             l.name = huge;
             Doc d = saleOf(s, l);
             s.repo.saveDoc(d);
         },
         "Name on line 1 is too long (at most 200 characters)"},
        {"a business name of 5 MB", [&] { s.repo.createBusiness(Business{.name = huge}); },
         "Name is too long (at most 200 characters)"},
    };
    // Same check as before: each refusal leaves every table as it was, with no transaction open.
    expectEachRefused(*s.db, cases);
    // At the bound itself the text is stored whole.
    const QString id = s.repo.saveParty(Party{.businessId = s.bizId, .name = QString(200, u'n')});
    // Reading the party back shows the name was stored in full, all 200 characters, and not cut
    // short.
    EXPECT_EQ(s.repo.party(id)->name.size(), 200);
}

// Figures that are numbers but mean nothing a shop does, codes outside their lists, and allocations a
// payment or a bill cannot hold: each is refused naming the field, and nothing is written.
TEST(ImpossibleValues, AreRefusedNamingTheField)
{
    // A fresh shop, so the bills made below are the only documents that exist.
    fixtures::Shop s;
    // A bill of exactly ₹1,000 to settle, and one of another party.
    Doc bill = saleOf(s, DocLine{.name = QStringLiteral("Repair"), .qty = 1, .rate = 1000});
    s.repo.saveDoc(bill);
    // ASSERT ends the test if the total differs, since the "₹1,000.00 left" case would then fail
    // for a reason it does not test.
    ASSERT_EQ(bill.total, 1000);
    // A purchase from the supplier: a document that belongs to another party, for the allocation
    // case that targets it.
    Doc purchase = s.repo.newDoc(s.bizId, DocType::purchase, QDateTime(day, QTime(11, 0)));
    purchase.partyId = s.supplierId;
    purchase.lines.append(DocLine{.name = QStringLiteral("Sacks"), .qty = 1, .rate = 400});
    s.repo.saveDoc(purchase);
    // Saved and then cancelled, so its id exists but it can no longer take an allocation.
    Doc cancelled = saleOf(s, DocLine{.name = QStringLiteral("Repair"), .qty = 1, .rate = 200});
    s.repo.saveDoc(cancelled);
    s.repo.cancelDoc(cancelled.id);
    const QString cash = s.repo.accounts(s.bizId).front().id;
    // A second account, so that the transfer cases with a wrong amount move between two different
    // accounts.
    const QString bank = s.repo.saveAccount(Account{.businessId = s.bizId, .name = QStringLiteral("SBI"), .kind = QStringLiteral("bank")});

    // Each builder below starts from values that pass, so each case's change is the only fault it
    // contains.
    const auto sale = [&](const std::function<void(DocLine&)>& change) {
        return [&s, change] {
            DocLine line = rice(1, 300);
            change(line);
            Doc doc = saleOf(s, line);
            s.repo.saveDoc(doc);
        };
    };
    const auto item = [&](const std::function<void(Item&)>& change) {
        return [&s, change] {
            Item it{.businessId = s.bizId, .name = QStringLiteral("Dal")};
            change(it);
            s.repo.saveItem(it);
        };
    };
    // Allocations are optional and copied into the thunk; without them the payment settles
    // nothing.
    const auto pay = [&](const std::function<void(Payment&)>& change, std::optional<Allocations> allocations = {}) {
        return [&s, change, allocations] {
            // Every payment here starts at 1000, the bill's whole balance, unless the change sets
            // another amount.
            Payment p = paymentOf(s, 1000);
            change(p);
            s.repo.recordPayment(p, allocations);
        };
    };
    const auto expense = [&](const std::function<void(Expense&)>& change) {
        return [&s, change] {
            // A valid expense: a category and an amount of 250, so the change alone makes it
            // invalid.
            Expense e{.businessId = s.bizId, .category = QStringLiteral("Rent"), .amount = 250};
            change(e);
            s.repo.saveExpense(e);
        };
    };
    // A generic no-op; it converts to std::function for either Payment& or Expense&.
    const auto none = [](auto&) {};

    // Worked example for the allocation cases: 600 + 600 = 1200, more than the 1000 payment,
    // though each part alone is not. 5000 on the bill fits the payment but not the bill's 1000
    // balance. The -200 beside a 500 sums to only 300, so it fails on its sign alone.
    const std::vector<Refusal> cases{
        {"an invoice line at a rate of -100", sale([](DocLine& l) { l.rate = -100; }), "Rate on line 1 cannot be negative"},
        {"a line with an MRP of -1", sale([](DocLine& l) { l.mrp = -1; }), "MRP on line 1 cannot be negative"},
        {"a line taxed at 1800 %", sale([](DocLine& l) { l.taxRate = 1800; }),
         "Tax rate on line 1 must be between 0 and 100"},
        {"a line with 101 % cess", sale([](DocLine& l) { l.cessRate = 101; }),
         "Cess rate on line 1 must be between 0 and 100"},
        {"a charge taxed at 1800 %", [&] {
             Doc doc = saleOf(s, rice(1, 300));
             doc.charges.append(Charge{.name = "Freight", .amount = 50, .taxRate = 1800});
             s.repo.saveDoc(doc);
         },
         "Tax rate of charge \"Freight\" must be between 0 and 100"},
        {"a bill paid now by a bogus mode", [&] {
             Doc doc = saleOf(s, rice(1, 300));
             s.repo.saveDoc(doc, {PaySplit{.mode = QStringLiteral("bogus"), .amount = 100}});
         },
         "Unknown pay mode: bogus"},
        {"an item sold at -5", item([](Item& i) { i.salePrice = -5; }), "Sale price cannot be negative"},
        {"an item bought at -5", item([](Item& i) { i.purchasePrice = -5; }), "Purchase price cannot be negative"},
        {"an item with an MRP of -5", item([](Item& i) { i.mrp = -5; }), "MRP cannot be negative"},
        {"an item at a wholesale price of -5", item([](Item& i) { i.wholesalePrice = -5; }),
         "Wholesale price cannot be negative"},
        {"an item taxed at 1800 %", item([](Item& i) { i.taxRate = 1800; }), "Tax rate must be between 0 and 100"},
        {"an item with 150 % cess", item([](Item& i) { i.cessRate = 150; }), "Cess rate must be between 0 and 100"},
        {"an item of an unknown type", item([](Item& i) { i.type = "gadget"; }), "Unknown item type: gadget"},
        {"a party of an unknown type", [&] { s.repo.saveParty(Party{.businessId = s.bizId, .name = "Ravi", .type = "friend"}); },
         "Unknown party type: friend"},
        {"a payment by mode \"bogus\"", pay([](Payment& p) { p.mode = "bogus"; }), "Unknown pay mode: bogus"},
        {"a payment going sideways", pay([](Payment& p) { p.direction = "sideways"; }),
         "Unknown payment direction: sideways"},
        {"₹1,000 of allocations from a ₹10 payment", pay([](Payment& p) { p.amount = 10; }, Allocations{{bill.id, 1000}}),
         "The amounts allocated come to more than the payment"},
        {"two allocations adding up past the payment", pay(none, Allocations{{bill.id, 600}, {cancelled.id, 600}}),
         "The amounts allocated come to more than the payment"},
        {"₹5,000 on a ₹1,000 bill", pay([](Payment& p) { p.amount = 5000; }, Allocations{{bill.id, 5000}}),
         "The amount allocated to " + bill.number + " is more than its balance: ₹1,000.00 left"},
        {"an allocation of -200", pay(none, Allocations{{bill.id, 500}, {bill.id, -200}}),
         "Amount allocated cannot be negative"},
        {"an allocation to an unknown document", pay(none, Allocations{{"no-such-bill", 100}}),
         "No document with id no-such-bill"},
        {"an allocation to another party's bill", pay(none, Allocations{{purchase.id, 100}}),
         purchase.number + " is not a bill of this party"},
        {"an allocation to a cancelled bill", pay(none, Allocations{{cancelled.id, 100}}),
         cancelled.number + " is cancelled"},
        {"an expense of -250", expense([](Expense& e) { e.amount = -250; }), "Amount must be more than 0"},
        {"an expense of 0", expense([](Expense& e) { e.amount = 0; }), "Amount must be more than 0"},
        {"an expense taxed at 1800 %", expense([](Expense& e) { e.taxRate = 1800; }), "Tax rate must be between 0 and 100"},
        {"an expense paid by a bogus mode", expense([](Expense& e) { e.mode = "bogus"; }), "Unknown pay mode: bogus"},
        {"a transfer of -500", [&] { s.repo.accountTransfer(s.bizId, cash, bank, day, "x", -500); },
         "Amount must be more than 0"},
        {"a transfer of 0", [&] { s.repo.accountTransfer(s.bizId, cash, bank, day, "x", 0); }, "Amount must be more than 0"},
        {"a transfer to the same account", [&] { s.repo.accountTransfer(s.bizId, cash, cash, day, "x", 500); },
         "A transfer needs two different accounts"},
        {"an account of an unknown kind",
         [&] { s.repo.saveAccount(Account{.businessId = s.bizId, .name = "Locker", .kind = "locker"}); },
         "Unknown account kind: locker"},
        {"assembling -3 kits", [&] { s.repo.assemble(s.bizId, s.riceId, day, -3); }, "Quantity must be more than 0"},
        {"assembling 0 kits", [&] { s.repo.assemble(s.bizId, s.riceId, day, 0); }, "Quantity must be more than 0"},
    };
    // None of the refused cases may leave a change behind, including a partial allocation.
    expectEachRefused(*s.db, cases);
    // No refused allocation settled anything on the bill.
    EXPECT_EQ(s.repo.doc(bill.id)->paid, 0);

    // At the bounds the write goes through: a bill settled exactly, a 100 % rate, a free line.
    Payment exact = paymentOf(s, 1000);
    // Two allocations to the same bill are summed: 600 + 400 = 1000, exactly the balance, so both
    // the sum limit and the balance limit are inclusive.
    s.repo.recordPayment(exact, Allocations{{bill.id, 600}, {bill.id, 400}});
    EXPECT_EQ(s.repo.doc(bill.id)->paid, 1000);
    // A tax rate of 100 % is accepted: the upper bound of 0 to 100 is inclusive.
    EXPECT_NO_THROW(s.repo.saveItem(Item{.businessId = s.bizId, .name = "Levy", .taxRate = 100}));
    // A rate of 0 is accepted, since only negative rates are refused.
    Doc free = saleOf(s, rice(1, 0));
    EXPECT_NO_THROW(s.repo.saveDoc(free));
}

// Values that still reached the tables through the repository: percentages past 100, a negative pay
// split, a transfer going nowhere, a status or a date no screen writes, a fraction of a paisa, and HSN/SAC
// codes the portal refuses. Each is refused naming the field, and nothing is written.
TEST(StoredValues, NoScreenWouldWriteAreRefused)
{
    // A fresh shop, so the stock count checked at the end comes only from the adjustment below.
    fixtures::Shop s;
    const QString mainStore = *s.repo.defaultGodownId(s.bizId);
    // Ten units go into the main store, so the same-godown transfer has stock to move and fails
    // only because both godowns are the same.
    s.repo.adjustStock(s.bizId, s.riceId, std::nullopt, day, mainStore, 10, "Count");
    // Builds sales whose document is changed before saving; payNow passes the splits paid at the
    // counter.
    const auto sale = [&](const std::function<void(Doc&)>& change, const QList<PaySplit>& payNow = {}) {
        return [&s, change, payNow] {
            Doc doc = saleOf(s, rice(1, 300));
            change(doc);
            s.repo.saveDoc(doc, payNow);
        };
    };
    const auto pay = [&](const std::function<void(Payment&)>& change) {
        return [&s, change] {
            Payment p = paymentOf(s, 100);
            change(p);
            s.repo.recordPayment(p);
        };
    };
    // Saves an item whose only questionable value is its HSN/SAC code.
    const auto itemWithCode = [&](const QString& hsn) {
        return [&s, hsn] { s.repo.saveItem(Item{.businessId = s.bizId, .name = QStringLiteral("Dal"), .hsn = hsn}); };
    };
    // A bill whose second charge, after "Packing" with a valid code, has the name and code given.
    const auto chargeWithCode = [&](const QString& hsn, const QString& name = QStringLiteral("Freight")) {
        return sale([hsn, name](Doc& d) {
            d.charges = {Charge{.name = "Packing", .amount = 20, .hsn = QStringLiteral("9985")},
                         Charge{.name = name, .amount = 50, .hsn = hsn}};
        });
    };
    // A date far outside the years 2000 to 2099, used both as a bill date and as a due date.
    const QDateTime year9999(QDate(9999, 1, 1), QTime(10, 0));

    // A charge's name is cut to 40 characters followed by an ellipsis: the 60 x's show up as 40
    // x's and "…". An empty name, or one of blanks only, is given as "charge 2".
    const std::vector<Refusal> cases{
        {"a bill discount of 500 %", sale([](Doc& d) { d.billDiscountPct = 500; }),
         "Bill discount % must be between 0 and 100"},
        {"a line discount of 150 %", sale([](Doc& d) { d.lines[0].discountPct = 150; }),
         "Discount % on line 1 must be between 0 and 100"},
        {"a pay split of -₹50 at the counter's save",
         sale([](Doc&) {}, {PaySplit{.mode = QStringLiteral("cash"), .amount = 350}, PaySplit{.mode = QStringLiteral("upi"), .amount = -50}}),
         "Amount paid cannot be negative"},
        {"a stock transfer to the same godown",
         [&] { s.repo.transferStock(s.bizId, s.riceId, mainStore, mainStore, std::nullopt, 4, day); },
         "A transfer needs two different godowns"},
        {"a document status \"bogus\"", sale([](Doc& d) { d.status = QStringLiteral("bogus"); }),
         "Unknown document status: bogus"},
        {"a bill dated in the year 9999", sale([&](Doc& d) { d.date = year9999; }),
         "Date must fall in the years 2000 to 2099"},
        {"a bill due in the year 9999", sale([&](Doc& d) { d.dueDate = year9999; }),
         "Due date must fall in the years 2000 to 2099"},
        {"a bill dated in 1999", sale([](Doc& d) { d.date = QDateTime(QDate(1999, 12, 31), QTime(10, 0)); }),
         "Date must fall in the years 2000 to 2099"},
        {"a payment dated in the year 9999", pay([&](Payment& p) { p.date = year9999; }),
         "Date must fall in the years 2000 to 2099"},
        {"a payment of ₹0.001", pay([](Payment& p) { p.amount = 0.001; }), "Amount must be at least ₹0.01"},
        {"an item's HSN/SAC \"abc\"", itemWithCode(QStringLiteral("abc")), "HSN/SAC must be 2 to 8 digits"},
        {"an item's HSN/SAC of 20 digits", itemWithCode(QString(20, u'1')), "HSN/SAC must be 2 to 8 digits"},
        {"an item's HSN/SAC of 1 digit", itemWithCode(QStringLiteral("5")), "HSN/SAC must be 2 to 8 digits"},
        {"an item's HSN/SAC with a blank", itemWithCode(QStringLiteral("1006 ")), "HSN/SAC must be 2 to 8 digits"},
        // A charge is named as the owner sees it beside its code; one without a name by its place.
        {"a charge's HSN/SAC \"abc\"", chargeWithCode(QStringLiteral("abc")),
         "HSN/SAC of charge \"Freight\" must be 2 to 8 digits"},
        {"a charge's HSN/SAC of 20 digits", chargeWithCode(QString(20, u'9')),
         "HSN/SAC of charge \"Freight\" must be 2 to 8 digits"},
        {"the HSN/SAC \"9\" of a charge without a name", chargeWithCode(QStringLiteral("9"), QString()),
         "HSN/SAC of charge 2 must be 2 to 8 digits"},
        {"the HSN/SAC \"9\" of a charge named by blanks", chargeWithCode(QStringLiteral("9"), QStringLiteral("  ")),
         "HSN/SAC of charge 2 must be 2 to 8 digits"},
        {"the HSN/SAC \"9\" of a charge with a long name", chargeWithCode(QStringLiteral("9"), QString(60, u'x')),
         u"HSN/SAC of charge \"" + QString(40, u'x') + u"…\" must be 2 to 8 digits"},
    };
    // Each refusal leaves the row counts as they were and no transaction open.
    expectEachRefused(*s.db, cases);
    // The same-godown transfer moved nothing: the 10 counted units are all still in the main
    // store.
    EXPECT_EQ(s.repo.stockOf(s.riceId, mainStore), 10);

    // At the bounds they are stored: 100 % off, one paisa, the last day of 2099, codes of 2 and 8 digits,
    // and no code at all where none was needed before.
    Doc free = saleOf(s, rice(1, 300));
    free.billDiscountPct = 100;
    free.dueDate = QDateTime(QDate(2099, 12, 31), QTime(0, 0));
    free.charges.append(Charge{.name = "Freight", .amount = 50, .hsn = QStringLiteral("99")});
    // Having no HSN/SAC code is accepted; only a code that is present must be 2 to 8 digits.
    free.charges.append(Charge{.name = "Packing", .amount = 20});
    EXPECT_NO_THROW(s.repo.saveDoc(free));
    // One paisa, the smallest amount accepted; 0.001 was refused above.
    Payment paisa = paymentOf(s, 0.01);
    EXPECT_NO_THROW(s.repo.recordPayment(paisa));
    // Codes of 2 and 8 digits are the inclusive bounds, and an empty code is accepted. The code is
    // added to each name so every item is named differently.
    for (const QString& hsn : {QStringLiteral("10"), QStringLiteral("12345678"), QString()})
        EXPECT_NO_THROW(s.repo.saveItem(Item{.businessId = s.bizId, .name = QStringLiteral("Dal ") + hsn, .hsn = hsn}));
}

// A bill an earlier version stored with a value the checks now refuse tells where its first fault lies,
// so that a screen can open the bill on the field that mends it; a bill that passes has no fault.
TEST(StoredValues, ABillsFirstFaultTellsItsField)
{
    using Field = checks::DocFault::Field;
    // Builds the document directly, not through the repository, because docFault and doc check a
    // Doc value without writing it.
    const auto bill = [](const std::function<void(Doc&)>& change) {
        Doc doc(QStringLiteral("b1"), DocType::sale);
        doc.date = QDateTime(day, QTime(10, 0));
        doc.lines = {DocLine{.name = QStringLiteral("Rice 5kg"), .qty = 1, .rate = 300}};
        // Both charges carry valid codes, so a case makes a fault by changing one field.
        doc.charges = {Charge{.name = QStringLiteral("Packing"), .amount = 20, .hsn = QStringLiteral("9985")},
                       Charge{.name = QStringLiteral("Freight"), .amount = 50, .hsn = QStringLiteral("9965")}};
        change(doc);
        return doc;
    };
    // fault is nullopt when the bill passes every check.
    struct Case {
        const char* name;
        Doc doc;
        std::optional<checks::DocFault> fault;
    };
    // Together the cases fix the order of checks: lines come before charges, and a charge's amount
    // comes before its code. Field::chargeHsn comes with a zero-based charge index (1 for
    // "Freight"); every other fault gives Field::other and -1.
    const std::vector<Case> cases{
        {"a bill that passes", bill([](Doc&) {}), std::nullopt},
        {"the code \"9\" of the second charge", bill([](Doc& d) { d.charges[1].hsn = QStringLiteral("9"); }),
         checks::DocFault{QStringLiteral("HSN/SAC of charge \"Freight\" must be 2 to 8 digits"), Field::chargeHsn, 1}},
        {"a code with a blank on the first charge", bill([](Doc& d) { d.charges[0].hsn = QStringLiteral("9985 "); }),
         checks::DocFault{QStringLiteral("HSN/SAC of charge \"Packing\" must be 2 to 8 digits"), Field::chargeHsn, 0}},
        {"a bad code after a bad amount of the same charge",
         bill([](Doc& d) { d.charges[1].amount = nan; d.charges[1].hsn = QStringLiteral("9"); }),
         checks::DocFault{QStringLiteral("Amount of charge \"Freight\" is not a number"), Field::other, -1}},
        {"a bad code after a bad line", bill([](Doc& d) { d.lines[0].qty = -1; d.charges[1].hsn = QStringLiteral("9"); }),
         checks::DocFault{QStringLiteral("Quantity on line 1 cannot be negative"), Field::other, -1}},
        {"a bad bill discount after good codes", bill([](Doc& d) { d.billDiscountPct = 500; }),
         checks::DocFault{QStringLiteral("Bill discount % must be between 0 and 100"), Field::other, -1}},
    };
    // Each case gets its own trace, so a failure names the case it came from.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<checks::DocFault> fault = checks::docFault(c.doc);
        // ASSERT ends the whole test on a mismatch, since comparing fields of an empty optional
        // would be undefined.
        ASSERT_EQ(fault.has_value(), c.fault.has_value());
        if (!fault)
            continue;
        EXPECT_EQ(fault->message, c.fault->message);
        EXPECT_EQ(fault->field, c.fault->field);
        EXPECT_EQ(fault->charge, c.fault->charge);
        // The same message the save throws.
        try {
            checks::doc(c.doc);
            // Only reached when a bill that docFault rejected passed doc, which the test counts as
            // a failure.
            ADD_FAILURE() << "passed";
        } catch (const ValidationError& e) {
            EXPECT_EQ(e.message(), fault->message);
        }
    }
}

// Stock moved into a godown that is not one of the business's live godowns would leave the main store
// for a place no list shows: the transfer is refused, naming the godown, and nothing is written.
TEST(StoredValues, ATransferOnlyTakesTheBusinesssOwnGodowns)
{
    // A fresh shop, for a test of where a transfer is allowed to move stock.
    fixtures::Shop s;
    const QString mainStore = *s.repo.defaultGodownId(s.bizId);
    const QString backRoom = s.repo.saveGodown(Godown{.businessId = s.bizId, .name = QStringLiteral("Back room")});
    const QString oldShed = s.repo.saveGodown(Godown{.businessId = s.bizId, .name = QStringLiteral("Old shed")});
    // Soft-deleted directly in the database, so the godown's row still exists but counts as
    // removed.
    s.db->softDelete(QStringLiteral("godowns"), oldShed);
    // A second business with its own godown, for the cases that name a godown from another
    // business.
    const QString other = s.repo.createBusiness(Business{.name = QStringLiteral("Other shop")});
    const QString theirs = s.repo.saveGodown(Godown{.businessId = other, .name = QStringLiteral("Their store")});
    // Puts 10 units in the main store, so every transfer has stock to move and fails only because
    // of its godown.
    s.repo.adjustStock(s.bizId, s.riceId, std::nullopt, day, mainStore, 10, "Count");
    // Each transfer moves 5 units of rice for this business, between the two godowns given.
    const auto transfer = [&](const QString& from, const QString& to) {
        return [&s, from, to] { s.repo.transferStock(s.bizId, s.riceId, from, to, std::nullopt, 5, day); };
    };
    // A well-formed id string that belongs to no godown.
    const QString unknown = QStringLiteral("0b6c5a52-0000-4000-8000-000000000000");

    // A godown is named by its name when its row can be found, and by the raw id when it cannot.
    // Both directions of a transfer are checked.
    expectEachRefused(*s.db, {
        {"to an id no godown has", transfer(mainStore, unknown), unknown + u" is not a godown of this business"},
        {"to a removed godown", transfer(mainStore, oldShed), "The godown Old shed has been removed"},
        {"to another business's godown", transfer(mainStore, theirs), "Their store is not a godown of this business"},
        {"from an id no godown has", transfer(unknown, backRoom), unknown + u" is not a godown of this business"},
        {"from a removed godown", transfer(oldShed, backRoom), "The godown Old shed has been removed"},
        {"from another business's godown", transfer(theirs, backRoom), "Their store is not a godown of this business"},
    });
    // Only the main store holds rice: none of the refused transfers moved a unit.
    EXPECT_EQ(s.repo.stockByGodown(s.riceId), (QMap<QString, double>{{mainStore, 10}}));

    // The main store is taken by its id, and by the empty id as for every move without a godown.
    transfer(mainStore, backRoom)();
    // An empty source id means the main store: 5 − 5 leaves 0 there and 10 in the back room. The
    // main store still shows up in the map with 0.
    transfer(QString(), backRoom)();
    EXPECT_EQ(s.repo.stockByGodown(s.riceId), (QMap<QString, double>{{mainStore, 0}, {backRoom, 10}}));
}

// Stock of an item the business does not keep would be moved where no list of the business counts it,
// or into another business's stock: the transfer is refused, naming the item, and nothing is written.
TEST(StoredValues, ATransferOnlyTakesTheBusinesssOwnLiveItems)
{
    // A fresh shop, for a test of which items a transfer is allowed to move.
    fixtures::Shop s;
    const QString mainStore = *s.repo.defaultGodownId(s.bizId);
    const QString backRoom = s.repo.saveGodown(Godown{.businessId = s.bizId, .name = QStringLiteral("Back room")});
    const QString oldDal = s.repo.saveItem(Item{.businessId = s.bizId, .name = QStringLiteral("Old dal")});
    // Stock is added before the item is deleted, so the removed item still has 10 units that a
    // transfer might wrongly move.
    s.repo.adjustStock(s.bizId, oldDal, std::nullopt, day, mainStore, 10, "Count");
    s.repo.deleteItem(oldDal);
    const QString other = s.repo.createBusiness(Business{.name = QStringLiteral("Other shop")});
    // An item of another business, with 10 units in that business's own main store.
    const QString theirs = s.repo.saveItem(Item{.businessId = other, .name = QStringLiteral("Their rice")});
    const QString theirStore = *s.repo.defaultGodownId(other);
    s.repo.adjustStock(other, theirs, std::nullopt, day, theirStore, 10, "Count");
    // 10 units of the business's own live rice item, for the transfer that has to succeed at the
    // end.
    s.repo.adjustStock(s.bizId, s.riceId, std::nullopt, day, mainStore, 10, "Count");
    // mainStore and backRoom are copied into each thunk; only the item id varies between cases.
    const auto transfer = [&](const QString& itemId) {
        return [&s, itemId, mainStore, backRoom] { s.repo.transferStock(s.bizId, itemId, mainStore, backRoom, std::nullopt, 5, day); };
    };
    // A well-formed id string that belongs to no item.
    const QString unknown = QStringLiteral("0b6c5a52-0000-4000-8000-000000000000");

    // An empty item id is refused too, shown in the message as "".
    expectEachRefused(*s.db, {
        {"an id no item has", transfer(unknown), unknown + u" is not an item of this business"},
        {"no id at all", transfer(QString()), "\"\" is not an item of this business"},
        {"another business's item", transfer(theirs), "Their rice is not an item of this business"},
        {"a removed item", transfer(oldDal), "The item Old dal has been removed"},
    });
    // The removed item's 10 units are still in the main store: no refused case touched them.
    EXPECT_EQ(s.repo.stockByGodown(oldDal), (QMap<QString, double>{{mainStore, 10}}));
    // The other business's stock is also unchanged.
    EXPECT_EQ(s.repo.stockByGodown(theirs), (QMap<QString, double>{{theirStore, 10}}));

    // The business's own live item still moves.
    transfer(s.riceId)();
    // 5 of the 10 units moved: 5 left in the main store and 5 in the back room.
    EXPECT_EQ(s.repo.stockByGodown(s.riceId), (QMap<QString, double>{{mainStore, 5}, {backRoom, 5}}));
}

// A fresh shop, for figures that are negative or large but still allowed.
TEST(BadFigures, NegativeAdjustmentsAndLargeButPossibleFiguresStay)
{
    fixtures::Shop s;
    // A negative adjustment is allowed, and stock may drop below zero: 0 − 3 gives −3.
    s.repo.adjustStock(s.bizId, s.riceId, std::nullopt, day, std::nullopt, -3, "Damaged");
    EXPECT_EQ(s.repo.item(s.riceId)->stock, -3);

    // 1000 × 9.99e8 = 9.99e11, far under the 1e13 limit, so the sale saves.
    Doc big = saleOf(s, rice(1000, 9.99e8));   // close to a hundred crore
    s.repo.saveDoc(big);
    // The total exceeds 9e11 whether or not the line's 5 % tax is added.
    EXPECT_GT(big.total, 9e11);
    // 9e12 is under the 1e13 limit, so the payment is recorded.
    Payment p = paymentOf(s, 9e12);
    EXPECT_FALSE(s.repo.recordPayment(p).isEmpty());

    // Splits of 0 and below are still skipped, as before: the bill is saved unpaid.
    Doc unpaid = saleOf(s, rice(1, 100));
    // A split of 0 is skipped rather than refused; only a negative split is an error, as the
    // earlier case showed.
    s.repo.saveDoc(unpaid, {PaySplit{.mode = QStringLiteral("cash"), .amount = 0}});
    EXPECT_EQ(unpaid.paid, 0);
}

TEST(BadFigures, TheDatabaseRefusesNonFiniteNumbersItself)
{
    // A test database with no repository, so only the database layer's own checks apply.
    fixtures::TestDb t;
    // Both the insert and a plain query that binds the value must throw DbError for NaN and for
    // either infinity.
    for (const double v : {nan, inf, -inf}) {
        EXPECT_THROW(t.db->insert("parties", {{"business_id", "b"}, {"name", "x"}, {"opening_balance", v}}), DbError);
        EXPECT_THROW((void)t.db->query("SELECT ?", {v}), DbError);
    }
    // None of the refused inserts left a party row.
    EXPECT_EQ(t.db->scalar("SELECT COUNT(*) FROM parties").toLongLong(), 0);
}

// ---------------------------------------------------------------------------------------------
// A row and its audit line commit together

TEST(AuditedWrites, AFailedAuditLeavesNoRowBehind)
{
    // A fresh shop, for a test that a failed audit line undoes the row written with it.
    fixtures::Shop s;
    // Saved before the trigger exists, so there is a party for the update and delete below.
    const QString ravi = s.repo.saveParty(Party{.businessId = s.bizId, .name = "Ravi"});
    // Every insert into audit_log is now aborted, so any write that logs an audit line must fail
    // as a whole.
    s.db->exec("CREATE TRIGGER fail_audit BEFORE INSERT ON audit_log "
               "BEGIN SELECT RAISE(ABORT, 'audit failed'); END");
    // Row counts alone would not catch a soft delete, so live rows of parties and items are
    // counted too.
    const auto before = rowCounts(*s.db);
    const qint64 live = s.db->scalar("SELECT COUNT(*) FROM parties WHERE deleted_at IS NULL").toLongLong();
    const qint64 liveItems = s.db->scalar("SELECT COUNT(*) FROM items WHERE deleted_at IS NULL").toLongLong();
    // The fixture's change counter starts at 0, so any change reported by a failed write shows up.
    s.changes = 0;

    // An insert, an update, a party delete and an item delete must each throw DbError, since none
    // can write its audit line.
    EXPECT_THROW(s.repo.saveParty(Party{.businessId = s.bizId, .name = "Meena"}), DbError);
    Party renamed = *s.repo.party(ravi);
    renamed.name = "Ravi Kumar";
    EXPECT_THROW(s.repo.saveParty(renamed), DbError);
    EXPECT_THROW(s.repo.deleteParty(ravi), DbError);
    EXPECT_THROW(s.repo.deleteItem(s.soapId), DbError);

    // The counts show no insert survived, and the live counts show no soft delete did.
    EXPECT_EQ(rowCounts(*s.db), before);
    EXPECT_EQ(s.db->scalar("SELECT COUNT(*) FROM parties WHERE deleted_at IS NULL").toLongLong(), live);
    EXPECT_EQ(s.db->scalar("SELECT COUNT(*) FROM items WHERE deleted_at IS NULL").toLongLong(), liveItems);
    // The rename was undone together with its failed audit line.
    EXPECT_EQ(s.repo.party(ravi)->name, QStringLiteral("Ravi"));
    // Writes that failed reported no change.
    EXPECT_EQ(s.changes, 0);

    // Once the audit works again, a retry saves one party, not two.
    s.db->exec("DROP TRIGGER fail_audit");
    s.changes = 0;
    // The retry must write exactly one party: the failed attempt left no row behind for it to
    // duplicate.
    s.repo.saveParty(Party{.businessId = s.bizId, .name = "Meena"});
    EXPECT_EQ(s.db->scalar("SELECT COUNT(*) FROM parties WHERE name = 'Meena'").toLongLong(), 1);
    // Exactly one change for the one successful save.
    EXPECT_EQ(s.changes, 1);
}

// ---------------------------------------------------------------------------------------------
// Search texts

TEST(SearchTexts, HugeTextsAndNulCharactersStillSearch)
{
    // A fresh shop, for tests of how search handles very long texts and NUL characters.
    fixtures::Shop s;
    Doc bill = saleOf(s, rice(1, 300));
    // One saved bill, so the document search has something to find.
    s.repo.saveDoc(bill);
    // Longer than 50,000 characters; the case name says that is the bound.
    const QString huge(60000, QChar(u'a'));
    struct Case {
        const char* name;
        QString text;
        qsizetype parties;
        qsizetype items;
        qsizetype docs;
    };
    // Expected counts: a long text that starts with a name still finds the customer and their
    // bill, NULs inside or before a text are ignored, and a text of only NULs and blanks matches
    // like a blank search.
    const std::vector<Case> cases{
        {"over 50,000 characters", huge, 0, 0, 0},
        {"multi-byte characters past the limit", QString(30000, QChar(0x0905)), 0, 0, 0},
        {"a long text that starts with a name", QStringLiteral("Asha") + QString(500, QChar(u' ')) + huge, 1, 0, 1},
        {"a NUL inside the text", QStringLiteral("As") + QChar(0) + QStringLiteral("ha"), 1, 0, 1},
        {"a NUL before the text", QChar(0) + QStringLiteral("Soap"), 0, 1, 0},
        {"only NULs and blanks", QString(3, QChar(0)) + QStringLiteral("  "), 2, 3, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each search must return the expected number of rows, without error or hang, for each of
        // the three lists.
        EXPECT_EQ(s.repo.parties(s.bizId, {.search = c.text}).size(), c.parties);
        EXPECT_EQ(s.repo.items(s.bizId, {.search = c.text}).size(), c.items);
        EXPECT_EQ(s.repo.docs(s.bizId, {.search = c.text}).size(), c.docs);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Two copies of the program saving at once

namespace {

TEST(TwoWriters, SavingAtOnceWaitsInsteadOfFailing)
{
    // A temporary directory, so the database file here is shared only by the two writers below.
    testenv::TempDir dir;
    const QString path = dir.file(QStringLiteral("kestrune.db"));
    QString bizId;
    QString riceId;
    {
        // Setup uses its own connection, which is closed at the end of this block, before either
        // writer opens the file.
        auto db = Db::open(path);
        Repo repo(*db);
        bizId = repo.createBusiness(Business{.name = QStringLiteral("Lotus Traders")});
        // 1000 units of opening stock, so at the default of 100 saves each, 200 bills leave 800.
        riceId = repo.saveItem(Item{.businessId = bizId, .name = QStringLiteral("Rice"), .salePrice = 50}, {.openingStock = 1000});
    }
    // Each writer has its own connection, as a second copy of the program would. A few hundred saves
    // each overlap many times; KESTRUNE_WRITER_SAVES raises the count for a longer run by hand.
    const int saves = qEnvironmentVariableIsSet("KESTRUNE_WRITER_SAVES") ? qEnvironmentVariableIntValue("KESTRUNE_WRITER_SAVES")
                                                                          : 100;
    // Atomic because both threads increment it; the messages list is guarded by the mutex below.
    std::atomic<int> failures{0};
    QStringList messages;
    std::mutex messagesLock;
    // Each thread opens its own Db and Repo on the same file; they share no connection.
    const auto writer = [&](const QString& name) {
        auto db = Db::open(path);
        Repo repo(*db);
        for (int i = 0; i < saves; ++i) {
            try {
                // The loop index gives each party its own name, one party per pass.
                repo.saveParty(Party{.businessId = bizId, .name = name + QString::number(i)});
                Doc bill = repo.newDoc(bizId, DocType::sale);
                // With no number set, the save assigns one inside its write, so the two writers
                // cannot pick the same number.
                bill.number.clear();   // numbered inside the save, where the other writer waits
                bill.lines.append(DocLine{.itemId = riceId, .name = QStringLiteral("Rice"), .qty = 1, .rate = 50});
                // The cash split covers the whole 50 on the line.
                repo.saveDoc(bill, {PaySplit{.mode = QStringLiteral("cash"), .amount = 50}});
            } catch (const std::exception& e) {
                ++failures;
                // QStringList is not safe to write from two threads at once, hence the lock.
                const std::lock_guard lock(messagesLock);
                messages << QString::fromUtf8(e.what());
            }
        }
    };
    // Both writers start at once, so their saves overlap.
    std::thread first(writer, QStringLiteral("A"));
    std::thread second(writer, QStringLiteral("B"));
    first.join();
    second.join();

    // On failure, the collected messages are printed with the count.
    EXPECT_EQ(failures.load(), 0) << messages.join(u'\n').toStdString();
    auto db = Db::open(path);
    // Every save from both writers is stored: 2 × 100 = 200 documents at the default count.
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM documents").toLongLong(), 2 * saves);
    // As many distinct numbers as documents: no two saves got the same number.
    EXPECT_EQ(db->scalar("SELECT COUNT(DISTINCT number) FROM documents").toLongLong(), 2 * saves);
    // One party per pass of each writer.
    EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM parties").toLongLong(), 2 * saves);
    // Each bill took one unit: 1000 − 2 × saves.
    EXPECT_EQ(Repo(*db).item(riceId)->stock, 1000 - 2 * saves);
}

} // namespace
