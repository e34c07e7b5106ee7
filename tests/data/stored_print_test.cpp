// A document's print reads the tax the document stored on each line, not the line worked again: a part
// of a bill given back carries its own share of the bill's rounding (ten ₹1 pens at 5 % come back
// 0.06, 0.04, 0.06 …), and a line under a bill discount is taxed after it. Every theme, credit and
// debit notes alike: the printed tax column and the amounts add up to the printed totals, and each line
// prints its own rate.
#include "doc_fixture.h"

#include "../services/pdf_test_tools.h"
#include "core/calc.h"
#include "core/storedfigures.h"
#include "data/return_share.h"
#include "services/invoice_pdf/invoice_pdf.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr DocType sides[] = {DocType::sale, DocType::purchase};
const QString themes[] = {QStringLiteral("modern"), QStringLiteral("classic"), QStringLiteral("minimal"),
                          QStringLiteral("gst"), QStringLiteral("thermal")};

struct PrintShop : docfix::DocShop {
    PrintShop() { setting(QStringLiteral("round_off"), false); }

    // The bill, to a customer or from a supplier; a sale's goods are bought first.
    QString bill(DocType type, QList<DocLine> lines, double billDiscount, const QList<Charge>& charges)
    {
        const bool sale = type == DocType::sale;
        if (sale) {
            Doc in = doc(DocType::purchase, supplierId, lines);
            for (DocLine& l : in.lines)
                l.qty += 10;
            repo.saveDoc(in);
        }
        Doc d = doc(type, sale ? customerId : supplierId, lines);
        d.billDiscount = billDiscount;
        d.charges = charges;
        return repo.saveDoc(d);
    }

    // A return of one unit of each line of what the bill has left, as the editor offers and prices it.
    Doc part(const QString& billId)
    {
        Doc back = repo.deriveDoc(billId, QStringLiteral("return"));
        for (DocLine& l : back.lines)
            l.qty = std::min(1.0, l.qty);
        returns::price(back, returns::offeredLines(back), returns::offeredBill(back, true), repo.returnLeft(back), false, true);
        return *repo.doc(repo.saveDoc(back));
    }
};

// What a print shows of a stored document, checked against what it stored: each line's tax and rate, the
// tax column and the amount column against the totals the same page prints.
void expectPrintedAsStored(const Business& business, const Doc& d)
{
    for (const QString& theme : themes) {
        SCOPED_TRACE(theme.toStdString());
        const invoice_pdf::Inv inv = invoice_pdf::makeInv(business, d, std::nullopt, {.theme = theme});
        double tax = 0;
        double amounts = 0;
        for (qsizetype i = 0; i < d.lines.size(); ++i) {
            const DocLine& l = d.lines[i];
            EXPECT_NEAR(inv.pre[i].tax + inv.pre[i].cess, l.cgst + l.sgst + l.igst + l.cess, 1e-9) << l.name.toStdString();
            EXPECT_EQ(inv.effRate(l), l.taxRate) << l.name.toStdString();
            tax += inv.pre[i].tax + inv.pre[i].cess;
            amounts += inv.pre[i].total;
        }
        double chargeTax = 0;
        double chargeAmounts = 0;
        const QList<TaxSplit> chargeTaxes = storedfigures::chargeTaxes(d);
        for (qsizetype i = 0; i < d.charges.size(); ++i) {
            chargeTax += chargeTaxes[i].sum();
            chargeAmounts += d.charges[i].amount;
        }
        EXPECT_NEAR(tax + chargeTax, d.taxTotal, 1e-6);
        EXPECT_NEAR(amounts - d.billDiscount + chargeAmounts + chargeTax + d.roundOff, d.total, 1e-6);
    }
}

// Ten pens at ₹1 and 5 %, given back one at a time: the second part stores 0.02 + 0.02 of tax, where the
// line worked again comes to 0.03 + 0.03; its print reads 0.04 and 5 %, and adds up to ₹1.04.
TEST(StoredPrint, APartPrintsTheTaxItStored)
{
    for (const DocType side : sides) {
        SCOPED_TRACE(side == DocType::sale ? "credit note" : "debit note");
        PrintShop s;
        DocLine pen = s.line(s.soapId, 10, 1);
        pen.taxRate = 5;
        const QString bill = s.bill(side, {pen}, 0, {});
        (void)s.part(bill);
        const Doc second = s.part(bill);
        ASSERT_DOUBLE_EQ(second.lines[0].cgst, 0.02);
        ASSERT_DOUBLE_EQ(second.total, 1.04);
        const Business b = *s.repo.business(s.bizId);
        expectPrintedAsStored(b, second);
        if (!pdftools::has(QStringLiteral("pdftotext")))
            GTEST_SKIP() << "pdftotext is not installed";
        // The page's GST column and amount, and the roll's amount.
        const QString page = pdftools::text(invoice_pdf::buildDocPdf(s.repo, b, second, {.theme = QStringLiteral("modern")}));
        EXPECT_TRUE(page.contains(QStringLiteral("0.04"))) << page.toStdString();
        const QString roll = pdftools::run(QStringLiteral("pdftotext"), {QStringLiteral("%pdf"), QStringLiteral("-")},
                                           invoice_pdf::buildDocPdf(s.repo, b, second, {.paper = QStringLiteral("80mm")}))
                                 .out;
        EXPECT_TRUE(roll.contains(QStringLiteral("1.04"))) << roll.toStdString();
        for (const QString& text : {page, roll}) {
            EXPECT_FALSE(text.contains(QStringLiteral("0.06"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("1.06"))) << text.toStdString();
        }
    }
}

// Bills given back a unit at a time: every part, and the bill itself, prints what it stored.
TEST(StoredPrint, EveryPartAndItsBillAddUpOnThePage)
{
    struct Case {
        const char* name;
        double qty;
        double rate;
        double taxRate;
        bool inclusive = false;
        double billDiscount = 0;
        QList<Charge> charges{};
    };
    const Case cases[] = {
        {"ten pens at ₹1 and 5 %", 10, 1, 5},
        {"ten at ₹0.10 and 5 %, parts too small to carry tax", 10, 0.1, 5},
        {"5 × ₹50 including 18 %", 5, 50, 18, true},
        {"3 soap × ₹33.33 at 18 % with ₹10 off the bill and a delivery at 5 %", 3, 33.33, 18, false, 10,
         {Charge{.name = QStringLiteral("Delivery"), .amount = 45, .taxRate = 5}}},
        {"3 × ₹118 including 18 % with ₹10 off the bill", 3, 118, 18, true, 10},
    };
    for (const Case& c : cases) {
        for (const DocType side : sides) {
            SCOPED_TRACE(std::string(c.name) + (side == DocType::sale ? ", credit notes" : ", debit notes"));
            PrintShop s;
            DocLine l = s.line(s.soapId, c.qty, c.rate);
            l.taxRate = c.taxRate;
            l.priceInclTax = c.inclusive;
            const QString bill = s.bill(side, {l}, c.billDiscount, c.charges);
            const Business b = *s.repo.business(s.bizId);
            expectPrintedAsStored(b, *s.repo.doc(bill));
            for (int k = 0; k < int(c.qty); ++k) {
                SCOPED_TRACE(k + 1);
                expectPrintedAsStored(b, s.part(bill));
            }
        }
    }
}

} // namespace
