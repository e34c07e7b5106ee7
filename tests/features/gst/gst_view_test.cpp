// The GST tables: how cells read, the total row, the spreadsheet rows, and the tables the GSTR-1,
// GSTR-2, GSTR-3B and CMP-08 screens build from real books.
#include "features/gst/gst_reports.h"
#include "features/gst/report_view.h"

#include "core/i18n.h"
#include "core/party.h"
#include "services/gst_export/gstr1.h"
#include "services/gst_export/gstsummary.h"

#include "../../services/gst_fixture.h"

#include <gtest/gtest.h>

namespace {

using gstfix::GstShop;

// Builds a four-column table, one column of each kind, whose rows all hold the same values so
// every sum is easy to predict. The false on the Qty column is what the total test shows leaves
// that column out of the total.
GTable bigTable(int rows)
{
    GTable t{QStringLiteral("Big"),
             {{QStringLiteral("Name"), ColKind::text},
              {QStringLiteral("Amount"), ColKind::money},
              {QStringLiteral("Rate"), ColKind::rate},
              {QStringLiteral("Qty"), ColKind::qty, false}}};
    // 1.005 is chosen so that rounding each row (1.01 × 401 = 405.01) and rounding the sum once
    // give different answers.
    for (int i = 0; i < rows; ++i)
        t.rows.append({QStringLiteral("row %1").arg(i), 1.005, 18.0, 2.0});
    return t;
}

TEST(GTable, CellsReadAsTheirKind)
{
    // Each case pairs a cell value with the column kind it is read as and the text it must show.
    struct Case {
        QVariant cell;
        ColKind kind;
        const char* shown;
    };
    // Money reads with lakh grouping and two decimals, rates drop trailing zeros and add a percent
    // sign, quantities keep up to three decimals (2.0005 reads 2.001), counts round to a whole
    // number (7.6 reads 8), text in a money column passes through unchanged, and an empty variant
    // reads as an empty string.
    const Case cases[] = {
        {1234567.891, ColKind::money, "12,34,567.89"},
        {-50.0, ColKind::money, "-50.00"},
        {18.0, ColKind::rate, "18%"},
        {2.5, ColKind::rate, "2.5%"},
        {2.0, ColKind::qty, "2"},
        {2.0005, ColKind::qty, "2.001"},
        {7.6, ColKind::count, "8"},
        {QStringLiteral("B2CL"), ColKind::money, "B2CL"},
        {QVariant(), ColKind::money, ""},
    };
    for (const Case& c : cases) {
        // The expected text names the failing case in the test output.
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(GTable::fmt(c.cell, c.kind), QString::fromUtf8(c.shown));
    }
}

TEST(GTable, TotalAndExportCoverEveryRowBeyondWhatIsDrawn)
{
    // English is set so the label of the total row compares against "Total".
    i18n::setCurrentLang(QStringLiteral("en"));
    // 401 rows is one more than the 400 that are drawn, so the total and the export must reach
    // past the drawn rows.
    const GTable t = bigTable(401);
    const auto total = t.totalRow();
    ASSERT_TRUE(total);
    EXPECT_EQ(total->at(0).toString(), QStringLiteral("Total"));
    // 401 × 1.005 rounded once at the end, not per row.
    EXPECT_DOUBLE_EQ(total->at(1).toDouble(), 403.01);
    EXPECT_FALSE(total->at(2).isValid()) << "a rate is never summed";
    EXPECT_FALSE(total->at(3).isValid()) << "an unsummed quantity stays empty";
    // The export holds every data row plus the total row, so 401 + 1 = 402.
    const QList<QVariantList> exported = t.exportRows();
    ASSERT_EQ(exported.size(), 402);
    // The first row's 1.005 is exported as 1.01.
    EXPECT_DOUBLE_EQ(exported.front().at(1).toDouble(), 1.01) << "money rounded to paise";
    // A rate is exported as a double, not as its "18%" text.
    EXPECT_EQ(exported.front().at(2).metaType().id(), QMetaType::Double) << "a rate stays a number";
    EXPECT_EQ(exported.back().at(0).toString(), QStringLiteral("Total"));
    // The text rows cover all 401 data rows and leave out the total.
    EXPECT_EQ(t.textRows().size(), 401);
    // This line is shown when more rows exist than are drawn.
    EXPECT_EQ(report_view::limitLine(401), QStringLiteral("Showing first 400 of 401. Export to see all rows."));
}

TEST(GTable, NoTotalRowWithoutRowsSumsOrWish)
{
    // These are three ways to get no total row: no rows, a table that turns its total off, and a
    // table whose only columns (text and rate) are never summed.
    GTable empty = bigTable(0);
    GTable unwanted = bigTable(3);
    unwanted.withTotal = false;
    GTable textOnly{QStringLiteral("T"), {{QStringLiteral("A"), ColKind::text}, {QStringLiteral("R"), ColKind::rate}},
                    {{QStringLiteral("x"), 5.0}}};
    for (const GTable* t : {&empty, &unwanted, &textOnly}) {
        EXPECT_FALSE(t->totalRow());
        // Without a total, the export is exactly the data rows.
        EXPECT_EQ(t->exportRows().size(), t->rows.size());
    }
    // A short row reads blank and exports absent cells up to the width.
    const GTable shortRow{QStringLiteral("S"), bigTable(0).cols, {{QStringLiteral("only")}}};
    // A row with one cell in a four-column table is padded with empty strings up to the column
    // count.
    EXPECT_EQ(shortRow.formatRow(shortRow.rows.front()), (QStringList{QStringLiteral("only"), {}, {}, {}}));
    EXPECT_EQ(shortRow.exportRows().front().size(), 4);
    // The missing cells are exported as invalid variants, not as zeros.
    EXPECT_FALSE(shortRow.exportRows().front().at(3).isValid());
}

TEST(GTable, ExportTitlesAndFileStems)
{
    PanelContent one{QStringLiteral("GSTR-2"), {bigTable(1)}};
    PanelContent several{QStringLiteral("GSTR-1"), {bigTable(1), bigTable(2)}};
    several.tables[1].title = QStringLiteral("B2B");
    // The fourth argument marks the page as stacked, and the fifth gives it a separate table for
    // export.
    PanelContent stacked{QStringLiteral("GSTR-3B"), {bigTable(1), bigTable(2)}, {}, true, bigTable(5)};
    const GstPeriod april = GstPeriod::month(QDate(2025, 4, 9));
    // The stem is the page title, an underscore, then the month and year as MMYYYY. A page with
    // one table adds no table name.
    EXPECT_EQ(report_view::fileStem(one, 0, april), QStringLiteral("GSTR-2_042025"));
    // On a page with several tables, the chosen table's title follows the page title after " - ".
    EXPECT_EQ(report_view::fileStem(several, 1, april), QStringLiteral("GSTR-1 - B2B_042025"));
    // A stacked page exports one table, so its stem names only the page, whatever index is chosen.
    EXPECT_EQ(report_view::fileStem(stacked, 1, april), QStringLiteral("GSTR-3B_042025"));
    // On a stacked page the current table is the export table (5 rows), not the indexed one.
    EXPECT_EQ(report_view::currentTable(stacked, 1).rows.size(), 5);
    // An index past the end falls back to the last table.
    EXPECT_EQ(report_view::currentTable(several, 9).title, QStringLiteral("B2B")) << "a stale choice is held in range";
    // A quarter-only page names the quarter of a held month.
    EXPECT_EQ(report_view::fileStem(one, 0, GstPeriod::month(QDate(2025, 5, 1)).forQuarterOnly()),
              QStringLiteral("GSTR-2_062025"));
}

TEST(Gstr1Tables, AnInvoiceAtTwoRatesGivesTwoRowsAndCountsItsValueOnce)
{
    i18n::setCurrentLang(QStringLiteral("en"));
    GstShop s;
    // One sale to the registered party has two lines of 1000 each, one at 18% and one at 5%.
    s.save(s.doc(DocType::sale, s.registeredId,
                 {GstShop::line(QStringLiteral("Tea"), 1, 1000, 18), GstShop::line(QStringLiteral("Rice"), 1, 1000, 5)}));
    const auto book = std::make_shared<const GstBook>(s.book());
    const GstReportView v = gst_reports::gstr1View(gst_export::buildGstr1(book, {}));
    const GTable& b2b = v.panel.tables.at(0);
    EXPECT_EQ(b2b.title, QStringLiteral("B2B"));
    ASSERT_EQ(b2b.rows.size(), 2);
    // Columns are found by label so the test does not depend on their positions. An absent label
    // gives -1.
    const auto col = [&](const char* label) {
        return static_cast<int>(b2b.labels().indexOf(QString::fromUtf8(label)));
    };
    // The 5% row comes before the 18% row.
    EXPECT_EQ(b2b.rows[0].at(col("Rate")).toDouble(), 5.0);
    EXPECT_EQ(b2b.rows[1].at(col("Rate")).toDouble(), 18.0);
    // The invoice value is 1000 + 1000 + 180 + 50 = 2230. It sits only on the invoice's first row,
    // so summing the column counts it once.
    EXPECT_DOUBLE_EQ(b2b.rows[0].at(col("Invoice value")).toDouble(), 2230.0);
    EXPECT_FALSE(b2b.rows[1].at(col("Invoice value")).isValid());
    const auto total = b2b.totalRow();
    ASSERT_TRUE(total);
    EXPECT_DOUBLE_EQ(total->at(col("Invoice value")).toDouble(), 2230.0);
    // The tax is 180 + 50 = 230. On this intra-state sale it is split evenly, so the CGST total is
    // 115.
    EXPECT_DOUBLE_EQ(total->at(col("CGST")).toDouble(), 115.0);
    EXPECT_EQ(b2b.rows[0].at(col("Party")).toString(), QStringLiteral("Bharat Retail"));
    // The first summary tile counts invoices.
    EXPECT_EQ(v.panel.summary.front(), (QPair<QString, QString>{QStringLiteral("Invoices"), QStringLiteral("1")}));
    // Documents has no total; every other table has one.
    EXPECT_FALSE(v.panel.tables.back().withTotal);
    // There are seven tables, and Documents is the last.
    EXPECT_EQ(v.panel.tables.size(), 7);
}

TEST(Gstr1Tables, UnregisteredTablesAreIgstOnlyAndNamePartylessBuyers)
{
    i18n::setCurrentLang(QStringLiteral("en"));
    GstShop s;
    // A large inter-state sale to an unregistered buyer and its credit note.
    const QString big = s.save(
        s.doc(DocType::sale, s.unregisteredId, {GstShop::line(QStringLiteral("Tea"), 1, 200000, 18)}, QDate(2024, 12, 5), true));
    Doc note = s.doc(DocType::saleReturn, s.unregisteredId, {GstShop::line(QStringLiteral("Tea"), 1, 1000, 18)},
                     QDate(2024, 12, 20), true);
    // Linking the note to the large invoice makes its CDNUR row name that invoice's table, B2CL,
    // in column 2.
    note.refDocId = big;
    s.save(note);
    const auto book = std::make_shared<const GstBook>(s.book());
    const QList<GTable> tables = gst_reports::gstr1Tables(gst_export::buildGstr1(book, {}));
    // B2CL is table 1 and CDNUR is table 4.
    const GTable& b2cl = tables.at(1);
    const GTable& cdnur = tables.at(4);
    // Neither table has a CGST or SGST column.
    EXPECT_FALSE(b2cl.labels().contains(QStringLiteral("CGST")));
    EXPECT_FALSE(cdnur.labels().contains(QStringLiteral("SGST")));
    ASSERT_EQ(cdnur.rows.size(), 1);
    EXPECT_EQ(cdnur.rows[0].at(2).toString(), QStringLiteral("B2CL"));
    EXPECT_EQ(b2cl.rows.size(), 1);
}

// The B2CL note names the limit of the period's dates, as the split itself does: ₹2,50,000 up to July
// 2024, ₹1,00,000 from August; a period across the change names both.
TEST(Gstr1Tables, TheB2clNoteFollowsThePeriodsLimit)
{
    i18n::setCurrentLang(QStringLiteral("en"));
    struct Case {
        QDate first, last;
        const char* note;
    };
    // July 2024 and the year 2023-24 get the old limit, August 2024 gets the new one, and
    // July–September spans the change, so its note names both.
    const Case cases[] = {
        {QDate(2024, 7, 1), QDate(2024, 7, 31), "Inter-state sales to unregistered buyers above ₹2,50,000 per invoice."},
        {QDate(2024, 8, 1), QDate(2024, 8, 31), "Inter-state sales to unregistered buyers above ₹1,00,000 per invoice."},
        {QDate(2023, 4, 1), QDate(2024, 3, 31), "Inter-state sales to unregistered buyers above ₹2,50,000 per invoice."},
        {QDate(2024, 7, 1), QDate(2024, 9, 30),
         "Inter-state sales to unregistered buyers above ₹2,50,000 per invoice dated before 01 Aug 2024, above ₹1,00,000 from then."},
    };
    GstShop s;
    // The book stays empty because the note depends only on the period's dates.
    const auto book = std::make_shared<const GstBook>(s.book());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first.toString(Qt::ISODate).toStdString());
        // The period's first and last dates are passed to gstr1View, which chooses the note from
        // them.
        const GstReportView v = gst_reports::gstr1View(gst_export::buildGstr1(book, {}), c.first, c.last);
        EXPECT_EQ(v.panel.tables.at(1).note, QString::fromUtf8(c.note));
    }
}

TEST(Gstr2Register, DebitNotesExpensesAndSupplierChecks)
{
    i18n::setCurrentLang(QStringLiteral("en"));
    GstShop s;
    // A bill from a supplier without a GSTIN, with tax and without the supplier's number.
    const QString walkIn = s.repo.saveParty(Party{.businessId = s.bizId, .name = QStringLiteral("Lane Supplier"),
                                                  .type = QStringLiteral("supplier"), .stateCode = QStringLiteral("27")});
    // The bill gets its own number, PB-7, but no supplier invoice number, which raises the second
    // warning.
    Doc bill = gstfix::numbered(s.doc(DocType::purchase, walkIn, {GstShop::line(QStringLiteral("Tea"), 1, 1000, 18)},
                                      QDate(2024, 12, 12)),
                                QStringLiteral("PB-7"));
    s.save(bill);
    // A debit note dated earlier that names the supplier's invoice only as its original number.
    Doc debit = gstfix::numbered(s.doc(DocType::purchaseReturn, s.supplierId,
                                       {GstShop::line(QStringLiteral("Tea"), 1, 100, 18)}, QDate(2024, 12, 3), true),
                                 QStringLiteral("DN-1"));
    // Without a linked bill, the debit note's original_number fills the supplier invoice column
    // (column 4).
    debit.extra.insert(QStringLiteral("original_number"), QStringLiteral("SUP-55"));
    s.save(debit);
    // An expense dated first still comes last.
    Expense rent{.businessId = s.bizId, .number = QStringLiteral("EX-1"), .date = QDate(2024, 12, 1).startOfDay(),
                 .category = QStringLiteral("Rent"), .amount = 1000.05, .taxAmount = 0.05};
    s.repo.saveExpense(rent);

    const GstReportView v = gst_reports::gstr2View(s.book());
    const GTable& reg = v.panel.tables.front();
    ASSERT_EQ(reg.rows.size(), 3);
    EXPECT_EQ(reg.rows[0].at(1).toString(), QStringLiteral("Debit note"));
    EXPECT_EQ(reg.rows[0].at(4).toString(), QStringLiteral("SUP-55"));
    // The debit note's taxable value (-100) and tax (-18) are negative, and so is column 12.
    EXPECT_DOUBLE_EQ(reg.rows[0].at(7).toDouble(), -100.0);
    EXPECT_DOUBLE_EQ(reg.rows[0].at(8).toDouble(), -18.0);
    EXPECT_LT(reg.rows[0].at(12).toDouble(), 0.0);
    EXPECT_EQ(reg.rows[1].at(5).toString(), QStringLiteral("PB-7"));
    EXPECT_EQ(reg.rows[2].at(1).toString(), QStringLiteral("Expense: Rent"));
    EXPECT_EQ(reg.rows[2].at(4).toString(), QStringLiteral("EX-1"));
    // An expense shows its own number in both number columns.
    EXPECT_EQ(reg.rows[2].at(5).toString(), QStringLiteral("EX-1"));
    EXPECT_DOUBLE_EQ(reg.rows[2].at(9).toDouble(), 0.03);
    EXPECT_DOUBLE_EQ(reg.rows[2].at(10).toDouble(), 0.02);
    // Only PB-7 is warned about: one warning for the missing GSTIN, one for the missing invoice
    // number.
    EXPECT_EQ(v.warnings, (QStringList{QStringLiteral("PB-7: supplier GSTIN missing, ITC may not be allowed"),
                                       QStringLiteral("PB-7: supplier invoice number missing")}));
    // Tiles: one bill, one debit note; the debit note lowers the credit.
    EXPECT_EQ(v.panel.summary[0].second, QStringLiteral("1"));
    EXPECT_EQ(v.panel.summary[3].second, QStringLiteral("1"));
    // The credit is 180 from the bill, minus 18 for the debit note, plus 0.05 from the expense,
    // which gives 162.05.
    EXPECT_EQ(v.panel.summary[2].second, QStringLiteral("₹162.05"));
}

TEST(Gstr3bTables, StackedWithASevenColumnExportTable)
{
    i18n::setCurrentLang(QStringLiteral("en"));
    GstShop s;
    // This inter-state sale of 1000 at 18% carries 180 in tax. The next purchase of 2000 at 18%
    // carries 360 in credit.
    s.save(s.doc(DocType::sale, s.unregisteredId, {GstShop::line(QStringLiteral("Tea"), 1, 1000, 18)},
                 QDate(2024, 12, 10), true));
    s.save(s.doc(DocType::purchase, s.supplierId, {GstShop::line(QStringLiteral("Tea"), 1, 2000, 18)},
                 QDate(2024, 12, 11), true));
    const GstReportView v = gst_reports::gstr3bView(s.book());
    EXPECT_TRUE(v.panel.stacked);
    ASSERT_TRUE(v.panel.exportTable);
    const GTable& exp = *v.panel.exportTable;
    EXPECT_EQ(exp.cols.size(), 7);
    EXPECT_EQ(exp.title, QStringLiteral("GSTR-3B"));
    // 5 rows of 3.1, 1 of 3.2, 4 of table 4, 2 of table 5, 3 of 6.1 (no carried-forward row).
    EXPECT_EQ(exp.rows.size(), 15);
    EXPECT_EQ(exp.rows[5].at(0).toString(), QStringLiteral("3.2"));
    // The 3.2 row names the buyer's state as its code and name.
    EXPECT_EQ(exp.rows[5].at(1).toString(), QStringLiteral("29-Karnataka"));
    // The last row is a 6.1 row, and its taxable cell is empty.
    EXPECT_FALSE(exp.rows.back().at(2).isValid()) << "6.1 rows have no taxable value";
    // The 360 of credit covers the 180 of tax, so nothing is left to pay in cash.
    EXPECT_EQ(v.panel.summary[2], (QPair<QString, QString>{QStringLiteral("Pay in cash"), QStringLiteral("₹0.00")}));
    EXPECT_EQ(v.panel.summary[3].second, QStringLiteral("₹180.00"));
}

TEST(HsnView, ABillChargeWithoutACodeIsNamedNotBlamedOnItems)
{
    i18n::setCurrentLang(QStringLiteral("en"));
    GstShop s;
    // The cement line carries HSN code 2523 at 28%.
    Doc inv = s.doc(DocType::sale, s.registeredId, {GstShop::line(QStringLiteral("Cement"), 1, 390, 28, QStringLiteral("2523"))});
    // Freight has no code and Packing has SAC 998540, so only Freight should be warned about.
    inv.charges = {Charge{QStringLiteral("Freight"), 100, 18},
                   Charge{.name = QStringLiteral("Packing"), .amount = 20, .taxRate = 18, .hsn = QStringLiteral("998540")}};
    s.save(gstfix::numbered(inv, QStringLiteral("INV-7")));

    // false reads the sales side. The true in the last call reads the purchase side.
    GstReportView v = gst_reports::hsnView(s.book(), false);
    EXPECT_EQ(v.warnings, QStringList{QStringLiteral("INV-7: Freight has no HSN/SAC code; the portal refuses the file")});
    // The missing-code count covers only the Freight charge.
    EXPECT_EQ(v.missingHsn, 1);

    // An item without a code is still the item's to fix; the purchase side has nothing to say.
    s.save(gstfix::numbered(s.doc(DocType::sale, s.registeredId, {GstShop::line(QStringLiteral("Misc"), 1, 10, 5, QString())}),
                            QStringLiteral("INV-8")));
    v = gst_reports::hsnView(s.book(), false);
    EXPECT_EQ(v.warnings.size(), 2);
    EXPECT_EQ(v.warnings.first(), QStringLiteral("Some items have no HSN/SAC code. Add it on the item so the HSN summary is accepted."));
    EXPECT_TRUE(gst_reports::hsnView(s.book(), true).warnings.isEmpty());
}

TEST(Cmp08Table, RoundsTheHalvesAndNamesTheRate)
{
    i18n::setCurrentLang(QStringLiteral("en"));
    // The tax is 12345 × 1% = 123.45. Its halves of 61.725 are shown as 61.73 and 61.72, with the
    // odd paisa on the first.
    const GstReportView v = gst_reports::cmp08View(Cmp08{.turnover = 12345.0, .rate = 1, .returns = 0, .sales = 12345.0});
    const GTable& t = v.panel.tables.front();
    EXPECT_DOUBLE_EQ(t.rows[0].at(2).toDouble(), 61.73);
    EXPECT_DOUBLE_EQ(t.rows[0].at(3).toDouble(), 61.72);
    // Column 1 of the third row is left empty.
    EXPECT_FALSE(t.rows[2].at(1).isValid());
    EXPECT_EQ(v.panel.summary[1], (QPair<QString, QString>{QStringLiteral("Tax @ 1%"), QStringLiteral("₹123.45")}));
    // typed trims spaces before reading a number, and chipFor names the matching chip. The rate
    // 5.5 has no chip, and text that is not a number reads as 0.
    EXPECT_EQ(cmp08_rate::chipFor(cmp08_rate::typed(QStringLiteral(" 5 "))), QStringLiteral("5"));
    EXPECT_EQ(cmp08_rate::chipFor(cmp08_rate::typed(QStringLiteral("5.5"))), QString());
    EXPECT_EQ(cmp08_rate::typed(QStringLiteral("abc")), 0.0);
}

} // namespace
