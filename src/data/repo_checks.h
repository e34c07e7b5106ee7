#pragma once

#include <QString>
#include <QStringView>

struct Doc;
struct Expense;
struct Item;
struct Party;
struct Payment;

// The checks of the figures a write stores, made before anything is written. Each throws
// ValidationError naming the field: a figure that is not a number (NaN or infinite) would be stored
// as NULL or as an infinite stock, and one beyond what a shop can mean is a typing slip.
namespace checks {

// The largest magnitude of an amount, quantity, rate or percentage that is stored: ten lakh crore rupees.
inline constexpr double maxFigure = 1e13;

// A finite figure within maxFigure either way.
void figure(double value, QStringView field);
// A figure as above that is also greater than 0.
void positive(double value, QStringView field);

// The entered figures of a document, its lines and charges.
void doc(const Doc& doc);
// The totals recalculation gave the document; figures within bounds can still multiply past them.
void docTotals(const Doc& doc);
// A payment's amount: a positive figure.
void payment(const Payment& payment);
// An item's prices, rates, levels and opening stock.
void item(const Item& item, double openingStock);
// A party's opening balance and credit limit.
void party(const Party& party);
// An expense's amount, tax rate and tax.
void expense(const Expense& expense);

} // namespace checks
