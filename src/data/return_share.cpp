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

// Adds the lines' amounts of one document, read on the connection, to the sums with the sign; returns
// how many lines it has and what its lines without an item hold.
std::pair<int, double> addLines(Db& db, const QString& docId, double sign, Left& out)
{
    int count = 0;
    double untracked = 0;
    db.each(QStringLiteral("SELECT item_id, COALESCE(qty, 0), COALESCE(taxable, 0), COALESCE(cgst, 0), "
                           "COALESCE(sgst, 0), COALESCE(igst, 0), COALESCE(cess, 0) FROM document_lines "
                           "WHERE document_id = ? AND deleted_at IS NULL"),
            {docId}, [&](const Row& row) {
                const auto& c = row.columns();
                ++count;
                if (models::isNull(c[0].second))
                    untracked += models::d(c[1].second);
                out.sums.taxable += sign * models::d(c[2].second);
                out.sums.cgst += sign * models::d(c[3].second);
                out.sums.sgst += sign * models::d(c[4].second);
                out.sums.igst += sign * models::d(c[5].second);
                out.sums.cess += sign * models::d(c[6].second);
            });
    return {count, untracked};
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

std::optional<Left> leftBeside(Db& db, const Doc& back)
{
    if ((back.type != DocType::saleReturn && back.type != DocType::purchaseReturn) || !back.refDocId)
        return std::nullopt;
    const std::optional<QString> billId = posting::billOf(db, back.id, back.type, back.refDocId);
    if (!billId)
        return std::nullopt;
    const posting::BillReturns r = posting::billReturns(db, *billId, posting::Counted{back.id, false});
    if (!r.billLive)
        return std::nullopt;
    Left out;
    out.units = r.holds;
    const auto [billLines, billUntracked] = addLines(db, *billId, 1, out);
    out.lines = billLines;
    out.untracked = billUntracked;
    QVariantList returnIds;
    for (const auto& taken : r.returns) {
        for (auto it = taken.units.cbegin(); it != taken.units.cend(); ++it)
            out.units[it.key()] -= it.value();
        const auto [lines, untracked] = addLines(db, taken.docId, -1, out);
        out.lines += lines;
        out.untracked -= untracked;
        returnIds << taken.docId;
    }
    const std::optional<Row> bill =
        db.one(QStringLiteral("SELECT bill_discount, bill_discount_pct FROM documents WHERE id = ?"), {*billId});
    if (bill && models::d(bill->value(u"bill_discount_pct")) <= 0) {
        double given = 0;
        for (const QVariant& id : std::as_const(returnIds))
            given += models::d(db.scalar(QStringLiteral("SELECT bill_discount FROM documents WHERE id = ?"), {id}));
        out.billDiscount = calc::round2(std::max(0.0, models::d(bill->value(u"bill_discount")) - given));
    }
    return out;
}

double follow(const Offered& offered, double goods)
{
    if (offered.goods <= 0 || std::abs(goods - offered.goods) < sameUnits)
        return offered.discount;
    return calc::round2(offered.discount * std::max(0.0, goods) / offered.goods);
}

void settleLast(Doc& back, const Left& left, bool roundOff, bool gstEnabled)
{
    QMap<QString, double> mine;
    double untracked = 0;
    for (const DocLine& line : std::as_const(back.lines)) {
        if (!line.itemId) {
            untracked += line.qty;
            continue;
        }
        for (const QString& key : posting::unitKeys(*line.itemId, line.batchNo.value_or(QString())))
            mine[key] += line.qty + line.freeQty;
    }
    for (auto it = left.units.cbegin(); it != left.units.cend(); ++it)
        if (it.value() - mine.value(it.key()) > sameUnits)
            return;
    if (left.untracked - untracked > sameUnits || back.lines.isEmpty())
        return;

    const std::array<double, 5> want = valuesOf(left.sums);
    const std::array<double, 5> have = valuesOf(LineSums::of(back.lines));
    const double slack = 0.01 * double(left.lines + back.lines.size()) + 1e-9;
    std::array<double, 5> diff{};
    bool any = false;
    for (size_t f = 0; f < figures.size(); ++f) {
        diff[f] = calc::round2(want[f] - have[f]);
        if (std::abs(diff[f]) > slack)
            return;
        any = any || diff[f] != 0;
    }
    if (!any)
        return;
    for (size_t f = 0; f < figures.size(); ++f) {
        if (diff[f] == 0)
            continue;
        const Figure figure = figures[f];
        // The line that carries the most of the figure, or of the taxable value where none carries it.
        const auto most = [&](Figure by) {
            qsizetype at = 0;
            for (qsizetype i = 1; i < back.lines.size(); ++i)
                if (std::abs(back.lines[i].*by) > std::abs(back.lines[at].*by))
                    at = i;
            return at;
        };
        qsizetype at = most(figure);
        if (back.lines[at].*figure == 0)
            at = most(&DocLine::taxable);
        DocLine& line = back.lines[at];
        line.*figure = calc::round2(line.*figure + diff[f]);
        line.total = calc::round2(line.taxable + line.cgst + line.sgst + line.igst + line.cess);
    }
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
        settleLast(back, *left, roundOff, gstEnabled);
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
