/*
 * Renders invoices with renderDocPdf and reads them back through pdfinfo and pdftotext, or through
 * the layout object directly, to check fitting rules. The widest figures of each column must
 * survive as unbroken text in every theme and paper. A five-line A5 bill must keep its terms and
 * signature on one page. For 1 to 40 lines, the signature, total and amount in words must share
 * the last page. The printed taxable amount and inclusive rate must agree with the calculated
 * document. Tests that read text skip when a tool is absent; the layout test needs none.
 */
#include "services/invoice_pdf/invoice_pdf.h"

#include "core/calc.h"
#include "invoice_testdata.h"
#include "services/pdf_test_tools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

// Figures on a printed invoice are read whole: a number never breaks across lines, short bills fit
// one page, and the row called the taxable amount is what tax was charged on.
using namespace invoice_testdata;
using invoice_pdf::DocPdfOptions;

namespace {

const QStringList kThemes{QStringLiteral("modern"), QStringLiteral("classic"), QStringLiteral("minimal"), QStringLiteral("gst")};

// Returns true on the first tool pdftools::has cannot find, so a test calling it skips as a whole
// instead of failing on empty text.
bool toolsMissing()
{
    for (const char* tool : {"pdfinfo", "pdftotext"})
        if (!pdftools::has(QString::fromLatin1(tool)))
            return true;
    return false;
}

// Reads pdfinfo's Pages value; an absent value gives 0, since toInt fails on an empty string.
int pageCount(const QByteArray& pdf) { return pdftools::infoValue(pdf, QStringLiteral("Pages")).toInt(); }

// The page text with every run of blanks folded, one text line per entry.
QStringList textLines(const QByteArray& pdf)
{
    QStringList out;
    // simplified also trims both ends, so a figure at the start or end of a text line meets the ^
    // or $ of the readsWhole pattern.
    for (const QString& l : pdftools::text(pdf).split(QLatin1Char('\n')))
        out << l.simplified();
    return out;
}

// True when the figure stands whole on one line of the text: not glued to another digit on either side.
bool readsWhole(const QStringList& lines, const QString& figure)
{
    // The left side refuses a digit, dot or comma and the right side a digit or comma, while a
    // trailing dot is let through. For example, 108.90 matches in "Rate 108.90 PCS" but not in
    // "1108.90" or "108.90,5". The figure is escaped, so its dots match only dots.
    const QRegularExpression whole(QStringLiteral("(^|[^0-9.,])%1($|[^0-9,])").arg(QRegularExpression::escape(figure)));
    for (const QString& l : lines)
        if (whole.match(l).hasMatch())
            return true;
    return false;
}

// A sale of one line to Asha Stores, calculated.
Doc oneLineSale(const QString& number, const DocLine& l, double billDiscountPct = 0)
{
    // The number, date and party are fixed, so the same line always renders the same text; recalc
    // runs before the tests read d.taxable and the line figures.
    Doc d(QStringLiteral("biz"), DocType::sale);
    d.prefix = QStringLiteral("INV");
    d.number = number;
    d.date = QDateTime(QDate(2024, 8, 14), QTime(10, 0));
    d.partyName = QStringLiteral("Asha Stores");
    d.lines << l;
    d.billDiscountPct = billDiscountPct;
    d.recalc(true);
    return d;
}

// A bill whose lines carry the widest figures of each column: a rate, discount and quantity per decade.
Doc wideBill(double rate, double qty, const QString& unit)
{
    DocLine l = line(QStringLiteral("Bulk goods"), qty, rate, 18);
    l.unit = unit;
    // Half the gross value, capped at 9999.99. Rate 9.99 × qty 1 gives 4.995 and rate 108.9 gives
    // 54.45, while any gross of 19999.98 or more takes the cap, so the discount column also
    // reaches its widest figure.
    l.discountAmt = std::min(9999.99, rate * qty / 2);
    return oneLineSale(QStringLiteral("INV-9"), l);
}

TEST(InvoiceFit, EveryFigureReadsWholeInEveryThemeAndPaper)
{
    if (toolsMissing())
        GTEST_SKIP() << "poppler-utils is not installed";
    const Business b = shop();
    struct Case {
        double rate;
        double qty;
        QString unit;
    };
    // Each rate is ten times the last plus 9: 9.99, 108.9, 1098 and so on, eight rates below 1e9.
    // Then come two wide quantities at 99.99, and then 999999999.99 on its own.
    QList<Case> cases;
    // One rate per decade up to 99,99,99,999.99, and quantities up to 99,999.999 with a unit.
    for (double rate = 9.99; rate < 1e9; rate = rate * 10 + 9)
        cases << Case{rate, 1, QStringLiteral("PCS")};
    for (double qty : {1234.567, 99999.999})
        cases << Case{99.99, qty, QStringLiteral("KGS")};
    cases << Case{999999999.99, 1, QStringLiteral("PCS")};
    for (const Case& c : cases) {
        const Doc d = wideBill(c.rate, c.qty, c.unit);
        // The searched figures are the line's taxable value, the line total, the bill total with
        // any minus sign removed, and the quantity printed together with its unit.
        QStringList figures{calc::num2(d.lines[0].taxable), calc::num2(d.lines[0].total), calc::num2(d.total).remove(QLatin1Char('-')),
                            calc::qtyStr(c.qty) + QLatin1Char(' ') + c.unit};
        for (const QString& theme : kThemes)
            for (const QString& paper : {QStringLiteral("A4"), QStringLiteral("A5"), QStringLiteral("80mm"), QStringLiteral("58mm")}) {
                // Roll papers render only under modern, so each case gives four A-size themes
                // twice plus two rolls.
                if (!paper.startsWith(QLatin1Char('A')) && theme != QStringLiteral("modern"))
                    continue; // a roll has one layout whatever the theme
                // The trace names theme, paper, rate and quantity, so a cut figure points straight
                // to its case.
                SCOPED_TRACE(QStringLiteral("%1 %2 rate %3 qty %4").arg(theme, paper).arg(c.rate, 0, 'f', 2).arg(c.qty).toStdString());
                const QStringList lines = textLines(invoice_pdf::renderDocPdf(b, d, {}, {.theme = theme, .paper = paper}));
                for (const QString& figure : figures)
                    EXPECT_TRUE(readsWhole(lines, figure)) << figure.toStdString() << " is cut in:\n"
                                                           << lines.join(QLatin1Char('\n')).toStdString();
            }
    }
}

TEST(InvoiceFit, AFiveLineA5InvoiceFitsOnePageInEveryTheme)
{
    if (toolsMissing())
        GTEST_SKIP() << "poppler-utils is not installed";
    Business b = shop();
    const Doc d = manyLines(5);
    for (const QString& theme : kThemes) {
        SCOPED_TRACE(theme.toStdString());
        const QByteArray pdf = invoice_pdf::renderDocPdf(b, d, {}, {.theme = theme, .paper = QStringLiteral("A5")});
        EXPECT_EQ(pageCount(pdf), 1);
        // With the screenshots folder set, each page is also saved as a PNG at 80 dpi, named by
        // theme and page.
        if (const QString out = qEnvironmentVariable("KESTRUNE_SCREENSHOTS"); !out.isEmpty())
            for (int p = 1; p <= pageCount(pdf); ++p)
                pdftools::render(pdf, 80, p).save(QStringLiteral("%1/a5-five-%2-%3.png").arg(out, theme).arg(p));
        const QString text = pdftools::text(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("Terms & Conditions"), Qt::CaseInsensitive));
        EXPECT_TRUE(text.contains(QStringLiteral("Authorised Signatory")));
    }
}

// Works on docDocument(makeInv(...)).layout() without rendering, so no tool is needed and nothing
// skips. Layout pages count from 0, so the last page is pageCount() - 1. Running 1 to 40 lines
// crosses the point where the closing part moves to a new page on both papers.
TEST(InvoiceFit, TheSignatureNeverStandsOnAPageWithoutTheTotal)
{
    const Business b = shop();
    for (const QString& theme : kThemes)
        for (const QString& paper : {QStringLiteral("A4"), QStringLiteral("A5")})
            for (int n = 1; n <= 40; ++n) {
                SCOPED_TRACE(QStringLiteral("%1 %2 %3 lines").arg(theme, paper).arg(n).toStdString());
                const pdf::Layout layout =
                    invoice_pdf::docDocument(invoice_pdf::makeInv(b, manyLines(n), {}, {.theme = theme, .paper = paper})).layout();
                const QList<pdf::Placement> signature = layout.find(QStringLiteral("signature"));
                const QList<pdf::Placement> total = layout.find(QStringLiteral("grand-total"));
                const QList<pdf::Placement> words = layout.find(QStringLiteral("words"));
                // Each block must be placed exactly once, or the page comparisons below would read
                // the wrong entry or an empty list; ASSERT ends the case there.
                ASSERT_EQ(signature.size(), 1);
                ASSERT_EQ(total.size(), 1);
                ASSERT_EQ(words.size(), 1);
                EXPECT_EQ(signature.first().page, total.first().page);
                EXPECT_EQ(words.first().page, total.first().page);
                EXPECT_EQ(signature.first().page, layout.pageCount() - 1);
            }
}

TEST(InvoiceFit, TheTaxableAmountRowShowsWhatTaxWasChargedOn)
{
    if (toolsMissing())
        GTEST_SKIP() << "poppler-utils is not installed";
    const Business b = shop();
    // 4 × 820.34 = 3281.36 gross, and the 5% bill discount takes 164.068, leaving 3117.292. The
    // ASSERT holds this before any rendering, so a rendering failure is not mistaken for a
    // calculation one.
    const Doc d = oneLineSale(QStringLiteral("INV-5"), line(QStringLiteral("Cooking Oil 5L"), 4, 820.34, 18), 5);
    ASSERT_NEAR(d.taxable, 3117.29, 0.001);
    for (const QString& theme : kThemes) {
        SCOPED_TRACE(theme.toStdString());
        const QStringList lines = textLines(invoice_pdf::renderDocPdf(b, d, {}, {.theme = theme}));
        // Returns the first ₹ amount that follows the label on any text line, or an empty string,
        // so a missing row shows as a plain mismatch.
        const auto row = [&](const QString& label) {
            const QRegularExpression value(QRegularExpression::escape(label) + QStringLiteral(" (₹[0-9,.]+)"));
            for (const QString& l : lines)
                if (const auto m = value.match(l); m.hasMatch())
                    return m.captured(1);
            return QString();
        };
        EXPECT_EQ(row(QStringLiteral("Taxable Amount")), QStringLiteral("₹3,117.29"));
        // The gst theme is not checked for a Sub Total row; the others must print the gross
        // 3,281.36 from before the bill discount.
        if (theme != QStringLiteral("gst")) {
            EXPECT_EQ(row(QStringLiteral("Sub Total")), QStringLiteral("₹3,281.36"));
        }
    }
}

TEST(InvoiceFit, AnInclusiveRateMultipliesBackToTheTaxableValue)
{
    if (toolsMissing())
        GTEST_SKIP() << "poppler-utils is not installed";
    const Business b = shop();
    // The true marks 42 as tax-included: 36 × 42 = 1512.00 with 18% inside, and 1512 / 1.18 =
    // 1281.36 before tax.
    const Doc d = oneLineSale(QStringLiteral("INV-6"), line(QStringLiteral("Tea 250g"), 36, 42, 18, true));
    const QString taxable = calc::num2(d.lines[0].taxable);
    const QString text = pdftools::text(invoice_pdf::renderDocPdf(b, d, {}, {.theme = QStringLiteral("gst")})).simplified();
    // Text is simplified first, so the first figure after "36 PCS" in the gst theme is the rate
    // column, whatever spacing the page had.
    QString rate = QRegularExpression(QStringLiteral("36 PCS ([0-9.,]+)")).match(text).captured(1);
    ASSERT_FALSE(rate.isEmpty()) << text.toStdString();
    // 1,281.36 before tax over 36 units, as the line takes its tax out of 1,512.00.
    EXPECT_EQ(rate, QStringLiteral("35.5933"));
    // Commas are stripped before multiplying back: 36 × 35.5933 = 1281.3588, within 0.01 of the
    // stored taxable 1281.36.
    EXPECT_NEAR(36 * rate.remove(QLatin1Char(',')).toDouble(), d.lines[0].taxable, 0.01) << taxable.toStdString();
}

} // namespace
