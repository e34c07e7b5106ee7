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

// Takes `by` off the taxable value of the lines at `at` as a rupee discount on them, from the line that
// carries the most, and recalculates: every line still reads quantity × rate less its discount.
void discountMore(Doc& doc, const QList<qsizetype>& at, double by, bool roundOff, bool gstEnabled)
{
    const double target = calc::round2(taxableOf(doc.lines, at) - by);
    for (qsizetype round = 0; round < 2 * at.size() + 8; ++round) {
        const double over = calc::round2(taxableOf(doc.lines, at) - target);
        if (over < 0.005)
            return;
        qsizetype most = -1;
        for (qsizetype i : at) {
            const DocLine& line = doc.lines[i];
            if (line.gross - line.discount >= 0.005 && (most < 0 || line.taxable > doc.lines[most].taxable))
                most = i;
        }
        if (most < 0)
            return;
        DocLine& line = doc.lines[most];
        const double more = std::ceil(over * discountPerRupee(doc, line, gstEnabled) * 100 - 1e-6) / 100;
        line.discountAmt = calc::round2(line.discount + std::min(more, line.gross - line.discount));
        doc.recalc(roundOff, gstEnabled);
    }
}

// Gives `by` back to the taxable value of the lines at `at` from the return's discounts, the bill's rupee
// discount first, then the lines' from the one that carries the most, as far as they go, and
// recalculates. A return without a discount keeps the taxable value its lines make.
void discountLess(Doc& doc, const QList<qsizetype>& at, double by, bool roundOff, bool gstEnabled)
{
    const double target = calc::round2(taxableOf(doc.lines, at) + by);
    for (qsizetype round = 0; round < 2 * at.size() + 8; ++round) {
        const double under = calc::round2(target - taxableOf(doc.lines, at));
        if (under < 0.005)
            return;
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
        doc.recalc(roundOff, gstEnabled);
    }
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
        discountMore(doc, on, over, roundOff, gstEnabled);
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
        discountLess(doc, all, by, roundOff, gstEnabled);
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
    offer.recalc(roundOff, gstEnabled);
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
    out.lines = bill->lines.size();
    for (const DocLine& line : bill->lines) {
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
    capTaxable(back, left, roundOff, gstEnabled);
    QList<qsizetype> all;
    QList<qsizetype> on;
    for (qsizetype i = 0; i < back.lines.size(); ++i) {
        all << i;
        if (left.onBill(back.lines[i]))
            on << i;
    }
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
    bool moved = false;
    if (sameSupply && takesTheLast(back, left) && asOffered(back, left, roundOff, gstEnabled)) {
        settleTaxable(back, left, roundOff, gstEnabled);
        const double room = roundingRoom(left, back);
        for (const Figure figure : {&DocLine::igst, &DocLine::cess}) {
            const double by = calc::round2(leftOf(figure) - sumOf(all, figure));
            if (by != 0 && std::abs(by) <= room) {
                moveFigures(back.lines, all, {figure}, by);
                moved = true;
            }
        }
        const double byC = calc::round2(leftOf(&DocLine::cgst) - sumOf(all, &DocLine::cgst));
        const double byS = calc::round2(leftOf(&DocLine::sgst) - sumOf(all, &DocLine::sgst));
        const double pair = byC * byS > 0 ? (std::abs(byC) < std::abs(byS) ? byC : byS) : 0.0;
        if (pair != 0 && std::abs(pair) <= room) {
            moveFigures(back.lines, all, {&DocLine::cgst, &DocLine::sgst}, pair);
            moved = true;
        }
    }
    // No part takes more of a tax than is left of it: of the other kind of supply, of its cess alone.
    for (const Figure figure : {&DocLine::igst, &DocLine::cess}) {
        if (!sameSupply && figure == &DocLine::igst)
            continue;
        const double over = calc::round2(sumOf(on, figure) - leftOf(figure));
        if (over > 0) {
            moveFigures(back.lines, on, {figure}, -over);
            moved = true;
        }
    }
    const double over = sameSupply ? std::max(calc::round2(sumOf(on, &DocLine::cgst) - leftOf(&DocLine::cgst)),
                                              calc::round2(sumOf(on, &DocLine::sgst) - leftOf(&DocLine::sgst)))
                                   : 0.0;
    if (over > 0) {
        moveFigures(back.lines, on, {&DocLine::cgst, &DocLine::sgst}, -over);
        moved = true;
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
