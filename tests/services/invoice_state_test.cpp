/*
 * Checks the printable state that invoice_pdf::makeInv derives from a business, a document, an
 * optional party record and print options, before any page is drawn. Each test builds Business and
 * Doc values from invoice_testdata and turns them into an Inv, through the local inv helper or
 * through makeInv directly. It then compares what the Inv reports: theme, paper and font size,
 * titles, totals and tax rows, QR amount, party and detail pairs, copy labels and visibility
 * switches. A few tests go one step further through docDocument and look for named placements in
 * the laid-out page. One test reads picture files from a temporary folder.
 */
#include "services/invoice_pdf/invoice_pdf.h"

#include "invoice_testdata.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <sys/stat.h>

using namespace invoice_testdata;
using invoice_pdf::Inv;

namespace {

// Wraps makeInv so a check can vary theme or paper alone. The party record comes last because only
// the party test passes one.
Inv inv(const Business& b, const Doc& d, const QString& theme = QStringLiteral("modern"), const QString& paper = QStringLiteral("A4"),
        std::optional<Party> party = {})
{
    return invoice_pdf::makeInv(b, d, party, {.theme = theme, .paper = paper});
}

// Flattens totals rows into "label = value" strings. A whole table then compares against one
// literal list, and a mismatch prints in readable form.
QStringList labels(const QList<invoice_pdf::TotalsRow>& rows)
{
    QStringList out;
    for (const auto& r : rows)
        out << r.label + QStringLiteral(" = ") + r.value;
    return out;
}

TEST(InvoiceState, ThemeAndPaperChoice)
{
    struct Case {
        std::optional<QString> theme, paper;
        QString wantTheme, wantPaper;
    };
    // Each case pairs the requested options with what makeInv settles on. An unknown theme or
    // paper falls back to modern on A4. The thermal theme given sheet paper switches to a roll
    // width, and a roll paper turns a sheet theme into thermal.
    for (const Case& c : {Case{std::nullopt, std::nullopt, QStringLiteral("modern"), QStringLiteral("A4")},
                          Case{QStringLiteral("fancy"), QStringLiteral("A3"), QStringLiteral("modern"), QStringLiteral("A4")},
                          Case{QStringLiteral("gst"), QStringLiteral("A5"), QStringLiteral("gst"), QStringLiteral("A5")},
                          Case{QStringLiteral("thermal"), QStringLiteral("A4"), QStringLiteral("thermal"), QStringLiteral("80mm")},
                          Case{QStringLiteral("classic"), QStringLiteral("58mm"), QStringLiteral("thermal"), QStringLiteral("58mm")}}) {
        const Inv i = invoice_pdf::makeInv(shop(), workedSale(), std::nullopt, {.theme = c.theme, .paper = c.paper});
        EXPECT_EQ(i.theme, c.wantTheme);
        EXPECT_EQ(i.paper, c.wantPaper);
    }
    Business b = shop();
    b.settings.insert(QStringLiteral("invoice_theme"), QStringLiteral("minimal"));
    b.settings.insert(QStringLiteral("paper_size"), QStringLiteral("A5"));
    // With no options passed, both the theme and the paper are taken from the business settings.
    const Inv fromSettings = invoice_pdf::makeInv(b, workedSale(), std::nullopt);
    EXPECT_EQ(fromSettings.theme, QStringLiteral("minimal"));
    // The font size depends on theme and paper. Minimal on A5 expects 8.6 scaled by 0.86, while
    // the gst theme on the same settings expects 7.6.
    EXPECT_DOUBLE_EQ(fromSettings.fs, 8.6 * 0.86);
    EXPECT_DOUBLE_EQ(inv(b, workedSale(), QStringLiteral("gst")).fs, 7.6);
    // The stored accent value has a nonzero top byte that the printed colour ignores. The expected
    // colour is the low three bytes, fully opaque.
    b.settings.insert(QStringLiteral("accent_color"), qint64(0x80123456));
    EXPECT_EQ(inv(b, workedSale()).accent, QColor(0x12, 0x34, 0x56, 0xFF));
}

TEST(InvoiceState, TitlesByTypeAndBusiness)
{
    Business none = shop();
    none.gstType = QStringLiteral("none");
    Doc quote(QStringLiteral("biz"), DocType::quotation);
    quote.number = QStringLiteral("est-4");
    Doc titled(QStringLiteral("biz"), DocType::sale);
    titled.extra.insert(QStringLiteral("doc_title"), QStringLiteral("  retail invoice "));
    Doc blankTitle(QStringLiteral("biz"), DocType::purchaseReturn);
    blankTitle.extra.insert(QStringLiteral("doc_title"), QStringLiteral("   "));
    // A registered shop titles a sale TAX INVOICE, while a business whose gstType is none titles
    // it BILL OF SUPPLY.
    EXPECT_EQ(invoice_pdf::docTitle(shop(), workedSale()), QStringLiteral("TAX INVOICE"));
    EXPECT_EQ(invoice_pdf::docTitle(none, workedSale()), QStringLiteral("BILL OF SUPPLY"));
    EXPECT_EQ(invoice_pdf::docTitle(shop(), quote), QStringLiteral("ESTIMATE"));
    // A quotation also renames the number label, not only the title.
    EXPECT_EQ(inv(shop(), quote).numberLabel(), QStringLiteral("Estimate No."));
    // A custom doc_title is trimmed and upper-cased. A blank one is ignored, so the purchase
    // return keeps its own title, DEBIT NOTE.
    EXPECT_EQ(invoice_pdf::docTitle(shop(), titled), QStringLiteral("RETAIL INVOICE"));
    EXPECT_EQ(invoice_pdf::docTitle(shop(), blankTitle), QStringLiteral("DEBIT NOTE"));
    EXPECT_EQ(invoice_pdf::docInfo(inv(shop(), titled)).title, QStringLiteral("RETAIL INVOICE "));
}

TEST(InvoiceState, TotalsRows)
{
    const Doc worked = workedSale();
    // Traced: 2 × 118 inclusive of 18 % is 200 taxable, and 50 less 10 % is 45, giving 245. The 5
    // % discount takes 12.25 and leaves 232.75. Tax is 190 × 18 % + 42.75 × 5 % + the freight's
    // 3.60, about 39.94 in all, so each half is 19.97. The freight row shows its pre-tax 20, and
    // 232.75 + 39.94 + 20 = 292.69, which rounds up by 0.31 to 293.
    EXPECT_EQ(labels(inv(shop(), worked).totals()),
              (QStringList{QStringLiteral("Sub Total = ₹245.00"), QStringLiteral("Discount (5%) = - ₹12.25"),
                           QStringLiteral("Taxable Amount = ₹232.75"), QStringLiteral("CGST = ₹19.97"), QStringLiteral("SGST = ₹19.97"), QStringLiteral("Freight (+18% GST) = ₹20.00"),
                           QStringLiteral("Round Off = + ₹0.31"), QStringLiteral("Total = ₹293.00")}));
    // The detailed theme prints the taxable value after the bill discount and no discount row.
    EXPECT_EQ(labels(inv(shop(), worked, QStringLiteral("gst")).totals()).first(), QStringLiteral("Taxable Amount = ₹232.75"));

    Doc sale = manyLines(2);
    sale.paid = 10;
    const QStringList rows = labels(inv(shop(), sale).totals());
    // Every line in manyLines is at 18 %, a single rate, so the tax row names its half rate of 9
    // %.
    EXPECT_TRUE(rows.contains(QStringLiteral("CGST @9% = ") + calc::inr(sale.cgst)));
    // Once something is paid, Received and Balance Due close the table, and the balance is the
    // total less the 10 paid.
    EXPECT_EQ(rows.mid(rows.size() - 2),
              (QStringList{QStringLiteral("Received = ₹10.00"), QStringLiteral("Balance Due = ₹%1").arg(calc::num2(sale.total - 10))}));

    // A zero-amount charge with a rate of its own still takes the rate off the tax rows.
    Doc charged = manyLines(2);
    charged.charges << Charge{QStringLiteral("Packing"), 0, 5};
    // The charge is added after manyLines has already recalculated, so the bill is recalculated
    // again to include it.
    charged.recalc(true);
    const QStringList chargedRows = labels(inv(shop(), charged).totals());
    EXPECT_TRUE(chargedRows.contains(QStringLiteral("CGST = ") + calc::inr(charged.cgst)));
    // A charge of zero amount gets no row of its own.
    EXPECT_FALSE(chargedRows.join(u'|').contains(QStringLiteral("Packing")));

    Business none = shop();
    none.gstType = QStringLiteral("none");
    Doc plain = workedSale();
    // Recalculated with its second flag false, the bill is expected to print no tax rows. Traced:
    // 2 × 118 + 50 = 286, the line discount takes 5, 5 % of 281 is 14.05 and freight adds 20. The
    // result, 286.95, rounds up by 0.05 to 287.
    plain.recalc(true, false);
    EXPECT_EQ(labels(inv(none, plain).totals()),
              (QStringList{QStringLiteral("Sub Total = ₹286.00"), QStringLiteral("Item Discount = - ₹5.00"),
                           QStringLiteral("Discount (5%) = - ₹14.05"), QStringLiteral("Freight = ₹20.00"),
                           QStringLiteral("Round Off = + ₹0.05"), QStringLiteral("Total = ₹287.00")}));
}

TEST(InvoiceState, QrAmountByTypeAndState)
{
    Doc sale(QStringLiteral("biz"), DocType::sale);
    sale.lines << line(QStringLiteral("Cooker"), 1, 1000, 18);
    // One line of 1000 at 18 % gives a total of 1180, the amount asked for when nothing is paid.
    sale.recalc(true);
    struct Case {
        const char* name;
        DocType type;
        double paid;
        QString status;
        std::optional<double> want;
    };
    // The QR asks for total less paid: 500 paid leaves 680, and 1179.99 leaves 0.01. 1179.996
    // leaves 0.004, under a paisa, so there is no code. Cancelled bills, quotations and purchases
    // get none, while a proforma asks for the full total whatever is paid.
    for (const Case& c : {Case{"unpaid sale", DocType::sale, 0, QStringLiteral("open"), 1180.0},
                          Case{"part paid", DocType::sale, 500, QStringLiteral("open"), 680.0},
                          Case{"a paisa left", DocType::sale, 1179.99, QStringLiteral("open"), 0.01},
                          Case{"less than a paisa left", DocType::sale, 1179.996, QStringLiteral("open"), std::nullopt},
                          Case{"cancelled", DocType::sale, 0, QStringLiteral("cancelled"), std::nullopt},
                          Case{"proforma ignores payments", DocType::proforma, 500, QStringLiteral("open"), 1180.0},
                          Case{"quotation", DocType::quotation, 0, QStringLiteral("open"), std::nullopt},
                          Case{"purchase", DocType::purchase, 0, QStringLiteral("open"), std::nullopt}}) {
        SCOPED_TRACE(c.name);
        // Each case copies the recalculated sale, so only type, paid and status differ from one
        // case to the next.
        Doc d = sale;
        d.type = c.type;
        d.paid = c.paid;
        d.status = c.status;
        EXPECT_EQ(inv(shop(), d).qrAmount(), c.want);
    }
    // A UPI id of spaces, or show_upi_qr set to false, also removes the code from an unpaid sale.
    Business noUpi = shop();
    noUpi.upiId = QStringLiteral("  ");
    EXPECT_EQ(inv(noUpi, sale).qrAmount(), std::nullopt);
    Business off = shop();
    off.settings.insert(QStringLiteral("show_upi_qr"), false);
    EXPECT_EQ(inv(off, sale).qrAmount(), std::nullopt);
}

TEST(InvoiceState, PartyValuesFallBackToTheRecord)
{
    Party p{.name = QStringLiteral("Asha Stores"),
            .phone = QStringLiteral("9000000001"),
            .email = QStringLiteral("asha@example.in"),
            .gstin = QStringLiteral("29AAACA1234A1Z5"),
            .pan = QStringLiteral("aaaca1234a"),
            .billingAddress = QStringLiteral(" 4 Station Road "),
            .city = QStringLiteral("  "),
            .pincode = QStringLiteral("560001")};
    Doc d(QStringLiteral("biz"), DocType::sale);
    d.partyId = QStringLiteral("p1");
    d.partyName = QStringLiteral("Asha Stores");
    const Inv i = inv(shop(), d, QStringLiteral("modern"), QStringLiteral("A4"), p);
    // The record's address is padded and its city blank. The expected text trims the first, skips
    // the second and joins what is left with a comma.
    EXPECT_EQ(i.billAddress(), QStringLiteral("4 Station Road, 560001"));
    EXPECT_EQ(i.partyLines(), (QStringList{QStringLiteral("4 Station Road, 560001"), QStringLiteral("Ph: 9000000001  ·  asha@example.in")}));
    // The state code is the first two characters of the party GSTIN, and the place of supply pairs
    // it with the state name.
    EXPECT_EQ(i.partyStateCode(), QStringLiteral("29"));
    EXPECT_EQ(i.posText(), QStringLiteral("29-Karnataka"));
    // The PAN is stored in lower case and printed upper-cased.
    EXPECT_EQ(i.partyIds().at(1), invoice_pdf::Pair(QStringLiteral("PAN"), QStringLiteral("AAACA1234A")));

    d.partyPhone = QStringLiteral(" "); // stored blank: no phone, even though the record has one
    d.placeOfSupply = QStringLiteral("Outside India");
    d.extra.insert(QStringLiteral("reverse_charge"), QStringLiteral("YES"));
    const Inv blankPhone = inv(shop(), d, QStringLiteral("modern"), QStringLiteral("A4"), p);
    // With the phone gone, the contact line holds only the email.
    EXPECT_EQ(blankPhone.partyLines().last(), QStringLiteral("asha@example.in"));
    EXPECT_TRUE(blankPhone.details().contains(invoice_pdf::Pair(QStringLiteral("Place of Supply"), QStringLiteral("Outside India"))));
    // reverse_charge may be stored as text or as a boolean, and true prints as Yes.
    d.extra.insert(QStringLiteral("reverse_charge"), true);
    EXPECT_TRUE(inv(shop(), d).details().contains(invoice_pdf::Pair(QStringLiteral("Reverse Charge"), QStringLiteral("Yes"))));
    // The transporter typed in the editor (stored as "transporter"), or under the longer key.
    d.extra.insert(QStringLiteral("transporter"), QStringLiteral("Quick Carriers"));
    EXPECT_TRUE(inv(shop(), d).details().contains(invoice_pdf::Pair(QStringLiteral("Transporter"), QStringLiteral("Quick Carriers"))));
    d.extra.remove(QStringLiteral("transporter"));
    d.extra.insert(QStringLiteral("transporter_name"), QStringLiteral("Fast Movers"));
    EXPECT_TRUE(inv(shop(), d).details().contains(invoice_pdf::Pair(QStringLiteral("Transporter"), QStringLiteral("Fast Movers"))));

    // A document with no party and no number prints Cash sale, no party lines and a dash for the
    // invoice number.
    Doc walkIn(QStringLiteral("biz"), DocType::sale);
    const Inv w = inv(shop(), walkIn);
    EXPECT_EQ(w.partyName(), QStringLiteral("Cash sale"));
    EXPECT_TRUE(w.partyLines().isEmpty());
    EXPECT_EQ(w.details().first(), invoice_pdf::Pair(QStringLiteral("Invoice No."), QStringLiteral("-")));
}

TEST(InvoiceState, TaxRowsGroupByRateAndCode)
{
    Doc d(QStringLiteral("biz"), DocType::sale);
    // B, C and D share 5 %, but C's code is padded and D has none. In code mode they therefore
    // split into a 1006 row of 150 and a row with an empty code. A at 12 % keeps its own row. The
    // freight is named by its charge name with 9 per half, and the 0 % tip gives no row.
    d.lines << line(QStringLiteral("A"), 1, 100, 12) << line(QStringLiteral("B"), 1, 100, 5) << line(QStringLiteral("C"), 1, 50, 5);
    d.lines[2].hsn = QStringLiteral(" 1006 ");
    d.lines << line(QStringLiteral("D"), 1, 10, 5);
    d.lines[3].hsn.reset();
    d.charges << Charge{QStringLiteral("Freight"), 100, 18} << Charge{QStringLiteral("Tip"), 10, 0};
    d.recalc(true);
    const QList<invoice_pdf::TaxRow> byHsn = inv(shop(), d).taxRows(true);
    ASSERT_EQ(byHsn.size(), 4);
    EXPECT_EQ(byHsn[0].hsn, QStringLiteral("1006"));
    EXPECT_DOUBLE_EQ(byHsn[0].taxable, 150);
    EXPECT_EQ(byHsn[1].hsn, QString());
    EXPECT_DOUBLE_EQ(byHsn[2].rate, 12);
    EXPECT_EQ(byHsn[3].hsn, QStringLiteral("Freight"));
    EXPECT_DOUBLE_EQ(byHsn[3].cgst, 9);
    // Grouped by rate, the three 5 % lines form one row, A forms the 12 % row and the freight
    // takes the 18 % row with 100 taxable.
    const QList<invoice_pdf::TaxRow> byRate = inv(shop(), d).taxRows(false);
    ASSERT_EQ(byRate.size(), 3);
    EXPECT_DOUBLE_EQ(byRate[2].taxable, 100);
    EXPECT_DOUBLE_EQ(byRate[2].sgst, 9);
}

TEST(InvoiceState, AChargesCodeIsPrintedBesideItsNameInHsnMode)
{
    Doc d(QStringLiteral("biz"), DocType::sale);
    d.lines << line(QStringLiteral("A"), 1, 100, 18);
    // Freight has a code of its own and Packing has none. In code mode the first prints its name
    // with the code in brackets, the second its name alone, and both sit apart from the line's
    // 1006 row.
    d.charges << Charge{.name = QStringLiteral("Freight"), .amount = 100, .taxRate = 18, .hsn = QStringLiteral("996511")}
              << Charge{QStringLiteral("Packing"), 20, 18};
    d.recalc(true);
    const QList<invoice_pdf::TaxRow> byHsn = inv(shop(), d).taxRows(true);
    ASSERT_EQ(byHsn.size(), 3);
    EXPECT_EQ(byHsn[1].hsn, QStringLiteral("Freight (996511)"));
    EXPECT_DOUBLE_EQ(byHsn[1].sgst, 9);
    EXPECT_EQ(byHsn[2].hsn, QStringLiteral("Packing"));
    // Rate mode is not grouped by code: the charge joins its rate's row as before.
    EXPECT_EQ(inv(shop(), d).taxRows(false).size(), 1);
}

// A pen at ₹1 and 5 % with a ₹1 delivery at 5 %: within the state every half is 0.03, in the totals, in
// the tax summary (the charge's tax included) and in the line's amount before the bill discount, which the
// roll receipt and the item columns print; across states the same bill prints its IGST.
TEST(InvoiceState, CgstAndSgstPrintAsTheEqualHalvesTheBillCarries)
{
    struct Case {
        const char* name;
        bool isIgst;
        QStringList taxRows;
        double lineTotal;
        double cgst, igst;
    };
    // Within the state, 5 % of each rupee is 0.05, and its half of 0.025 rounds up to 0.03. The
    // pen and delivery halves therefore add to 0.06 each and the bill's tax is 0.12. Across states
    // each item carries 0.05 of IGST, 0.10 together, so the pen's line reads 1.05.
    const std::vector<Case> cases = {
        {"within the state", false, {QStringLiteral("CGST @2.5% = ₹0.06"), QStringLiteral("SGST @2.5% = ₹0.06")}, 1.06, 0.06, 0},
        {"across states", true, {QStringLiteral("IGST @5% = ₹0.10")}, 1.05, 0, 0.10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc d(QStringLiteral("biz"), DocType::sale);
        d.isIgst = c.isIgst;
        d.lines << line(QStringLiteral("Pen"), 1, 1, 5);
        d.charges << Charge{QStringLiteral("Delivery"), 1, 5};
        d.recalc(false);
        const Inv i = inv(shop(), d);
        const QStringList rows = labels(i.totals());
        EXPECT_EQ(rows.mid(1, c.taxRows.size()), c.taxRows);
        EXPECT_EQ(d.lines[0].total, c.lineTotal);
        EXPECT_EQ(i.pre[0].total, c.lineTotal);
        const QList<invoice_pdf::TaxRow> byRate = i.taxRows(false);
        ASSERT_EQ(byRate.size(), 1);
        EXPECT_DOUBLE_EQ(byRate[0].taxable, 2);
        EXPECT_DOUBLE_EQ(byRate[0].cgst, c.cgst);
        EXPECT_DOUBLE_EQ(byRate[0].sgst, c.cgst);
        EXPECT_DOUBLE_EQ(byRate[0].igst, c.igst);
        // However the tax is split, the summary row must add up to exactly the tax total the bill
        // carries.
        EXPECT_DOUBLE_EQ(byRate[0].cgst + byRate[0].sgst + byRate[0].igst, d.taxTotal);
    }
}

// Picture paths come from the database, which a restored backup can fill with anything.
TEST(InvoiceState, PicturesOnlyFromSmallRegularFiles)
{
    // One valid 40 × 20 image and three paths that fileImage must refuse: text under a picture
    // extension, a file one byte over kMaxPictureBytes, and a named pipe.
    testenv::TempDir dir;
    const QString good = dir.file(QStringLiteral("logo.png"));
    QImage(40, 20, QImage::Format_RGB32).save(good);
    const QString text = dir.file(QStringLiteral("notes.png"));
    QFile f(text);
    f.open(QIODevice::WriteOnly);
    f.write("not a picture");
    f.close();
    const QString big = dir.file(QStringLiteral("big.png"));
    QFile b(big);
    b.open(QIODevice::WriteOnly);
    // The file is all zeros, so only its size can reject it.
    b.resize(invoice_pdf::kMaxPictureBytes + 1);
    b.close();
    const QString fifo = dir.file(QStringLiteral("pipe.png"));
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);

    EXPECT_EQ(invoice_pdf::fileImage(good).size(), QSize(40, 20));
    // A reader of the pipe would wait for a writer, and /dev/zero and /dev/urandom never end. Each
    // of these, like the empty, blank, folder and missing paths, must give a null image.
    for (const QString& path : {QString(), QStringLiteral("  "), dir.path(), dir.file(QStringLiteral("gone.png")), text, big, fifo,
                                QStringLiteral("/dev/zero"), QStringLiteral("/dev/urandom")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(invoice_pdf::fileImage(path).isNull());
    }

    Business withLogo = shop();
    withLogo.logoPath = good;
    withLogo.signaturePath = good;
    const Inv shown = inv(withLogo, workedSale());
    EXPECT_FALSE(shown.logo.isNull());
    EXPECT_FALSE(shown.sign.isNull());
    // A readable logo yields exactly one logo placement on the laid-out page.
    EXPECT_EQ(invoice_pdf::docDocument(shown).layout().find(QStringLiteral("logo")).size(), 1);
    // Turning show_signature off drops the signature although its path is still good. Pointing the
    // logo at /dev/zero leaves no logo placement.
    withLogo.settings.insert(QStringLiteral("show_signature"), false);
    withLogo.logoPath = QStringLiteral("/dev/zero");
    const Inv hidden = inv(withLogo, workedSale());
    EXPECT_TRUE(hidden.sign.isNull());
    EXPECT_TRUE(invoice_pdf::docDocument(hidden).layout().find(QStringLiteral("logo")).isEmpty());
}

TEST(InvoiceState, BoxedThemesPadShortTablesWithAFillerRow)
{
    // Each tuple is a theme, a line count and the expected filler height. Classic with one line
    // pads by 36 and gst with no lines by 48. Four classic lines, or the modern theme, get no
    // filler.
    for (const auto& [theme, lines, filler] : {std::tuple{"classic", 1, 36.0}, std::tuple{"gst", 0, 48.0}, std::tuple{"classic", 4, 0.0},
                                               std::tuple{"modern", 1, 0.0}}) {
        SCOPED_TRACE(theme);
        Doc d = manyLines(lines);
        const pdf::Layout layout = invoice_pdf::docDocument(inv(shop(), d, QString::fromLatin1(theme))).layout();
        const QList<pdf::Placement> found = layout.find(QStringLiteral("filler"));
        // QList::value gives a default placement on an empty list, so a missing filler fails on
        // its height instead of reading out of range.
        if (filler == 0)
            EXPECT_TRUE(found.isEmpty());
        else
            EXPECT_DOUBLE_EQ(found.value(0).rect.height(), filler);
        // The filler never counts as a line: line placements match the line count in every case.
        EXPECT_EQ(layout.find(QStringLiteral("line")).size(), lines);
    }
}

TEST(InvoiceState, LabelsStripsAndClosingPartsByType)
{
    auto of = [](DocType type) {
        Doc d(QStringLiteral("biz"), type);
        d.number = QStringLiteral("X-1");
        return d;
    };
    // Returns the copy label the Inv shows for the given override, or for none.
    auto copy = [](const Doc& d, std::optional<QString> label) {
        return invoice_pdf::makeInv(shop(), d, std::nullopt, {.copyLabel = std::move(label)}).shownCopyLabel();
    };
    // With no override, sales and purchase returns show the recipient's original label and
    // purchases show none. A blank override hides the label, and any other text is shown as given,
    // without upper-casing.
    EXPECT_EQ(copy(of(DocType::sale), std::nullopt), QStringLiteral("ORIGINAL FOR RECIPIENT"));
    EXPECT_EQ(copy(of(DocType::sale), QStringLiteral("  ")), std::nullopt);
    EXPECT_EQ(copy(of(DocType::sale), QStringLiteral("duplicate")), QStringLiteral("duplicate"));
    EXPECT_EQ(copy(of(DocType::purchase), std::nullopt), std::nullopt);
    EXPECT_EQ(copy(of(DocType::purchaseReturn), std::nullopt), QStringLiteral("ORIGINAL FOR RECIPIENT"));

    Doc einv = of(DocType::sale);
    // An IRN stored as the text null yields no IRN row, leaving only the acknowledgement date,
    // reformatted as day, short month and year. A date that does not parse is printed as stored.
    einv.extra.insert(QStringLiteral("irn"), QStringLiteral("null"));
    einv.extra.insert(QStringLiteral("ack_date"), QStringLiteral("2024-08-14T10:30:00"));
    EXPECT_EQ(inv(shop(), einv).einvoice(), (QList<invoice_pdf::Pair>{{QStringLiteral("Ack Date"), QStringLiteral("14 Aug 2024")}}));
    einv.extra.insert(QStringLiteral("ack_date"), QStringLiteral("soon"));
    EXPECT_EQ(inv(shop(), einv).einvoice().value(0).second, QStringLiteral("soon"));

    Doc same = of(DocType::sale);
    same.billingAddress = QStringLiteral("4 Station Road");
    same.shippingAddress = QStringLiteral(" 4 Station Road ");
    // A shipping address equal to the billing one after trimming is not printed a second time.
    EXPECT_TRUE(inv(shop(), same).shipAddress().isEmpty());

    // Bank details and the payment QR code belong to what the customer pays against.
    struct Case {
        DocType type;
        bool bank;
        bool terms;
    };
    // Bank details appear only on sales and quotations, and terms on those and on challans.
    for (const Case& c : {Case{DocType::sale, true, true}, Case{DocType::quotation, true, true}, Case{DocType::saleReturn, false, false},
                          Case{DocType::challan, false, true}, Case{DocType::purchase, false, false},
                          Case{DocType::purchaseOrder, false, false}}) {
        SCOPED_TRACE(c.type.code().toStdString());
        const Inv i = inv(shop(), of(c.type));
        EXPECT_EQ(i.showBank(), c.bank);
        EXPECT_EQ(!i.termsText().isEmpty(), c.terms);
    }
    Doc noTerms = of(DocType::sale);
    // With the document's terms cleared, nothing prints, so terms come only from the document.
    noTerms.terms = QString();
    EXPECT_TRUE(inv(shop(), noTerms).termsText().isEmpty());

    // expiry turns a full ISO date into month/two-digit year and leaves other text alone. pct
    // drops trailing zeros.
    EXPECT_EQ(invoice_pdf::expiry(QStringLiteral("2026-07-31")), QStringLiteral("07/26"));
    EXPECT_EQ(invoice_pdf::expiry(QStringLiteral("Jul 2026")), QStringLiteral("Jul 2026"));
    EXPECT_EQ(invoice_pdf::pct(0.25) + invoice_pdf::pct(1.5) + invoice_pdf::pct(18), QStringLiteral("0.25%1.5%18%"));
}

} // namespace
