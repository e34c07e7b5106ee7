// The GST book: which stored documents it takes, how their lines, charges and places of supply are
// converted, and that loading it costs the same number of statements whatever the period holds.
#include "gst_fixture.h"

#include "core/business.h"
#include "core/errors.h"
#include "core/item.h"
#include "core/party.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>

namespace {

using gstfix::GstShop;
using gstfix::numbered;
using gstfix::numbersOf;

// Of the sales saved, cancelled, deleted and draft documents and the one dated after the period
// are left out. A converted sale stays. Quotations are not sales, and purchases go to their own
// list.
TEST(GstBook, HoldsOnlyOpenAndConvertedLedgerDocumentsOfThePeriod)
{
    GstShop s;
    const auto line = GstShop::line(QStringLiteral("Rice"), 10, 50, 5);
    s.save(numbered(s.doc(DocType::sale, s.registeredId, {line}, QDate(2024, 12, 1)), QStringLiteral("OPEN-FIRST")));
    s.save(numbered(s.doc(DocType::sale, s.registeredId, {line}, QDate(2024, 12, 31)), QStringLiteral("OPEN-LAST")));
    const QString cancelled = s.save(numbered(s.doc(DocType::sale, s.registeredId, {line}), QStringLiteral("CANCELLED")));
    s.repo.cancelDoc(cancelled);
    const QString deleted = s.save(numbered(s.doc(DocType::sale, s.registeredId, {line}), QStringLiteral("DELETED")));
    s.repo.deleteDoc(deleted);
    s.save(numbered(s.doc(DocType::quotation, s.registeredId, {line}), QStringLiteral("QUOTE")));
    const QString draft = s.save(numbered(s.doc(DocType::sale, s.registeredId, {line}), QStringLiteral("DRAFT")));
    // The draft and converted statuses are written straight into the table, without going through
    // save.
    s.db->exec(QStringLiteral("UPDATE documents SET status = 'draft' WHERE id = ?"), {draft});
    const QString converted = s.save(numbered(s.doc(DocType::sale, s.registeredId, {line}), QStringLiteral("CONVERTED")));
    s.db->exec(QStringLiteral("UPDATE documents SET status = 'converted' WHERE id = ?"), {converted});
    s.save(numbered(s.doc(DocType::sale, s.registeredId, {line}, QDate(2025, 1, 1)), QStringLiteral("NEXT-DAY")));
    s.save(numbered(s.doc(DocType::purchase, s.supplierId, {line}), QStringLiteral("BILL-1")));

    const GstBook book = s.book();
    // The converted sale, saved without a date, is expected between the first and last day of the
    // period.
    EXPECT_EQ(numbersOf(book.sales), (QStringList{QStringLiteral("OPEN-FIRST"), QStringLiteral("CONVERTED"),
                                                  QStringLiteral("OPEN-LAST")}));
    EXPECT_EQ(numbersOf(book.purchases), QStringList{QStringLiteral("BILL-1")});
    EXPECT_TRUE(book.saleReturns.empty());
    EXPECT_EQ(book.gstin(), gstfix::homeGstin);
}

TEST(GstBook, DropsDeletedLinesAndKeepsLineOrderThenCharges)
{
    GstShop s;
    Doc d = s.doc(DocType::sale, s.registeredId,
                  {GstShop::line(QStringLiteral("Rice"), 1, 100, 5), GstShop::line(QStringLiteral("Dal"), 1, 100, 5),
                   GstShop::line(QStringLiteral("Salt"), 1, 10, 0)});
    // A taxed charge, added after the lines, which must appear after every line.
    d.charges = {Charge{.name = QStringLiteral("Freight"), .amount = 40, .taxRate = 18}};
    const QString id = s.save(d);
    // Marks the Dal line deleted by setting its deleted_at, leaving the row in the table.
    s.db->exec(QStringLiteral("UPDATE document_lines SET deleted_at = '2024-12-11' WHERE document_id = ? AND name = 'Dal'"),
               {id});

    // Reloads the book on each call, so each check sees the current table contents.
    const auto names = [&] {
        const GstBook book = s.book();
        QStringList out;
        for (const GstLine& l : book.sales.at(0).lines)
            out << l.name;
        return out;
    };
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Rice"), QStringLiteral("Salt"), QStringLiteral("Freight")}));

    // Lines follow their stored position, whatever order the rows were written in; charges stay last.
    s.db->exec(QStringLiteral("UPDATE document_lines SET sort = 10 - sort WHERE document_id = ?"), {id});
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Salt"), QStringLiteral("Rice"), QStringLiteral("Freight")}));
}

// Statements the connection starts while f runs.
template <class F>
int statementsDuring(Db& db, F f)
{
    int count = 0;
    // SQLITE_TRACE_STMT calls back as each statement starts, with its SQL text, and passes &count
    // as ctx.
    sqlite3_trace_v2(
        db.raw(), SQLITE_TRACE_STMT,
        [](unsigned, void* ctx, void*, void* sql) {
            const char* text = static_cast<const char*>(sql);
            // SQLite reports each trigger it enters as a text starting with "--". Those calls are
            // skipped, so only statements the code runs itself are counted.
            if (!(text[0] == '-' && text[1] == '-')) // trigger lines are not statements of their own
                ++*static_cast<int*>(ctx);
            return 0;
        },
        &count);
    f();
    // Tracing is turned off again, so later statements on the connection are not counted into a
    // stale local.
    sqlite3_trace_v2(db.raw(), 0, nullptr, nullptr);
    return count;
}

TEST(GstBook, LoadsWithTheSameNumberOfStatementsForOneOrTwoHundredInvoices)
{
    // Builds a fresh shop per count, so the two runs differ only in how many invoices they hold.
    const auto statementsFor = [](int invoices) {
        GstShop s;
        // All documents are saved in a single transaction; only the book load afterwards is
        // traced.
        s.db->tx([&] {
            for (int i = 0; i < invoices; ++i) {
                // Buyers alternate between registered and unregistered parties, so both kinds
                // appear in the period.
                const QString inv = s.save(s.doc(DocType::sale, i % 2 ? s.registeredId : s.unregisteredId,
                                                 {GstShop::line(QStringLiteral("Rice"), 1 + i, 50, 5),
                                                  GstShop::line(QStringLiteral("Soap"), 2, 40, 18)}));
                // Every invoice also has a credit note against it, so the invoice totals are looked up too.
                Doc note = s.doc(DocType::saleReturn, s.unregisteredId, {GstShop::line(QStringLiteral("Rice"), 1, 50, 5)});
                note.refDocId = inv;
                s.save(note);
            }
        });
        GstBook book;
        // Only the call to s.book() is traced.
        const int n = statementsDuring(*s.db, [&] { book = s.book(); });
        EXPECT_EQ(int(book.sales.size()), invoices);
        EXPECT_EQ(book.origTotals.size(), invoices);
        return n;
    };
    // Equal counts for one and for 200 invoices mean the book loads everything in a fixed number
    // of queries, never one per document.
    EXPECT_EQ(statementsFor(1), statementsFor(200));
}

TEST(GstBook, UnknownBusinessFails)
{
    GstShop s;
    // An id that names no business throws ValidationError instead of yielding an empty book.
    EXPECT_THROW((void)gst_export::loadGstBook(s.repo, QStringLiteral("no-such-business"), QDate(2024, 12, 1),
                                               QDate(2024, 12, 31)),
                 ValidationError);
}

TEST(GstBook, InclusiveLineIsTakenWithoutItsTaxAndCompositionDealersCarryNoRate)
{
    struct Case {
        const char* gstType;
        double rate, gross, taxable;
    };
    // With regular GST, the inclusive price 118 at 18% is taken as 118 / 1.18 = 100 before tax. A
    // composition dealer carries no rate, and the line keeps its 118 as both gross and taxable.
    for (const Case c : {Case{"regular", 18, 100.00, 100.00}, Case{"composition", 0, 118.00, 118.00}}) {
        SCOPED_TRACE(c.gstType);
        GstShop s{QString::fromLatin1(c.gstType)};
        DocLine inclusive = GstShop::line(QStringLiteral("Shirt"), 1, 118, 18, QStringLiteral("6205"), QStringLiteral("PCS"));
        inclusive.priceInclTax = true;
        s.save(s.doc(DocType::sale, s.registeredId, {inclusive}));
        const GstBook book = s.book();
        ASSERT_EQ(book.sales.size(), 1u);
        const GstLine& l = book.sales[0].lines[0];
        EXPECT_EQ(l.rate, c.rate);
        EXPECT_DOUBLE_EQ(l.gross, c.gross);
        EXPECT_DOUBLE_EQ(l.taxable, c.taxable);
    }
}

TEST(GstBook, LinesFromStoredLines)
{
    struct Case {
        const char* name;
        DocLine line;
        bool regular, serviceItem;
        double rate, gross;
        QString hsn;
        bool isService;
    };
    // Each case gives lineFrom a stored line and the regular and service-item flags. The
    // expectations show that a gross below its taxable value is raised to the taxable value (90
    // becomes 100). They also show an HSN trimmed of blanks, and the rate zeroed outside regular
    // GST. The taxable value is always passed through unchanged.
    const Case cases[] = {
        {"exclusive line keeps its gross",
         DocLine{.name = QStringLiteral("Rice"), .hsn = QStringLiteral("1006"), .taxRate = 5, .gross = 200, .taxable = 180,
                 .cgst = 4.5, .sgst = 4.5},
         true, false, 5, 200, QStringLiteral("1006"), false},
        {"gross never below taxable",
         DocLine{.name = QStringLiteral("Odd"), .taxRate = 5, .gross = 90, .taxable = 100}, true, false, 5, 100, {}, false},
        {"inclusive without tax keeps its gross",
         DocLine{.name = QStringLiteral("Free"), .priceInclTax = true, .taxRate = 0, .gross = 50, .taxable = 50}, true,
         false, 0, 50, {}, false},
        {"SAC with blanks is a service",
         DocLine{.name = QStringLiteral("Repair"), .hsn = QStringLiteral(" 9983 "), .taxRate = 18, .gross = 10,
                 .taxable = 10, .igst = 1.8},
         true, false, 18, 10, QStringLiteral("9983"), true},
        {"line of a service item",
         DocLine{.name = QStringLiteral("Delivery"), .taxRate = 18, .gross = 50, .taxable = 50}, true, true, 18, 50, {},
         true},
        {"no rate outside regular GST",
         DocLine{.name = QStringLiteral("Rice"), .taxRate = 5, .cessRate = 1, .gross = 100, .taxable = 100}, false, false,
         0, 100, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GstLine l = gst_export::lineFrom(c.line, c.regular, c.serviceItem);
        EXPECT_EQ(l.rate, c.rate);
        EXPECT_DOUBLE_EQ(l.gross, c.gross);
        EXPECT_EQ(l.hsn, c.hsn);
        EXPECT_EQ(l.isService, c.isService);
        EXPECT_FALSE(l.isCharge);
        EXPECT_DOUBLE_EQ(l.taxable, c.line.taxable);
    }
}

TEST(GstBook, ChargesBecomeServiceLinesWithTheirTaxSplit)
{
    // Three charges: a 0.004 amount, a one-paisa amount with no tax, and a negative 18% charge.
    Doc d(QStringLiteral("b"), DocType::sale);
    d.charges = {Charge{.name = QStringLiteral("Tiny"), .amount = 0.004, .taxRate = 18},
                 Charge{.name = QStringLiteral("Paisa"), .amount = 0.01},
                 Charge{.name = QStringLiteral("Discount back"), .amount = -50, .taxRate = 18}};
    // recalc fills in each charge's tax before chargeLines reads them.
    d.recalc(false);
    const QList<GstLine> intra = gst_export::chargeLines(d, {}, true);
    // Only two lines come back: the 0.004 charge is left out, and the 0.01 one is kept.
    ASSERT_EQ(intra.size(), 2);
    EXPECT_EQ(intra[0].name, QStringLiteral("Paisa"));
    const GstLine& back = intra[1];
    EXPECT_DOUBLE_EQ(back.taxable, -50);
    // At 18%, -50 splits into -4.5 CGST and -4.5 SGST for an intra-state document.
    EXPECT_DOUBLE_EQ(back.cgst, -4.5);
    EXPECT_DOUBLE_EQ(back.sgst, -4.5);
    EXPECT_DOUBLE_EQ(back.igst, 0);
    EXPECT_TRUE(back.isService && back.isCharge);
    EXPECT_TRUE(back.hsn.isEmpty() && back.unit.isEmpty());

    // With IGST the whole -9 goes to IGST. Passing false as the last argument gives a zero rate
    // and no IGST, as lines outside regular GST have.
    d.isIgst = true;
    d.recalc(false);
    EXPECT_DOUBLE_EQ(gst_export::chargeLines(d, {}, true)[1].igst, -9);
    EXPECT_DOUBLE_EQ(gst_export::chargeLines(d, {}, false)[1].igst, 0);
    EXPECT_EQ(gst_export::chargeLines(d, {}, false)[1].rate, 0);
}

TEST(GstBook, PlaceOfSupplyFallsBackFromDocumentToPartyToBusiness)
{
    const Business home{.name = QStringLiteral("Home"), .stateCode = QStringLiteral("27")};
    const Party party{.name = QStringLiteral("P"), .stateCode = QStringLiteral("9")};
    struct Case {
        const char* name;
        std::optional<QString> stored, gstin;
        const Party* party;
        QString pos;
    };
    // The stored place wins even when the party's GSTIN names another state, and a single digit is
    // padded: "7" becomes "07". Next comes the party GSTIN's first two digits, then the party's
    // state code, then the business's. A GSTIN whose prefix is no state, and a stored place that
    // is only blanks, both fall through.
    const Case cases[] = {
        {"stored one digit", QStringLiteral("7"), gstfix::otherStateGstin, &party, QStringLiteral("07")},
        {"stored with blanks", QStringLiteral(" 33 "), {}, nullptr, QStringLiteral("33")},
        {"party GSTIN", {}, QStringLiteral("27AAACB2230M1ZW"), &party, QStringLiteral("27")},
        {"GSTIN of no state", {}, QStringLiteral("99XYZ"), &party, QStringLiteral("09")},
        {"party state", QStringLiteral("  "), {}, &party, QStringLiteral("09")},
        {"business state", {}, {}, nullptr, QStringLiteral("27")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d(QStringLiteral("b"), DocType::sale);
        d.placeOfSupply = c.stored;
        d.partyGstin = c.gstin;
        EXPECT_EQ(gst_export::posFor(d, c.party, home), c.pos);
    }
    // With no document place, no party and an empty business, the result is an empty string.
    EXPECT_EQ(gst_export::posFor(Doc(QStringLiteral("b"), DocType::sale), nullptr, Business{}), QString());
}

TEST(GstBook, FindsServiceItemsEvenDeletedAndThePartiesPlaceOfSupply)
{
    GstShop s;
    const QString service = s.repo.saveItem(Item{.businessId = s.bizId, .name = QStringLiteral("Installation"),
                                                 .type = QStringLiteral("service"), .taxRate = 18});
    // The item is deleted before the sale is saved, yet its line must still count as a service.
    s.repo.deleteItem(service);
    DocLine l = GstShop::line(QStringLiteral("Installation"), 1, 500, 18, QString(), QString());
    l.itemId = service;
    Doc d = s.doc(DocType::sale, s.unregisteredId, {l});
    s.save(d);
    const GstBook book = s.book();
    ASSERT_EQ(book.sales.size(), 1u);
    EXPECT_TRUE(book.sales[0].lines[0].isService);
    // With no stored place of supply and no GSTIN, the place comes from the party's state.
    EXPECT_EQ(book.sales[0].pos, QStringLiteral("29")); // the unregistered buyer's own state
}

TEST(GstBook, KeepsTheTotalOfEveryInvoiceACreditNoteRefersTo)
{
    GstShop s;
    const QString earlier = s.save(s.doc(DocType::sale, s.unregisteredId,
                                         {GstShop::line(QStringLiteral("TV"), 1, 150000, 0)}, QDate(2024, 10, 5)));
    // A cancelled invoice is left out of the sales but can still be referred to by a note.
    s.repo.cancelDoc(earlier);
    // Notes of a cancelled invoice and of one deleted for good, as files written before returns were
    // tied to their bills hold them: no write makes them now.
    const QString note = s.save(s.doc(DocType::saleReturn, s.unregisteredId, {GstShop::line(QStringLiteral("TV"), 1, 5000, 0)}));
    const QString orphan = s.save(s.doc(DocType::saleReturn, s.unregisteredId, {GstShop::line(QStringLiteral("TV"), 1, 10, 0)}));
    // The references are written straight into the table: one to the cancelled invoice, one to an
    // id no document has.
    for (const auto& [id, ref] : {std::pair{note, earlier}, std::pair{orphan, QStringLiteral("gone")}})
        s.db->exec(QStringLiteral("UPDATE documents SET ref_doc_id = ? WHERE id = ?"), {ref, id});

    const GstBook book = s.book();
    // Both notes stay in the book. Only the invoice that exists gets a total, and the dangling
    // reference adds none.
    EXPECT_EQ(book.saleReturns.size(), 2u);
    EXPECT_EQ(book.origTotals.size(), 1);
    EXPECT_DOUBLE_EQ(book.origTotals.value(earlier), 150000);
}

TEST(GstBook, ExpensesWithTaxAndRatesOfADocument)
{
    GstShop s;
    // Three expenses with tax amounts of 0.004, -0.005 and 18.
    for (const double tax : {0.004, -0.005, 18.0}) {
        Expense e{.businessId = s.bizId, .date = QDate(2024, 12, 5).startOfDay(), .amount = 118, .taxRate = 18,
                  .taxAmount = tax};
        s.repo.saveExpense(e);
    }
    // An income entry with tax, which must not appear among the expenses.
    Expense income{.businessId = s.bizId, .date = QDate(2024, 12, 5).startOfDay(), .amount = 50, .taxAmount = 9,
                   .isIncome = true};
    s.repo.saveExpense(income);
    const GstBook book = s.book();
    // The three expenses are listed and the income is not.
    EXPECT_EQ(book.expenses.size(), 3);
    QList<double> kept;
    // gstExpenses leaves out the 0.004 tax amount but keeps both -0.005 and 18.
    for (const Expense& e : book.gstExpenses())
        kept << e.taxAmount;
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (QList<double>{-0.005, 18.0}));

    GstDoc d{.doc = Doc(QStringLiteral("b"), DocType::sale)};
    // Two lines at 18%, one at 5%, and a zero-rate charge, which byRate groups with rate 0 as
    // well.
    d.lines = {GstLine{.rate = 18, .taxable = 100, .cgst = 9, .sgst = 9}, GstLine{.rate = 5, .taxable = 10},
               GstLine{.rate = 18, .taxable = 50, .cgst = 4.5, .sgst = 4.5}, GstLine{.rate = 0, .taxable = 7, .isCharge = true}};
    const auto rates = d.byRate();
    // Groups come in ascending order of rate. The 18% group sums taxable 100 + 50 = 150 and CGST 9
    // + 4.5 = 13.5.
    ASSERT_EQ(rates.size(), 3u);
    EXPECT_EQ(rates[0].first, 0);
    EXPECT_EQ(rates[1].first, 5);
    EXPECT_EQ(rates[2].first, 18);
    EXPECT_DOUBLE_EQ(rates[2].second.txval, 150);
    EXPECT_DOUBLE_EQ(rates[2].second.camt, 13.5);
    // The total taxable value adds every line, the charge included: 100 + 10 + 50 + 7 = 167.
    EXPECT_DOUBLE_EQ(d.totals().txval, 167);
}

} // namespace
