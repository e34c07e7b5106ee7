#pragma once

#include <QList>

struct Charge;
struct Doc;
struct DocLine;
struct TaxSplit;

// What a stored document holds stands: every report, print, file and later save reads its figures as it
// stored them, whichever version and settings worked them. A save that changes none of the figures'
// inputs keeps them (sameInputs, keep); a charge's GST is read from what its document holds (chargeTaxes).
namespace storedfigures {

// Every input the figures are worked from is the same in both documents: the lines in order (item,
// quantity, free quantity, rate, tax-inclusive, discounts, GST and cess rates), the charges in order
// (amount and GST rate), the bill discount, the loyalty redeemed, the place of supply and IGST. Names,
// notes, dates, the party's details and the payments are not among them.
[[nodiscard]] bool sameInputs(const Doc& doc, const Doc& stored);
// The same of one line: its item, quantity, free quantity, rate, tax-inclusive, discounts, GST and cess
// rates, which its figures (before the bill's discount and supply) are worked from.
[[nodiscard]] bool sameInputs(const DocLine& line, const DocLine& stored);
// Gives `doc` every computed figure of `stored`, a document with the same figure inputs (sameInputs),
// line by line: what the document stored stands, whatever today's arithmetic, round-off or GST settings
// would work of it. The cost of goods follows `doc`'s unit costs.
void keep(Doc& doc, const Doc& stored);

// The GST each of a stored document's charges carries: what the document's taxes (`docTaxes`) hold
// beyond its lines' (`lineTaxes`, added unrounded), each tax spread over the charges as their own tax
// weighs (calc::distribute). A document worked by today's arithmetic gets Charge::tax of each; one an
// earlier version stored keeps the paise it was stored with.
[[nodiscard]] QList<TaxSplit> chargeTaxes(const QList<Charge>& charges, bool isIgst, const TaxSplit& docTaxes,
                                          const TaxSplit& lineTaxes);
// The same of a document with its lines: every reader of a stored document's charges (the GST returns,
// the e-invoice, the printed tax table) reads them through this, so that they add up to its totals.
[[nodiscard]] QList<TaxSplit> chargeTaxes(const Doc& doc);

// A stored line's gross (quantity × rate) without tax, the value its discounts come off on a page or in
// a file. A tax-inclusive line that comes to its price with nothing off it holds its tax as stored (a
// part of a bill given back carries its share of the bill's rounding), so its taxable value is that value
// and no discount shows; any other has its tax taken out as calc::calcLine takes it out of the price.
[[nodiscard]] double grossExTax(const DocLine& line, double taxRate, double cessRate, bool isIgst);

} // namespace storedfigures
