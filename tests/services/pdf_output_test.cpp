/*
 * Builds small PDFs with pdf::Document and reads them back with command-line tools and with ZXing.
 * The tools are pdfinfo, pdftotext, pdffonts, qpdf and pdftoppm. Defining ZX_USE_UTF8 before the
 * ZXing header makes decoded results come back as UTF-8 std::string, which the barcode test turns
 * into QString. Each test adds content items and calls toPdf with document information. It then
 * checks metadata and page size, embedded font subsets, decoded QR and Code 128 symbols, extracted
 * text, or the link count. The fixture skips any test whose tools are missing, so test bodies call
 * the tools freely.
 */
#define ZX_USE_UTF8
#include "services/pdf/pdfdocument.h"
#include "services/pdf_fonts.h"

#include "core/errors.h"
#include "services/pdf_test_tools.h"

#include "support/testenv.h"

#include <gtest/gtest.h>

#include <ZXing/ReadBarcode.h>

#include <QRegularExpression>

namespace {

class PdfOutput : public ::testing::Test {
protected:
    // A member initialiser runs when the fixture is built, before SetUp, so the theme loads even
    // for tests that SetUp then skips.
    const pdf::FontTheme fonts = PdfFonts::load().theme();

    void SetUp() override
    {
        // GTEST_SKIP inside SetUp marks the test skipped and its body does not run, so one missing
        // tool skips the whole test.
        for (const char* tool : {"pdfinfo", "pdftotext", "pdffonts", "qpdf", "pdftoppm"})
            if (!pdftools::has(QString::fromLatin1(tool)))
                GTEST_SKIP() << tool << " is not installed";
    }

    // The value of one "Key:  value" line of pdfinfo, or none when the line is absent.
    static std::optional<QString> infoValue(const QString& info, const QString& key)
    {
        // The key is escaped so it matches literally, and MultilineOption lets ^ and $ anchor at
        // every line. For "Page size:  595.28 x 841.89 pts (A4)" the trimmed capture is "595.28 x
        // 841.89 pts (A4)".
        const QRegularExpression re(QStringLiteral("^%1:\\s*(.*)$").arg(QRegularExpression::escape(key)),
                                    QRegularExpression::MultilineOption);
        const auto m = re.match(info);
        // Returning nullopt rather than an empty string lets the tests tell an absent entry, such
        // as a missing Title, from one that is present.
        if (!m.hasMatch())
            return std::nullopt;
        return m.captured(1).trimmed();
    }

    [[nodiscard]] static bool qpdfAccepts(const QByteArray& pdf)
    {
        // pdftools::run replaces "%pdf" with a temporary file path and reports -1 for a tool that
        // did not exit normally. Any nonzero result counts as rejection.
        return pdftools::run(QStringLiteral("qpdf"), {QStringLiteral("--check"), QStringLiteral("%pdf")}, pdf).exitCode == 0;
    }
};

TEST_F(PdfOutput, DocumentInformationAndExactPageSizeGoInThroughAValidUpdate)
{
    struct Case {
        const char* name;
        pdf::PageSpec page;
        int blocks;
        pdf::DocInfo info;
        QString size;
        int pages;
    };
    const QString hindiAuthor = QStringLiteral("शर्मा स्टोर");
    // The A5 author holds parentheses and a backslash, which a PDF literal string has to escape to
    // survive. The roll page has height 0, and the expected 528.35 pt shows the writer sizes it
    // from content. Its width, 57 * pdf::mm, is expected as 161.57 pt.
    const QList<Case> cases{
        {"A4 invoice", {pdf::a4(), QMarginsF(28, 28, 28, 22)}, 1,
         {QStringLiteral("TAX INVOICE INV-7"), hindiAuthor, pdf_fonts::creator(), pdf_fonts::producer()},
         QStringLiteral("595.28 x 841.89 pts (A4)"), 1},
        {"A4 landscape report over 3 pages", {pdf::a4(true), QMarginsF(28, 28, 28, 28)}, 3,
         {{}, {}, pdf_fonts::creator(), pdf_fonts::producer()}, QStringLiteral("841.89 x 595.28 pts (A4)"), 3},
        {"A5 receipt", {pdf::a5(), QMarginsF(20, 20, 20, 14)}, 1,
         {QStringLiteral("PAYMENT RECEIPT PAY-1"), QStringLiteral("A (B) \\ C"), pdf_fonts::creator(), pdf_fonts::producer()},
         QStringLiteral("419.53 x 595.28 pts"), 1},
        {"57 mm roll, producer left to the writer", {QSizeF(57 * pdf::mm, 0), QMarginsF(7.09, 11.34, 7.09, 17.01)}, 1,
         {QStringLiteral("Barcode labels"), QStringLiteral("Shop"), pdf_fonts::creator(), {}},
         QStringLiteral("161.57 x 528.35 pts"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pdf::Document doc(c.page, fonts);
        // Each block is 500 pt tall. Landscape A4 leaves 595.28 − 56 = 539.28 pt between margins,
        // so only one block fits per page and three blocks give three pages. Portrait leaves
        // 791.89 pt, so one block still fills one page.
        for (int i = 0; i < c.blocks; ++i)
            doc.add(pdf::box(pdf::text(QStringLiteral("Block %1").arg(i)), {.height = 500}));
        const QByteArray bytes = doc.toPdf(c.info);
        const QString info = pdftools::info(bytes);

        EXPECT_EQ(infoValue(info, QStringLiteral("Pages")), QString::number(c.pages));
        EXPECT_EQ(infoValue(info, QStringLiteral("Page size")), c.size);
        // The same Creator string is expected in every case, whatever creator the DocInfo carries.
        EXPECT_EQ(infoValue(info, QStringLiteral("Creator")), QStringLiteral("Kestrune by Ombrevale"));
        if (c.info.title.isEmpty())
            EXPECT_EQ(infoValue(info, QStringLiteral("Title")), std::nullopt);
        else
            EXPECT_EQ(infoValue(info, QStringLiteral("Title")), c.info.title);
        if (c.info.author.isEmpty())
            EXPECT_EQ(infoValue(info, QStringLiteral("Author")), std::nullopt);
        else
            EXPECT_EQ(infoValue(info, QStringLiteral("Author")), c.info.author);
        // With the producer left empty, pdfinfo may still report some producer, so the test only
        // requires that it is not the app's own string.
        if (c.info.producer.isEmpty())
            EXPECT_FALSE(infoValue(info, QStringLiteral("Producer")).value_or(QString()).contains(QStringLiteral("Kestrune")));
        else
            EXPECT_EQ(infoValue(info, QStringLiteral("Producer")), QStringLiteral("Kestrune by Ombrevale (ombrevale.example)"));
        // No case passes a creation date, so its presence shows the writer or finishing step adds
        // one.
        EXPECT_TRUE(infoValue(info, QStringLiteral("CreationDate")).has_value());
        EXPECT_TRUE(qpdfAccepts(bytes));
        // The writer's file is kept whole; one update follows it and points back to its table.
        EXPECT_EQ(bytes.count("%%EOF"), 2);
        EXPECT_TRUE(bytes.contains("/Prev "));
    }
}

TEST_F(PdfOutput, FontsAreEmbeddedSubsetsAndDevanagariIsUsedOnlyWhenNeeded)
{
    auto build = [&](const QString& name) {
        pdf::Document doc({pdf::a4(), QMarginsF(28, 28, 28, 28)}, fonts);
        doc.add(pdf::text(QStringLiteral("Bill to"), {.size = 9, .bold = true}));
        doc.add(pdf::text(name, {.size = 9}));
        return doc.toPdf({.creator = pdf_fonts::creator()});
    };
    const QString latin = pdftools::run(QStringLiteral("pdffonts"), {QStringLiteral("%pdf")}, build(QStringLiteral("Ravi Traders"))).out;
    // A pdffonts row for an embedded subset starts with a six-capital tag and '+', and its emb,
    // sub and uni columns all read "yes". The capture is the base name after the '+'.
    const QRegularExpression subset(QStringLiteral("^[A-Z]{6}\\+(\\S+)\\s.*\\byes\\s+yes\\s+yes\\b"), QRegularExpression::MultilineOption);
    QStringList embedded;
    for (auto it = subset.globalMatch(latin); it.hasNext();)
        embedded << it.next().captured(1);
    // Sorting removes any dependence on the order in which pdffonts lists the fonts.
    embedded.sort();
    // Exactly the two Latin faces are expected, which proves the Devanagari font is left out when
    // no text needs it.
    EXPECT_EQ(embedded, (QStringList{QStringLiteral("NotoSans-Bold"), QStringLiteral("NotoSans-Regular")}));

    const QByteArray hindi = build(QStringLiteral("राम कुमार"));
    const QString withHindi = pdftools::run(QStringLiteral("pdffonts"), {QStringLiteral("%pdf")}, hindi).out;
    embedded.clear();
    for (auto it = subset.globalMatch(withHindi); it.hasNext();)
        embedded << it.next().captured(1);
    // contains rather than equality, because the Latin faces for the label are embedded as well.
    EXPECT_TRUE(embedded.contains(QStringLiteral("NotoSansDevanagari-Regular")));
    EXPECT_TRUE(pdftools::text(hindi).contains(QStringLiteral("राम कुमार")));
}

TEST_F(PdfOutput, QrCodesAndCode128DecodeToTheTextThatWentIn)
{
    struct Case {
        const char* name;
        QString qr;
        QString code;
    };
    const QList<Case> cases{
        {"UPI link and EAN digits", QStringLiteral("upi://pay?pa=sharma@upi&pn=Sharma%20Store&am=1180.00&cu=INR&tn=INV%207"),
         QStringLiteral("8901234567890")},
        {"non-Latin text and an item code", QStringLiteral("upi://pay?pa=ram@upi&pn=राम कुमार"), QStringLiteral("ITEM-00042")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pdf::Document doc({QSizeF(300, 300), QMarginsF(20, 20, 20, 20)}, fonts);
        doc.add(pdf::row({pdf::qrCode(c.qr, 110)}, {.main = pdf::Align::center}));
        doc.add(pdf::gap(20));
        doc.add(pdf::box(pdf::code128(c.code, {.height = 50, .showText = true, .text = {.size = 6, .letterSpacing = 0.6}}),
                         {.padding = QMarginsF(30, 0, 30, 0)}));

        const QByteArray bytes = doc.toPdf({});
        // Both the library's own painter and poppler's rasteriser render the page at 200 dpi, and
        // each image must decode.
        for (const auto& [how, page] : {std::pair{"painted", doc.toImage(0, 200)}, std::pair{"pdftoppm", pdftools::render(bytes, 200)}}) {
            SCOPED_TRACE(how);
            ASSERT_FALSE(page.isNull());
            const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
            // Grayscale8 stores one byte per pixel, which matches ImageFormat::Lum. bytesPerLine
            // is passed as the row stride because Qt pads scanlines.
            const ZXing::ImageView view(grey.constBits(), grey.width(), grey.height(), ZXing::ImageFormat::Lum,
                                        int(grey.bytesPerLine()));
            auto read = [&](ZXing::BarcodeFormat format) {
                // Restricting the hints to one format makes each read look for just that symbol on
                // a page that carries both.
                const ZXing::Result r = ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(format));
                // A failed read yields an empty string, so EXPECT_EQ prints a readable mismatch
                // instead of throwing.
                return r.isValid() ? QString::fromStdString(r.text()) : QString();
            };
            EXPECT_EQ(read(ZXing::BarcodeFormat::QRCode), c.qr);
            EXPECT_EQ(read(ZXing::BarcodeFormat::Code128), c.code);
        }
        EXPECT_TRUE(pdftools::text(bytes).contains(c.code)); // the text under the bars
    }
}

TEST_F(PdfOutput, CreditLineIsOneLinkToTheMakerSite)
{
    pdf::Document doc({pdf::a4(), QMarginsF(28, 28, 28, 28)}, fonts);
    doc.add(pdf_fonts::ombrevaleCredit(7.5));
    const QByteArray bytes = doc.toPdf({});
    // Counting the raw /URI entry in the bytes shows the credit line makes exactly one link
    // action.
    EXPECT_EQ(bytes.count("/URI (https://ombrevale.example)"), 1);
    EXPECT_TRUE(pdftools::text(bytes).contains(QStringLiteral("Made with Kestrune by Ombrevale · ombrevale.example")));
}

TEST_F(PdfOutput, TextCutAtItsLineLimitDoesNotReachThePage)
{
    pdf::Document doc({QSizeF(200, 200), QMarginsF(10, 10, 10, 10)}, fonts);
    doc.add(pdf::text(QStringLiteral("first second third fourth fifth sixth seventh eighth ninth tenth eleventh "
                                     "twelfth thirteenth fourteenth fifteenth sixteenth lastword"),
                      {.size = 9, .maxLines = 2}));
    const QString text = pdftools::text(doc.toPdf({}));
    EXPECT_TRUE(text.contains(QStringLiteral("first")));
    // The absent final word shows the text was cut at maxLines rather than overflowing down the
    // page.
    EXPECT_FALSE(text.contains(QStringLiteral("lastword")));
}

TEST_F(PdfOutput, FinishingRefusesBytesThatAreNotAWriterPdf)
{
    // The cases are empty bytes, non-PDF text, a startxref offset past the end of the file, and a
    // well-formed table whose trailer lacks /Root.
    const QList<QByteArray> cases{
        QByteArray(),
        QByteArray("plain text, no PDF"),
        QByteArray("%PDF-1.4\nstartxref\n999999\n%%EOF\n"),
        QByteArray("%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\nxref\n0 2\n0000000000 65535 f \n0000000009 00000 n \n"
                   "trailer\n<< /Size 2 >>\nstartxref\n44\n%%EOF\n"), // no /Root
    };
    for (const QByteArray& bytes : cases) {
        // The first 40 bytes identify the failing case in the trace.
        SCOPED_TRACE(bytes.left(40).toStdString());
        // The cast discards the returned bytes, because only the thrown AppError matters here.
        EXPECT_THROW(static_cast<void>(pdf::finishPdf(bytes, {.creator = pdf_fonts::creator()}, pdf::a4())), AppError);
    }
}

} // namespace
