/*
 * Tests the barcode label sheets that label_pdf builds from items, copy counts and a layout key.
 * Checks go two ways. labelsDocument's laid-out placements give each label's page and rectangle.
 * buildLabelsPdf's bytes are read with external PDF tools for page count, size, metadata and text,
 * or rendered and decoded as Code 128. Payload and price rules are also checked directly through
 * payload, labelPrice and priceText.
 */
#include "services/label_pdf.h"

#include "code_reader.h"
#include "core/errors.h"
#include "invoice_testdata.h"
#include "services/pdf_test_tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QRegularExpression>

using label_pdf::LabelItem;
using label_pdf::LabelOptions;

namespace {

// The id is a fixed UUID, so the payload derived from it is predictable. Prices are tax-exclusive
// at 18 % unless told otherwise.
Item item(const QString& name, std::optional<QString> barcode, double salePrice = 100, double taxRate = 18, bool inclusive = false)
{
    Item i{.id = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7"), .businessId = QStringLiteral("biz"), .name = name};
    i.barcode = std::move(barcode);
    i.salePrice = salePrice;
    i.taxRate = taxRate;
    i.priceInclTax = inclusive;
    return i;
}

class LabelPdf : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every test reads PDFs through pdfinfo, pdftotext and pdftoppm, so each test is skipped,
        // not failed, where any tool is missing.
        for (const char* tool : {"pdfinfo", "pdftotext", "pdftoppm"})
            if (!pdftools::has(QString::fromLatin1(tool)))
                GTEST_SKIP() << tool << " is not installed";
    }

    static QByteArray build(const QList<LabelItem>& items, const QString& layout, const LabelOptions& options = {})
    {
        return label_pdf::buildLabelsPdf(invoice_testdata::shop(), items, layout, options);
    }

    static QList<pdf::Placement> placed(const QList<LabelItem>& items, const QString& layout, const QString& key = QStringLiteral("label"))
    {
        // Returns the placements named key from the labels laid out with default options.
        return label_pdf::labelsDocument(invoice_testdata::shop(), items, layout, {}).layout().find(key);
    }

    // Every barcode of every page, read from the pages rendered at 300 dpi, in print order.
    static QStringList decodeAll(const QList<LabelItem>& items, const QString& layout)
    {
        const QByteArray pdf = build(items, layout);
        const QList<pdf::Placement> bars = placed(items, layout, QStringLiteral("barcode"));
        // PDF coordinates are points, 72 to the inch, so this factor maps a placement onto a page
        // rendered at 300 dpi.
        const double scale = 300.0 / 72;
        QStringList out;
        QImage page;
        // Placements come page by page, so a page is rendered once and reused until a barcode on a
        // later page appears.
        int rendered = -1;
        for (const pdf::Placement& p : bars) {
            if (p.page != rendered) {
                page = pdftools::render(pdf, 300, p.page + 1);
                rendered = p.page;
            }
            const QRect r(QPointF(p.rect.topLeft() * scale).toPoint(), QPointF(p.rect.bottomRight() * scale).toPoint());
            // The symbol alone on white, as a scanner sees it on a peeled label.
            QImage alone(r.width() + 80, r.height() + 80, QImage::Format_RGB32);
            alone.fill(Qt::white);
            QPainter painter(&alone);
            painter.drawImage(QPoint(40, 40), page.copy(r));
            painter.end();
            out << code_reader::read(alone, ZXing::BarcodeFormat::Code128);
        }
        return out;
    }
};

TEST_F(LabelPdf, EveryLayoutsPageSizeAndCount)
{
    struct Case {
        QString layout;
        int labels;
        QString size;
        int pages;
        bool credit;
    };
    // a4_24 holds 24 a sheet, so the 25th label opens a second page. a4_40 spills at 41, and a4_65
    // needs three pages for 131, one more than twice 65. Roll layouts print one label per page at
    // the label's size: 50 × 25 mm is 141.73 × 70.87 points. An unknown key falls back to the
    // 40-label sheet.
    for (const Case& c : {Case{QStringLiteral("a4_24"), 24, QStringLiteral("595.28 x 841.89 pts (A4)"), 1, false},
                          Case{QStringLiteral("a4_24"), 25, QStringLiteral("595.28 x 841.89 pts (A4)"), 2, false},
                          Case{QStringLiteral("a4_40"), 41, QStringLiteral("595.28 x 841.89 pts (A4)"), 2, false},
                          Case{QStringLiteral("a4_65"), 65, QStringLiteral("595.28 x 841.89 pts (A4)"), 1, true},
                          Case{QStringLiteral("a4_65"), 131, QStringLiteral("595.28 x 841.89 pts (A4)"), 3, true},
                          Case{QStringLiteral("roll_50x25"), 4, QStringLiteral("141.73 x 70.87 pts"), 4, false},
                          Case{QStringLiteral("roll_38x25"), 3, QStringLiteral("107.72 x 70.87 pts"), 3, false},
                          Case{QStringLiteral("no_such_layout"), 41, QStringLiteral("595.28 x 841.89 pts (A4)"), 2, false}}) {
        SCOPED_TRACE(QStringLiteral("%1, %2 labels").arg(c.layout).arg(c.labels).toStdString());
        const QByteArray pdf = build({{.item = item(QStringLiteral("Soap"), QStringLiteral("8901234567890")), .copies = c.labels}}, c.layout);
        EXPECT_EQ(pdftools::infoValue(pdf, QStringLiteral("Pages")), QString::number(c.pages));
        EXPECT_EQ(pdftools::infoValue(pdf, QStringLiteral("Page size")), c.size);
        EXPECT_EQ(pdftools::infoValue(pdf, QStringLiteral("Title")), QStringLiteral("Barcode labels"));
        EXPECT_EQ(pdftools::infoValue(pdf, QStringLiteral("Author")), QStringLiteral("Sharma General Store"));
        EXPECT_EQ(pdftools::infoValue(pdf, QStringLiteral("Creator")), QStringLiteral("Kestrune by Ombrevale"));
        const QString all = pdftools::text(pdf);
        // Every label prints the business name in capitals once, and only a4_65 carries the credit
        // line, once per page.
        EXPECT_EQ(all.count(QStringLiteral("SHARMA GENERAL STORE")), c.labels);
        EXPECT_EQ(all.count(QStringLiteral("Made with Kestrune by Ombrevale")), c.credit ? c.pages : 0);
    }
}

TEST_F(LabelPdf, LabelsFillEachSheetAcrossThenDown)
{
    // Copy counts of 0 and -1 print nothing, leaving five labels.
    const QList<LabelItem> items{{.item = item(QStringLiteral("Soap"), QStringLiteral("111")), .copies = 3},
                                 {.item = item(QStringLiteral("Comb"), QStringLiteral("222")), .copies = 2},
                                 {.item = item(QStringLiteral("Mirror"), QStringLiteral("333")), .copies = 0},
                                 {.item = item(QStringLiteral("Brush"), QStringLiteral("444")), .copies = -1}};
    const QList<pdf::Placement> five = placed(items, QStringLiteral("a4_40"));
    ASSERT_EQ(five.size(), 5);
    // a4_40 is a 4 × 10 grid with no margins: 210/4 = 52.5 mm wide and 297/10 = 29.7 mm tall. The
    // fifth label starts the second row.
    const QList<QPointF> at{{0, 0}, {52.5, 0}, {105, 0}, {157.5, 0}, {0, 29.7}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(five[i].page, 0);
        EXPECT_NEAR(five[i].rect.left(), at[i].x() * pdf::mm, 0.01) << i;
        EXPECT_NEAR(five[i].rect.top(), at[i].y() * pdf::mm, 0.01) << i;
        EXPECT_NEAR(five[i].rect.width(), 52.5 * pdf::mm, 0.01);
        EXPECT_NEAR(five[i].rect.height(), 29.7 * pdf::mm, 0.01);
    }
    EXPECT_EQ(decodeAll(items, QStringLiteral("a4_40")),
              (QStringList{QStringLiteral("111"), QStringLiteral("111"), QStringLiteral("111"), QStringLiteral("222"), QStringLiteral("222")}));

    const QList<pdf::Placement> spill = placed({{.item = item(QStringLiteral("Soap"), QStringLiteral("111")), .copies = 41}}, QStringLiteral("a4_40"));
    ASSERT_EQ(spill.size(), 41);
    // The 40th label ends at the foot of the sheet, and the 41st starts the next page at its
    // top-left corner.
    EXPECT_EQ(spill[39].page, 0);
    EXPECT_EQ(spill[40].page, 1);
    EXPECT_EQ(spill[40].rect.topLeft(), QPointF(0, 0));
    EXPECT_NEAR(spill[39].rect.bottom(), 297 * pdf::mm, 0.01);

    // The small sheet starts inside its margins and keeps a gap between columns.
    const QList<pdf::Placement> small = placed({{.item = item(QStringLiteral("Soap"), QStringLiteral("111")), .copies = 6}}, QStringLiteral("a4_65"));
    // a4_65 has five columns of 38.1 mm with 2.5 mm gaps inside 4.65 mm side margins, 210 mm in
    // all. It has thirteen rows of 21.2 mm inside 10.7 mm top and bottom margins, so label 6
    // starts the second row.
    EXPECT_NEAR(small[0].rect.left(), 4.65 * pdf::mm, 0.01);
    EXPECT_NEAR(small[0].rect.top(), 10.7 * pdf::mm, 0.01);
    EXPECT_NEAR(small[1].rect.left(), (4.65 + 38.1 + 2.5) * pdf::mm, 0.01);
    EXPECT_NEAR(small[5].rect.top(), (10.7 + 21.2) * pdf::mm, 0.01);
}

TEST_F(LabelPdf, EveryPrintedBarcodeDecodesToItsPayload)
{
    Item byCode = item(QStringLiteral("Toor Dal 1kg"), std::nullopt);
    byCode.code = QStringLiteral("DAL-1KG");
    const Item byId = item(QStringLiteral("नमक"), QStringLiteral("नमक-1")); // neither barcode nor code is ASCII
    const QList<LabelItem> items{{.item = item(QStringLiteral("Bath Soap 100g"), QStringLiteral("8901234567890")), .copies = 2},
                                 {.item = byCode, .copies = 1, .batchNo = QStringLiteral("B7"), .expiry = QStringLiteral("2026-03-31")},
                                 {.item = byId, .copies = 1}};
    // The barcode prints twice for two copies, then the code, then the id's first ten characters
    // without hyphens, upper-cased.
    const QStringList expected{QStringLiteral("8901234567890"), QStringLiteral("8901234567890"), QStringLiteral("DAL-1KG"),
                               QStringLiteral("7C9E667974")};
    // Every layout must print all four symbols readable at its own size.
    for (const label_pdf::Geo& geo : label_pdf::layouts()) {
        SCOPED_TRACE(geo.key.toStdString());
        EXPECT_EQ(decodeAll(items, geo.key), expected);
    }
}

TEST_F(LabelPdf, PayloadChoice)
{
    struct Case {
        const char* name;
        std::optional<QString> barcode, code;
        QString id;
        QString payload;
    };
    const QString uuid = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");
    // A trimmed barcode wins unless it is blank or not ASCII, in which case the trimmed code is
    // tried under the same rule. Failing both, the id loses its hyphens and is upper-cased. Up to
    // 21 characters stay whole, 22 or more are cut to ten, and nothing left gives ITEM.
    for (const Case& c : {Case{"a 13-digit barcode", QStringLiteral("8901234567890"), QStringLiteral("C1"), uuid, QStringLiteral("8901234567890")},
                          Case{"barcode trimmed", QStringLiteral("  X1  "), std::nullopt, uuid, QStringLiteral("X1")},
                          Case{"blank barcode takes the code", QStringLiteral("   "), QStringLiteral(" SKU-9 "), uuid, QStringLiteral("SKU-9")},
                          Case{"non-ASCII barcode takes the code", QStringLiteral("₹99"), QStringLiteral("SKU-9"), uuid, QStringLiteral("SKU-9")},
                          Case{"neither: the id's first ten", std::nullopt, QStringLiteral("साबुन"), uuid, QStringLiteral("7C9E667974")},
                          Case{"short id whole", std::nullopt, std::nullopt, QStringLiteral("ab-12"), QStringLiteral("AB12")},
                          Case{"id of 21 characters whole", std::nullopt, std::nullopt, QStringLiteral("abcdefghij-klmnopqrstu"),
                               QStringLiteral("ABCDEFGHIJKLMNOPQRSTU")},
                          Case{"id of 22 characters cut", std::nullopt, std::nullopt, QStringLiteral("abcdefghij-klmnopqrstuv"),
                               QStringLiteral("ABCDEFGHIJ")},
                          Case{"no id", std::nullopt, std::nullopt, QStringLiteral("--"), QStringLiteral("ITEM")}}) {
        Item i = item(QStringLiteral("x"), c.barcode);
        i.code = c.code;
        i.id = c.id;
        EXPECT_EQ(label_pdf::payload(i), c.payload) << c.name;
    }
}

TEST_F(LabelPdf, PricePrintedWithTaxWhenThePriceExcludesIt)
{
    Business regular = invoice_testdata::shop();
    Business composition = regular;
    composition.gstType = QStringLiteral("composition");
    Business none = regular;
    none.gstType = QStringLiteral("none");
    Item cess = item(QStringLiteral("Cola"), std::nullopt, 100, 28);
    cess.cessRate = 12;
    struct Case {
        const char* name;
        const Business& business;
        Item item;
        QString printed;
    };
    // An exclusive price gains its tax: 100 at 18 % prints 118, and 28 % plus a 12 % cess gives
    // 100 × 1.40 = 140. Inclusive prices, and those of composition or unregistered businesses,
    // print as stored. Whole rupees drop the decimals, paise are kept.
    for (const Case& c : {Case{"exclusive at 18 %", regular, item(QStringLiteral("Soap"), std::nullopt), QStringLiteral("₹118")},
                          Case{"inclusive", regular, item(QStringLiteral("Soap"), std::nullopt, 100, 18, true), QStringLiteral("₹100")},
                          Case{"composition", composition, item(QStringLiteral("Soap"), std::nullopt), QStringLiteral("₹100")},
                          Case{"not registered", none, item(QStringLiteral("Soap"), std::nullopt), QStringLiteral("₹100")},
                          Case{"with cess", regular, cess, QStringLiteral("₹140")},
                          Case{"paise kept", regular, item(QStringLiteral("Soap"), std::nullopt, 84.75, 0), QStringLiteral("₹84.75")},
                          Case{"no tax rate", regular, item(QStringLiteral("Soap"), std::nullopt, 99, 0), QStringLiteral("₹99")}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(label_pdf::priceText(label_pdf::labelPrice(c.business, c.item)), c.printed);
        // The same text must also appear on a real a4_24 sheet, not only from priceText.
        const QString text = pdftools::text(label_pdf::buildLabelsPdf(c.business, {{.item = c.item}}, QStringLiteral("a4_24"), {}));
        EXPECT_TRUE(text.contains(c.printed)) << text.toStdString();
    }
}

TEST_F(LabelPdf, MrpStruckOnlyAbovePriceAndSwitchesHideTheirParts)
{
    // At 100 plus 18 % the price is 118. An MRP of 120 is therefore struck beside it, while an MRP
    // of 118 prints once, unstruck, with no separate price.
    Item cheaper = item(QStringLiteral("Shampoo"), QStringLiteral("555"), 100, 18);
    cheaper.mrp = 120;
    Item atMrp = cheaper;
    atMrp.mrp = 118;
    auto struck = [](const Item& i, const LabelOptions& o) {
        return label_pdf::labelsDocument(invoice_testdata::shop(), {{.item = i}}, QStringLiteral("a4_40"), o).layout().find(QStringLiteral("mrp-struck")).size();
    };
    EXPECT_EQ(struck(cheaper, {}), 1);
    const QString both = pdftools::text(build({{.item = cheaper}}, QStringLiteral("a4_40")));
    EXPECT_TRUE(both.contains(QRegularExpression(QStringLiteral("MRP ₹120\\s+₹118"))));
    EXPECT_EQ(struck(atMrp, {}), 0);
    const QString same = pdftools::text(build({{.item = atMrp}}, QStringLiteral("a4_40")));
    EXPECT_TRUE(same.contains(QStringLiteral("MRP ₹118")));
    EXPECT_EQ(same.count(QStringLiteral("₹118")), 1);
    // The price switched off leaves the MRP alone, in full; both off leave no price row.
    EXPECT_EQ(struck(cheaper, {.showPrice = false}), 0);
    const QString mrpOnly = pdftools::text(build({{.item = cheaper}}, QStringLiteral("a4_40"), {.showPrice = false}));
    EXPECT_TRUE(mrpOnly.contains(QStringLiteral("MRP ₹120")));
    EXPECT_FALSE(mrpOnly.contains(QStringLiteral("₹118")));
    const QString bare = pdftools::text(build({{.item = cheaper}}, QStringLiteral("a4_40"),
                                              {.showBusiness = false, .showName = false, .showPrice = false, .showMrp = false, .showCode = false}));
    for (const char* word : {"₹", "SHARMA", "Shampoo", "555"})
        EXPECT_FALSE(bare.contains(QString::fromUtf8(word))) << word;
    const QString full = pdftools::text(build({{.item = cheaper}}, QStringLiteral("a4_40")));
    for (const char* word : {"SHARMA GENERAL STORE", "Shampoo", "555"})
        EXPECT_TRUE(full.contains(QString::fromUtf8(word))) << word;
}

TEST_F(LabelPdf, BatchAndExpiryLine)
{
    struct Case {
        std::optional<QString> batch, expiry;
        QString line;
    };
    // A full ISO expiry prints as month/two-digit year after the batch, other text prints as
    // given, and a blank expiry drops the Exp part.
    for (const Case& c : {Case{QStringLiteral("B7"), QStringLiteral("2026-03-31"), QStringLiteral("B: B7 Exp: 03/26")},
                          Case{std::nullopt, QStringLiteral("Mar 26"), QStringLiteral("Exp: Mar 26")},
                          Case{QStringLiteral("B7"), QStringLiteral("  "), QStringLiteral("B: B7")}}) {
        const QString text = pdftools::text(build({{.item = item(QStringLiteral("Syrup"), QStringLiteral("9")), .batchNo = c.batch, .expiry = c.expiry}},
                                                  QStringLiteral("a4_24")))
                                 .simplified();
        EXPECT_TRUE(text.contains(c.line)) << text.toStdString();
        EXPECT_EQ(text.contains(QStringLiteral("Exp")), c.line.contains(QStringLiteral("Exp")));
    }
}

TEST_F(LabelPdf, NothingToPrintGivesOneNotePage)
{
    // An empty list and a list whose only item has zero copies both give a single A4 page with a
    // note, even on a roll layout.
    for (const QList<LabelItem>& items : {QList<LabelItem>{}, QList<LabelItem>{{.item = item(QStringLiteral("Soap"), std::nullopt), .copies = 0}}}) {
        const QByteArray pdf = build(items, QStringLiteral("roll_50x25"));
        EXPECT_EQ(pdftools::infoValue(pdf, QStringLiteral("Pages")), QStringLiteral("1"));
        EXPECT_EQ(pdftools::infoValue(pdf, QStringLiteral("Page size")), QStringLiteral("595.28 x 841.89 pts (A4)"));
        EXPECT_EQ(pdftools::text(pdf).trimmed(), QStringLiteral("No labels to print"));
    }
}

TEST_F(LabelPdf, ABarcodeTooWideForTheLabelIsRefused)
{
    // A 20-character Code 128 symbol is too wide for a4_65 and roll_38x25. The whole build throws
    // a ValidationError naming the code and the item, though the Soap labels fit.
    const Item wide = item(QStringLiteral("Long Code Item"), QStringLiteral("ABCDEFGHIJ0123456789"));
    for (const QString& layout : {QStringLiteral("a4_65"), QStringLiteral("roll_38x25")}) {
        SCOPED_TRACE(layout.toStdString());
        try {
            (void)build({{.item = item(QStringLiteral("Soap"), QStringLiteral("1")), .copies = 3}, {.item = wide}}, layout);
            ADD_FAILURE() << "printed";
        } catch (const ValidationError& e) {
            const QString message = QString::fromUtf8(e.what());
            EXPECT_TRUE(message.contains(QStringLiteral("ABCDEFGHIJ0123456789"))) << e.what();
            EXPECT_TRUE(message.contains(QStringLiteral("Long Code Item"))) << e.what();
            EXPECT_TRUE(message.contains(QStringLiteral("too long"))) << e.what();
        }
    }
    // A wider label takes it, and the fallback made from an id fits the narrowest label.
    EXPECT_EQ(decodeAll({{.item = wide}}, QStringLiteral("a4_24")), QStringList{QStringLiteral("ABCDEFGHIJ0123456789")});
    EXPECT_EQ(decodeAll({{.item = item(QStringLiteral("Soap"), std::nullopt)}}, QStringLiteral("a4_65")), QStringList{QStringLiteral("7C9E667974")});
}

// Writes label sheets as PNG for a person to look at, when KESTRUNE_SCREENSHOTS names a folder.
TEST_F(LabelPdf, Screenshots)
{
    // Writes files only when the variable names a folder, so ordinary runs skip this test.
    const QString out = qEnvironmentVariable("KESTRUNE_SCREENSHOTS");
    if (out.isEmpty())
        GTEST_SKIP() << "KESTRUNE_SCREENSHOTS is not set";
    QDir().mkpath(out);
    Item shampoo = item(QStringLiteral("Herbal Shampoo 180 ml Anti-Dandruff Family Pack"), QStringLiteral("8901234567890"), 100, 18);
    shampoo.mrp = 125;
    Item dal = item(QStringLiteral("Toor Dal 1kg"), std::nullopt, 140, 0);
    dal.code = QStringLiteral("DAL-1KG");
    const QList<LabelItem> items{{.item = shampoo, .copies = 5, .batchNo = QStringLiteral("B7"), .expiry = QStringLiteral("2026-03-31")},
                                 {.item = dal, .copies = 4}, {.item = item(QStringLiteral("साबुन"), std::nullopt, 40, 18, true), .copies = 3}};
    for (const label_pdf::Geo& geo : label_pdf::layouts()) {
        const QByteArray pdf = build(items, geo.key);
        // Rolls render at 200 dpi and sheets at 80 dpi. Each sheet also gets a 200 dpi crop of its
        // top-left half width and fifth height, showing a few labels closely.
        pdftools::render(pdf, geo.roll ? 200 : 80).save(QStringLiteral("%1/labels-%2.png").arg(out, geo.key));
        if (!geo.roll) {
            const QImage page = pdftools::render(pdf, 200);
            page.copy(0, 0, page.width() / 2, page.height() / 5).save(QStringLiteral("%1/labels-%2-detail.png").arg(out, geo.key));
        }
    }
}

} // namespace
