/*
 * Builds a test book whose documents hold the money figures an earlier calculation stored, not the
 * ones today's code works. make creates the business with round-off off, one customer, one
 * supplier and one item, then Maker::side writes the same bills, payment and returns for purchases
 * and then sales. Each document is first saved with today's code. workAsBefore then reworks its
 * figures in memory, and writeFigures overwrites the stored money columns by the document's and
 * lines' ids. This leaves every other column as today's save wrote it.
 */
#include "data/stored_before.h"

#include "core/business.h"
#include "core/calc.h"
#include "core/db.h"
#include "core/item.h"
#include "core/money_records.h"
#include "core/party.h"
#include "data/repo.h"

#include <algorithm>
#include <cmath>

namespace storedbefore {

namespace {

// The GST of a value as the version before levied it: the whole tax rounded, its odd paisa in CGST.
TaxSplit splitAsBefore(bool isIgst, double rate, double value)
{
    // The whole tax is rounded once, before any split. Delivery ₹45 at 5 % gives 2.25; CGST takes
    // round2(1.125) = 1.13 and SGST the rest, 1.12, so the halves always add to the rounded tax.
    const double tax = calc::round2(rate * value / 100);
    if (isIgst)
        return TaxSplit{.igst = tax};
    const double cgst = calc::round2(tax / 2);
    return TaxSplit{.cgst = cgst, .sgst = calc::round2(tax - cgst)};
}

// A line with a fixed name, HSN and 18 % rate; inclusive marks the rate as already holding the
// tax.
DocLine soap(const QString& itemId, double qty, double rate, bool inclusive = false)
{
    return DocLine{.itemId = itemId, .name = QStringLiteral("Soap"), .hsn = QStringLiteral("3401"), .qty = qty,
                   .unit = QStringLiteral("PCS"), .rate = rate, .priceInclTax = inclusive, .taxRate = 18};
}

// Holds references only, so the book's business, party and item ids must be filled before side is
// called.
struct Maker {
    Repo& repo;
    Book& book;

    // A sale goes to the customer and carries its GSTIN; a purchase goes to the supplier without
    // one. Both have state and place of supply 27.
    [[nodiscard]] Doc bill(DocType type, const QString& number, int day, QList<DocLine> lines) const
    {
        const bool sale = type == DocType::sale;
        Doc d(book.bizId, type);
        d.number = number;
        d.date = QDate(2024, 12, day).startOfDay();
        d.partyId = sale ? book.customerId : book.supplierId;
        d.partyName = sale ? QStringLiteral("Asha Stores") : QStringLiteral("Bharat Supplies");
        if (sale)
            d.partyGstin = QStringLiteral("27AAACB2230M1ZW");
        d.partyState = QStringLiteral("27");
        d.placeOfSupply = QStringLiteral("27");
        d.lines = std::move(lines);
        return d;
    }

    // Saves the document with today's code, then stores the figures the version before gave it.
    QString store(Doc d) const
    {
        repo.saveDoc(d);
        // Round-off is passed as false to match the round_off setting make stores for the
        // business.
        workAsBefore(d, false);
        writeFigures(repo, d);
        return d.id;
    }

    // A return of the bill with each line's quantity given, numbered and dated.
    QString storeReturn(const QString& billId, const QString& number, int day, const QList<double>& qtys) const
    {
        // Overwrites quantities by position: lines beyond qtys keep the quantity they were derived
        // with, and extra qtys are ignored.
        Doc r = repo.deriveDoc(billId, QStringLiteral("return"));
        r.number = number;
        r.date = QDate(2024, 12, day).startOfDay();
        for (qsizetype i = 0; i < r.lines.size() && i < qtys.size(); ++i)
            r.lines[i].qty = qtys[i];
        return store(r);
    }

    void side(Side& s, DocType type) const
    {
        const bool sale = type == DocType::sale;
        const QString bills = sale ? QStringLiteral("INV-") : QStringLiteral("PUR-");
        const QString returns = sale ? QStringLiteral("CN-") : QStringLiteral("DN-");
        // Sales start on day 10 and purchases on day 2; bill and return numbers append a single
        // digit to the prefix.
        const int first = sale ? 10 : 2;
        s.billType = type;

        Doc soapBill = bill(type, bills + u'1', first, {soap(book.soapId, 2, 100)});
        soapBill.charges = {Charge{.name = QStringLiteral("Delivery"), .amount = 45, .taxRate = 5, .hsn = QStringLiteral("996511")}};
        s.soapBill = store(soapBill);

        s.paidBill = store(bill(type, bills + u'2', first + 1, {soap(book.soapId, 5, 300.01)}));
        // 1770.06 is paidBill's stored total: 5 × 300.01 = 1500.05 taxable, plus 18 % rounded to
        // 270.01, so the allocation settles that bill exactly.
        Payment pay{.businessId = book.bizId, .direction = sale ? QStringLiteral("in") : QStringLiteral("out"),
                    .date = QDate(2024, 12, first + 1).startOfDay(),
                    .partyId = sale ? book.customerId : book.supplierId,
                    .partyName = sale ? QStringLiteral("Asha Stores") : QStringLiteral("Bharat Supplies"),
                    .amount = 1770.06, .mode = QStringLiteral("cash")};
        s.payment = repo.recordPayment(pay, Allocations{{s.paidBill, 1770.06}});

        s.inclBill = store(bill(type, bills + u'3', first + 2, {soap(book.soapId, 1, 50, true)}));
        // 50 / 1.18 = 42.372 rounds to 42.37; 18 % of it, 7.6266, rounds to 7.63 and splits 3.82 +
        // 3.81, giving 50.00. The return takes the single unit back.
        s.inclReturn = storeReturn(s.inclBill, returns + u'1', first + 3, {1});

        s.partBill = store(bill(type, bills + u'4', first + 2, {soap(book.soapId, 5, 300.01)}));
        // Two of five units: 600.02 taxable, tax 108.0036 rounded to 108.00 and split 54.00 +
        // 54.00, giving 708.02.
        s.partReturn = storeReturn(s.partBill, returns + u'2', first + 4, {2});
    }
};

} // namespace

// Works in two passes. The first sets each line's gross, discount and taxable and keeps the
// taxable values as weights for the bill discount. The second takes each line's share off, then
// taxes the line. Charges are taxed apart, and their tax joins the document's tax totals.
void workAsBefore(Doc& doc, bool roundOff)
{
    QList<double> weights;
    double sumTaxable = 0;
    for (DocLine& line : doc.lines) {
        line.gross = calc::round2(line.qty * line.rate);
        // A positive amount discount wins over the percentage. The result is clamped to between 0
        // and the gross's magnitude, so a discount never turns a line negative.
        const double requested = line.discountAmt > 0 ? line.discountAmt : line.discountPct * line.gross / 100;
        line.discount = calc::round2(std::clamp(requested, 0.0, std::abs(line.gross)));
        double net = line.gross - line.discount;
        if (line.priceInclTax)
            net = net / ((line.taxRate + line.cessRate) / 100 + 1);
        line.taxable = calc::round2(net);
        weights << line.taxable;
        sumTaxable += line.taxable;
    }
    const double requested =
        doc.billDiscountPct > 0 ? calc::round2(sumTaxable * doc.billDiscountPct / 100) : doc.billDiscount;
    doc.billDiscount = calc::round2(std::clamp(requested, 0.0, std::abs(sumTaxable)));
    // shares is read by line index, so distribute must return one share for each weight.
    const QList<double> shares = calc::distribute(weights, doc.billDiscount);

    double gross = 0, discount = 0, taxable = 0, cgst = 0, sgst = 0, igst = 0, cess = 0, cost = 0;
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        DocLine& line = doc.lines[i];
        line.taxable = calc::round2(line.taxable - shares[i]);
        const TaxSplit split = splitAsBefore(doc.isIgst, line.taxRate, line.taxable);
        line.cgst = split.cgst;
        line.sgst = split.sgst;
        line.igst = split.igst;
        line.cess = calc::round2(line.cessRate * line.taxable / 100);
        line.total = calc::round2(line.taxable + line.cgst + line.sgst + line.igst + line.cess);
        gross += line.gross;
        discount += line.discount;
        taxable += line.taxable;
        cgst += line.cgst;
        sgst += line.sgst;
        igst += line.igst;
        cess += line.cess;
        // Cost counts free quantity too and stays unrounded until the total is set.
        cost += line.cost * (line.qty + line.freeQty);
    }
    double charges = 0, chargeAmounts = 0;
    for (const Charge& charge : doc.charges) {
        const TaxSplit split = splitAsBefore(doc.isIgst, charge.taxRate, charge.amount);
        cgst += split.cgst;
        sgst += split.sgst;
        igst += split.igst;
        // chargesTotal includes each charge's tax: Delivery gives 45 + 1.13 + 1.12 = 47.25.
        charges += charge.amount + split.cgst + split.sgst + split.igst;
        chargeAmounts += charge.amount;
    }
    doc.subtotal = calc::round2(gross);
    doc.itemDiscount = calc::round2(discount);
    doc.taxable = calc::round2(taxable);
    doc.cgst = calc::round2(cgst);
    doc.sgst = calc::round2(sgst);
    doc.igst = calc::round2(igst);
    doc.cess = calc::round2(cess);
    doc.taxTotal = calc::round2(doc.cgst + doc.sgst + doc.igst + doc.cess);
    doc.chargesTotal = calc::round2(charges);
    doc.costTotal = calc::round2(cost);
    // Only charge amounts are added here, because their tax is already in taxTotal. For the soap
    // bill: 200 taxable + 38.25 tax + 45 = 283.25.
    const double pre = calc::round2(doc.taxable + doc.taxTotal + chargeAmounts - doc.loyaltyRedeemed);
    doc.roundOff = roundOff ? calc::roundOffAmount(pre) : 0.0;
    doc.total = calc::round2(pre + doc.roundOff);
}

// Everything runs in one transaction, so a failed update leaves neither lines nor document half
// written. Rows are matched by the ids the document holds, so it must already be saved; charges
// and other columns are not touched.
void writeFigures(Repo& repo, const Doc& doc)
{
    Db& db = repo.db();
    db.tx([&] {
        for (const DocLine& line : doc.lines)
            db.exec(QStringLiteral("UPDATE document_lines SET gross = ?, discount = ?, taxable = ?, cgst = ?, sgst = ?, "
                                   "igst = ?, cess = ?, total = ? WHERE id = ?"),
                    {line.gross, line.discount, line.taxable, line.cgst, line.sgst, line.igst, line.cess, line.total, line.id});
        db.exec(QStringLiteral("UPDATE documents SET subtotal = ?, item_discount = ?, bill_discount = ?, taxable = ?, "
                               "cgst = ?, sgst = ?, igst = ?, cess = ?, tax_total = ?, charges_total = ?, round_off = ?, "
                               "total = ?, cost_total = ? WHERE id = ?"),
                {doc.subtotal, doc.itemDiscount, doc.billDiscount, doc.taxable, doc.cgst, doc.sgst, doc.igst, doc.cess,
                 doc.taxTotal, doc.chargesTotal, doc.roundOff, doc.total, doc.costTotal, doc.id});
    });
}

// Turning round-off off makes today's save and workAsBefore(false) agree on a zero round-off for
// every document.
Book make(Repo& repo)
{
    Book book;
    book.bizId = repo.createBusiness(Business{.name = QStringLiteral("Kaveri Traders"), .phone = QStringLiteral("+91 98220 12345"),
                                              .gstin = QStringLiteral("27AAPFU0939F1ZV"), .gstType = QStringLiteral("regular"),
                                              .stateCode = QStringLiteral("27"), .address = QStringLiteral("12 MG Road"),
                                              .city = QStringLiteral("Pune"), .pincode = QStringLiteral("411001")});
    JsonMap settings;
    settings.insert(QStringLiteral("round_off"), false);
    repo.updateSettings(book.bizId, settings);
    book.customerId = repo.saveParty(Party{.businessId = book.bizId, .name = QStringLiteral("Asha Stores"),
                                           .phone = QStringLiteral("9876543210"), .gstin = QStringLiteral("27AAACB2230M1ZW"),
                                           .stateCode = QStringLiteral("27"), .billingAddress = QStringLiteral("4 Station Road"),
                                           .city = QStringLiteral("Mumbai"), .pincode = QStringLiteral("400001")});
    book.supplierId = repo.saveParty(Party{.businessId = book.bizId, .name = QStringLiteral("Bharat Supplies"),
                                           .type = QStringLiteral("supplier"), .phone = QStringLiteral("9123456780"),
                                           .stateCode = QStringLiteral("27")});
    book.soapId = repo.saveItem(Item{.businessId = book.bizId, .name = QStringLiteral("Soap"), .hsn = QStringLiteral("3401"),
                                     .salePrice = 100, .purchasePrice = 80, .taxRate = 18, .priceInclTax = false});
    // Both sides share the one book and its soap item; purchases are written before sales.
    const Maker maker{repo, book};
    maker.side(book.purchases, DocType::purchase);
    maker.side(book.sales, DocType::sale);
    return book;
}

} // namespace storedbefore
