#include "services/gst_export/gstr3b.h"

#include "core/calc.h"
#include "core/constants.h"

#include <algorithm>
#include <cmath>

namespace {

void outLines(Gstr3b& r, const GstDoc& d)
{
    for (const GstLine& line : d.lines)
        (line.rate > 0 ? r.outTaxable : r.outNil).addLine(line);
    if (constants::isValidGstin(d.ctin()) || !d.doc.isIgst)
        return;
    auto it = std::find_if(r.interUnreg.begin(), r.interUnreg.end(), [&](const PosAmt& p) { return p.pos == d.pos; });
    if (it == r.interUnreg.end()) {
        r.interUnreg.append(PosAmt{.pos = d.pos});
        it = std::prev(r.interUnreg.end());
    }
    for (const GstLine& line : d.lines)
        if (line.rate > 0)
            it->amt.addLine(line);
}

void inLines(Gstr3b& r, const GstDoc& d)
{
    for (const GstLine& line : d.lines)
        (line.rate > 0 ? r.itcPurchases : d.doc.isIgst ? r.exemptInter : r.exemptIntra).addLine(line);
}

// Sums the documents one at a time in any order of types: each type is summed apart and the parts
// are put together at the end, sales before returns, so the figures do not depend on how the types
// were mixed.
class Gstr3bFold {
public:
    void add(const GstDoc& d)
    {
        switch (d.doc.type) {
        case DocType::sale:
            ++r_.sales;
            outLines(r_, d);
            break;
        case DocType::saleReturn:
            ++r_.saleReturns;
            outLines(notes_, d);
            break;
        case DocType::purchase:
            ++r_.purchases;
            inLines(r_, d);
            break;
        case DocType::purchaseReturn:
            ++r_.purchaseReturns;
            inLines(debits_, d);
            break;
        default:
            break;
        }
    }

    Gstr3b finish(const QList<Expense>& gstExpenses)
    {
        r_.outTaxable.add(notes_.outTaxable, -1);
        r_.outNil.add(notes_.outNil, -1);
        for (const PosAmt& p : notes_.interUnreg) {
            auto it = std::find_if(r_.interUnreg.begin(), r_.interUnreg.end(), [&](const PosAmt& q) { return q.pos == p.pos; });
            if (it == r_.interUnreg.end()) {
                r_.interUnreg.append(PosAmt{.pos = p.pos});
                it = std::prev(r_.interUnreg.end());
            }
            it->amt.add(p.amt, -1);
        }
        // Debit notes are held as positive amounts and subtracted in itcNet.
        r_.itcReturns = debits_.itcPurchases;
        r_.exemptInter.add(debits_.exemptInter, -1);
        r_.exemptIntra.add(debits_.exemptIntra, -1);
        for (const Expense& e : gstExpenses)
            r_.itcExpenses.add(gst_export::expenseTax(e));
        r_.gstExpenses = gstExpenses.size();
        // Places whose inter-state supplies net to nothing are dropped.
        r_.interUnreg.removeIf([](const PosAmt& p) { return std::abs(p.amt.txval) < 0.005; });
        return std::move(r_);
    }

private:
    Gstr3b r_;      // the sales and purchases, then the whole return
    Gstr3b notes_;  // the sale returns
    Gstr3b debits_; // the purchase returns, their credit in itcPurchases
};

// The smaller of credit and due when both are above 0, else 0.
double use(double credit, double due)
{
    return credit > 0 && due > 0 ? std::min(credit, due) : 0;
}

} // namespace

TaxAmt Gstr3b::outputTax() const
{
    TaxAmt t = outTaxable;
    t.add(inwardRc);
    return t;
}

TaxAmt Gstr3b::itcNet() const
{
    TaxAmt t;
    t.add(itcPurchases);
    t.add(itcExpenses);
    t.add(itcReturns, -1);
    return t;
}

SetOff Gstr3b::payment() const
{
    return gst_export::setOff(outputTax(), itcNet());
}

namespace gst_export {

Gstr3b buildGstr3b(const GstBook& book)
{
    Gstr3bFold fold;
    for (const auto* docs : {&book.sales, &book.saleReturns, &book.purchases, &book.purchaseReturns})
        for (const GstDoc& d : *docs)
            fold.add(d);
    return fold.finish(book.gstExpenses());
}

Gstr3b gstr3bOf(Repo& repo, const QString& businessId, const QDate& first, const QDate& last)
{
    GstReader reader(repo, businessId, first, last);
    Gstr3bFold fold;
    reader.walk({DocType::sale, DocType::saleReturn, DocType::purchase, DocType::purchaseReturn},
                [&fold](const GstDoc& d) { fold.add(d); });
    return fold.finish(GstBook{.expenses = reader.expenses()}.gstExpenses());
}

SetOff setOff(const TaxAmt& tax, const TaxAmt& credit)
{
    using calc::round2;
    SetOff s;
    s.payable = tax;
    double li = round2(tax.iamt), lc = round2(tax.camt), ls = round2(tax.samt), lx = round2(tax.csamt);
    double ci = round2(std::max(credit.iamt, 0.0)), cc = round2(std::max(credit.camt, 0.0));
    double cs = round2(std::max(credit.samt, 0.0)), cx = round2(std::max(credit.csamt, 0.0));
    // Pays `due` from `credit` as far as it goes and returns what was paid.
    const auto pay = [](double& from, double& due) {
        const double paid = use(from, due);
        from -= paid;
        due -= paid;
        return paid;
    };
    const double a = pay(ci, li);
    const double b = pay(ci, lc);
    const double c = pay(ci, ls);
    const double d = pay(cc, lc);
    const double e = pay(cc, li);
    const double f = pay(cs, ls);
    const double g = pay(cs, li);
    const double h = pay(cx, lx);
    s.paidItc.iamt = a + e + g;
    s.paidItc.camt = b + d;
    s.paidItc.samt = c + f;
    s.paidItc.csamt = h;
    s.paidCash.iamt = round2(std::max(li, 0.0));
    s.paidCash.camt = round2(std::max(lc, 0.0));
    s.paidCash.samt = round2(std::max(ls, 0.0));
    s.paidCash.csamt = round2(std::max(lx, 0.0));
    s.itcCarried.iamt = round2(ci);
    s.itcCarried.camt = round2(cc);
    s.itcCarried.samt = round2(cs);
    s.itcCarried.csamt = round2(cx);
    return s;
}

} // namespace gst_export
