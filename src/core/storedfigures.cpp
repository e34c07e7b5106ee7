/*
 * Decides whether a document being saved still has the same figure inputs as its stored copy, and
 * if so copies the stored computed figures back onto it so the save does not rework them. It also
 * rebuilds each charge's GST from the document's stored tax totals and finds a line's gross
 * without tax. The comparison runs before the copy: keep assumes its two documents passed
 * sameInputs, so both documents have the same lines and charges in the same order.
 */
#include "core/storedfigures.h"

#include "core/calc.h"
#include "core/doc.h"

#include <cmath>

namespace storedfigures {

namespace {

// Both sides come from the same stored or typed numbers, so only a real change moves them.
bool same(double a, double b)
{
    // Differences below a billionth count as equal, so 0.1 + 0.2 compares equal to 0.3 while a
    // one-paisa change does not.
    return std::abs(a - b) < 1e-9;
}

} // namespace

bool sameInputs(const DocLine& a, const DocLine& b)
{
    // The tax-inclusive flag is a bool and is compared exactly; every numeric input goes through
    // the tolerance.
    return a.itemId == b.itemId && same(a.qty, b.qty) && same(a.freeQty, b.freeQty) && same(a.rate, b.rate)
           && a.priceInclTax == b.priceInclTax && same(a.discountPct, b.discountPct)
           && same(a.discountAmt, b.discountAmt) && same(a.taxRate, b.taxRate) && same(a.cessRate, b.cessRate);
}

bool sameInputs(const Doc& doc, const Doc& stored)
{
    // Checking the sizes first keeps the index loops below in range for both documents.
    if (doc.lines.size() != stored.lines.size() || doc.charges.size() != stored.charges.size())
        return false;
    for (qsizetype i = 0; i < doc.lines.size(); ++i)
        if (!sameInputs(doc.lines[i], stored.lines[i]))
            return false;
    for (qsizetype i = 0; i < doc.charges.size(); ++i)
        if (!same(doc.charges[i].amount, stored.charges[i].amount) || !same(doc.charges[i].taxRate, stored.charges[i].taxRate))
            return false;
    // An amount typed as the bill discount counts only while no percentage stands in for it.
    if (!same(doc.billDiscountPct, stored.billDiscountPct)
        || (doc.billDiscountPct <= 0 && !same(doc.billDiscount, stored.billDiscount)))
        return false;
    // An absent place of supply equals an empty or blank one, since both become an empty string
    // after trimming.
    return same(doc.loyaltyRedeemed, stored.loyaltyRedeemed) && doc.isIgst == stored.isIgst
        && doc.placeOfSupply.value_or(QString()).trimmed() == stored.placeOfSupply.value_or(QString()).trimmed();
}

void keep(Doc& doc, const Doc& stored)
{
    // Member pointers let one loop copy each listed figure; a figure left out of these arrays
    // keeps whatever doc computed.
    static constexpr double DocLine::*lineFigures[] = {&DocLine::gross, &DocLine::discount, &DocLine::taxable,
                                                       &DocLine::cgst,  &DocLine::sgst,     &DocLine::igst,
                                                       &DocLine::cess,  &DocLine::total};
    static constexpr double Doc::*docFigures[] = {
        &Doc::subtotal, &Doc::itemDiscount, &Doc::billDiscount, &Doc::taxable,      &Doc::cgst,     &Doc::sgst,  &Doc::igst,
        &Doc::cess,     &Doc::taxTotal,     &Doc::chargesTotal, &Doc::roundOff,     &Doc::total,    &Doc::loyaltyRedeemed};
    double cost = 0;
    // Bounded by both lists, so a mismatch in line counts copies only the lines they share.
    for (qsizetype i = 0; i < doc.lines.size() && i < stored.lines.size(); ++i) {
        DocLine& line = doc.lines[i];
        for (const auto figure : lineFigures)
            line.*figure = stored.lines[i].*figure;
        // Cost counts free units too: a unit cost of 40 with qty 3 and free 1 adds 160.
        cost += line.cost * (line.qty + line.freeQty);
    }
    for (const auto figure : docFigures)
        doc.*figure = stored.*figure;
    doc.costTotal = calc::round2(cost);
}

QList<TaxSplit> chargeTaxes(const QList<Charge>& charges, bool isIgst, const TaxSplit& docTaxes, const TaxSplit& lineTaxes)
{
    QList<double> cgst;
    QList<double> sgst;
    QList<double> igst;
    for (const Charge& charge : charges) {
        const TaxSplit own = charge.tax(isIgst);
        cgst << own.cgst;
        sgst << own.sgst;
        igst << own.igst;
    }
    // Line taxes are summed unrounded and rounded once, so with a document CGST of 27.00 and line
    // CGST adding to 18.004, the charges share 27.00 − 18.00 = 9.00.
    cgst = calc::distribute(cgst, calc::round2(docTaxes.cgst - calc::round2(lineTaxes.cgst)));
    sgst = calc::distribute(sgst, calc::round2(docTaxes.sgst - calc::round2(lineTaxes.sgst)));
    igst = calc::distribute(igst, calc::round2(docTaxes.igst - calc::round2(lineTaxes.igst)));
    QList<TaxSplit> out;
    out.reserve(charges.size());
    for (qsizetype i = 0; i < charges.size(); ++i)
        out << TaxSplit{.cgst = cgst[i], .sgst = sgst[i], .igst = igst[i]};
    return out;
}

QList<TaxSplit> chargeTaxes(const Doc& doc)
{
    // With no charges there is nothing to share the remainder over, so the line sums are not
    // worked out.
    if (doc.charges.isEmpty())
        return {};
    TaxSplit lineTaxes;
    for (const DocLine& line : doc.lines) {
        lineTaxes.cgst += line.cgst;
        lineTaxes.sgst += line.sgst;
        lineTaxes.igst += line.igst;
    }
    return chargeTaxes(doc.charges, doc.isIgst, TaxSplit{.cgst = doc.cgst, .sgst = doc.sgst, .igst = doc.igst}, lineTaxes);
}

double grossExTax(const DocLine& line, double taxRate, double cessRate, bool isIgst)
{
    if (!line.priceInclTax)
        return line.gross;
    // A tax-inclusive line whose stored taxable value plus taxes rounds back to its gross within
    // half a paisa returns that taxable value: 100 + 2.50 + 2.50 = 105 against a gross of 105
    // gives 100.
    if (std::abs(calc::round2(line.taxable + line.cgst + line.sgst + line.igst + line.cess) - line.gross) < 0.005)
        return line.taxable;
    // A single unit priced at the whole gross, so the result is the whole line's gross without
    // tax.
    return calc::calcLine({.qty = 1, .rate = line.gross, .inclusive = true, .taxRate = taxRate, .cessRate = cessRate, .isIgst = isIgst})
        .grossExTax;
}

} // namespace storedfigures
