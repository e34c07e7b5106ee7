/*
 * Tests for the roll-receipt PDF: each case builds a document in memory, renders it through the
 * invoice_pdf entry points, and checks the result with the poppler command-line tools (page count,
 * page size, extracted text) or with a QR decoder. Some checks skip rendering and read the layout
 * that makeInv and docDocument produce. Every test runs through the RollReceipt fixture, whose
 * SetUp skips it when any of those tools is absent. Its render helper defaults to 80 mm paper.
 */
#include "services/invoice_pdf/invoice_pdf.h"

#include "code_reader.h"
#include "invoice_testdata.h"
#include "services/pdf_test_tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QRegularExpression>

using namespace invoice_testdata;
using invoice_pdf::DocPdfOptions;

namespace {

class RollReceipt : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each rendering check needs all three tools, so the fixture skips the whole test as soon
        // as one is missing rather than failing later on an empty result.
        for (const char* tool : {"pdfinfo", "pdftotext", "pdftoppm"})
            if (!pdftools::has(QString::fromLatin1(tool)))
                GTEST_SKIP() << tool << " is not installed";
    }

    // The default options ask for 80 mm roll paper; callers pass other options to try 58 mm or a
    // thermal theme on sheet paper.
    static QByteArray render(const Business& b, const Doc& d, DocPdfOptions o = {.paper = QStringLiteral("80mm")})
    {
        return invoice_pdf::renderDocPdf(b, d, std::nullopt, o);
    }

    // Renders the PDF to an image and decodes a QR code from it; the tests treat an empty string
    // as no code printed.
    static QString qrText(const QByteArray& pdf) { return code_reader::read(pdftools::render(pdf, 200), ZXing::BarcodeFormat::QRCode); }

    // A counter sale of n lines of soap, 18 %, to a walk-in customer.
    static Doc counterSale(int n)
    {
        Doc d(QStringLiteral("biz"), DocType::sale);
        d.number = QStringLiteral("INV-40");
        d.date = QDateTime(QDate(2024, 8, 14), QTime(10, 0));
        for (int i = 1; i <= n; ++i)
            d.lines << line(QStringLiteral("Soap %1").arg(i), 1, 40, 18);
        // Recalculation must follow the edits to the lines, or the totals the receipt prints would
        // not include them.
        d.recalc(true);
        return d;
    }
};

// A receipt stays on one page at any length. The page grows taller, and its width is fixed by the
// paper.
TEST_F(RollReceipt, PaperWidthsAndOnePageThatGrowsWithTheLines)
{
    struct Case {
        const char* name;
        DocPdfOptions options;
        // The expected page width in points. For example, 80 mm is 80 / 25.4 × 72 ≈ 226.77, and 57
        // mm gives 161.57.
        double width;
        double fs;
    };
    // A thermal theme on A4 or A5 still prints at 80 mm width, and 58 mm paper prints 57 mm wide.
    for (const Case& c : {Case{"80 mm", {.paper = QStringLiteral("80mm")}, 226.77, 8},
                          Case{"58 mm paper prints 57 mm wide", {.paper = QStringLiteral("58mm")}, 161.57, 7},
                          Case{"thermal theme on A4", {.theme = QStringLiteral("thermal"), .paper = QStringLiteral("A4")}, 226.77, 8},
                          Case{"thermal theme on A5", {.theme = QStringLiteral("thermal"), .paper = QStringLiteral("A5")}, 226.77, 8}}) {
        SCOPED_TRACE(c.name);
        // Each case's expected fs value is read straight from makeInv, without rendering.
        EXPECT_DOUBLE_EQ(invoice_pdf::makeInv(shop(), counterSale(1), std::nullopt, c.options).fs, c.fs);
        const QByteArray three = render(shop(), counterSale(3), c.options);
        const QByteArray thirty = render(shop(), counterSale(30), c.options);
        EXPECT_EQ(pdftools::infoValue(three, QStringLiteral("Pages")), QStringLiteral("1"));
        EXPECT_EQ(pdftools::infoValue(thirty, QStringLiteral("Pages")), QStringLiteral("1"));
        EXPECT_NEAR(pdftools::pageSize(three).width(), c.width, 0.005);
        EXPECT_NEAR(pdftools::pageSize(thirty).width(), c.width, 0.005);
        // Thirty lines are 27 more than three, so the long receipt must be more than 27 × 15
        // points taller than the short one.
        EXPECT_GT(pdftools::pageSize(thirty).height(), pdftools::pageSize(three).height() + 27 * 15);
        const QString text = pdftools::text(thirty);
        for (int i = 1; i <= 30; ++i)
            ASSERT_EQ(text.count(QRegularExpression(QStringLiteral("Soap %1\\b").arg(i))), 1) << i;
        EXPECT_TRUE(text.contains(QStringLiteral("Made with Kestrune by Ombrevale")));
    }
}

TEST_F(RollReceipt, LineTextsCountsAndTotals)
{
    Doc d(QStringLiteral("biz"), DocType::sale);
    d.number = QStringLiteral("INV-9");
    d.date = QDateTime(QDate(2024, 8, 14), QTime(10, 0));
    d.partyName = QStringLiteral("Asha Stores");
    d.partyPhone = QStringLiteral("9822012345");
    // Worked line: 2 × 50.00 = 100.00, less the 10.00 discount gives 90.00, plus 18 % (16.20)
    // gives 106.20. The free unit adds nothing to the amount.
    DocLine a = line(QStringLiteral("Bath Soap"), 2, 50, 18);
    a.freeQty = 1;
    a.discountAmt = 10;
    a.mrp = 60;
    a.batchNo = QStringLiteral("B7");
    a.expiry = QStringLiteral("2026-03-31");
    a.serials = QStringLiteral("SN1, SN2");
    d.lines << a << line(QStringLiteral("Comb"), 1, 20, 18) << line(QStringLiteral("Mirror"), 4, 30, 18);
    d.recalc(true);
    // Only these two settings turn on the MRP and batch parts of a line's detail row; the later
    // render without them hides both.
    Business b = shop();
    b.settings.insert(QStringLiteral("show_mrp"), true);
    b.settings.insert(QStringLiteral("show_batch"), true);

    for (const QString& paper : {QStringLiteral("80mm"), QStringLiteral("58mm")}) {
        SCOPED_TRACE(paper.toStdString());
        const QString text = pdftools::text(render(b, d, {.paper = paper}));
        EXPECT_TRUE(text.contains(QStringLiteral("TAX INVOICE")));
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("No: INV-9\\s+14/08/2024"))));
        EXPECT_TRUE(text.contains(QStringLiteral("Bill To: Asha Stores")));
        EXPECT_TRUE(text.contains(QStringLiteral("Ph: 9822012345")));
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Item\\s+Amount"))));
        // The quantity is 2 PCS; the free unit is shown apart as "+1 free" and is left out of the
        // "Qty: 7" count (2 + 1 + 4).
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("2 PCS x 50.00 \\+1 free - 10.00\\s+106.20"))));
        // The expiry is printed as month and two-digit year.
        EXPECT_TRUE(text.contains(QStringLiteral("HSN 1006 · GST 18% · MRP 60.00 · B: B7 · Exp 03/26")));
        EXPECT_TRUE(text.contains(QStringLiteral("S/N: SN1, SN2")));
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("4 PCS x 30.00\\s+141.60"))));
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Items: 3\\s+Qty: 7"))));
        // Lines add to 106.20 + 23.60 + 141.60 = 271.40, yet the expected total is 271.00, and the
        // amount in words matches the whole rupees.
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("TOTAL\\s+₹271.00"))));
        EXPECT_TRUE(text.contains(QStringLiteral("Rupees Two Hundred Seventy One Only")));
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("GST\\s+Taxable\\s+CGST\\s+SGST"))));
        // Taxable 90 + 20 + 120 = 230.00. At 18 % that is 41.40, split evenly as 20.70 CGST and
        // 20.70 SGST.
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("18%\\s+230.00\\s+20.70\\s+20.70"))));
        EXPECT_TRUE(text.contains(QStringLiteral("Thank you for your business!")));
        // The roll receipt prints no copy label unless the print options pass one.
        EXPECT_FALSE(text.contains(QStringLiteral("ORIGINAL FOR RECIPIENT")));
    }

    // One line in another unit leaves only the count; the business's switches hide their parts.
    d.lines[2].unit = QStringLiteral("KG");
    d.recalc(true);
    const QString mixed = pdftools::text(render(shop(), d));
    EXPECT_TRUE(mixed.contains(QStringLiteral("Items: 3")));
    EXPECT_FALSE(mixed.contains(QStringLiteral("Qty:")));
    EXPECT_TRUE(mixed.contains(QStringLiteral("HSN 1006 · GST 18%\n")));
    EXPECT_FALSE(mixed.contains(QStringLiteral("MRP")));
    EXPECT_FALSE(mixed.contains(QStringLiteral("B: B7")));
    // A copy label passed for this print shows in capitals.
    EXPECT_TRUE(pdftools::text(render(shop(), d, {.paper = QStringLiteral("80mm"), .copyLabel = QStringLiteral("Duplicate")}))
                    .contains(QStringLiteral("DUPLICATE")));
}

// Terms print on a quotation, whether they come from the business setting or from the document,
// but not on a sale invoice even when the document carries its own.
TEST_F(RollReceipt, TermsOnlyOffTheSalesInvoice)
{
    Business b = shop();
    b.settings.insert(QStringLiteral("terms"), QStringLiteral("Goods once sold will not be taken back."));
    Doc quote = counterSale(2);
    quote.type = DocType::quotation;
    quote.number = QStringLiteral("QT-3");
    // The due date of a quotation is printed as its "Valid Till" date.
    quote.dueDate = QDateTime(QDate(2024, 8, 28), QTime(0, 0));
    quote.recalc(true);
    const QString quotation = pdftools::text(render(b, quote));
    EXPECT_TRUE(quotation.contains(QStringLiteral("QUOTATION")));
    EXPECT_TRUE(quotation.contains(QRegularExpression(QStringLiteral("Valid Till\\s+28/08/2024"))));
    EXPECT_TRUE(quotation.contains(QStringLiteral("Goods once sold will not be taken back.")));
    quote.terms = QStringLiteral("Prices valid for 14 days.");
    EXPECT_TRUE(pdftools::text(render(b, quote)).contains(QStringLiteral("Prices valid for 14 days.")));

    Doc sale = counterSale(2);
    sale.terms = QStringLiteral("Prices valid for 14 days.");
    const QString invoice = pdftools::text(render(b, sale));
    EXPECT_FALSE(invoice.contains(QStringLiteral("Goods once sold")));
    EXPECT_FALSE(invoice.contains(QStringLiteral("Prices valid")));
}

TEST_F(RollReceipt, PartyBlockOnlyForANamedParty)
{
    // With neither a party name nor a party id, the receipt must show no party block at all, not
    // even the "Cash sale" placeholder.
    const invoice_pdf::Inv walkIn = invoice_pdf::makeInv(shop(), counterSale(2), std::nullopt, {.paper = QStringLiteral("80mm")});
    const QString text = pdftools::text(render(shop(), counterSale(2)));
    EXPECT_FALSE(text.contains(QStringLiteral("Bill To")));
    EXPECT_FALSE(text.contains(QStringLiteral("Cash sale")));
    // The dashed rules: under the letterhead, around the item header, before the count, around the
    // grand total, before the tax table and the QR code, and before the footer note.
    const pdf::Layout walkInLayout = invoice_pdf::docDocument(walkIn).layout();
    Doc named = counterSale(2);
    named.partyId = QStringLiteral("p1");
    const pdf::Layout namedLayout = invoice_pdf::docDocument(invoice_pdf::makeInv(shop(), named, std::nullopt, {.paper = QStringLiteral("80mm")})).layout();
    // The first dashed rule sits under the letterhead, or under the party block when there is one,
    // so its top moving down shows that the block was added.
    const double walkInLine = walkInLayout.find(QStringLiteral("line")).first().rect.top();
    const double namedLine = namedLayout.find(QStringLiteral("line")).first().rect.top();
    // A party id alone brings the block: its rule and "Bill To: Cash sale".
    EXPECT_GT(namedLine, walkInLine + 7);
    EXPECT_TRUE(pdftools::text(render(shop(), named)).contains(QStringLiteral("Bill To: Cash sale")));
}

TEST_F(RollReceipt, PaymentQrAndCancelledBanner)
{
    const Business b = shop();
    Doc d = counterSale(3);
    d.paid = 20;
    // The three soaps come to 141.60, which the receipt total makes 142.00. Less the 20 paid, that
    // leaves 122.00 for the QR code to ask for.
    const QString link = calc::upiLink(b.name, QStringLiteral("Invoice INV-40"), QStringLiteral("sharma@upi"), 122.00);
    for (const QString& paper : {QStringLiteral("80mm"), QStringLiteral("58mm")}) {
        SCOPED_TRACE(paper.toStdString());
        const QByteArray pdf = render(b, d, {.paper = paper});
        EXPECT_EQ(qrText(pdf), link);
        EXPECT_TRUE(pdftools::text(pdf).contains(QStringLiteral("Scan & pay ₹122.00")));
    }
    Business demo = b;
    // A business flagged as demo gets no payment QR code and no "Scan & pay" line.
    demo.settings.insert(QStringLiteral("is_demo"), true);
    const QByteArray sample = render(demo, d);
    EXPECT_TRUE(qrText(sample).isEmpty());
    EXPECT_FALSE(pdftools::text(sample).contains(QStringLiteral("Scan & pay")));

    Doc cancelled = d;
    cancelled.status = QStringLiteral("cancelled");
    const QByteArray pdf = render(b, cancelled);
    // A cancelled document prints a banner and drops the payment QR code, even though an amount is
    // still due. The uncancelled render checked next shows no banner.
    EXPECT_TRUE(pdftools::text(pdf).contains(QStringLiteral("*** CANCELLED ***")));
    EXPECT_TRUE(qrText(pdf).isEmpty());
    EXPECT_FALSE(pdftools::text(render(b, d)).contains(QStringLiteral("CANCELLED")));
}

TEST_F(RollReceipt, TaxTableByRateAndState)
{
    struct Case {
        const char* name;
        double rate;
        bool igst;
        QString header;
    };
    // A zero rate yields no tax table at all. Intra-state sales split into CGST and SGST, and
    // inter-state sales print a single IGST column.
    for (const Case& c : {Case{"zero rated", 0, false, QString()},
                          Case{"intra-state", 5, false, QStringLiteral("GST\\s+Taxable\\s+CGST\\s+SGST")},
                          Case{"inter-state", 5, true, QStringLiteral("GST\\s+Taxable\\s+IGST")}}) {
        SCOPED_TRACE(c.name);
        Doc d = counterSale(0);
        d.isIgst = c.igst;
        d.lines << line(QStringLiteral("Rice"), 2, 100, c.rate);
        d.recalc(true);
        const pdf::Layout layout = invoice_pdf::docDocument(invoice_pdf::makeInv(shop(), d, std::nullopt, {.paper = QStringLiteral("58mm")})).layout();
        // The layout is checked for a "tax-table" element directly, so a missing table is caught
        // even if the word GST shows elsewhere.
        EXPECT_EQ(layout.find(QStringLiteral("tax-table")).size(), c.header.isEmpty() ? 0 : 1);
        const QString text = pdftools::text(render(shop(), d, {.paper = QStringLiteral("58mm")}));
        if (!c.header.isEmpty()) {
            EXPECT_TRUE(text.contains(QRegularExpression(c.header)));
        }
        EXPECT_EQ(text.contains(QStringLiteral("SGST")), !c.igst && c.rate > 0);
        EXPECT_EQ(text.contains(QStringLiteral("IGST")), c.igst);
    }
}

TEST_F(RollReceipt, FooterNoteFollowsTheSetting)
{
    Business b = shop();
    // The note's surrounding spaces are trimmed before printing.
    b.settings.insert(QStringLiteral("footer_note"), QStringLiteral("  Visit again  "));
    EXPECT_TRUE(pdftools::text(render(b, counterSale(1))).contains(QStringLiteral("Visit again")));
    // A note of only spaces counts as empty. It removes the default thank-you line, but the credit
    // line below it still prints.
    b.settings.insert(QStringLiteral("footer_note"), QStringLiteral("   "));
    const QString text = pdftools::text(render(b, counterSale(1)));
    EXPECT_FALSE(text.contains(QStringLiteral("Thank you")));
    EXPECT_TRUE(text.contains(QStringLiteral("Made with Kestrune by Ombrevale")));
}

// Writes roll receipts as PNG for a person to look at, when KESTRUNE_SCREENSHOTS names a folder.
TEST_F(RollReceipt, Screenshots)
{
    const QString out = qEnvironmentVariable("KESTRUNE_SCREENSHOTS");
    if (out.isEmpty())
        GTEST_SKIP() << "KESTRUNE_SCREENSHOTS is not set";
    QDir().mkpath(out);
    Business b = shop();
    b.settings.insert(QStringLiteral("show_mrp"), true);
    b.settings.insert(QStringLiteral("show_batch"), true);
    Doc d = workedSale();
    d.partyPhone = QStringLiteral("9822012345");
    d.notes = QStringLiteral("Deliver before noon.");
    d.paid = 100;
    d.lines[0].mrp = 125;
    d.lines[0].freeQty = 1;
    d.lines[0].batchNo = QStringLiteral("B12");
    d.lines[0].expiry = QStringLiteral("2026-07-31");
    // Recalculation follows the line edits, so the paid amount and the free unit are reflected in
    // the printed totals.
    d.recalc(true);
    for (const QString& paper : {QStringLiteral("80mm"), QStringLiteral("58mm")})
        pdftools::render(render(b, d, {.paper = paper}), 110).save(QStringLiteral("%1/roll-%2.png").arg(out, paper));
    Doc quote = counterSale(2);
    quote.type = DocType::quotation;
    quote.status = QStringLiteral("cancelled");
    pdftools::render(render(b, quote, {.paper = QStringLiteral("58mm")}), 110).save(QStringLiteral("%1/roll-quotation-cancelled.png").arg(out));
}

} // namespace
