// The reprint of a bill the version before stored (a charge's odd paisa of GST in CGST) prints its tax
// table as the bill holds it, so that the table adds up to the printed totals.
#include "data/stored_before.h"

#include "pdf_test_tools.h"
#include "services/invoice_pdf/invoice_pdf.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

namespace {

struct StoredBook : fixtures::TestDb {
    storedbefore::Book book = storedbefore::make(repo);
};

TEST(StoredBeforePrint, TheTaxTableAddsUpToThePrintedTotals)
{
    StoredBook s;
    const Business b = *s.repo.business(s.book.bizId);
    for (const storedbefore::Side* side : {&s.book.sales, &s.book.purchases}) {
        const Doc d = *s.repo.doc(side->soapBill);
        SCOPED_TRACE(d.number.toStdString());
        const invoice_pdf::Inv inv = invoice_pdf::makeInv(b, d, std::nullopt, {.theme = QStringLiteral("gst")});
        QStringList totals;
        for (const invoice_pdf::TotalsRow& row : inv.totals())
            totals << row.label + QStringLiteral(" = ") + row.value;
        EXPECT_TRUE(totals.contains(QStringLiteral("CGST = ₹19.13"))) << totals.join(u'\n').toStdString();
        EXPECT_TRUE(totals.contains(QStringLiteral("SGST = ₹19.12"))) << totals.join(u'\n').toStdString();
        for (const bool byHsn : {false, true}) {
            SCOPED_TRACE(byHsn ? "by HSN" : "by rate");
            double cgst = 0;
            double sgst = 0;
            QStringList rows;
            for (const invoice_pdf::TaxRow& row : inv.taxRows(byHsn)) {
                cgst += row.cgst;
                sgst += row.sgst;
                rows << QStringLiteral("%1 %2%: %3 %4").arg(row.hsn).arg(row.rate).arg(row.cgst, 0, 'f', 2).arg(row.sgst, 0, 'f', 2);
            }
            EXPECT_NEAR(cgst, 19.13, 1e-9) << rows.join(u'\n').toStdString();
            EXPECT_NEAR(sgst, 19.12, 1e-9) << rows.join(u'\n').toStdString();
            EXPECT_TRUE(rows.contains(byHsn ? QStringLiteral("Delivery (996511) 5%: 1.13 1.12") : QStringLiteral(" 5%: 1.13 1.12")))
                << rows.join(u'\n').toStdString();
        }
    }

    // And on the page: the table's SGST of the delivery and its total under the printed SGST of 19.12.
    if (!pdftools::has(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "pdftotext is not installed";
    const QString text = pdftools::text(invoice_pdf::buildDocPdf(s.repo, b, *s.repo.doc(s.book.sales.soapBill)));
    EXPECT_EQ(text.count(QStringLiteral("19.12")), text.count(QStringLiteral("19.13"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("283.26"))) << text.toStdString();
}

} // namespace
