/*
 * Renders whole invoices through renderDocPdf and buildDocPdf and checks the finished PDF from
 * outside. pdfinfo gives metadata, page size and page count; qpdf --check checks structure;
 * pdffonts lists embedded fonts; pdftotext gives the printed wording and figures. The payment QR
 * code is read by rasterising page one and decoding it with ZXing. The InvoicePdf fixture skips
 * each test unless all five command-line tools are found, and its static helpers wrap rendering,
 * info parsing, QR reading and amount parsing. The cases cover themes and papers, page flow,
 * cancelled bills, composition dealers, optional columns, balance QR links, seeded random tax
 * summaries, Devanagari names, inclusive rounding and party lookup.
 */
#define ZX_USE_UTF8
#include "services/invoice_pdf/invoice_pdf.h"

#include "invoice_testdata.h"
#include "services/pdf_test_tools.h"
#include "support/fixtures.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <ZXing/ReadBarcode.h>


using namespace invoice_testdata;
using invoice_pdf::DocPdfOptions;

namespace {

class InvoicePdf : public ::testing::Test {
protected:
    // GTEST_SKIP in SetUp skips the test body, so one missing tool skips every test here, even one
    // that uses only pdftotext.
    void SetUp() override
    {
        for (const char* tool : {"pdfinfo", "pdftotext", "pdffonts", "qpdf", "pdftoppm"})
            if (!pdftools::has(QString::fromLatin1(tool)))
                GTEST_SKIP() << tool << " is not installed";
    }

    // Puts the options before the party, so a test can pass just a theme or paper; the party
    // defaults to none.
    static QByteArray render(const Business& b, const Doc& d, DocPdfOptions o = {}, std::optional<Party> party = {})
    {
        return invoice_pdf::renderDocPdf(b, d, party, o);
    }

    static QString infoLine(const QString& info, const QString& key)
    {
        // MultilineOption lets ^ and $ match at each line of pdfinfo's output, so "Key: value" is
        // found on any line. The key goes into the pattern as is, and an absent key gives an empty
        // string.
        const auto m = QRegularExpression(QStringLiteral("^%1:\\s*(.*)$").arg(key), QRegularExpression::MultilineOption).match(info);
        return m.hasMatch() ? m.captured(1).trimmed() : QString();
    }

    static int pages(const QByteArray& pdf) { return infoLine(pdftools::info(pdf), QStringLiteral("Pages")).toInt(); }

    // The QR code on the first page, read at 200 dpi; empty when there is none.
    static QString qrText(const QByteArray& pdf)
    {
        // Greyscale gives one byte per pixel to suit ZXing's Lum format. bytesPerLine is passed as
        // the row stride because QImage rows are padded to four bytes. Only QR codes are searched,
        // and an invalid result yields empty, which the cancelled, fully paid and sample-business
        // cases expect.
        const QImage grey = pdftools::render(pdf, 200).convertToFormat(QImage::Format_Grayscale8);
        const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum, int(grey.bytesPerLine()));
        const ZXing::Result r = ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
        return r.isValid() ? QString::fromStdString(r.text()) : QString();
    }

    // "1,180.00" becomes 1180; the text is copied, so the caller's string keeps its commas.
    static double amount(const QString& text) { return QString(text).remove(QLatin1Char(',')).toDouble(); }
};

const QStringList kThemes{QStringLiteral("modern"), QStringLiteral("classic"), QStringLiteral("minimal"), QStringLiteral("gst")};

TEST_F(InvoicePdf, WorkedSaleInEveryThemeAndPaper)
{
    struct Paper {
        QString key;
        QString size;
    };
    const Business b = shop();
    for (const QString& theme : kThemes) {
        // The expected strings are pdfinfo's own wording; only A4 gets a size name in brackets.
        for (const Paper& paper : {Paper{QStringLiteral("A4"), QStringLiteral("595.28 x 841.89 pts (A4)")},
                                   Paper{QStringLiteral("A5"), QStringLiteral("419.53 x 595.28 pts")}}) {
            // Each theme and paper renders the same sale within the state and across states, so
            // only the tax rows should differ.
            for (const bool inter : {false, true}) {
                SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(theme, paper.key, inter ? u"inter-state" : u"intra-state").toStdString());
                const QByteArray pdf = render(b, workedSale(inter), {.theme = theme, .paper = paper.key});
                const QString info = pdftools::info(pdf);
                EXPECT_EQ(infoLine(info, QStringLiteral("Title")), QStringLiteral("TAX INVOICE INV-7"));
                EXPECT_EQ(infoLine(info, QStringLiteral("Author")), QStringLiteral("Sharma General Store"));
                EXPECT_EQ(infoLine(info, QStringLiteral("Creator")), QStringLiteral("Kestrune by Ombrevale"));
                EXPECT_EQ(infoLine(info, QStringLiteral("Producer")), QStringLiteral("Kestrune by Ombrevale (ombrevale.example)"));
                EXPECT_FALSE(infoLine(info, QStringLiteral("CreationDate")).isEmpty());
                EXPECT_EQ(infoLine(info, QStringLiteral("Page size")), paper.size);
                EXPECT_EQ(infoLine(info, QStringLiteral("Pages")), QStringLiteral("1"));
                // An exit code of 0 means qpdf's structure check found nothing to report.
                EXPECT_EQ(pdftools::run(QStringLiteral("qpdf"), {QStringLiteral("--check"), QStringLiteral("%pdf")}, pdf).exitCode, 0);
                // Embedded subsets are named with a tag before a '+', so searching for
                // "+NotoSans-Bold" ignores the tag.
                EXPECT_TRUE(pdftools::run(QStringLiteral("pdffonts"), {QStringLiteral("%pdf")}, pdf).out.contains(QStringLiteral("+NotoSans-Bold")));

                const QString text = pdftools::text(pdf);
                EXPECT_TRUE(text.contains(QStringLiteral("TAX INVOICE")));
                EXPECT_TRUE(text.contains(QStringLiteral("INV-7")));
                EXPECT_TRUE(text.contains(QStringLiteral("Taxable Amount")));
                EXPECT_TRUE(text.contains(QStringLiteral("Rupees Two Hundred Ninety Three Only")));
                EXPECT_TRUE(text.contains(QStringLiteral("₹293.00")));
                EXPECT_TRUE(text.contains(QStringLiteral("Freight (+18% GST)")));
                // A single-page bill carries no page numbering.
                EXPECT_FALSE(text.contains(QStringLiteral("Page 1 of")));
                // Two rates on the bill: the tax rows name none.
                if (inter) {
                    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("IGST\\s+₹39.94"))));
                    EXPECT_FALSE(text.contains(QStringLiteral("CGST")));
                } else {
                    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("CGST\\s+₹19.97"))));
                    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("SGST\\s+₹19.97"))));
                    EXPECT_FALSE(text.contains(QStringLiteral("IGST")));
                }
                EXPECT_TRUE(text.contains(QStringLiteral("Made with Kestrune by Ombrevale")));
            }
        }
    }
}

TEST_F(InvoicePdf, AnAllEighteenPercentBillNamesTheRateInItsTaxRows)
{
    for (const QString& theme : kThemes) {
        SCOPED_TRACE(theme.toStdString());
        // With every line at 18%, each tax row names its half rate, 9%.
        const QString text = pdftools::text(render(shop(), manyLines(3), {.theme = theme}));
        EXPECT_TRUE(text.contains(QStringLiteral("CGST @9%")));
        EXPECT_TRUE(text.contains(QStringLiteral("SGST @9%")));
    }
}

TEST_F(InvoicePdf, LongInvoicesFlowOverPagesWithTheirHeaderRowAndTotalsOnce)
{
    const QRegularExpression headerRow(QStringLiteral("(?i)#\\s+Item\\s+(HSN|HSN/SAC)\\s+Qty\\s+Rate"));
    for (const QString& theme : kThemes) {
        // Every line of a taxed bill is two text lines high (the GST cell carries its rate).
        for (const auto& [lines, pageCount] : {std::pair{30, 2}, std::pair{50, 3}}) {
            SCOPED_TRACE(QStringLiteral("%1, %2 lines").arg(theme).arg(lines).toStdString());
            const QByteArray pdf = render(shop(), manyLines(lines), {.theme = theme});
            ASSERT_EQ(pages(pdf), pageCount);
            for (int page = 1; page <= pageCount; ++page) {
                SCOPED_TRACE(page);
                // Passing a page number makes pdftools::text read only that page, so each check
                // below is per page.
                const QString text = pdftools::text(pdf, page);
                EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %2").arg(page).arg(pageCount)));
                EXPECT_TRUE(text.contains(headerRow));
                // From page 2 the header repeats as "TAX INVOICE · INV-n · continued", where n is
                // the line count, because manyLines(n) numbers the bill so.
                EXPECT_EQ(text.contains(QRegularExpression(QStringLiteral("TAX INVOICE\\s+·\\s+INV-%1\\s+·\\s+continued").arg(lines))), page > 1);
                // The full title without "continued" appears only on page 1.
                EXPECT_EQ(text.contains(QStringLiteral("TAX INVOICE")) && !text.contains(QStringLiteral("continued")), page == 1);
            }
            const QString all = pdftools::text(pdf);
            // Words, signature and the amount in words are counted over all pages and must each
            // appear once, so closing blocks are not repeated per page.
            EXPECT_EQ(all.count(QStringLiteral("Amount in Words"), Qt::CaseInsensitive), 1);
            EXPECT_EQ(all.count(QStringLiteral("Authorised Signatory")), 1);
            EXPECT_EQ(all.count(QStringLiteral("Rupees ")), 1);
            // Items are labelled with four-digit padding, so Item-0001 is never a prefix of
            // another label. A count of exactly one means no row was dropped or printed twice at a
            // page break.
            for (int i = 1; i <= lines; ++i)
                ASSERT_EQ(all.count(QStringLiteral("Item-%1").arg(i, 4, 10, QLatin1Char('0'))), 1) << i;
        }
    }
}

TEST_F(InvoicePdf, ThreeHundredLinesKeepEveryLineExactlyOnce)
{
    const Doc d = manyLines(300);
    const QByteArray pdf = render(shop(), d, {.theme = QStringLiteral("classic")});
    const int n = pages(pdf);
    // 300 two-line rows need at least eight pages.
    EXPECT_GE(n, 8);
    const QString all = pdftools::text(pdf);
    for (int i = 1; i <= 300; ++i)
        ASSERT_EQ(all.count(QStringLiteral("Item-%1").arg(i, 4, 10, QLatin1Char('0'))), 1) << i;
    // The last page's footer must read "Page n of n" with the same n that pdfinfo reports.
    EXPECT_TRUE(pdftools::text(pdf, n).contains(QStringLiteral("Page %1 of %1").arg(n)));
    EXPECT_EQ(pdftools::run(QStringLiteral("qpdf"), {QStringLiteral("--check"), QStringLiteral("%pdf")}, pdf).exitCode, 0);
}

TEST_F(InvoicePdf, CancelledInvoicesCarryTheWordOnEveryPage)
{
    for (const QString& theme : kThemes) {
        SCOPED_TRACE(theme.toStdString());
        Doc d = manyLines(30);
        d.status = QStringLiteral("cancelled");
        // With 100 paid there would be a balance, and the checks below require that neither a
        // Balance Due row nor a QR code is printed.
        d.paid = 100;
        const QByteArray pdf = render(shop(), d, {.theme = theme});
        ASSERT_EQ(pages(pdf), 2);
        // The slanted watermark comes out of the text one letter a line; the header's tag adds one on page 1.
        for (int page = 1; page <= 2; ++page) {
            // -raw keeps content-stream order, -f and -l limit the output to one page, and "-"
            // sends the text to standard output.
            const QString raw = pdftools::run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), QStringLiteral("-f"), QString::number(page),
                                                                            QStringLiteral("-l"), QString::number(page), QStringLiteral("%pdf"),
                                                                            QStringLiteral("-")},
                                              pdf)
                                    .out;
            // All whitespace is removed so the watermark's one-letter lines join into the word.
            // Page 1 holds it twice, with the header tag, and later pages once.
            EXPECT_EQ(QString(raw).remove(QRegularExpression(QStringLiteral("\\s"))).count(QStringLiteral("CANCELLED")), page == 1 ? 2 : 1)
                << page;
        }
        EXPECT_TRUE(qrText(pdf).isEmpty());
        EXPECT_FALSE(pdftools::text(pdf).contains(QStringLiteral("Balance Due")));
    }
}

TEST_F(InvoicePdf, ACompositionDealerSellsOnABillOfSupplyWithoutTaxColumns)
{
    Business b = shop();
    b.gstType = QStringLiteral("composition");
    Doc d = workedSale();
    d.recalc(true, false);
    for (const QString& theme : kThemes) {
        SCOPED_TRACE(theme.toStdString());
        const QString text = pdftools::text(render(b, d, {.theme = theme}));
        // A composition dealer's bill is titled BILL OF SUPPLY in every theme and still shows a
        // Sub Total.
        EXPECT_TRUE(text.contains(QStringLiteral("BILL OF SUPPLY")));
        EXPECT_FALSE(text.contains(QStringLiteral("TAX INVOICE")));
        EXPECT_TRUE(text.simplified().contains(QStringLiteral("Composition taxable person, not eligible to collect tax on supplies.")));
        EXPECT_TRUE(text.contains(QStringLiteral("Sub Total")));
        // No tax row, taxable row or tax summary may appear.
        for (const char* word : {"CGST", "SGST", "IGST", "Taxable Amount", "TAX SUMMARY"})
            EXPECT_FALSE(text.contains(QString::fromLatin1(word))) << word;
        // Matched case-insensitively and on word boundaries, so a "GST Amount" heading in any case
        // is caught.
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("(?i)\\bGST\\s+Amount\\b"))));
    }
}

TEST_F(InvoicePdf, ColumnsTheSettingsSwitchOffAreAbsent)
{
    Doc d = manyLines(3);
    d.lines[0].mrp = 99;
    d.lines[0].batchNo = QStringLiteral("B12");
    d.lines[0].expiry = QStringLiteral("2026-07-31");
    d.lines[1].cessRate = 12;
    d.recalc(true);
    struct Case {
        const char* setting;
        QString theme;
        QString header;
    };
    // Each setting is tried in a different theme, so all three of them get an optional-column
    // check.
    for (const Case& c : {Case{"show_mrp", QStringLiteral("modern"), QStringLiteral("MRP")},
                          Case{"show_batch", QStringLiteral("classic"), QStringLiteral("Batch / Exp")},
                          Case{"show_hsn", QStringLiteral("minimal"), QStringLiteral("HSN")}}) {
        for (const bool on : {true, false}) {
            SCOPED_TRACE(QStringLiteral("%1 %2").arg(QLatin1String(c.setting)).arg(on).toStdString());
            Business b = shop();
            // The setting is inserted as true and as false explicitly, and the header must follow
            // it.
            b.settings.insert(QString::fromLatin1(c.setting), on);
            const QString text = pdftools::text(render(b, d, {.theme = c.theme}));
            EXPECT_EQ(text.contains(c.header, Qt::CaseInsensitive), on);
            if (c.header == u"Batch / Exp") {
                // The expiry 2026-07-31 prints as month and two-digit year, 07/26, only while the
                // batch column is on.
                EXPECT_EQ(text.contains(QStringLiteral("07/26")), on);
            }
        }
    }
    // Cess gets its own column in the detailed theme only when the bill carries cess.
    const QString withCess = pdftools::text(render(shop(), d, {.theme = QStringLiteral("gst")}));
    EXPECT_TRUE(withCess.contains(QRegularExpression(QStringLiteral("SGST\\s+Cess\\s+Total"))));
    // The same theme on a bill without cess must show no Cess column or word.
    const QString without = pdftools::text(render(shop(), manyLines(3), {.theme = QStringLiteral("gst")}));
    EXPECT_FALSE(without.contains(QStringLiteral("Cess")));
}

TEST_F(InvoicePdf, PaymentQrCodeAsksForTheBalanceDue)
{
    Doc d(QStringLiteral("biz"), DocType::sale);
    d.number = QStringLiteral("INV-12");
    d.lines << line(QStringLiteral("Pressure Cooker"), 1, 1000, 18);
    d.recalc(true);
    // 1000 plus 18% tax gives 1180, which the balance cases below start from.
    ASSERT_DOUBLE_EQ(d.total, 1180);
    const Business b = shop();
    struct Case {
        const char* name;
        double paid;
        bool demo;
        QString expected;
    };
    // The balance is 1180 - 500 = 680.00, which the link must request.
    const QString link680 = calc::upiLink(b.name, QStringLiteral("Invoice INV-12"), QStringLiteral("sharma@upi"), 680.00);
    for (const Case& c : {Case{"part paid", 500, false, link680},
                          Case{"unpaid", 0, false, calc::upiLink(b.name, QStringLiteral("Invoice INV-12"), QStringLiteral("sharma@upi"), 1180)},
                          Case{"fully paid", 1180, false, QString()}, Case{"sample business", 500, true, QString()}}) {
        SCOPED_TRACE(c.name);
        Doc sale = d;
        sale.paid = c.paid;
        Business shopOf = b;
        // The is_demo setting suppresses the QR code even though a balance remains.
        if (c.demo)
            shopOf.settings.insert(QStringLiteral("is_demo"), true);
        // A5 is used for the QR cases; qrText reads page 1 at 200 dpi.
        const QByteArray pdf = render(shopOf, sale, {.paper = QStringLiteral("A5")});
        EXPECT_EQ(qrText(pdf), c.expected);
        // The "Scan to pay" caption is printed exactly when a QR code is.
        EXPECT_EQ(pdftools::text(pdf).contains(QStringLiteral("Scan to pay")), !c.expected.isEmpty());
    }
    // The link's am parameter carries the amount with two decimals.
    EXPECT_TRUE(link680.contains(QStringLiteral("am=680.00")));
    Doc part = d;
    part.paid = 500;
    // On the default paper the caption carries the amount, and the Received and Balance Due rows
    // agree with it.
    const QString text = pdftools::text(render(b, part));
    EXPECT_TRUE(text.contains(QStringLiteral("Scan to pay ₹680.00")));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Received\\s+₹500.00"))));
    EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Balance Due\\s+₹680.00"))));
}

// The rate-wise summary read back from the text adds up to the bill's own figures, row by row.
TEST_F(InvoicePdf, TaxSummaryAddsUpToTheBillOnRandomBills)
{
    // A fixed seed makes the same 200 bills on every run, so a failure can be reproduced from the
    // bill index in the trace.
    QRandomGenerator rng(20240814);
    const QList<double> rates{0, 0.25, 3, 5, 12, 18, 28};
    // Across states, capture 3 is the IGST. Within the state, captures 3 and 4 are the CGST and
    // SGST halves and capture 5 is their sum. Capture 2 is always the taxable value.
    const QRegularExpression rowRe(QStringLiteral("^ *(\\d+(?:\\.\\d+)?)% +([\\d,]+\\.\\d\\d) +([\\d,]+\\.\\d\\d) +([\\d,]+\\.\\d\\d)(?: +([\\d,]+\\.\\d\\d))?"),
                                   QRegularExpression::MultilineOption);
    // The Total row has the same columns without the rate, so its tax sits at capture 3 across
    // states and capture 4 within the state.
    const QRegularExpression totalRe(QStringLiteral("^ *Total +([\\d,]+\\.\\d\\d) +([\\d,]+\\.\\d\\d) +([\\d,]+\\.\\d\\d)(?: +([\\d,]+\\.\\d\\d))?"),
                                     QRegularExpression::MultilineOption);
    for (int bill = 0; bill < 200; ++bill) {
        SCOPED_TRACE(bill);
        Doc d(QStringLiteral("biz"), DocType::sale);
        d.number = QStringLiteral("R-%1").arg(bill);
        // About one bill in three is inter-state.
        d.isIgst = rng.bounded(3) == 0;
        const int n = 1 + int(rng.bounded(6));
        for (int i = 0; i < n; ++i) {
            // Quantity is 1 to 20 and price is 0.01 to 4999.99, since bounded(1, 500000) stops at
            // 499999. The rate is drawn from the list, and the price includes tax half the time.
            DocLine l = line(QStringLiteral("Line %1").arg(i), 1 + rng.bounded(20), 0.01 * rng.bounded(1, 500000),
                             rates[int(rng.bounded(int(rates.size())))], rng.bounded(2) == 0);
            if (rng.bounded(4) == 0)
                l.discountPct = rng.bounded(1, 30);
            d.lines << l;
        }
        if (rng.bounded(3) == 0)
            d.billDiscountPct = rng.bounded(1, 15);
        if (rng.bounded(3) == 0)
            d.charges << Charge{QStringLiteral("Freight"), 0.01 * rng.bounded(100, 50000), rates[int(rng.bounded(int(rates.size())))]};
        d.recalc(true);

        const QString text = pdftools::text(render(shop(), d, {.theme = QStringLiteral("modern")}));
        // When every line and charge is at 0%, no summary may print and the bill is skipped.
        const bool any = d.taxTotal > 0.0001;
        ASSERT_EQ(text.contains(QStringLiteral("TAX SUMMARY")), any);
        if (!any)
            continue;
        // What each rate should hold, from the stored line and charge figures.
        QMap<double, QPair<double, double>> expected; // rate -> (taxable, tax)
        // Keys are the rates as doubles; the printed rate parses back to the same value, such as
        // "0.25". A 0% line still makes a key, so its row must print when other rates carry tax.
        for (const DocLine& l : d.lines) {
            expected[l.taxRate].first += l.taxable;
            expected[l.taxRate].second += l.cgst + l.sgst + l.igst;
        }
        double chargeTaxable = 0;
        for (const Charge& c : d.charges) {
            // Untaxed charges get no summary row.
            if (c.taxRate <= 0)
                continue;
            // Within the state a charge is taxed like a line: two halves at half the rate each.
            expected[c.taxRate].first += c.amount;
            // Halves are rounded one by one. For example, 123.45 at 5% gives 3.08625, rounded to
            // 3.09, twice 6.18, whereas rounding the whole 6.1725 would give 6.17.
            expected[c.taxRate].second += d.isIgst ? calc::round2(c.amount * c.taxRate / 100)
                                                   : 2 * calc::round2(c.amount * c.taxRate / 200);
            chargeTaxable += c.amount;
        }
        // Only text from the heading onward is searched, so the item table's percentages are not
        // read as summary rows.
        const QString summary = text.mid(text.indexOf(QStringLiteral("TAX SUMMARY")));
        int rows = 0;
        double taxable = 0, tax = 0;
        for (auto it = rowRe.globalMatch(summary); it.hasNext();) {
            const auto m = it.next();
            const double rate = m.captured(1).toDouble();
            // Every printed rate must be one the bill actually uses.
            ASSERT_TRUE(expected.contains(rate)) << rate;
            const double rowTax = amount(d.isIgst ? m.captured(3) : m.captured(5));
            EXPECT_NEAR(amount(m.captured(2)), expected[rate].first, 0.005) << rate;
            EXPECT_NEAR(rowTax, expected[rate].second, 0.005) << rate;
            if (!d.isIgst) {
                EXPECT_NEAR(amount(m.captured(3)) + amount(m.captured(4)), rowTax, 0.005);
                // The two halves must print as identical text, not merely sum to the row's tax.
                EXPECT_EQ(m.captured(3), m.captured(4)) << rate;
            }
            taxable += amount(m.captured(2));
            tax += rowTax;
            ++rows;
        }
        // The row count equal to the map size means no rate is missing or printed twice.
        EXPECT_EQ(rows, expected.size()) << summary.toStdString();
        // The summary's taxable total includes the taxed charges, rounded to the paisa.
        EXPECT_NEAR(taxable, calc::round2(d.taxable + chargeTaxable), 0.005);
        EXPECT_NEAR(tax, d.taxTotal, 0.005);
        const auto total = totalRe.match(summary);
        ASSERT_TRUE(total.hasMatch());
        EXPECT_NEAR(amount(d.isIgst ? total.captured(3) : total.captured(4)), d.taxTotal, 0.005);
    }
}

TEST_F(InvoicePdf, HindiPartyAndItemNamesPrintInDevanagari)
{
    Doc d = workedSale();
    // Conjuncts (ट्रे) print shaped, but the writer maps such ligature glyphs to no text, so the names
    // read back here are made of plain letters and vowel signs.
    d.partyName = QStringLiteral("राम कुमार सोनी");
    d.lines[1].name = QStringLiteral("अरहर दाल");
    d.recalc(true);
    for (const QString& theme : kThemes) {
        SCOPED_TRACE(theme.toStdString());
        const QByteArray pdf = render(shop(), d, {.theme = theme});
        // The Devanagari font must be embedded as a subset, or the names could not print in that
        // script.
        EXPECT_TRUE(pdftools::run(QStringLiteral("pdffonts"), {QStringLiteral("%pdf")}, pdf).out.contains(QStringLiteral("+NotoSansDevanagari")));
        const QString text = pdftools::text(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("राम कुमार सोनी")));
        EXPECT_TRUE(text.contains(QStringLiteral("अरहर दाल")));
    }
}

TEST_F(InvoicePdf, DetailedThemeRatesAreBeforeTaxAndA5FoldsTheTaxIntoOneColumn)
{
    Doc d = workedSale();
    d.lines[0].batchNo = QStringLiteral("B12");
    d.lines[0].expiry = QStringLiteral("2026-07-31");
    d.recalc(true);
    Business b = shop();
    b.settings.insert(QStringLiteral("show_batch"), true);
    const QString a4 = pdftools::text(render(b, d, {.theme = QStringLiteral("gst")}));
    EXPECT_TRUE(a4.contains(QRegularExpression(QStringLiteral("Rate\\s+Disc.\\s+Taxable\\s+CGST\\s+SGST\\s+Total"))));
    // In the gst theme, 2 PCS shows the rate 100.00, discount 10.00 and taxable value 190.00, all
    // before tax.
    EXPECT_TRUE(a4.contains(QRegularExpression(QStringLiteral("2 PCS\\s+100.00\\s+10.00\\s+190.00"))));
    const QString a5 = pdftools::text(render(b, d, {.theme = QStringLiteral("gst"), .paper = QStringLiteral("A5")}));
    // On A5 the two halves share one column whose cell reads 9%+9%.
    EXPECT_TRUE(a5.contains(QRegularExpression(QStringLiteral("Taxable\\s+CGST\\+SGST\\s+Total"))));
    EXPECT_TRUE(a5.contains(QStringLiteral("9%+9%")));
    // On A5 batch and expiry move into the item cell, with the expiry as 07/26.
    EXPECT_TRUE(a5.contains(QStringLiteral("Batch: B12 · Exp: 07/26")));
    const QString modern = pdftools::text(render(b, d));
    // Modern prints the rate with tax included, 100 plus 18% = 118.00.
    EXPECT_TRUE(modern.contains(QRegularExpression(QStringLiteral("2 PCS\\s+118.00"))));
    EXPECT_TRUE(modern.contains(QStringLiteral("Batch / Exp")));
}

// A price with tax included is what its line comes to on the page: ₹100 including 12 % holds 5.36 a half
// and 89.28 before tax, printed so in the detailed theme (its rate before tax too, with no paisa of
// discount made up between them) and as 100.00 in the others, with the bill's total ₹100.00.
TEST_F(InvoicePdf, ATaxInclusiveLinePrintsAsThePriceTyped)
{
    Doc d = workedSale();
    // One inclusive line replaces the sale, and the discount and charges are cleared, so the bill
    // total equals the typed price.
    d.lines = {line(QStringLiteral("Green Tea"), 1, 100, 12, true)};
    d.billDiscountPct = 0;
    d.billDiscount = 0;
    d.charges.clear();
    d.recalc(false);
    for (const QString& theme : kThemes) {
        SCOPED_TRACE(theme.toStdString());
        const QString text = pdftools::text(render(shop(), d, {.theme = theme}));
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Total\\s+₹100\\.00")))) << text.toStdString();
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("CGST @6%\\s+₹5\\.36"))));
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("SGST @6%\\s+₹5\\.36"))));
        // 100 / 1.12 = 89.2857 rounds to 89.29, and 89.29 + 2 × 5.36 = 100.01, so neither figure
        // may appear; the before-tax value is the remainder 100 - 10.72.
        EXPECT_FALSE(text.contains(QStringLiteral("100.01")));
        EXPECT_FALSE(text.contains(QStringLiteral("89.29")));
        if (theme == QStringLiteral("gst")) {
            // In the gst theme the two halves, quantity, rate, taxable value and total run in that
            // order, and no discount column appears when no discount exists.
            EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("5\\.36\\s+5\\.36\\s+1 PCS\\s+89\\.28\\s+89\\.28\\s+100\\.00"))))
                << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("Disc.")));
        } else {
            EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("1 PCS\\s+100\\.00\\s+100\\.00"))))
                << text.toStdString();
        }
    }
}

// The stored party fills what the document's own copy lacks; a party that is gone leaves it as it is.
TEST_F(InvoicePdf, PartyRecordFillsTheGapsOfTheDocumentsCopy)
{
    // The fixture supplies a repository holding a business and a customer, which buildDocPdf reads
    // the party from.
    fixtures::Shop shop;
    const Business b = *shop.repo.business(shop.bizId);
    Party asha = *shop.repo.party(shop.customerId);
    asha.gstin = QStringLiteral("27AAACA1234A1Z5");
    asha.billingAddress = QStringLiteral("4 Station Road");
    asha.pincode = QStringLiteral("411001");
    // The party is saved with a GSTIN and an address, which the document's own copy lacks, so any
    // of them on the page must come from the record.
    shop.repo.saveParty(asha);
    Doc d(shop.bizId, DocType::sale);
    d.number = QStringLiteral("INV-1");
    d.partyId = shop.customerId;
    d.partyName = QStringLiteral("Asha Stores");
    d.lines << line(QStringLiteral("Soap"), 2, 40, 18);
    d.recalc(true);
    // buildDocPdf looks the party up by partyId and merges it into the document's copy before
    // rendering.
    const QString text = pdftools::text(invoice_pdf::buildDocPdf(shop.repo, b, d));
    EXPECT_TRUE(text.contains(QStringLiteral("4 Station Road, 411001")));
    EXPECT_TRUE(text.contains(QStringLiteral("Ph: 9876543210")));
    EXPECT_TRUE(text.contains(QStringLiteral("27AAACA1234A1Z5")));
    // With an unknown id the document's own name still prints, and no address from the record
    // appears.
    d.partyId = QStringLiteral("no-such-party");
    const QString gone = pdftools::text(invoice_pdf::buildDocPdf(shop.repo, b, d));
    EXPECT_TRUE(gone.contains(QStringLiteral("Asha Stores")));
    EXPECT_FALSE(gone.contains(QStringLiteral("4 Station Road")));
}

// Writes each theme and paper as PNG pages for a person to look at, when KESTRUNE_SCREENSHOTS names a folder.
TEST_F(InvoicePdf, Screenshots)
{
    // Skipped unless the screenshots variable names a folder, and the folder is created when
    // missing.
    const QString out = qEnvironmentVariable("KESTRUNE_SCREENSHOTS");
    if (out.isEmpty())
        GTEST_SKIP() << "KESTRUNE_SCREENSHOTS is not set";
    QDir().mkpath(out);
    Business b = shop();
    b.settings.insert(QStringLiteral("show_mrp"), true);
    Doc d = workedSale();
    d.partyName = QStringLiteral("राम कुमार ट्रेडर्स");
    d.shippingAddress = QStringLiteral("Godown 3, MIDC Bhosari, Pune 411026");
    d.notes = QStringLiteral("Deliver before noon.");
    // A part payment, MRP, free quantity, description and the extra fields fill as many optional
    // blocks as the themes print.
    d.paid = 100;
    d.lines[0].mrp = 125;
    d.lines[0].freeQty = 1;
    d.lines[1].description = QStringLiteral("Unpolished, 500 g pouch");
    d.extra.insert(QStringLiteral("irn"), QStringLiteral("a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f90"));
    d.extra.insert(QStringLiteral("ack_no"), QStringLiteral("112410012345678"));
    d.extra.insert(QStringLiteral("ack_date"), QStringLiteral("2024-08-14"));
    d.recalc(true);
    for (const QString& theme : kThemes)
        for (const QString& paper : {QStringLiteral("A4"), QStringLiteral("A5")}) {
            const QByteArray pdf = render(b, d, {.theme = theme, .paper = paper});
            QFile f(QStringLiteral("%1/invoice-%2-%3.pdf").arg(out, theme, paper));
            // The PDF is written beside an 80 dpi PNG of its first page for each theme and paper.
            f.open(QIODevice::WriteOnly);
            f.write(pdf);
            pdftools::render(pdf, 80).save(QStringLiteral("%1/invoice-%2-%3.png").arg(out, theme, paper));
        }
    // A composition dealer's bill of supply with a logo, and a delivery challan to a walk-in customer.
    const QString logo = out + QStringLiteral("/logo.png");
    // A solid 120 by 60 image is saved into the output folder so that logoPath names a file that
    // exists.
    QImage mark(120, 60, QImage::Format_RGB32);
    mark.fill(QColor(0x3D, 0x3B, 0xF3));
    mark.save(logo);
    Business composition = shop();
    composition.gstType = QStringLiteral("composition");
    composition.logoPath = logo;
    Doc supply = workedSale();
    supply.recalc(true, false);
    for (const QString& theme : {QStringLiteral("gst"), QStringLiteral("modern"), QStringLiteral("minimal")}) {
        const QByteArray pdf = render(composition, supply, {.theme = theme});
        pdftools::render(pdf, 80).save(QStringLiteral("%1/supply-%2.png").arg(out, theme));
    }
    // A delivery challan on A5 in the classic theme.
    Doc challan(QStringLiteral("biz"), DocType::challan);
    challan.number = QStringLiteral("DC-3");
    challan.lines << line(QStringLiteral("Steel Almirah"), 1, 8500, 18);
    challan.recalc(true);
    pdftools::render(render(b, challan, {.theme = QStringLiteral("classic"), .paper = QStringLiteral("A5")}), 80)
        .save(QStringLiteral("%1/challan-classic-A5.png").arg(out));
    // A 60-line cancelled bill is kept only as a PDF, to look at the watermark on every page.
    Doc long60 = manyLines(60);
    long60.status = QStringLiteral("cancelled");
    QFile f(QStringLiteral("%1/invoice-long-cancelled.pdf").arg(out));
    f.open(QIODevice::WriteOnly);
    f.write(render(b, long60, {.theme = QStringLiteral("classic")}));
}

} // namespace
