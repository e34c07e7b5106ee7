// A document's print reads the tax the document stored on each line, not the line worked again: a part
// of a bill given back carries its own share of the bill's rounding (ten ₹1 pens at 5 % come back
// 0.06, 0.04, 0.06 …), and a line under a bill discount is taxed after it. Every theme, credit and
// debit notes alike: the printed tax column and the amounts add up to the printed totals, and each line
// prints its own rate. The portal files and the returns carry the same stored figures.
#include "../data/doc_fixture.h"

#include "pdf_test_tools.h"
#include "core/calc.h"
#include "core/storedfigures.h"
#include "data/return_share.h"
#include "services/gst_export/gstr1.h"
#include "services/gst_export/gstr1json.h"
#include "services/gst_export/gstr3b.h"
#include "services/gst_export/portalfiles.h"
#include "services/invoice_pdf/invoice_pdf.h"
#include "support/jsonschema.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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
        d.partyGstin = repo.party(*d.partyId)->gstin;
        d.billDiscount = billDiscount;
        d.charges = charges;
        return repo.saveDoc(d);
    }

    // A return of one unit of each line of what the bill has left, as the editor offers and prices it.
    Doc part(const QString& billId)
    {
        Doc back = repo.deriveDoc(billId, QStringLiteral("return"));
        back.date = repo.doc(billId)->date;
        for (DocLine& l : back.lines)
            l.qty = std::min(1.0, l.qty);
        returns::price(back, returns::offeredLines(back), returns::offeredBill(back, true), repo.returnLeft(back), false, true);
        return *repo.doc(repo.saveDoc(back));
    }
};

// A bill of one line given back a unit at a time: its quantity, rate and tax, and what it carries beside.
struct PartCase {
    const char* name;
    double qty;
    double rate;
    double taxRate;
    bool inclusive = false;
    double billDiscount = 0;
    QList<Charge> charges{};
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
            // A line with nothing off it shows no discount.
            if (d.billDiscount <= 0 && l.discountAmt <= 0 && l.discountPct <= 0) {
                EXPECT_EQ(inv.gstDisc(l), 0) << l.name.toStdString();
            }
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
    const PartCase cases[] = {
        {"ten pens at ₹1 and 5 %", 10, 1, 5},
        {"ten at ₹0.10 and 5 %, parts too small to carry tax", 10, 0.1, 5},
        {"5 × ₹50 including 18 %", 5, 50, 18, true},
        {"3 soap × ₹33.33 at 18 % with ₹10 off the bill and a delivery at 5 %", 3, 33.33, 18, false, 10,
         {Charge{.name = QStringLiteral("Delivery"), .amount = 45, .taxRate = 5}}},
        {"3 × ₹118 including 18 % with ₹10 off the bill", 3, 118, 18, true, 10},
    };
    for (const PartCase& c : cases) {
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

// The same parts filed: each credit note's e-invoice carries the tax it stored, with no discount where
// nothing was taken off and its items adding up (AssAmt + taxes = TotItemVal), and passes the portal's
// schema; GSTR-1 files every credit note's stored tax and passes its schema; GSTR-3B takes the debit
// notes' stored tax off the input tax.
TEST(StoredFiles, EveryPartFilesTheTaxItStored)
{
    const PartCase cases[] = {{"ten pens at ₹1 and 5 %", 10, 1, 5}, {"5 × ₹50 including 18 %", 5, 50, 18, true}};
    const QDate first(2024, 6, 1);
    const QDate last(2024, 6, 30);
    for (const PartCase& c : cases) {
        SCOPED_TRACE(c.name);
        PrintShop s;
        Business b = *s.repo.business(s.bizId);
        b.gstin = QStringLiteral("27AAPFU0939F1ZV");
        b.gstType = QStringLiteral("regular");
        b.address = QStringLiteral("12 MG Road");
        b.city = QStringLiteral("Pune");
        b.pincode = QStringLiteral("411001");
        s.repo.saveBusiness(b);
        Party buyer = *s.repo.party(s.customerId);
        buyer.gstin = QStringLiteral("27AAACB2230M1ZW");
        buyer.billingAddress = QStringLiteral("4 Station Road");
        buyer.city = QStringLiteral("Mumbai");
        buyer.pincode = QStringLiteral("400001");
        s.repo.saveParty(buyer);

        DocLine l = s.line(s.soapId, c.qty, c.rate);
        l.taxRate = c.taxRate;
        l.priceInclTax = c.inclusive;
        l.hsn = QStringLiteral("3401");
        const QString sale = s.bill(DocType::sale, {l}, 0, {});
        const QString purchase = s.bill(DocType::purchase, {l}, 0, {});
        TaxSplit creditNotes;
        TaxSplit debitNotes;
        for (int k = 0; k < int(c.qty); ++k) {
            SCOPED_TRACE(k + 1);
            const Doc cn = s.part(sale);
            const Doc dn = s.part(purchase);
            creditNotes.cgst += cn.cgst;
            creditNotes.sgst += cn.sgst;
            debitNotes.cgst += dn.cgst;
            debitNotes.sgst += dn.sgst;

            const ExportResult einv = gst_export::buildEinvoiceJson(s.repo, s.bizId, {cn.id});
            const QJsonObject e = QJsonDocument::fromJson(einv.compact().toUtf8()).array()[0].toObject();
            EXPECT_EQ(testjson::validate(e, testjson::loadSchema(QStringLiteral(PORTAL_SCHEMAS "/einvoice-1.1.schema.json"))),
                      QStringList());
            const QJsonObject item = e[u"ItemList"].toArray()[0].toObject();
            const DocLine& stored = cn.lines[0];
            EXPECT_DOUBLE_EQ(item[u"CgstAmt"].toDouble(), stored.cgst);
            EXPECT_DOUBLE_EQ(item[u"SgstAmt"].toDouble(), stored.sgst);
            EXPECT_DOUBLE_EQ(item[u"AssAmt"].toDouble(), stored.taxable);
            EXPECT_DOUBLE_EQ(item[u"GstRt"].toDouble(), c.taxRate);
            EXPECT_DOUBLE_EQ(item[u"Discount"].toDouble(), 0);
            EXPECT_NEAR(item[u"TotAmt"].toDouble(), item[u"AssAmt"].toDouble(), 1e-9);
            EXPECT_NEAR(item[u"TotItemVal"].toDouble(), stored.taxable + stored.cgst + stored.sgst, 1e-9);
            EXPECT_NEAR(e[u"ValDtls"].toObject()[u"TotInvVal"].toDouble(), cn.total, 1e-9);
        }

        const Gstr1 r = gst_export::gstr1Of(s.repo, s.bizId, first, last);
        const QJsonObject file = QJsonDocument::fromJson(gst_export::gstr1ToJson(r, gst_export::returnPeriod(last), false).pretty().toUtf8()).object();
        EXPECT_EQ(testjson::validate(file, testjson::loadSchema(QStringLiteral(PORTAL_SCHEMAS "/gstr1-offline.schema.json"))),
                  QStringList());
        double camt = 0;
        double samt = 0;
        int notes = 0;
        for (const QJsonValue& party : file[u"cdnr"].toArray())
            for (const QJsonValue& nt : party[u"nt"].toArray()) {
                ++notes;
                for (const QJsonValue& it : nt[u"itms"].toArray()) {
                    camt += it[u"itm_det"][u"camt"].toDouble();
                    samt += it[u"itm_det"][u"samt"].toDouble();
                }
            }
        EXPECT_EQ(notes, int(c.qty));
        EXPECT_NEAR(camt, creditNotes.cgst, 1e-6);
        EXPECT_NEAR(samt, creditNotes.sgst, 1e-6);

        const Gstr3b g = gst_export::gstr3bOf(s.repo, s.bizId, first, last);
        EXPECT_NEAR(g.itcReturns.camt, debitNotes.cgst, 1e-6);
        EXPECT_NEAR(g.itcReturns.samt, debitNotes.sgst, 1e-6);
    }
}

} // namespace
