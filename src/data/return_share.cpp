#include "data/return_share.h"

#include "core/calc.h"
#include "core/db.h"
#include "data/repo_posting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>

namespace returns {

namespace {

// Quantities closer than this are the same.
constexpr double sameUnits = 1e-6;

using Figure = double DocLine::*;
constexpr std::array<Figure, 5> figures{&DocLine::taxable, &DocLine::cgst, &DocLine::sgst, &DocLine::igst,
                                        &DocLine::cess};

std::array<double, 5> valuesOf(const LineSums& s)
{
    return {s.taxable, s.cgst, s.sgst, s.igst, s.cess};
}

// The key a line without an item stands on a line of the bill by: what the returns rule counts it by,
// its name whatever its amount.
QString extraKey(const DocLine& line)
{
    return posting::extrasKey(false, line.name);
}

// The value of the lines without an item that stand on lines of the bill, as the returns rule counts it.
double untrackedOf(const Left& left, const QList<DocLine>& lines)
{
    double out = 0;
    for (const DocLine& line : lines)
        if (!line.itemId && left.onBill(line))
            out += posting::Extra::of(line).value;
    return calc::round2(out);
}

// What is left to give back of the bill's lines without an item: what the offer of everything left
// (Left::rest) carries of them.
void fillUntracked(Left& left)
{
    left.untracked = untrackedOf(left, left.rest);
}

// The amounts of the lines that stand on the bill.
LineSums onBillSums(const Left& left, const QList<DocLine>& lines)
{
    QList<DocLine> on;
    for (const DocLine& line : lines)
        if (left.onBill(line))
            on << line;
    return LineSums::of(on);
}

// The line of the bill a line stands on, as far as its tax goes: its item (or, without one, its name),
// its batch, whether its price holds its tax, and its rates.
QString shareKey(const DocLine& line)
{
    return QStringList{line.itemId ? QStringLiteral("i") + *line.itemId : QStringLiteral("n") + extraKey(line),
                       line.batchNo.value_or(QString()), line.priceInclTax ? QStringLiteral("1") : QStringLiteral("0"),
                       QString::number(line.taxRate, 'g', 12), QString::number(line.cessRate, 'g', 12)}
        .join(QChar(0x1f));
}

// Whether a line's tax is worked from its price: a price that holds its tax, where no bill discount took
// a share of it. Otherwise it is worked on the taxable value.
bool byPrice(const Doc& doc, const DocLine& line)
{
    return line.priceInclTax && doc.billDiscount < 0.005;
}

// The value a line's tax is worked on: what it comes to (its price less its discount) or its taxable value.
double basisOf(const DocLine& line, bool price)
{
    return price ? line.total : line.taxable;
}

void addShare(Share& share, const DocLine& line, bool price)
{
    share.basis += basisOf(line, price);
    share.taxable += line.taxable;
    share.cgst += line.cgst;
    share.sgst += line.sgst;
    share.igst += line.igst;
    share.cess += line.cess;
    ++share.lines;
}

struct Taxes {
    double cgst = 0;
    double sgst = 0;
    double igst = 0;
    double cess = 0;

    [[nodiscard]] double sum() const { return calc::round2(cgst + sgst + igst + cess); }
};

// The tax the line's rates come to on `basis` of it.
Taxes taxesOn(const DocLine& line, bool isIgst, bool price, double basis)
{
    const double value = price ? basis * 100 / (100 + line.taxRate + line.cessRate) : basis;
    const TaxSplit split = calc::gstOn(isIgst, line.taxRate, value);
    return {split.cgst, split.sgst, split.igst, calc::round2(line.cessRate * value / 100)};
}

// Whether each half (or the IGST, or the cess) is within a paisa of its rate on the line's taxable value.
bool withinAPaisa(const DocLine& line, bool isIgst)
{
    const double half = line.taxRate * line.taxable / 200;
    const auto near = [](double figure, double exact) { return std::abs(figure - exact) <= 0.01 + 1e-9; };
    return near(line.cgst, isIgst ? 0 : half) && near(line.sgst, isIgst ? 0 : half)
           && near(line.igst, isIgst ? 2 * half : 0) && near(line.cess, line.cessRate * line.taxable / 100);
}

// Every part carries its own tax, and the parts add up: a part's tax is what the bill's rate comes to on
// all that the bill's other parts and this one took of a line, less what those others carry (the
// rounding falls on the parts as they come, a paisa up on one, down on the next, never gathered on one),
// held within a paisa of its rate on its own value. The part that takes the last of a line takes what
// the bill charged for it less what the others carry, to the paisa, each tax (where the bill's halves
// differ by a paisa, its halves do), unless that is more than rounding leaves. A part that kept a fee
// took less: what comes after it is worked on less, and the fee keeps its tax. Where a price holds its
// tax, the line still comes to it: its taxable value takes what the tax leaves.
void spreadTax(Doc& doc, const Left& left, bool gstEnabled)
{
    if (!gstEnabled || doc.isIgst != left.isIgst)
        return;
    QMap<QString, Share> taken = left.takenShares;
    for (DocLine& line : doc.lines) {
        if (!left.onBill(line) || (line.taxRate <= 0 && line.cessRate <= 0))
            continue;
        const QString key = shareKey(line);
        const auto bill = left.billShares.constFind(key);
        if (bill == left.billShares.cend())
            continue;
        Share& before = taken[key];
        const bool price = byPrice(doc, line);
        const double basis = price ? calc::round2(line.gross - line.discount) : line.taxable;
        const double upTo = before.basis + basis;
        const Taxes own = taxesOn(line, doc.isIgst, price, basis);
        const auto set = [&](const Taxes& t) {
            line.cgst = t.cgst;
            line.sgst = t.sgst;
            line.igst = t.igst;
            line.cess = t.cess;
            if (price) {
                line.taxable = calc::round2(basis - t.sum());
                line.total = basis;
            } else {
                line.total = calc::round2(line.taxable + t.sum());
            }
        };
        bool settled = false;
        if (upTo >= bill->basis - 0.005) {
            const Taxes rest{calc::round2(bill->cgst - before.cgst), calc::round2(bill->sgst - before.sgst),
                             calc::round2(bill->igst - before.igst), calc::round2(bill->cess - before.cess)};
            const double room = 0.01 * double(bill->lines + before.lines + 1) + 1e-9;
            const auto fits = [&](double figure, double mine) { return figure >= 0 && std::abs(figure - mine) <= room; };
            settled = fits(rest.cgst, own.cgst) && fits(rest.sgst, own.sgst) && fits(rest.igst, own.igst)
                      && fits(rest.cess, own.cess);
            if (settled)
                set(rest);
            // What the others left may sit further than a paisa from this part's rate on its own value
            // (one of them kept a fee, or gave back at another price): then it is spread like any part.
            settled = settled && withinAPaisa(line, doc.isIgst);
        }
        if (!settled) {
            const Taxes all = taxesOn(line, doc.isIgst, price, upTo);
            const auto near = [](double spread, double mine) {
                return std::max(std::min(0.0, mine), std::clamp(calc::round2(spread), calc::round2(mine - 0.01),
                                                                calc::round2(mine + 0.01)));
            };
            Taxes t;
            t.cgst = t.sgst = near(all.cgst - std::max(before.cgst, before.sgst), own.cgst);
            t.igst = near(all.igst - before.igst, own.igst);
            t.cess = near(all.cess - before.cess, own.cess);
            set(t);
            // A price that holds its tax moves its taxable value with the tax: where that takes a half
            // further than a paisa from its rate on it, the part rounds on its own.
            if (!withinAPaisa(line, doc.isIgst))
                set(own);
        }
        addShare(before, line, price);
    }
}

// The return worked out again from its lines, its tax spread over the parts.
void reprice(Doc& doc, const Left& left, bool roundOff, bool gstEnabled)
{
    doc.recalc(roundOff, gstEnabled);
    spreadTax(doc, left, gstEnabled);
    doc.totalUp(roundOff, gstEnabled);
}

// Moves `by` onto the figures of the lines at `at`, all of them alike on one line at a time (CGST and
// SGST are equal halves, and stay so): a rise onto the line that carries the most of them (of the taxable
// value where none carries them), a fall off the lines that carry the most, none below zero. Only tax is
// moved so: a taxable value is what its line's quantity, rate and discounts make.
void moveFigures(QList<DocLine>& lines, const QList<qsizetype>& at, std::initializer_list<Figure> moved, double by)
{
    const auto least = [&](qsizetype i) {
        double out = std::numeric_limits<double>::max();
        for (const Figure figure : moved)
            out = std::min(out, lines[i].*figure);
        return out;
    };
    by = calc::round2(by);
    while (std::abs(by) >= 0.005 && !at.isEmpty()) {
        qsizetype most = at.first();
        for (qsizetype i : at)
            if (least(i) > least(most))
                most = i;
        if (by > 0 && least(most) <= 0)
            for (qsizetype i : at)
                if (lines[i].taxable > lines[most].taxable)
                    most = i;
        const double step = by > 0 ? by : -std::min(-by, std::max(0.0, least(most)));
        if (step == 0)
            return;
        DocLine& line = lines[most];
        for (const Figure figure : moved)
            line.*figure = calc::round2(line.*figure + step);
        line.total = calc::round2(line.taxable + line.cgst + line.sgst + line.igst + line.cess);
        by = calc::round2(by - step);
    }
}

// What settling the last part to the paisa may move of any one figure: what rounding (a line's amount,
// a price with its tax divided out, a tax, its halves, a discount's share) can leave between a bill and
// the parts it came back in, a paisa for each line of the bill, of its other parts and of this one.
// More than that is a figure someone typed, and stays.
double roundingRoom(const Left& left, const Doc& back)
{
    return 0.01 * double(left.lines + back.lines.size()) + 1e-9;
}

double taxableOf(const QList<DocLine>& lines, const QList<qsizetype>& at)
{
    double out = 0;
    for (qsizetype i : at)
        out += lines[i].taxable;
    return calc::round2(out);
}

// The rupees of discount on the line that take a rupee off its taxable value: a price with its tax
// inside carries that tax out too, and a percentage off the bill gives back its part of it.
double discountPerRupee(const Doc& doc, const DocLine& line, bool gstEnabled)
{
    double per = 1;
    if (line.priceInclTax && gstEnabled)
        per *= 1 + (line.taxRate + line.cessRate) / 100;
    if (doc.billDiscountPct > 0 && doc.billDiscountPct < 100)
        per /= 1 - doc.billDiscountPct / 100;
    return per;
}

// How much more taxable value the return's lines of the bill line `line` stands on come to than that
// line has left beside the other parts (none where it has more left, or the bill has no such line).
double beyondItsLine(const Doc& doc, const Left& left, const DocLine& line)
{
    const QString key = shareKey(line);
    const auto bill = left.billShares.constFind(key);
    if (bill == left.billShares.cend())
        return 0;
    double mine = left.takenShares.value(key).taxable;
    for (const DocLine& other : doc.lines)
        if (left.onBill(other) && shareKey(other) == key)
            mine += other.taxable;
    return std::max(0.0, calc::round2(mine - bill->taxable));
}

// Takes `by` off the taxable value of the lines at `at` as a rupee discount on them, from the line that
// went furthest beyond its line of the bill, else from the line that carries the most, and recalculates:
// every line still reads quantity × rate less its discount.
void discountMore(Doc& doc, const Left& left, const QList<qsizetype>& at, double by, bool roundOff, bool gstEnabled)
{
    const double target = calc::round2(taxableOf(doc.lines, at) - by);
    for (qsizetype round = 0; round < 2 * at.size() + 8; ++round) {
        const double over = calc::round2(taxableOf(doc.lines, at) - target);
        if (over < 0.005)
            return;
        // The line whose goods came back with more value than their line of the bill has left first, so
        // that every other line keeps what it was charged; then the line that carries the most.
        qsizetype most = -1;
        double mostBeyond = 0;
        for (qsizetype i : at) {
            const DocLine& line = doc.lines[i];
            if (line.gross - line.discount < 0.005)
                continue;
            const double beyond = beyondItsLine(doc, left, line);
            if (most < 0 || beyond > mostBeyond + 0.005
                || (std::abs(beyond - mostBeyond) <= 0.005 && line.taxable > doc.lines[most].taxable)) {
                most = i;
                mostBeyond = beyond;
            }
        }
        if (most < 0)
            return;
        DocLine& line = doc.lines[most];
        const double by = mostBeyond >= 0.005 ? std::min(over, mostBeyond) : over;
        const double more = std::ceil(by * discountPerRupee(doc, line, gstEnabled) * 100 - 1e-6) / 100;
        line.discountAmt = calc::round2(line.discount + std::min(more, line.gross - line.discount));
        reprice(doc, left, roundOff, gstEnabled);
    }
}

// Gives `by` back to the taxable value of the lines at `at` from the return's discounts, the bill's rupee
// discount first, then the lines' from the one that carries the most, as far as they go, and
// recalculates. A return without a discount keeps the taxable value its lines make.
void discountLess(Doc& doc, const Left& left, const QList<qsizetype>& at, double by, bool roundOff, bool gstEnabled)
{
    const double target = calc::round2(taxableOf(doc.lines, at) + by);
    for (qsizetype round = 0; round < 2 * at.size() + 8; ++round) {
        const double under = calc::round2(target - taxableOf(doc.lines, at));
        if (under < 0.005)
            return;
        // A percentage off the bill becomes the rupees it came to, less what goes back.
        if (doc.billDiscountPct > 0 && doc.billDiscount >= 0.005)
            doc.billDiscountPct = 0;
        if (doc.billDiscountPct <= 0 && doc.billDiscount >= 0.005) {
            doc.billDiscount = std::max(0.0, calc::round2(doc.billDiscount - under));
        } else {
            qsizetype most = -1;
            for (qsizetype i : at) {
                const DocLine& line = doc.lines[i];
                if (line.discount >= 0.005 && (most < 0 || line.taxable > doc.lines[most].taxable))
                    most = i;
            }
            if (most < 0)
                return;
            // A percentage becomes the rupees it came to, less what goes back.
            DocLine& line = doc.lines[most];
            const double less = std::max(0.01, std::floor(under * discountPerRupee(doc, line, gstEnabled) * 100 + 1e-6) / 100);
            line.discountAmt = std::max(0.0, calc::round2(line.discount - less));
            if (line.discountAmt <= 0)
                line.discountPct = 0;
        }
        reprice(doc, left, roundOff, gstEnabled);
    }
}

// The tax a rupee of the line's taxable value carries of `figure` (of one half for CGST).
double taxPerRupee(const DocLine& line, Figure figure, bool isIgst)
{
    if (figure == &DocLine::cess)
        return line.cessRate / 100;
    if (figure == &DocLine::igst)
        return isIgst ? line.taxRate / 100 : 0;
    return isIgst ? 0 : line.taxRate / 200;
}

// Takes off the taxable value of the line that carries the most of the first tax that is `over` what the
// bill has left, as a rupee discount on it, the value that tax comes to at its rate, and recalculates.
// False where no line carrying that tax has value left to take off.
bool cutToTax(Doc& doc, const Left& left, const QList<qsizetype>& on, const std::array<Figure, 3>& capped,
              const std::array<double, 3>& over, bool roundOff, bool gstEnabled)
{
    for (size_t f = 0; f < capped.size(); ++f) {
        if (over[f] <= 0)
            continue;
        const Figure figure = capped[f];
        qsizetype most = -1;
        for (qsizetype i : on) {
            const DocLine& line = doc.lines[i];
            if (taxPerRupee(line, figure, doc.isIgst) > 0 && line.gross - line.discount >= 0.005
                && line.taxable >= 0.005 && (most < 0 || line.*figure > doc.lines[most].*figure))
                most = i;
        }
        if (most < 0)
            continue;
        DocLine& line = doc.lines[most];
        const double value = std::ceil(over[f] / taxPerRupee(line, figure, doc.isIgst) * 100 - 1e-6) / 100;
        const double more = std::max(0.01, std::ceil(value * discountPerRupee(doc, line, gstEnabled) * 100 - 1e-6) / 100);
        line.discountAmt = calc::round2(line.discount + std::min(more, line.gross - line.discount));
        reprice(doc, left, roundOff, gstEnabled);
        return true;
    }
    return false;
}

// Where the lines that stand on the bill come to more than it has left of its taxable value, the
// difference becomes a discount on them.
void capTaxable(Doc& doc, const Left& left, bool roundOff, bool gstEnabled)
{
    QList<qsizetype> on;
    for (qsizetype i = 0; i < doc.lines.size(); ++i)
        if (left.onBill(doc.lines[i]))
            on << i;
    const double over = calc::round2(taxableOf(doc.lines, on) - std::max(0.0, left.sums.taxable));
    if (over >= 0.005)
        discountMore(doc, left, on, over, roundOff, gstEnabled);
}

// The return that takes the last of the bill takes what is left of its taxable value, where only
// rounding stands between them.
void settleTaxable(Doc& doc, const Left& left, bool roundOff, bool gstEnabled)
{
    QList<qsizetype> all;
    for (qsizetype i = 0; i < doc.lines.size(); ++i)
        all << i;
    const double by = calc::round2(std::max(0.0, left.sums.taxable) - taxableOf(doc.lines, all));
    if (by >= 0.005 && by <= roundingRoom(left, doc))
        discountLess(doc, left, all, by, roundOff, gstEnabled);
}

// Whether the return takes every unit the bill has left, by item and batch, and its lines without an item.
bool takesTheLast(const Doc& back, const Left& left)
{
    QMap<QString, double> mine;
    for (const DocLine& line : std::as_const(back.lines)) {
        if (!line.itemId)
            continue;
        for (const QString& key : posting::unitKeys(*line.itemId, line.batchNo.value_or(QString())))
            mine[key] += line.qty + line.freeQty;
    }
    for (auto it = left.units.cbegin(); it != left.units.cend(); ++it)
        if (it.value() - mine.value(it.key()) > sameUnits)
            return false;
    return left.untracked - untrackedOf(left, back.lines) <= 0.005 && !back.lines.isEmpty();
}

// Whether the return (capped to what is left) was made as offered, nothing on it typed: its lines come
// to what the offer of everything left comes to, capped alike, as shown before settling to the paisa or
// as saved after it.
bool asOffered(const Doc& back, const Left& left, bool roundOff, bool gstEnabled)
{
    Doc offer = back;
    offer.lines = left.rest;
    offer.billDiscountPct = left.billPct;
    offer.billDiscount = left.billPct > 0 ? 0 : left.billDiscount;
    reprice(offer, left, roundOff, gstEnabled);
    capTaxable(offer, left, roundOff, gstEnabled);
    const std::array<double, 5> mine = valuesOf(LineSums::of(back.lines));
    const auto same = [&] {
        const std::array<double, 5> offered = valuesOf(LineSums::of(offer.lines));
        for (size_t f = 0; f < figures.size(); ++f)
            if (std::abs(mine[f] - offered[f]) >= 0.005)
                return false;
        return true;
    };
    if (same())
        return true;
    settleTaxable(offer, left, roundOff, gstEnabled);
    return same();
}

// A document's charges as it stored them: their value, and their tax as its totals less its lines.
LineSums chargesOf(const Doc& doc)
{
    const LineSums lines = LineSums::of(doc.lines);
    LineSums out;
    for (const Charge& charge : doc.charges)
        out.taxable += charge.amount;
    out.cgst = doc.cgst - lines.cgst;
    out.sgst = doc.sgst - lines.sgst;
    out.igst = doc.igst - lines.igst;
    return out;
}

// The return that takes the rest of the bill's charges takes the tax they have left, to the paisa, as
// the bill stored it (a bill stored with a charge's halves a paisa apart gives both back), where only
// rounding stands between them.
void chargeTaxAsLeft(Doc& back, const Left& left, bool roundOff, bool gstEnabled)
{
    if (!gstEnabled || back.charges.isEmpty() || back.isIgst != left.isIgst)
        return;
    double amounts = 0;
    TaxSplit mine;
    for (const Charge& charge : std::as_const(back.charges)) {
        amounts += charge.amount;
        const TaxSplit t = charge.tax(back.isIgst, gstEnabled);
        mine.cgst += t.cgst;
        mine.sgst += t.sgst;
        mine.igst += t.igst;
    }
    if (std::abs(amounts - left.chargesLeft.taxable) >= 0.005)
        return;
    const double room = 0.01 * double(back.charges.size()) + 1e-9;
    const std::array<double, 3> by{calc::round2(left.chargesLeft.cgst - mine.cgst),
                                   calc::round2(left.chargesLeft.sgst - mine.sgst),
                                   calc::round2(left.chargesLeft.igst - mine.igst)};
    bool any = false;
    for (const double b : by) {
        if (std::abs(b) > room)
            return;
        any = any || b != 0;
    }
    if (!any || calc::round2(mine.cgst + by[0]) < 0 || calc::round2(mine.sgst + by[1]) < 0
        || calc::round2(mine.igst + by[2]) < 0)
        return;
    back.cgst = calc::round2(back.cgst + by[0]);
    back.sgst = calc::round2(back.sgst + by[1]);
    back.igst = calc::round2(back.igst + by[2]);
    back.taxTotal = calc::round2(back.cgst + back.sgst + back.igst + back.cess);
    back.chargesTotal = calc::round2(back.chargesTotal + by[0] + by[1] + by[2]);
    const double pre = calc::round2(back.taxable + back.taxTotal + amounts - back.loyaltyRedeemed);
    back.roundOff = roundOff ? calc::roundOffAmount(pre) : 0.0;
    back.total = calc::round2(pre + back.roundOff);
}

} // namespace

LineSums LineSums::of(const QList<DocLine>& lines)
{
    LineSums out;
    for (const DocLine& line : lines) {
        out.taxable += line.taxable;
        out.cgst += line.cgst;
        out.sgst += line.sgst;
        out.igst += line.igst;
        out.cess += line.cess;
    }
    return out;
}

void Share::add(const DocLine& line)
{
    addShare(*this, line, line.priceInclTax);
}

bool Left::onBill(const DocLine& line) const
{
    return line.itemId ? items.contains(*line.itemId) : names.contains(extraKey(line));
}

std::optional<Left> leftBeside(Db& db, const Doc& back, bool gstEnabled)
{
    if ((back.type != DocType::saleReturn && back.type != DocType::purchaseReturn) || !back.refDocId)
        return std::nullopt;
    const std::optional<QString> billId = posting::billOf(db, back.id, back.type, back.refDocId);
    if (!billId)
        return std::nullopt;
    posting::BillReturns r = posting::billReturns(db, *billId, posting::Counted{back.id, false});
    if (!r.billLive)
        return std::nullopt;
    const std::optional<Doc> bill = posting::readDoc(db, *billId);
    if (!bill)
        return std::nullopt;
    Left out;
    out.units = r.holds;
    out.sums = LineSums::of(bill->lines);
    out.isIgst = bill->isIgst;
    out.billPct = std::max(0.0, bill->billDiscountPct);
    out.lines = bill->lines.size();
    out.chargesLeft = chargesOf(*bill);
    for (const DocLine& line : bill->lines) {
        addShare(out.billShares[shareKey(line)], line, byPrice(*bill, line));
        if (line.itemId)
            out.items.insert(*line.itemId);
        else
            out.names.insert(extraKey(line));
    }
    // Each other return read once and counted at what it paid back, whatever the owner typed on it:
    // a fee kept back on one part stays kept, and a part that paid back more leaves the others less.
    for (auto& taken : r.returns) {
        for (auto it = taken.units.cbegin(); it != taken.units.cend(); ++it)
            out.units[it.key()] -= it.value();
        taken.lines.clear();
        const std::optional<Doc> part = posting::readDoc(db, taken.docId);
        if (!part)
            continue;
        for (const DocLine& line : part->lines)
            if (line.itemId)
                taken.lines << line;
        out.lines += part->lines.size();
        for (const DocLine& line : part->lines)
            if (out.onBill(line))
                addShare(out.takenShares[shareKey(line)], line, byPrice(*part, line));
        const LineSums charged = chargesOf(*part);
        out.chargesLeft.taxable -= charged.taxable;
        out.chargesLeft.cgst -= charged.cgst;
        out.chargesLeft.sgst -= charged.sgst;
        out.chargesLeft.igst -= charged.igst;
        const LineSums paid = onBillSums(out, part->lines);
        out.sums.taxable -= paid.taxable;
        out.sums.cgst -= paid.cgst;
        out.sums.sgst -= paid.sgst;
        out.sums.igst -= paid.igst;
        out.sums.cess -= paid.cess;
    }
    out.rest = posting::linesLeftToTakeBack(r, bill->lines);
    fillUntracked(out);

    // The bill's rupee discount goes with the goods it was given on: the goods left carry their share.
    if (out.billPct <= 0 && bill->billDiscount > 0) {
        Doc goods = *bill;
        goods.lines = out.rest;
        goods.billDiscount = 0;
        goods.recalc(false, gstEnabled);
        const double all = bill->taxable + bill->billDiscount;
        out.billDiscount = goods.taxable >= all - 0.005 || all <= 0
                               ? bill->billDiscount
                               : std::clamp(calc::round2(bill->billDiscount * goods.taxable / all), 0.0,
                                            bill->billDiscount);
    }
    return out;
}

double follow(const Offered& offered, double goods)
{
    if (offered.goods <= 0 || std::abs(goods - offered.goods) < sameUnits)
        return offered.discount;
    return calc::round2(offered.discount * std::max(0.0, goods) / offered.goods);
}

void settle(Doc& back, const Left& left, bool roundOff, bool gstEnabled)
{
    reprice(back, left, roundOff, gstEnabled);
    capTaxable(back, left, roundOff, gstEnabled);
    QList<qsizetype> on;
    for (qsizetype i = 0; i < back.lines.size(); ++i)
        if (left.onBill(back.lines[i]))
            on << i;
    const auto leftOf = [&](Figure figure) {
        const std::array<double, 5> values = valuesOf(left.sums);
        for (size_t f = 0; f < figures.size(); ++f)
            if (figures[f] == figure)
                return std::max(0.0, values[f]);
        return 0.0;
    };
    const auto sumOf = [&](const QList<qsizetype>& at, Figure figure) {
        double out = 0;
        for (qsizetype i : at)
            out += back.lines[i].*figure;
        return calc::round2(out);
    };
    const bool sameSupply = back.isIgst == left.isIgst;
    if (sameSupply && takesTheLast(back, left) && asOffered(back, left, roundOff, gstEnabled))
        settleTaxable(back, left, roundOff, gstEnabled);
    // No part takes more of a tax than is left of it: of the other kind of supply, of its cess alone.
    // Where only rounding stands between them, the paise move off the tax; where more does (an earlier
    // part gave back more than its share, or at another rate), the goods' value comes down with the tax,
    // as a discount, so that every line's tax stays within a paisa of its rate on its own value.
    const auto overs = [&] {
        std::array<double, 3> out{};
        if (sameSupply)
            out[0] = calc::round2(sumOf(on, &DocLine::igst) - leftOf(&DocLine::igst));
        out[1] = calc::round2(sumOf(on, &DocLine::cess) - leftOf(&DocLine::cess));
        if (sameSupply)
            out[2] = std::max(calc::round2(sumOf(on, &DocLine::cgst) - leftOf(&DocLine::cgst)),
                              calc::round2(sumOf(on, &DocLine::sgst) - leftOf(&DocLine::sgst)));
        return out;
    };
    const std::array<Figure, 3> capped{&DocLine::igst, &DocLine::cess, &DocLine::cgst};
    const auto moveOff = [&](QList<DocLine>& lines, const std::array<double, 3>& over) {
        for (size_t f = 0; f < capped.size(); ++f)
            if (over[f] > 0) {
                if (capped[f] == &DocLine::cgst)
                    moveFigures(lines, on, {&DocLine::cgst, &DocLine::sgst}, -over[f]);
                else
                    moveFigures(lines, on, {capped[f]}, -over[f]);
            }
    };
    const auto anyOver = [](const std::array<double, 3>& over) {
        return std::any_of(over.cbegin(), over.cend(), [](double o) { return o > 0; });
    };
    for (qsizetype round = 0; round < 4 * on.size() + 8; ++round) {
        const std::array<double, 3> over = overs();
        if (!anyOver(over))
            break;
        QList<DocLine> trial = back.lines;
        moveOff(trial, over);
        const bool within =
            std::all_of(on.cbegin(), on.cend(), [&](qsizetype i) { return withinAPaisa(trial[i], back.isIgst); });
        if (within || !cutToTax(back, left, on, capped, over, roundOff, gstEnabled))
            break;
    }
    // What is still over comes off the tax: the paise of rounding, or what no discount could take (goods
    // already at nothing), so that no part gives back more than is left.
    if (const std::array<double, 3> over = overs(); anyOver(over)) {
        moveOff(back.lines, over);
        back.totalUp(roundOff, gstEnabled);
    }
    chargeTaxAsLeft(back, left, roundOff, gstEnabled);
}

void price(Doc& back, const QList<std::optional<Offered>>& lineDiscounts, const std::optional<Offered>& billDiscount,
           const std::optional<Left>& left, bool roundOff, bool gstEnabled)
{
    for (qsizetype i = 0; i < back.lines.size() && i < lineDiscounts.size(); ++i)
        if (lineDiscounts[i])
            back.lines[i].discountAmt = follow(*lineDiscounts[i], back.lines[i].qty);
    if (billDiscount && back.billDiscountPct <= 0) {
        back.billDiscount = 0;
        back.recalc(roundOff, gstEnabled);
        back.billDiscount = follow(*billDiscount, back.taxable);
    }
    back.recalc(roundOff, gstEnabled);
    if (left)
        settle(back, *left, roundOff, gstEnabled);
}

QList<std::optional<Offered>> offeredLines(const Doc& back)
{
    QList<std::optional<Offered>> out;
    for (const DocLine& line : back.lines)
        out << (line.qty > 0 ? std::optional<Offered>(Offered{std::max(0.0, line.discountAmt), line.qty}) : std::nullopt);
    return out;
}

std::optional<Offered> offeredBill(const Doc& back, bool gstEnabled)
{
    if (back.billDiscountPct > 0 || back.billDiscount <= 0)
        return std::nullopt;
    Doc goods = back;
    goods.billDiscount = 0;
    goods.recalc(false, gstEnabled);
    return Offered{back.billDiscount, goods.taxable};
}

} // namespace returns
