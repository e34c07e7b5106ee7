#include "data/return_share.h"

#include "core/calc.h"
#include "core/db.h"
#include "data/repo_posting.h"

#include <algorithm>
#include <array>
#include <cmath>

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

// Moves `by` onto the figure of the lines at `at`: a rise onto the line that carries the most of it (of
// the taxable value where none carries it), a fall off the lines that carry the most, none below zero.
void moveFigure(QList<DocLine>& lines, const QList<qsizetype>& at, Figure figure, double by)
{
    by = calc::round2(by);
    while (std::abs(by) >= 0.005 && !at.isEmpty()) {
        qsizetype most = at.first();
        for (qsizetype i : at)
            if (lines[i].*figure > lines[most].*figure)
                most = i;
        if (by > 0 && lines[most].*figure <= 0)
            for (qsizetype i : at)
                if (lines[i].taxable > lines[most].taxable)
                    most = i;
        DocLine& line = lines[most];
        const double step = by > 0 ? by : -std::min(-by, std::max(0.0, line.*figure));
        if (step == 0)
            return;
        line.*figure = calc::round2(line.*figure + step);
        line.total = calc::round2(line.taxable + line.cgst + line.sgst + line.igst + line.cess);
        by = calc::round2(by - step);
    }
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

// Whether the return's lines come to what the offer of everything left comes to: nothing on it typed.
bool asOffered(const Doc& back, const Left& left, bool roundOff, bool gstEnabled)
{
    Doc offer = back;
    offer.lines = left.rest;
    offer.billDiscountPct = left.billPct;
    offer.billDiscount = left.billPct > 0 ? 0 : left.billDiscount;
    offer.recalc(roundOff, gstEnabled);
    const std::array<double, 5> mine = valuesOf(LineSums::of(back.lines));
    const std::array<double, 5> offered = valuesOf(LineSums::of(offer.lines));
    for (size_t f = 0; f < figures.size(); ++f)
        if (std::abs(mine[f] - offered[f]) >= 0.005)
            return false;
    return true;
}

// The rupee discount each line without an item of the part (the return at k) would carry had the owner
// typed none of their own on it: its units' share of the bill's line it stands on, where it is at that
// line's rate, so that a fee kept back on it stays kept; what it carries at another rate (a rate
// difference) or on none of the bill's lines.
QList<double> untrackedSharesOf(const posting::BillReturns& r, const posting::ExtrasBack& extras, qsizetype k,
                                const Doc& part)
{
    QList<double> out;
    // The part's charges come first among its extras, then its lines without an item in their order.
    qsizetype x = part.charges.size();
    for (const DocLine& line : part.lines) {
        if (line.itemId)
            continue;
        const qsizetype at = k < extras.on.size() ? extras.on[k].value(x++, -1) : -1;
        const posting::Extra* on = at >= 0 ? &r.extras[at] : nullptr;
        if (on && std::abs(on->rate - line.rate) < 0.005 && on->units > sameUnits)
            out << std::max(0.0, calc::round2(calc::round2(line.qty * line.rate) - on->value * line.qty / on->units));
        else
            out << line.discountAmt;
    }
    return out;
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
    for (const DocLine& line : bill->lines) {
        if (line.itemId)
            out.items.insert(*line.itemId);
        else
            out.names.insert(extraKey(line));
    }
    // Each other return read once: its lines with an item are what the counting below takes back.
    QList<std::optional<Doc>> parts;
    for (auto& taken : r.returns) {
        parts << posting::readDoc(db, taken.docId);
        taken.lines.clear();
        if (parts.last())
            for (const DocLine& line : parts.last()->lines)
                if (line.itemId)
                    taken.lines << line;
    }
    QList<QList<double>> lineShares;
    out.rest = posting::linesLeftToTakeBack(r, bill->lines, &lineShares);
    fillUntracked(out);
    const posting::ExtrasBack extras = posting::extrasBack(r);

    // The bill's rupee discount goes with the goods, part by part, as the offers gave it.
    const bool rupees = out.billPct <= 0;
    double discountLeft = rupees ? bill->billDiscount : 0;
    double goodsLeft = bill->taxable + bill->billDiscount;
    for (qsizetype k = 0; k < r.returns.size(); ++k) {
        const auto& taken = r.returns[k];
        for (auto it = taken.units.cbegin(); it != taken.units.cend(); ++it)
            out.units[it.key()] -= it.value();
        const std::optional<Doc>& part = parts[k];
        if (!part)
            continue;

        // What the part would have carried had the owner typed no discount of their own on it.
        Doc would = *part;
        bool typed = false;
        qsizetype j = 0;
        const QList<double> untrackedShares = untrackedSharesOf(r, extras, k, *part);
        qsizetype u = 0;
        for (DocLine& line : would.lines) {
            double share = line.discountAmt;
            if (!line.itemId)
                share = untrackedShares.value(u++, line.discountAmt);
            else if (j < lineShares[k].size())
                share = calc::round2(lineShares[k][j++]);
            if (std::abs(line.discountAmt - share) > 0.01 + 1e-9) {
                typed = true;
                line.discountAmt = share;
                if (share > 0)
                    line.discountPct = 0;
            }
        }
        if (rupees) {
            would.billDiscountPct = 0;
            would.billDiscount = 0;
            would.recalc(false, gstEnabled);
            const double goods = would.taxable;
            const double share = goods >= goodsLeft - 0.005 || goodsLeft <= 0
                                     ? discountLeft
                                     : std::clamp(calc::round2(discountLeft * goods / goodsLeft), 0.0, discountLeft);
            const bool billTyped = part->billDiscountPct > 0 || std::abs(part->billDiscount - share) > 0.01 + 1e-9;
            typed = typed || billTyped;
            would.billDiscount = billTyped ? share : part->billDiscount;
            discountLeft = std::max(0.0, calc::round2(discountLeft - would.billDiscount));
            goodsLeft -= goods;
        } else if (std::abs(part->billDiscountPct - out.billPct) > 1e-9) {
            typed = true;
            would.billDiscountPct = out.billPct;
        }
        if (typed)
            would.recalc(false, gstEnabled);
        const LineSums carried = onBillSums(out, typed ? would.lines : part->lines);
        out.sums.taxable -= carried.taxable;
        out.sums.cgst -= carried.cgst;
        out.sums.sgst -= carried.sgst;
        out.sums.igst -= carried.igst;
        out.sums.cess -= carried.cess;
    }
    out.billDiscount = calc::round2(discountLeft);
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
    bool moved = false;
    QList<qsizetype> all;
    QList<qsizetype> on;
    for (qsizetype i = 0; i < back.lines.size(); ++i) {
        all << i;
        if (left.onBill(back.lines[i]))
            on << i;
    }
    const std::array<double, 5> leftOf = valuesOf(left.sums);
    if (back.isIgst == left.isIgst && takesTheLast(back, left) && asOffered(back, left, roundOff, gstEnabled)) {
        const std::array<double, 5> have = valuesOf(LineSums::of(back.lines));
        for (size_t f = 0; f < figures.size(); ++f) {
            const double by = calc::round2(std::max(0.0, leftOf[f]) - have[f]);
            if (by != 0) {
                moveFigure(back.lines, all, figures[f], by);
                moved = true;
            }
        }
    }
    const std::array<double, 5> have = valuesOf(onBillSums(left, back.lines));
    for (size_t f = 0; f < figures.size(); ++f) {
        if (back.isIgst != left.isIgst && figures[f] != &DocLine::taxable && figures[f] != &DocLine::cess)
            continue;
        const double over = calc::round2(have[f] - std::max(0.0, leftOf[f]));
        if (over > 0) {
            moveFigure(back.lines, on, figures[f], -over);
            moved = true;
        }
    }
    if (moved)
        back.totalUp(roundOff, gstEnabled);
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
        out << (line.discountAmt > 0 && line.qty > 0 ? std::optional<Offered>(Offered{line.discountAmt, line.qty})
                                                     : std::nullopt);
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
