#include "services/invoice_pdf/invoice_pdf.h"

#include "invoice_testdata.h"
#include "services/pdf_test_tools.h"

#include <gtest/gtest.h>

#include <QDir>

// Invoices at the edges of their layout, drawn to PNG for a person to look at: the widest figures of
// each column, a short A5 bill, and bills whose closing part only just fits or moves to a new page.
using namespace invoice_testdata;

namespace {

void save(const QByteArray& pdf, const QString& name)
{
    const QString out = qEnvironmentVariable("KESTRUNE_SCREENSHOTS");
    if (out.isEmpty())
        GTEST_SKIP() << "KESTRUNE_SCREENSHOTS is not set";
    QDir().mkpath(out);
    const int pages = pdftools::infoValue(pdf, QStringLiteral("Pages")).toInt();
    for (int p = 1; p <= pages; ++p)
        EXPECT_TRUE(pdftools::render(pdf, 80, p).save(QStringLiteral("%1/%2-%3.png").arg(out, name).arg(p)));
}

Doc wholesale()
{
    Doc d = manyLines(3);
    d.lines[0].qty = 99999.999;
    d.lines[0].unit = QStringLiteral("KGS");
    d.lines[0].rate = 1234.5;
    d.lines[1].rate = 99999999.99;
    d.lines[1].discountAmt = 9999.99;
    d.lines[2].qty = 1234.567;
    d.lines[2].unit = QStringLiteral("BUNDLE");
    d.lines[2].rate = 120000;
    d.recalc(true);
    return d;
}

TEST(InvoicePictures, WidestFiguresShortA5BillsAndMovedClosings)
{
    const Business b = shop();
    for (const char* name : {"modern", "classic", "minimal", "gst"}) {
        const QString theme = QString::fromLatin1(name);
        for (const QString& paper : {QStringLiteral("A4"), QStringLiteral("A5")})
            save(invoice_pdf::renderDocPdf(b, wholesale(), {}, {.theme = theme, .paper = paper}),
                 QStringLiteral("fit-wide-%1-%2").arg(theme, paper));
        save(invoice_pdf::renderDocPdf(b, manyLines(5), {}, {.theme = theme, .paper = QStringLiteral("A5")}),
             QStringLiteral("fit-five-%1-A5").arg(theme));
        save(invoice_pdf::renderDocPdf(b, manyLines(7), {}, {.theme = theme, .paper = QStringLiteral("A5")}),
             QStringLiteral("fit-seven-%1-A5").arg(theme));
    }
    for (const QString& paper : {QStringLiteral("80mm"), QStringLiteral("58mm")})
        save(invoice_pdf::renderDocPdf(b, wholesale(), {}, {.paper = paper}), QStringLiteral("fit-wide-roll-%1").arg(paper));
}

} // namespace
