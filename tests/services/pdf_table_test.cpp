/*
 * Tests the report table PDF builder in two ways. buildTablePdf returns finished bytes that are
 * read back with pdfinfo, pdftotext and qpdf. buildTableDocument returns a pdf::Document whose
 * layout rectangles and painted pixels are checked without any tools. The fixture supplies a
 * business header, six column headers with columns 3 to 5 marked as amounts, and rows(), a
 * generator of uniform body rows. Tests that need tools call toolsMissing() and skip themselves,
 * while the layout tests run everywhere.
 */
#include "services/table_pdf.h"

#include "core/calc.h"
#include "services/pdf_test_tools.h"

#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QRegularExpression>

namespace {

using table_pdf::ReportBusiness;

class ReportTablePdf : public ::testing::Test {
protected:
    // Both GSTIN and address are set, so the header shows both lines. The header test builds its
    // other variants from this.
    const ReportBusiness business{QStringLiteral("Sharma General Store"), QStringLiteral("27AAPFU0939F1ZV"),
                                  QStringLiteral("Shop 12, Market Yard, Pune 411037")};
    const QStringList headers{QStringLiteral("Date"), QStringLiteral("Invoice"), QStringLiteral("Party"),
                              QStringLiteral("Taxable"), QStringLiteral("GST"), QStringLiteral("Total")};
    // Indexes into headers: Taxable, GST and Total are the amount columns.
    const QSet<int> amounts{3, 4, 5};

    static QList<QStringList> rows(int count)
    {
        QList<QStringList> out;
        // The day is 1 + i % 28, padded to two digits, so i = 27 gives "28" and i = 28 wraps back
        // to "01". Invoice numbers run INV-100 upward with no wrap, so each row stays unique.
        for (int i = 0; i < count; ++i)
            out << QStringList{QStringLiteral("%1 Apr 2024").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                               QStringLiteral("INV-%1").arg(100 + i), QStringLiteral("Customer %1").arg(i),
                               QStringLiteral("1,000.00"), QStringLiteral("180.00"), QStringLiteral("1,180.00")};
        return out;
    }

    static bool toolsMissing()
    {
        // Only these three tools are checked; the one test that also needs pdffonts checks it
        // separately.
        return !pdftools::has(QStringLiteral("pdfinfo")) || !pdftools::has(QStringLiteral("pdftotext"))
            || !pdftools::has(QStringLiteral("qpdf"));
    }

    static QString infoLine(const QString& info, const QString& key)
    {
        const auto m = QRegularExpression(QStringLiteral("^%1:\\s*(.*)$").arg(key), QRegularExpression::MultilineOption).match(info);
        return m.hasMatch() ? m.captured(1).trimmed() : QString();
    }
};

TEST_F(ReportTablePdf, TwoPagesRepeatTheirHeadersAndCountThePages)
{
    if (toolsMissing())
        GTEST_SKIP() << "poppler-utils or qpdf is not installed";
    struct Case {
        const char* name;
        bool landscape;
        int rows;
        QString size;
    };
    // 60 portrait rows and 40 landscape rows are both expected to fill exactly two pages.
    for (const Case& c : {Case{"portrait", false, 60, QStringLiteral("595.28 x 841.89 pts (A4)")},
                          Case{"landscape", true, 40, QStringLiteral("841.89 x 595.28 pts (A4)")}}) {
        SCOPED_TRACE(c.name);
        const QByteArray pdf = table_pdf::buildTablePdf(business, headers, amounts, rows(c.rows), QStringLiteral("April 2024"),
                                                        {{QStringLiteral("Sales"), QStringLiteral("₹70,800.00")}},
                                                        QStringLiteral("Sales Report"), {.landscape = c.landscape});
        const QString info = pdftools::info(pdf);
        EXPECT_EQ(infoLine(info, QStringLiteral("Pages")), QStringLiteral("2"));
        EXPECT_EQ(infoLine(info, QStringLiteral("Page size")), c.size);
        EXPECT_EQ(infoLine(info, QStringLiteral("Creator")), QStringLiteral("Kestrune by Ombrevale"));
        EXPECT_EQ(infoLine(info, QStringLiteral("Producer")), QStringLiteral("Kestrune by Ombrevale (ombrevale.example)"));
        // Reports carry no title or author, so pdfinfo must print neither key.
        EXPECT_FALSE(info.contains(QStringLiteral("Title:")));
        EXPECT_FALSE(info.contains(QStringLiteral("Author:")));
        EXPECT_EQ(pdftools::run(QStringLiteral("qpdf"), {QStringLiteral("--check"), QStringLiteral("%pdf")}, pdf).exitCode, 0);
        for (int page = 1; page <= 2; ++page) {
            SCOPED_TRACE(page);
            const QString text = pdftools::text(pdf, page);
            EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of 2").arg(page)));
            // The column header must repeat on every page. \s+ absorbs the spacing that pdftotext
            // -layout puts between columns.
            EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Date\\s+Invoice\\s+Party\\s+Taxable\\s+GST\\s+Total"))));
            EXPECT_TRUE(text.contains(QStringLiteral("Sharma General Store")));
            EXPECT_TRUE(text.contains(QStringLiteral("Sales Report")));
            EXPECT_TRUE(text.contains(QStringLiteral("Generated ") + calc::dateStr(QDate::currentDate())));
            EXPECT_EQ(text.contains(QStringLiteral("₹70,800.00")), page == 1); // the summary opens the body once
        }
        // The last row, such as INV-159 for 60 rows, lands on page 2, which shows overflow rows
        // move to the next page instead of being dropped.
        EXPECT_TRUE(pdftools::text(pdf, 2).contains(QStringLiteral("INV-%1").arg(100 + c.rows - 1)));
    }
}

TEST_F(ReportTablePdf, AOnePageTableStillShowsItsPageNumber)
{
    if (toolsMissing())
        GTEST_SKIP() << "poppler-utils or qpdf is not installed";
    // No subtitle and no summary, leaving only the required parts of the page.
    const QByteArray pdf = table_pdf::buildTablePdf(business, headers, amounts, rows(3), {}, {}, QStringLiteral("Day Book"));
    EXPECT_EQ(infoLine(pdftools::info(pdf), QStringLiteral("Pages")), QStringLiteral("1"));
    // The "Page x of y" label appears even when there is only one page.
    EXPECT_TRUE(pdftools::text(pdf).contains(QStringLiteral("Page 1 of 1")));
}

TEST_F(ReportTablePdf, HeaderShowsGstinAndAddressOnlyWhenTheBusinessHasThem)
{
    if (toolsMissing())
        GTEST_SKIP() << "poppler-utils is not installed";
    struct Case {
        const char* name;
        ReportBusiness business;
        bool gstin;
        bool address;
    };
    const QList<Case> cases{
        {"both", business, true, true},
        {"no GSTIN", {QStringLiteral("Sharma General Store"), std::nullopt, QStringLiteral("Shop 12, Market Yard, Pune 411037")}, false, true},
        {"blank GSTIN, no address", {QStringLiteral("Sharma General Store"), QStringLiteral("  "), {}}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = pdftools::text(table_pdf::buildTablePdf(c.business, headers, amounts, rows(1), {}, {}, QStringLiteral("Stock")));
        EXPECT_TRUE(text.contains(QStringLiteral("Sharma General Store")));
        EXPECT_EQ(text.contains(QStringLiteral("GSTIN: 27AAPFU0939F1ZV")), c.gstin);
        EXPECT_EQ(text.contains(QStringLiteral("Market Yard")), c.address);
        // Without a GSTIN not even the label may print, which rules out a dangling "GSTIN:" with
        // nothing after it.
        if (!c.gstin) {
            EXPECT_FALSE(text.contains(QStringLiteral("GSTIN")));
        }
    }
}

TEST_F(ReportTablePdf, SummaryChipsSitBetweenTheHeaderAndTheTableOnlyWhenGiven)
{
    for (bool withSummary : {false, true}) {
        SCOPED_TRACE(withSummary);
        QList<QPair<QString, QString>> summary;
        if (withSummary)
            summary = {{QStringLiteral("Sales"), QStringLiteral("₹1,180.00")}, {QStringLiteral("Bills"), QStringLiteral("1")}};
        const pdf::Layout layout = table_pdf::buildTableDocument(business, headers, amounts, rows(1), {}, summary,
                                                                 QStringLiteral("Sales")).layout();
        // value(0) returns a default Placement when the tag is missing, so a missing item shows up
        // as a failed comparison rather than a crash.
        const QRectF header = layout.find(QStringLiteral("page-header")).value(0).rect;
        const QRectF table = layout.find(QStringLiteral("table")).value(0).rect;
        const QList<pdf::Placement> chips = layout.find(QStringLiteral("summary"));
        EXPECT_EQ(chips.size(), withSummary ? 1 : 0);
        // The table starts exactly where the summary ends, or where the header ends when there is
        // no summary, so no gap is left between them.
        EXPECT_DOUBLE_EQ(table.top(), withSummary ? chips.value(0).rect.bottom() : header.bottom());
        if (withSummary) {
            EXPECT_DOUBLE_EQ(chips.value(0).rect.top(), header.bottom());
        }
        // The header top stays at 28 in both cases, so adding a summary never moves the header.
        EXPECT_DOUBLE_EQ(header.top(), 28);
    }
}

TEST_F(ReportTablePdf, EvenBodyRowsAreShadedAndTheTotalsRowTakesItsPlace)
{
    // Three rows and a totals row: the totals row is the fourth, an even one, so it is shaded.
    const pdf::Document doc = table_pdf::buildTableDocument(business, headers, amounts, rows(3), {}, {}, QStringLiteral("Sales"),
                                                            {.footer = QStringList{{}, {}, QStringLiteral("Total"),
                                                                                   QStringLiteral("3,000.00"), QStringLiteral("540.00"),
                                                                                   QStringLiteral("3,540.00")}});
    const pdf::Layout layout = doc.layout();
    // At 72 dpi one layout point is one pixel, so layout rectangles can be used directly as pixel
    // coordinates.
    const QImage page = doc.toImage(0, 72);
    const QColor shade(0xF4, 0xF4, 0xFB);
    // row0 to row2 are body rows and row3 is the totals row.
    for (int r = 0; r < 4; ++r) {
        SCOPED_TRACE(r);
        const QRectF cell = layout.find(QStringLiteral("row%1").arg(r)).value(0).rect;
        ASSERT_FALSE(cell.isNull());
        // The sample point sits 2 px inside the cell's left edge at its vertical middle. This
        // keeps it on the cell fill and off the border.
        const QColor at = page.pixelColor(int(cell.left()) + 2, int(cell.center().y()));
        // Zero-based odd r means the second and fourth rows, the even ones when counted from 1.
        EXPECT_EQ(at, r % 2 == 1 ? shade : QColor(Qt::white));
    }
    const QRectF head = layout.find(QStringLiteral("head")).value(0).rect;
    EXPECT_EQ(page.pixelColor(int(head.left()) + 2, int(head.center().y())), QColor(0x3D, 0x3B, 0xF3));
}

TEST_F(ReportTablePdf, RowsOfTheWrongLengthAndAnEmptyBodyStillPrint)
{
    if (toolsMissing())
        GTEST_SKIP() << "poppler-utils is not installed";
    // The first row is four cells short and the second has one cell too many.
    const QList<QStringList> odd{{QStringLiteral("01 Apr 2024"), QStringLiteral("INV-1")},
                                 {QStringLiteral("02 Apr 2024"), QStringLiteral("INV-2"), QStringLiteral("Ravi"), QStringLiteral("1.00"),
                                  QStringLiteral("2.00"), QStringLiteral("3.00"), QStringLiteral("EXTRA-CELL")}};
    const QString text = pdftools::text(table_pdf::buildTablePdf(business, headers, amounts, odd, {}, {}, QStringLiteral("Sales")));
    EXPECT_TRUE(text.contains(QStringLiteral("INV-1")));
    EXPECT_TRUE(text.contains(QStringLiteral("INV-2")));
    // A cell beyond the header count is dropped rather than widening the table.
    EXPECT_FALSE(text.contains(QStringLiteral("EXTRA-CELL")));

    // An empty body still gives one page with the header row and no body rows.
    const pdf::Layout empty = table_pdf::buildTableDocument(business, headers, amounts, {}, {}, {}, QStringLiteral("Sales")).layout();
    EXPECT_EQ(empty.pageCount(), 1);
    EXPECT_EQ(empty.find(QStringLiteral("head")).size(), 1);
    EXPECT_TRUE(empty.find(QStringLiteral("row0")).isEmpty());
}

TEST_F(ReportTablePdf, HindiNamesPrintInDevanagari)
{
    if (toolsMissing() || !pdftools::has(QStringLiteral("pdffonts")))
        GTEST_SKIP() << "poppler-utils is not installed";
    QList<QStringList> body = rows(2);
    // Only the party cell of the second row is non-Latin, which is enough to require the
    // Devanagari font.
    body[1][2] = QStringLiteral("राम कुमार");
    const QByteArray pdf = table_pdf::buildTablePdf(business, headers, amounts, body, {}, {}, QStringLiteral("Parties"));
    // The leading '+' matches the subset tag's separator, so the font must be embedded as a
    // subset.
    EXPECT_TRUE(pdftools::run(QStringLiteral("pdffonts"), {QStringLiteral("%pdf")}, pdf).out.contains(QStringLiteral("+NotoSansDevanagari-Regular")));
    EXPECT_TRUE(pdftools::text(pdf).contains(QStringLiteral("राम कुमार")));
}

} // namespace
