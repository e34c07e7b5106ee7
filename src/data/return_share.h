#pragma once

#include "core/doc.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

class Db;

// What a return made from a bill pays back: the share of the bill its goods were charged. A rupee
// discount goes with the goods it was given on, a figure the owner types stays with the part it was
// typed on, no part takes more than the bill has left of its taxable value or of any tax (the difference
// a discount, so that every line reads quantity × rate less its discount), and the return that takes the
// last of a bill with nothing typed on it is settled to the paisa, so that the parts of a whole bill add
// up to it. Each document still rounds its own total.
namespace returns {

// The goods' amounts a document's lines add up to (charges aside).
struct LineSums {
    double taxable = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
    double cess = 0;

    [[nodiscard]] static LineSums of(const QList<DocLine>& lines);
};

// What one line of a bill (or the lines of one item at one price kind and rates) charged, or what the
// other parts of the bill took of it: the value a part's tax is spread on (the taxable value; what the
// line comes to where its price holds its tax) and the figures.
struct Share {
    double basis = 0;
    double taxable = 0;
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
    double cess = 0;
    qsizetype lines = 0;

    void add(const DocLine& line);
};

// What a live bill has left to give back beside one return made from it: the bill less its other live,
// uncancelled returns, each counted at what it paid back, typed or not.
struct Left {
    // Quantity and free quantity by item id, and by item id and batch number.
    QMap<QString, double> units{};
    // The value the bill's lines without an item have left beside the other returns (what the offer of
    // everything left carries of them), as the returns rule counts it.
    double untracked = 0;
    LineSums sums{};
    // By the line a part's line stands on (shareKey): what the bill charged, and what its other parts
    // took. A part's tax is what the bill's rate comes to on all they took and it takes, less what they
    // carry, so that the rounding falls on the parts as they come and they add up to the bill.
    QMap<QString, Share> billShares{};
    QMap<QString, Share> takenShares{};
    // The bill's charges as it stored them (its totals less its lines), less what its other parts'
    // charges gave back: their value left (as taxable) and its tax.
    LineSums chargesLeft{};
    // The bill's rupee discount that goes with the goods left (0 when the bill's discount is a percentage).
    double billDiscount = 0;
    // The lines of the bill and of its other returns: what rounding can leave between them is a paisa each.
    qsizetype lines = 0;
    // Whether the bill charged IGST: a return of the other kind of supply is held to its taxable value.
    bool isIgst = false;
    // The lines a return of everything left is offered, and the bill's discount in per cent: what a
    // return that takes the last comes to when nothing on it was typed.
    QList<DocLine> rest{};
    double billPct = 0;
    // What stands on a line of the bill: its items, and its lines without one by name, whatever their
    // amount, as the returns rule counts them. A line of another name typed on a return (an adjustment)
    // is the owner's own.
    QSet<QString> items{};
    QSet<QString> names{};

    [[nodiscard]] bool onBill(const DocLine& line) const;
};

// What the bill the return was made from has left beside it, read on the connection; none for a document
// that is no return of a sale or purchase, or whose bill is not live. The return's own stored rows do
// not count, whatever they say. gstEnabled as the business charges GST, for the parts worked out again.
[[nodiscard]] std::optional<Left> leftBeside(Db& db, const Doc& back, bool gstEnabled);

// A rupee discount as a return was offered with it, and the goods it was given on: the line's quantity,
// or the value of the goods before the bill discount for the bill's.
struct Offered {
    double discount = 0;
    double goods = 0;
};
// The part of the discount that goes with `goods` of what it was offered on; all of it for all of them.
[[nodiscard]] double follow(const Offered& offered, double goods);

// Keeps a return within what its bill has left. Where the lines that stand on the bill come to more
// than it has left of its taxable value, the difference becomes a rupee discount on them, first on the
// goods that came to more than their line of the bill has left (and Doc::recalc runs again); of a tax,
// the paise rounding leaves come off the tax, CGST and SGST alike, none below zero, and more than that
// takes the goods' value down with it as a discount, so that every line's tax stays within a paisa of
// its rate on its own value. When the return takes
// everything left (every unit, by item and batch) and nothing on it was typed (its lines come to what
// the offer of everything left comes to), it is settled to the paisa: what rounding leaves between it
// and what is left (at most a paisa for each line of the bill and of its parts) moves, the taxable value
// through the return's rupee discounts, the taxes directly, CGST and SGST as an equal pair. A fee the
// owner kept (more than rounding leaves) stays. The totals follow. Call after Doc::recalc with the same
// round-off and GST.
void settle(Doc& back, const Left& left, bool roundOff, bool gstEnabled);

// Recalculates a return made from a bill as the owner cut it: each line with an offered discount takes
// its part for its quantity now, the bill's rupee discount its part for the goods now (both unless
// the owner typed their own, which the caller leaves out), then settle when `left` is given.
void price(Doc& back, const QList<std::optional<Offered>>& lineDiscounts, const std::optional<Offered>& billDiscount,
           const std::optional<Left>& left, bool roundOff, bool gstEnabled);

// The discounts a return is offered with, as price() takes them: each line's rupee discount (none is a
// discount of 0) with its quantity, and the bill's rupee discount with the goods' value (none when it is
// a percentage).
[[nodiscard]] QList<std::optional<Offered>> offeredLines(const Doc& back);
[[nodiscard]] std::optional<Offered> offeredBill(const Doc& back, bool gstEnabled);

} // namespace returns
