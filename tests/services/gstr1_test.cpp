// GSTR-1: how sales and sale returns are sorted into the return's tables, the HSN rows, the documents
// issued and the warnings.
#include "gst_fixture.h"

#include "services/gst_export/gstr1.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using gstfix::GstShop;
using gstfix::numbered;
using gstfix::numbersOf;

// Every test builds the return the same way. The book for the period goes in behind a shared const
// pointer, and the document series are counted over the same first and last dates, so both parts
// see one period. Both dates default to the month most tests save into.
Gstr1 gstr1Of(GstShop& s, const QDate& first = QDate(2024, 12, 1), const QDate& last = QDate(2024, 12, 31))
{
    return gst_export::buildGstr1(std::make_shared<const GstBook>(s.book(first, last)),
                                  gst_export::docSeries(s.repo, s.bizId, first, last));
}

TEST(Gstr1, SortsSalesByBuyerRegistrationAndValue)
{
    GstShop s;
    // Each line is one fridge at the given value with 18 % tax, so the tax-inclusive total is
    // value × 1.18.
    const auto line = [](double rate) { return GstShop::line(QStringLiteral("Fridge"), 1, rate, 18); };
    // 84,745.76 + 18 % comes to 1,00,000.00 exactly; one paisa more of value comes to 1,00,000.01.
    s.save(numbered(s.doc(DocType::sale, s.unregisteredId, {line(84745.76)}, QDate(2024, 12, 2), true), QStringLiteral("B2CS-LIMIT")));
    // 84,745.77 × 1.18 = 1,00,000.0086, just over the limit. As an inter-state sale to an
    // unregistered buyer, it is reported on its own in B2CL.
    s.save(numbered(s.doc(DocType::sale, s.unregisteredId, {line(84745.77)}, QDate(2024, 12, 3), true), QStringLiteral("B2CL-OVER")));
    // A valid registered buyer sends a sale to B2B whatever its value; 5,00,000 is far above the
    // B2CL limit and still lands there.
    s.save(numbered(s.doc(DocType::sale, s.registeredId, {line(500000)}, QDate(2024, 12, 4), true), QStringLiteral("B2B-BIG")));
    Doc badGstin = s.doc(DocType::sale, s.unregisteredId, {line(100)}, QDate(2024, 12, 5));
    // The stored GSTIN has padding and lower case, and it fails validation. The sale is then
    // treated as if no GSTIN were given.
    badGstin.partyGstin = QStringLiteral(" 27aapfu0939f1zx "); // wrong check character
    s.save(numbered(badGstin, QStringLiteral("BAD-GSTIN")));
    // Not flagged inter-state, but its place of supply (29) is not the home state (27).
    Doc byPlace = s.doc(DocType::sale, std::nullopt, {line(127118.65)}, QDate(2024, 12, 6));
    byPlace.placeOfSupply = QStringLiteral("29");
    s.save(numbered(byPlace, QStringLiteral("B2CL-PLACE")));

    const Gstr1 r = gstr1Of(s);
    EXPECT_EQ(numbersOf(r.b2b), QStringList{QStringLiteral("B2B-BIG")});
    EXPECT_EQ(numbersOf(r.b2cl), (QStringList{QStringLiteral("B2CL-OVER"), QStringLiteral("B2CL-PLACE")}));
    // Both remaining sales fall to B2CS. The limit sale is an IGST row keyed by place of supply 29
    // and rate 18. The bad-GSTIN sale is an intra-state row.
    ASSERT_EQ(r.b2cs.size(), 2);
    EXPECT_TRUE(r.b2cs[0].isIgst);
    EXPECT_EQ(r.b2cs[0].pos, QStringLiteral("29"));
    EXPECT_EQ(r.b2cs[0].rate, 18);
    EXPECT_DOUBLE_EQ(r.b2cs[0].amt.txval, 84745.76);
    EXPECT_FALSE(r.b2cs[1].isIgst); // the bad GSTIN, reported as an intra-state B2C sale
    // The warning shows the GSTIN trimmed and upper-cased, as it is compared, not as it was typed.
    EXPECT_TRUE(r.warnings.contains(
        QStringLiteral("BAD-GSTIN: GSTIN \"27AAPFU0939F1ZX\" is not valid, reported as unregistered (B2C).")));
}

TEST(Gstr1, WithoutHomeStateOnlyTheFlagMakesASaleInterState)
{
    GstShop s;
    // Clearing state_code on the business row removes the home state before the book is read.
    // Place of supply 29 then has nothing to differ from.
    s.db->exec(QStringLiteral("UPDATE businesses SET state_code = NULL WHERE id = ?"), {s.bizId});
    // 1,50,000 at 0 % would be over the B2CL limit if it counted as inter-state.
    Doc d = s.doc(DocType::sale, std::nullopt, {GstShop::line(QStringLiteral("Sofa"), 1, 150000, 0)});
    d.placeOfSupply = QStringLiteral("29");
    s.save(d);
    const Gstr1 r = gstr1Of(s);
    // With no home state and the flag off, the sale is intra-state and so never B2CL.
    EXPECT_TRUE(r.b2cl.empty());
    ASSERT_EQ(r.b2cs.size(), 1);
    EXPECT_FALSE(r.b2cs[0].isIgst);
}

TEST(Gstr1, CreditNotesGoToCdnrCdnurOrAreNettedIntoB2cs)
{
    GstShop s;
    // A 1,50,000 inter-state sale to an unregistered buyer, dated before the period. It is over
    // the limit, so notes against it are judged as B2CL-sized.
    const QString big = s.save(s.doc(DocType::sale, s.unregisteredId,
                                     {GstShop::line(QStringLiteral("Sofa"), 1, 150000, 0)}, QDate(2024, 11, 20), true));
    // Each note returns one 5,000 sofa at 0 % in the period. The caller picks the party, the
    // inter-state flag and the invoice referenced.
    const auto note = [&](const std::optional<QString>& party, bool igst, const std::optional<QString>& ref,
                          const QString& number) {
        Doc n = s.doc(DocType::saleReturn, party, {GstShop::line(QStringLiteral("Sofa"), 1, 5000, 0)},
                      QDate(2024, 12, 8), igst);
        n.refDocId = ref;
        s.save(numbered(n, number));
    };
    // Unregistered, inter-state and referring to an over-limit invoice: this is the only case that
    // reaches CDNUR.
    note(s.unregisteredId, true, big, QStringLiteral("CN-UR-BIG"));
    // Without a referenced invoice there is nothing to judge against the limit, so the note is
    // netted into B2CS.
    note(s.unregisteredId, true, std::nullopt, QStringLiteral("CN-UR-NOREF"));
    // An intra-state note never goes to CDNUR, even when it references the large invoice.
    note(s.unregisteredId, false, big, QStringLiteral("CN-INTRA"));
    // A registered party sends the note to CDNR without any referenced invoice.
    note(s.registeredId, false, std::nullopt, QStringLiteral("CN-REG"));

    const Gstr1 r = gstr1Of(s);
    EXPECT_EQ(numbersOf(r.cdnr), QStringList{QStringLiteral("CN-REG")});
    EXPECT_EQ(numbersOf(r.cdnur), QStringList{QStringLiteral("CN-UR-BIG")});
    EXPECT_EQ(numbersOf(r.cdnB2cs), (QStringList{QStringLiteral("CN-UR-NOREF"), QStringLiteral("CN-INTRA")}));
    ASSERT_EQ(r.b2cs.size(), 2); // netted rows are negative: nothing was sold to them this month
    // Each netted note becomes its own negative 5,000 row, since no sale in the period shares its
    // key.
    EXPECT_DOUBLE_EQ(r.b2cs[0].amt.txval, -5000);
    EXPECT_DOUBLE_EQ(r.b2cs[1].amt.txval, -5000);
    // Credit notes are not checked one by one; only the HSN row they leave below zero is named.
    EXPECT_EQ(r.warnings, QStringList{QStringLiteral(
                              "HSN 1006 (KGS, 0 %): more returned than sold this period; quantity written as 0")});
}

TEST(Gstr1, ASaleAndItsFullReturnLeaveNoB2csRow)
{
    GstShop s;
    Doc sale = s.doc(DocType::sale, s.unregisteredId, {GstShop::line(QStringLiteral("Rice"), 10, 50, 5)});
    // The sale is 10 × 50 = 500 at 5 %, plus a 20 packing charge at 18 %.
    sale.charges = {Charge{.name = QStringLiteral("Packing"), .amount = 20, .taxRate = 18}};
    const QString id = s.save(sale);
    // The return copies the lines and charges and references the sale, so every B2CS key nets to
    // exactly zero.
    Doc back = s.doc(DocType::saleReturn, s.unregisteredId, sale.lines, QDate(2024, 12, 20));
    back.charges = sale.charges;
    back.refDocId = id;
    s.save(back);

    const Gstr1 r = gstr1Of(s);
    // Rows that net to zero are dropped, not written as 0.
    EXPECT_TRUE(r.b2cs.isEmpty());
    // The note itself is still listed among the notes netted into B2CS.
    EXPECT_EQ(r.cdnB2cs.size(), 1u);
    const TaxAmt net = r.netOutward();
    // Net outward = 500 + 20 − 500 − 20 = 0, and the tax cancels the same way.
    EXPECT_NEAR(net.txval, 0, 0.001);
    // Tolerances absorb floating-point drift from the 5 % and 18 % tax sums.
    EXPECT_NEAR(net.tax(), 0, 0.001);
}

TEST(Gstr1, HsnRowsByCodeUnitAndRate)
{
    GstShop s;
    // A registered buyer, so these rows go to the B2B HSN table. "kgs" and " KGS " both reach UQC
    // KGS, so the two sugar lines share code 1701, unit and rate.
    Doc d = s.doc(DocType::sale, s.registeredId,
                  {GstShop::line(QStringLiteral("Sugar"), 2, 45, 5, QStringLiteral("1701"), QStringLiteral("kgs")),
                   GstShop::line(QStringLiteral("Sugar loose"), 3, 44, 5, QStringLiteral("1701"), QStringLiteral(" KGS ")),
                   GstShop::line(QStringLiteral("Broom"), 4, 30, 5, QStringLiteral("9603"), QStringLiteral("BUNDLE")),
                   GstShop::line(QStringLiteral("Repair"), 1, 200, 18, QStringLiteral("9987"), QStringLiteral("HRS"))});
    // The freight charge has no code, so it makes its own row with an empty code.
    d.charges = {Charge{.name = QStringLiteral("Freight"), .amount = 100, .taxRate = 18}};
    s.save(d);
    // The unregistered sale feeds the B2C HSN table only.
    s.save(s.doc(DocType::sale, s.unregisteredId,
                 {GstShop::line(QStringLiteral("Sugar"), 1, 45, 5, QStringLiteral("1701"), QStringLiteral("KGS"))}));

    const Gstr1 r = gstr1Of(s);
    // B2B has four rows: 1701, 9603, 9987 and the uncoded freight.
    EXPECT_EQ(r.hsnB2b.rows().size(), 4);
    EXPECT_EQ(r.hsnB2c.rows().size(), 1);
    // The joined list adds the B2C 1701 row to the B2B one. Quantity is 2 + 3 + 1 = 6 and value is
    // 90 + 132 + 45 = 267, with the first description, "Sugar", kept.
    const QList<HsnRow> all = r.hsnAll();
    struct Want {
        QString hsn, uqc, desc;
        double rate, qty, txval;
    };
    // The expected order is by code, the empty code first. BUNDLE becomes OTH. The freight and
    // repair rows are written with UQC NA and quantity 0.
    const Want want[] = {
        {QString(), QStringLiteral("NA"), QStringLiteral("Freight"), 18, 0, 100},
        {QStringLiteral("1701"), QStringLiteral("KGS"), QStringLiteral("Sugar"), 5, 6, 267},
        {QStringLiteral("9603"), QStringLiteral("OTH"), QStringLiteral("Broom"), 5, 4, 120},
        {QStringLiteral("9987"), QStringLiteral("NA"), QStringLiteral("Repair"), 18, 0, 200},
    };
    ASSERT_EQ(all.size(), 4);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(all[i].hsn, want[i].hsn);
        EXPECT_EQ(all[i].uqc, want[i].uqc);
        EXPECT_EQ(all[i].desc, want[i].desc);
        EXPECT_EQ(all[i].rate, want[i].rate);
        EXPECT_DOUBLE_EQ(all[i].amt.qty, want[i].qty);
        EXPECT_DOUBLE_EQ(all[i].amt.txval, want[i].txval);
    }
}

TEST(Gstr1, UnitsToUqc)
{
    // Units are trimmed and upper-cased before lookup. A unit with no known code, including an
    // empty or blank one, becomes OTH.
    const std::pair<const char*, const char*> cases[] = {
        {"pcs ", "PCS"}, {"kgs", "KGS"}, {"Litre", "OTH"}, {"", "OTH"}, {"  ", "OTH"}, {"STRIP", "OTH"}, {"bdl", "BDL"},
    };
    for (const auto& [unit, uqc] : cases)
        EXPECT_EQ(gst_export::uqcFor(QString::fromLatin1(unit)), QString::fromLatin1(uqc)) << unit;
}

TEST(Gstr1, MergeHsnJoinsRowsAndSortsByCodeThenRate)
{
    // Rows merge only when code, unit and rate all match. The two 3401 PCS 18 % rows give 10 − 4 =
    // 6 and keep the first description, "Soap". The 5 % soap stays apart.
    const QList<HsnRow> rows = {
        HsnRow{.hsn = QStringLiteral("3401"), .desc = QStringLiteral("Soap"), .uqc = QStringLiteral("PCS"), .rate = 18, .amt = {.txval = 10}},
        HsnRow{.hsn = QStringLiteral("3401"), .desc = QStringLiteral("Soap"), .uqc = QStringLiteral("PCS"), .rate = 5, .amt = {.txval = 1}},
        HsnRow{.hsn = QStringLiteral("1006"), .desc = QStringLiteral("Rice"), .uqc = QStringLiteral("BAG"), .rate = 5, .amt = {.txval = 2}},
        HsnRow{.hsn = QStringLiteral("3401"), .desc = QStringLiteral("Soap bar"), .uqc = QStringLiteral("PCS"), .rate = 18, .amt = {.txval = -4}},
    };
    const QList<HsnRow> merged = gst_export::mergeHsn(rows);
    // Sorted by code and then by rate: 1006/5, 3401/5, 3401/18.
    ASSERT_EQ(merged.size(), 3);
    EXPECT_EQ(merged[0].hsn, QStringLiteral("1006"));
    EXPECT_EQ(merged[1].rate, 5);
    EXPECT_EQ(merged[2].desc, QStringLiteral("Soap"));
    EXPECT_DOUBLE_EQ(merged[2].amt.txval, 6);
}

TEST(Gstr1, WarnsAboutMissingPlaceHsnAndLongNumbers)
{
    GstShop s;
    // With no home state, a sale with no party has no place of supply to fall back on.
    s.db->exec(QStringLiteral("UPDATE businesses SET state_code = NULL WHERE id = ?"), {s.bizId});
    // The empty code and the 18-character number each add their own warning to this document.
    s.save(numbered(s.doc(DocType::sale, std::nullopt, {GstShop::line(QStringLiteral("Misc"), 1, 10, 5, QString())}),
                    QStringLiteral("INV-2024-25-000001")));
    // This note uses the line helper's default code. No sale of the period sold under it, so its
    // HSN row goes below zero.
    Doc note = s.doc(DocType::saleReturn, std::nullopt, {GstShop::line(QStringLiteral("Misc"), 1, 10, 5)});
    s.save(numbered(note, QStringLiteral("CREDITNOTE-000000042")));
    const Gstr1 r = gstr1Of(s);
    // Warnings from each document come first, in document order. The HSN-row warning comes after
    // them.
    EXPECT_EQ(r.warnings, (QStringList{
                              QStringLiteral("INV-2024-25-000001: place of supply missing."),
                              QStringLiteral("INV-2024-25-000001: HSN/SAC missing on some items."),
                              QStringLiteral("INV-2024-25-000001: number is longer than 16 characters; the portal files "
                                             "keep only the first 16."),
                              QStringLiteral("CREDITNOTE-000000042: number is longer than 16 characters; the portal "
                                             "files keep only the first 16."),
                              QStringLiteral("HSN 1006 (KGS, 5 %): more returned than sold this period; quantity "
                                             "written as 0"),
                          }));
}

TEST(Gstr1, TheB2clLimitIsTheOneInForceOnTheInvoiceDate)
{
    // Up to 31 July 2024 an unregistered inter-state invoice was reported on its own above 2,50,000;
    // from 1 August 2024 above 1,00,000. A credit note follows the date of the invoice it reverses.
    GstShop s;
    // Each sale is one 0 % sofa to the unregistered buyer, flagged inter-state, so the
    // tax-inclusive value equals the given value.
    const auto sale = [&](double value, const QDate& date, const QString& number) {
        return s.save(numbered(s.doc(DocType::sale, s.unregisteredId, {GstShop::line(QStringLiteral("Sofa"), 1, value, 0)},
                                     date, true),
                               number));
    };
    // 1,50,000 is under the earlier 2,50,000 limit, so it goes to B2CS.
    const QString july = sale(150000, QDate(2024, 7, 31), QStringLiteral("JUL-150K"));
    // Exactly at the limit is not above it, so B2CS.
    sale(250000, QDate(2024, 7, 30), QStringLiteral("JUL-250K"));
    // One paisa over the earlier limit, so B2CL.
    sale(250000.01, QDate(2024, 7, 29), QStringLiteral("JUL-OVER"));
    // Under the later 1,00,000 limit, 1,50,000 is above, so B2CL.
    const QString august = sale(150000, QDate(2024, 8, 1), QStringLiteral("AUG-150K"));
    // Exactly 1,00,000 stays in B2CS.
    sale(100000, QDate(2024, 8, 2), QStringLiteral("AUG-100K"));
    // Both notes are dated in the later period. Each is judged by the date of the invoice it
    // references, not by its own date.
    const auto note = [&](const QString& invoice, const QString& number) {
        Doc d = s.doc(DocType::saleReturn, s.unregisteredId, {GstShop::line(QStringLiteral("Sofa"), 1, 5000, 0)},
                      QDate(2024, 8, 20), true);
        d.refDocId = invoice;
        s.save(numbered(d, number));
    };
    // Its invoice was under the earlier limit, so the note nets into B2CS.
    note(july, QStringLiteral("CN-JUL"));
    // Its invoice was B2CL, so the note goes to CDNUR.
    note(august, QStringLiteral("CN-AUG"));

    const Gstr1 r = gstr1Of(s, QDate(2024, 7, 1), QDate(2024, 9, 30));
    EXPECT_EQ(numbersOf(r.b2cl), (QStringList{QStringLiteral("JUL-OVER"), QStringLiteral("AUG-150K")}));
    EXPECT_EQ(numbersOf(r.cdnur), QStringList{QStringLiteral("CN-AUG")});
    EXPECT_EQ(numbersOf(r.cdnB2cs), QStringList{QStringLiteral("CN-JUL")});
    ASSERT_EQ(r.b2cs.size(), 1);
    // All four amounts share one place of supply and rate, so they form a single row: 5,00,000 −
    // 5,000 = 4,95,000.
    EXPECT_DOUBLE_EQ(r.b2cs[0].amt.txval, 150000 + 250000 + 100000 - 5000);
    EXPECT_EQ(gst_export::b2clLimit(QDate(2024, 7, 31)), 250000);
    EXPECT_EQ(gst_export::b2clLimit(QDate(2024, 8, 1)), 100000);
}

TEST(Gstr1, AChargeFilesUnderItsOwnCodeAndOneWithoutIsNamed)
{
    GstShop s;
    Doc coded = s.doc(DocType::sale, s.registeredId, {GstShop::line(QStringLiteral("Cement"), 10, 390, 28, QStringLiteral("2523"))});
    // A charge carrying its own code files under it, with UQC NA and quantity 0.
    coded.charges = {Charge{.name = QStringLiteral("Freight"), .amount = 500, .taxRate = 18, .hsn = QStringLiteral("996511")}};
    s.save(numbered(coded, QStringLiteral("INV-6")));
    Doc bare = s.doc(DocType::sale, s.unregisteredId, {GstShop::line(QStringLiteral("Cement"), 1, 390, 28, QStringLiteral("2523"))});
    // Each uncoded charge is named separately, with its document number.
    bare.charges = {Charge{QStringLiteral("Freight"), 100, 18}, Charge{QStringLiteral("Packing"), 20, 18}};
    s.save(numbered(bare, QStringLiteral("INV-7")));
    Doc note = s.doc(DocType::saleReturn, s.registeredId, {GstShop::line(QStringLiteral("Cement"), 1, 390, 28, QStringLiteral("2523"))});
    // A note's charge is checked too, even at 0 %.
    note.charges = {Charge{QStringLiteral("Loading / unloading"), 50, 0}};
    s.save(numbered(note, QStringLiteral("CN-2")));

    const Gstr1 r = gstr1Of(s);
    EXPECT_EQ(r.warnings, (QStringList{
                              QStringLiteral("INV-7: Freight has no HSN/SAC code; the portal refuses the file"),
                              QStringLiteral("INV-7: Packing has no HSN/SAC code; the portal refuses the file"),
                              QStringLiteral("CN-2: Loading / unloading has no HSN/SAC code; the portal refuses the file"),
                          }));
    const QList<HsnRow> rows = r.hsnAll();
    const auto freight = std::find_if(rows.begin(), rows.end(), [](const HsnRow& h) { return h.hsn == u"996511"; });
    ASSERT_NE(freight, rows.end());
    EXPECT_EQ(freight->uqc, QStringLiteral("NA"));
    EXPECT_EQ(freight->desc, QStringLiteral("Freight"));
    EXPECT_DOUBLE_EQ(freight->amt.txval, 500);
    EXPECT_DOUBLE_EQ(freight->amt.qty, 0);
}

// A code the portal refuses, stored before codes were checked or brought back by a restore, is named
// once per document, on items and charges alike.
TEST(Gstr1, AStoredCodeThatIsNotTwoToEightDigitsIsNamed)
{
    GstShop s;
    // "abc" appears on two items but is named once for this document. The 20-digit code is too
    // long.
    Doc old = s.doc(DocType::sale, s.registeredId,
                    {GstShop::line(QStringLiteral("Cement"), 10, 390, 28, QStringLiteral("abc")),
                     GstShop::line(QStringLiteral("Sand"), 1, 100, 5, QStringLiteral("abc")),
                     GstShop::line(QStringLiteral("Tiles"), 1, 100, 18, QString(20, u'6')),
                     GstShop::line(QStringLiteral("Paint"), 1, 100, 18, QStringLiteral("3208"))});
    old.charges = {Charge{.name = QStringLiteral("Freight"), .amount = 500, .taxRate = 18, .hsn = QStringLiteral("996511")}};
    s.save(numbered(old, QStringLiteral("INV-8")));
    // The bad code is written straight into the stored charges, so the book reads "99x" for the
    // freight.
    s.db->exec(QStringLiteral("UPDATE documents SET charges = replace(charges, '996511', '99x') WHERE number = 'INV-8'"));
    // A one-digit code is too short.
    Doc note = s.doc(DocType::saleReturn, s.registeredId, {GstShop::line(QStringLiteral("Cement"), 1, 390, 28, QStringLiteral("5"))});
    s.save(numbered(note, QStringLiteral("CN-3")));

    const Gstr1 r = gstr1Of(s);
    const auto problem = [](const char* number, const QString& code) -> QString {
        return QString::fromLatin1(number) + QStringLiteral(": HSN/SAC \"") + code
               + QStringLiteral("\" is not 2 to 8 digits; the portal refuses the file");
    };
    // Within a document, item codes come first, then charge codes.
    EXPECT_EQ(r.warnings, (QStringList{problem("INV-8", QStringLiteral("abc")), problem("INV-8", QString(20, u'6')),
                                       problem("INV-8", QStringLiteral("99x")), problem("CN-3", QStringLiteral("5")),
                                       // the note returns what no bill of the period sold
                                       QStringLiteral("HSN 5 (KGS, 28 %): more returned than sold this period; quantity written as 0")}));
}

TEST(Gstr1, NumbersThatCutToOneAreNamedTogether)
{
    // SAHYADRI/24-25/000101 to 000103 are 21 characters: cut to 16, all three read SAHYADRI/24-25/0.
    GstShop s;
    // Three 21-character numbers that differ only after the 16th character.
    for (int n = 101; n <= 103; ++n)
        s.save(numbered(s.doc(DocType::sale, s.registeredId, {GstShop::line(QStringLiteral("Rice"), 1, 100, 5)}),
                        QStringLiteral("SAHYADRI/24-25/000%1").arg(n)));
    const Gstr1 r = gstr1Of(s);
    const QString first = QStringLiteral("SAHYADRI/24-25/000101");
    // Each later number is named against the first one it collides with.
    for (const QString& later : {QStringLiteral("SAHYADRI/24-25/000102"), QStringLiteral("SAHYADRI/24-25/000103")})
        EXPECT_TRUE(r.warnings.contains(gst_export::repeatedNumberProblem(later, first))) << later.toStdString();
    EXPECT_EQ(gst_export::repeatedNumberProblem(QStringLiteral("SAHYADRI/24-25/000102"), first),
              QStringLiteral("SAHYADRI/24-25/000102 is written as \"SAHYADRI/24-25/0\", the same as "
                             "SAHYADRI/24-25/000101: the portal refuses a repeated number."));
    // The first of the colliding numbers is never named as a repeat.
    EXPECT_FALSE(std::any_of(r.warnings.begin(), r.warnings.end(),
                             [&](const QString& w) { return w.startsWith(first + QStringLiteral(" is written")); }));

    // Only what the portals take is kept of a number, in every file alike.
    const std::pair<const char*, const char*> cases[] = {
        {"INV-7", "INV-7"}, {"SAHYADRI/24-25/000101", "SAHYADRI/24-25/0"}, {"INV  7", "INV7"}, {"/A_1#2", "A12"},
        {"-7", "7"},
    };
    // The cases show spaces, "/", "_", "#" and a leading "-" dropped, an inner "-" kept, and the
    // result cut to 16 characters.
    for (const auto& [number, written] : cases)
        EXPECT_EQ(gst_export::portalNumber(QString::fromLatin1(number)), QString::fromLatin1(written)) << number;
}

// A long period's repeats are found however many numbers stand between them, each named once and
// made from its later document: a few side by side, far apart, a third time, and cut alike; the
// thousands of numbers that repeat nothing give no line.
TEST(Gstr1, RepeatsInALongPeriodCarryTheirLaterDocument)
{
    // The book is built by hand so that 5,000 sales can be checked without saving each one. Only
    // the fields the checks read are set.
    auto book = std::make_shared<GstBook>();
    book->business.gstin = QStringLiteral("27AAPFU0939F1ZV");
    book->business.stateCode = QStringLiteral("27");
    constexpr int count = 5000;
    QStringList numbers;
    for (int i = 1; i <= count; ++i)
        numbers << QStringLiteral("INV-%1").arg(i);
    // Index 2 repeats INV-1 from index 0.
    numbers[2] = numbers[0];
    // INV-10 from index 9 comes back at 3999, far away, and again at 4998, a third time.
    numbers[3999] = numbers[9];
    numbers[4998] = numbers[9];
    // These two differ only after 16 characters, so they collide once cut.
    numbers[4500] = QStringLiteral("SAHYADRI/24-25/000101");
    numbers[4600] = QStringLiteral("SAHYADRI/24-25/000102");
    for (int i = 0; i < count; ++i) {
        GstDoc d;
        d.doc.id = QStringLiteral("doc-%1").arg(i);
        d.doc.number = numbers[i];
        // Dates cycle through the year by i % 365, so repeats span the period.
        d.doc.date = QDate(2024, 4, 1).addDays(i % 365);
        d.pos = QStringLiteral("27");
        book->sales.push_back(d);
    }
    // An empty series list; only the sales and their warnings matter here.
    const Gstr1 r = gst_export::buildGstr1(book, {});

    const auto cut = [](const char* number) -> QString {
        return QString::fromLatin1(number) + QStringLiteral(": number is longer than 16 characters; the portal files keep only the first 16.");
    };
    const auto repeat = [](const QString& later, const QString& first) { return gst_export::repeatedNumberProblem(later, first); };
    // The cut warnings of the two long numbers come first. The repeats follow in order of their
    // later document, each tied to that document's id.
    const std::vector<std::pair<QString, QString>> expected{
        {cut("SAHYADRI/24-25/000101"), QStringLiteral("doc-4500")},
        {cut("SAHYADRI/24-25/000102"), QStringLiteral("doc-4600")},
        {repeat(QStringLiteral("INV-1"), QStringLiteral("INV-1")), QStringLiteral("doc-2")},
        {repeat(QStringLiteral("INV-10"), QStringLiteral("INV-10")), QStringLiteral("doc-3999")},
        {repeat(QStringLiteral("SAHYADRI/24-25/000102"), QStringLiteral("SAHYADRI/24-25/000101")), QStringLiteral("doc-4600")},
        {repeat(QStringLiteral("INV-10"), QStringLiteral("INV-10")), QStringLiteral("doc-4998")},
    };
    std::vector<std::pair<QString, QString>> made;
    // warningDocs runs alongside warnings, one entry per warning.
    ASSERT_EQ(r.warningDocs.size(), r.warnings.size());
    for (qsizetype i = 0; i < r.warnings.size(); ++i)
        made.emplace_back(r.warnings[i], r.warningDocs[i].docId);
    EXPECT_EQ(made, expected);
}

TEST(Gstr1, AnEmptyPeriodGivesEmptyTables)
{
    GstShop s;
    const Gstr1 r = gstr1Of(s);
    EXPECT_TRUE(r.b2b.empty() && r.b2cl.empty() && r.cdnr.empty() && r.cdnur.empty() && r.cdnB2cs.empty());
    EXPECT_TRUE(r.b2cs.isEmpty() && r.hsnAll().isEmpty() && r.docs.isEmpty() && r.warnings.isEmpty());
    const TaxAmt net = r.netOutward();
    EXPECT_EQ(net.txval, 0);
    EXPECT_EQ(net.tax(), 0);
}

// Turns each series into text fields so that whole lists compare, and fail, in one go.
QList<QStringList> seriesText(const QList<DocSeries>& series)
{
    QList<QStringList> out;
    for (const DocSeries& d : series)
        out << QStringList{QString::number(d.docNum), d.from, d.to, QString::number(d.total), QString::number(d.cancelled)};
    return out;
}

TEST(Gstr1, DocumentsIssuedCountCancelledAndDeletedNumbers)
{
    GstShop s;
    QStringList ids;
    for (int i = 1; i <= 10; ++i)
        ids << s.save(s.doc(DocType::sale, s.registeredId, {GstShop::line(QStringLiteral("Rice"), 1, 50, 5)},
                            QDate(2024, 12, i)));
    // A cancelled number and a deleted number both count toward the 2 cancelled.
    s.repo.cancelDoc(ids[3]);
    s.repo.deleteDoc(ids[6]);
    Doc other = s.doc(DocType::sale, s.registeredId, {GstShop::line(QStringLiteral("Rice"), 1, 50, 5)});
    // A different prefix makes a separate series.
    other.prefix = QStringLiteral("CTR");
    s.save(numbered(other, QStringLiteral("CTR-1")));
    // A challan forms its own row, under document kind 12.
    s.save(s.doc(DocType::challan, s.registeredId, {GstShop::line(QStringLiteral("Rice"), 1, 50, 5)}));
    const QString draft = s.save(s.doc(DocType::saleReturn, s.registeredId, {GstShop::line(QStringLiteral("Rice"), 1, 50, 5)}));
    // A draft credit note is not counted in any series.
    s.db->exec(QStringLiteral("UPDATE documents SET status = 'draft' WHERE id = ?"), {draft});

    // The CTR row comes before INV within document kind 1.
    EXPECT_EQ(seriesText(gst_export::docSeries(s.repo, s.bizId, QDate(2024, 12, 1), QDate(2024, 12, 31))),
              (QList<QStringList>{
                  {QStringLiteral("1"), QStringLiteral("CTR-1"), QStringLiteral("CTR-1"), QStringLiteral("1"), QStringLiteral("0")},
                  {QStringLiteral("1"), QStringLiteral("INV-1"), QStringLiteral("INV-10"), QStringLiteral("10"), QStringLiteral("2")},
                  {QStringLiteral("12"), QStringLiteral("DC-1"), QStringLiteral("DC-1"), QStringLiteral("1"), QStringLiteral("0")},
              }));
}

TEST(Gstr1, DocumentSeriesAcrossFirstAprilSplitsByFinancialYear)
{
    GstShop s;
    // Four invoices at the end of March numbered INV-1 to INV-4.
    for (int day = 28; day <= 31; ++day)
        s.save(s.doc(DocType::sale, s.registeredId, {GstShop::line(QStringLiteral("Rice"), 1, 50, 5)}, QDate(2025, 3, day)));
    // The April invoices are numbered again from INV-1.
    for (int day = 1; day <= 2; ++day)
        s.save(s.doc(DocType::sale, s.registeredId, {GstShop::line(QStringLiteral("Rice"), 1, 50, 5)}, QDate(2025, 4, day)));
    // One range spans both years and gives two rows for the same series.
    const QList<DocSeries> series = gst_export::docSeries(s.repo, s.bizId, QDate(2025, 3, 20), QDate(2025, 4, 5));
    EXPECT_EQ(seriesText(series),
              (QList<QStringList>{
                  {QStringLiteral("1"), QStringLiteral("INV-1"), QStringLiteral("INV-4"), QStringLiteral("4"), QStringLiteral("0")},
                  {QStringLiteral("1"), QStringLiteral("INV-1"), QStringLiteral("INV-2"), QStringLiteral("2"), QStringLiteral("0")},
              }));
    EXPECT_EQ(series[0].nature, QStringLiteral("Invoices for outward supply"));
}

} // namespace
