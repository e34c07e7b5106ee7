// What a live return took of its bill stays as it was taken: the bill's figures under it do not change,
// and a return never takes more than the bill has left of any figure.
#include "data/repo_posting.h"
#include "data/return_share.h"

#include "core/business.h"
#include "core/calc.h"
#include "core/db.h"
#include "core/errors.h"

#include <QSet>

#include <array>
#include <cmath>

namespace {

// A bill edited so that what a return gave back of it would be worth something else on it.
constexpr QStringView worthOnSaleMessage = u"%1 %2 gave back %3 at what this bill charged for it. Take that return off "
                                           u"first, or record the difference as a credit note of its own.";
constexpr QStringView worthOnPurchaseMessage = u"%1 %2 gave back %3 at what this bill charged for it. Take that return "
                                               u"off first, or record the difference as a debit note of its own.";
// The same for the bill's discount or its kind of supply, which every line given back was worth by.
constexpr QStringView billWorthOnSaleMessage =
    u"%1 %2 gave back goods at this bill's discount and place of supply as they were. Take that return off first, "
    u"or record the difference as a credit note of its own.";
constexpr QStringView billWorthOnPurchaseMessage =
    u"%1 %2 gave back goods at this bill's discount and place of supply as they were. Take that return off first, "
    u"or record the difference as a debit note of its own.";
// A bill edited so that its live returns together would give back more of a figure (%3) than it comes to.
constexpr QStringView beyondBillMessage = u"%1 %2 and this bill's other returns would give back more %3 than this bill "
                                          u"would then come to. Take that return off first.";
// A return that would give back more of a figure (%1) than its bill has left of it.
constexpr QStringView figureLeftMessage =
    u"%1: %2 %3 has %4 left to give back, and this return gives back %5. Lower it on this return.";
constexpr QStringView figureLeftOnRestoreMessage = u"%1: %2 %3 has %4 left to give back, and this return gives back %5. "
                                                   u"Raise it on that bill or lower its other returns, then restore this one.";

// Rates, percents and units closer than this are the same.
constexpr double near = 1e-6;

bool same(double a, double b)
{
    return std::abs(a - b) < near;
}

// What one unit of a line or a charge is worth on its bill, besides the bill's own discount.
struct Worth {
    double rate = 0;
    bool inclusive = false;
    double discountPct = 0;
    double discountPerUnit = 0;
    double taxRate = 0;
    double cessRate = 0;

    [[nodiscard]] bool operator==(const Worth& o) const
    {
        return same(rate, o.rate) && inclusive == o.inclusive && same(discountPct, o.discountPct)
               && std::abs(discountPerUnit - o.discountPerUnit) < 0.00005 && same(taxRate, o.taxRate)
               && same(cessRate, o.cessRate);
    }
    // The figures a return copies from the bill's line: what tells which of two lines it came from.
    [[nodiscard]] bool samePrice(const Worth& o) const
    {
        return same(rate, o.rate) && inclusive == o.inclusive && same(taxRate, o.taxRate);
    }
};

// A line or a charge of a document, as the bill and its returns are matched by: an item line by its
// item (and batch), a line without an item or a charge by its name.
struct Piece {
    QString key;
    QString batch;
    QString name;
    Worth worth;
    double units = 0;
    bool line = true;
};

QList<Piece> piecesOf(const Doc& doc)
{
    QList<Piece> out;
    for (const DocLine& line : doc.lines) {
        const double paid = line.qty;
        // A rupee discount is given on the quantity charged: each unit carries its share.
        const double perUnit = line.discountAmt > 0 && paid > near ? line.discountAmt / paid : 0;
        const QString key = line.itemId ? *line.itemId : u"\x1eline\x1f" + line.name.simplified().toCaseFolded();
        out << Piece{.key = key,
                     .batch = line.itemId ? line.batchNo.value_or(QString()).trimmed() : QString(),
                     .name = line.name.trimmed(),
                     .worth = Worth{.rate = line.rate,
                                    .inclusive = line.priceInclTax,
                                    .discountPct = line.discountAmt > 0 ? 0 : line.discountPct,
                                    .discountPerUnit = perUnit,
                                    .taxRate = line.taxRate,
                                    .cessRate = line.cessRate},
                     .units = line.itemId || line.qty > near ? line.qty + line.freeQty : 1,
                     .line = true};
    }
    for (const Charge& charge : doc.charges)
        out << Piece{.key = u"\x1e" "charge\x1f" + charge.name.simplified().toCaseFolded(),
                     .batch = {},
                     .name = charge.name.trimmed(),
                     .worth = Worth{.rate = charge.amount, .taxRate = charge.taxRate},
                     .units = 1,
                     .line = false};
    return out;
}

// What the goods of a document come to before its bill discount: what a rupee discount is spread over.
double goodsOf(const Doc& doc)
{
    double out = doc.billDiscount;
    for (const DocLine& line : doc.lines)
        out += line.taxable;
    return out;
}

QString typeLabel(const QString& code)
{
    return DocType::of(code).shortLabel();
}

} // namespace

namespace posting {

namespace {

// The live returns of a bill together give back no more of its taxable value or of any tax than the bill,
// as edited, comes to: an edit of goods no return took (a line taken off) may not leave it below what a
// return that paid back more than its share took. Only the returns' lines that stand on the bill count.
void refuseBillBelowReturns(const Doc& edited, const BillReturns& returns, const QList<std::optional<Doc>>& parts)
{
    QSet<QString> items;
    QSet<QString> names;
    for (const DocLine& line : edited.lines) {
        if (line.itemId)
            items.insert(*line.itemId);
        else
            names.insert(extrasKey(false, line.name));
    }
    const returns::LineSums bill = returns::LineSums::of(edited.lines);
    returns::LineSums back;
    qsizetype last = -1;
    for (qsizetype r = 0; r < returns.returns.size(); ++r) {
        const std::optional<Doc>& part = parts[r];
        if (!part)
            continue;
        QList<DocLine> on;
        for (const DocLine& line : part->lines)
            if (line.itemId ? items.contains(*line.itemId) : names.contains(extrasKey(false, line.name)))
                on << line;
        if (on.isEmpty())
            continue;
        const returns::LineSums sums = returns::LineSums::of(on);
        back.taxable += sums.taxable;
        back.cess += sums.cess;
        // A return of the other kind of supply keeps its own tax.
        if (part->isIgst == edited.isIgst) {
            back.cgst += sums.cgst;
            back.sgst += sums.sgst;
            back.igst += sums.igst;
        }
        last = r;
    }
    if (last < 0)
        return;
    const std::array<std::pair<double, double>, 5> pairs{{{back.taxable, bill.taxable}, {back.cgst, bill.cgst},
                                                          {back.sgst, bill.sgst}, {back.igst, bill.igst},
                                                          {back.cess, bill.cess}}};
    const std::array<const char16_t*, 5> names5{u"taxable value", u"CGST", u"SGST", u"IGST", u"cess"};
    for (size_t f = 0; f < pairs.size(); ++f) {
        if (pairs[f].first - pairs[f].second < 0.005)
            continue;
        const BillReturns::Taken& t = returns.returns[last];
        throw DocConflictError(beyondBillMessage.toString().arg(typeLabel(t.type), t.number, QString::fromUtf16(names5[f])),
                               t.docId);
    }
}

} // namespace

namespace {

void refuseWorthChanged(const Doc& stored, const Doc& edited, const BillReturns& returns, const QList<std::optional<Doc>>& parts)
{
    if (!returns.billLive || returns.returns.isEmpty() || edited.isCancelled())
        return;
    const QList<Piece> was = piecesOf(stored);
    const QList<Piece> now = piecesOf(edited);
    // For each piece of the bill as it was: the units its live returns took of it, and the first of them.
    QList<double> taken(was.size(), 0.0);
    QList<qsizetype> takerOf(was.size(), -1);
    qsizetype firstTaker = -1;
    qsizetype firstLineTaker = -1;
    for (qsizetype r = 0; r < returns.returns.size(); ++r) {
        const std::optional<Doc>& part = parts[r];
        if (!part)
            continue;
        for (const Piece& back : piecesOf(*part)) {
            QList<qsizetype> from;
            QList<qsizetype> samePrice;
            for (qsizetype i = 0; i < was.size(); ++i) {
                if (was[i].key != back.key || was[i].line != back.line || (!back.batch.isEmpty() && was[i].batch != back.batch))
                    continue;
                from << i;
                if (was[i].worth.samePrice(back.worth))
                    samePrice << i;
            }
            // Where no line of the bill is at the return's price, it may have come from any of them.
            for (qsizetype i : samePrice.isEmpty() ? from : samePrice) {
                taken[i] += back.units;
                if (takerOf[i] < 0)
                    takerOf[i] = r;
            }
            if (from.isEmpty())
                continue;
            if (firstTaker < 0)
                firstTaker = r;
            if (back.line && firstLineTaker < 0)
                firstLineTaker = r;
        }
    }
    if (firstTaker < 0)
        return;
    const bool sale = stored.type == DocType::sale;
    // Names the line or charge (what) whose worth would change, or the bill's discount or supply (none).
    const auto refuse = [&](qsizetype r, const std::optional<QString>& what) {
        const BillReturns::Taken& t = returns.returns[r];
        const QString message = what ? (sale ? worthOnSaleMessage : worthOnPurchaseMessage).toString().arg(typeLabel(t.type), t.number, *what)
                                     : (sale ? billWorthOnSaleMessage : billWorthOnPurchaseMessage).toString().arg(typeLabel(t.type), t.number);
        throw DocConflictError(message, t.docId);
    };

    // What was taken of each line or charge still stands on the bill at the worth it was taken at. Pieces
    // of one worth stand for each other; a quantity raised, or lowered no further than returns took, keeps it.
    QList<bool> done(was.size(), false);
    for (qsizetype i = 0; i < was.size(); ++i) {
        if (taken[i] <= near || done[i])
            continue;
        double need = 0;
        double units = 0;
        qsizetype taker = takerOf[i];
        for (qsizetype j = i; j < was.size(); ++j) {
            if (taken[j] <= near || was[j].key != was[i].key || was[j].batch != was[i].batch || !(was[j].worth == was[i].worth))
                continue;
            done[j] = true;
            need += taken[j];
            units += was[j].units;
            taker = std::min(taker, takerOf[j]);
        }
        need = std::min(need, units);
        double have = 0;
        for (const Piece& p : now)
            if (p.key == was[i].key && p.line == was[i].line && p.batch == was[i].batch && p.worth == was[i].worth)
                have += p.units;
        if (have < need - near)
            refuse(taker, was[i].name);
    }

    // Every line given back took its part of the bill's discount, and its tax by the kind of supply.
    if (stored.isIgst != edited.isIgst)
        refuse(firstTaker, std::nullopt);
    if (firstLineTaker < 0)
        return;
    const bool pct = stored.billDiscountPct > 0 || edited.billDiscountPct > 0;
    if (pct ? !same(stored.billDiscountPct, edited.billDiscountPct) : std::abs(stored.billDiscount - edited.billDiscount) >= 0.005)
        refuse(firstLineTaker, std::nullopt);
    // A discount in rupees is spread over all the goods: other goods put on or taken off change every
    // unit's share of it, those given back included.
    if (!pct && stored.billDiscount >= 0.005 && std::abs(goodsOf(stored) - goodsOf(edited)) >= 0.005)
        refuse(firstLineTaker, std::nullopt);
}

} // namespace

void refuseBillEditUnderReturns(Db& db, const Doc& stored, const Doc& edited, const BillReturns& returns)
{
    if (!returns.billLive || returns.returns.isEmpty() || edited.isCancelled())
        return;
    // What a return took, named by the return; then the bill as a whole against all of them.
    // Each live return read once, for both checks.
    QList<std::optional<Doc>> parts;
    for (const BillReturns::Taken& taken : returns.returns)
        parts << readDoc(db, taken.docId);
    refuseWorthChanged(stored, edited, returns, parts);
    refuseBillBelowReturns(edited, returns, parts);
}

void refuseReturnBeyondLeft(Db& db, const Doc& back, ReturnsWrite write)
{
    if (back.isCancelled() || write == ReturnsWrite::takeOff)
        return;
    const std::optional<Row> business = db.one(QStringLiteral("SELECT * FROM businesses WHERE id = ?"), {back.businessId});
    if (!business)
        return;
    const Business biz = Business::fromRow(*business);
    const std::optional<returns::Left> left = returns::leftBeside(db, back, biz.isGst() && !biz.isComposition());
    if (!left)
        return;
    using Figure = double DocLine::*;
    struct Named {
        Figure figure;
        double left;
        const char16_t* name;
        bool tax;
    };
    const std::array<Named, 5> figures{{{&DocLine::taxable, left->sums.taxable, u"Taxable value", false},
                                        {&DocLine::cgst, left->sums.cgst, u"CGST", true},
                                        {&DocLine::sgst, left->sums.sgst, u"SGST", true},
                                        {&DocLine::igst, left->sums.igst, u"IGST", true},
                                        {&DocLine::cess, left->sums.cess, u"Cess", false}}};
    const QString billLabel =
        DocType(back.type == DocType::saleReturn ? DocType::sale : DocType::purchase).shortLabel();
    const QString billNumber = db.scalar(QStringLiteral("SELECT number FROM documents WHERE id = ?"), {*back.refDocId}).toString();
    int onBill = 0;
    for (const DocLine& line : back.lines)
        if (left->onBill(line))
            ++onBill;
    for (const Named& f : figures) {
        // A return of the other kind of supply than its bill keeps its own tax: only its value and cess count.
        if (back.isIgst != left->isIgst && f.tax)
            continue;
        double gives = 0;
        for (const DocLine& line : back.lines)
            if (left->onBill(line))
                gives += line.*(f.figure);
        const double room = std::max(0.0, f.left);
        // Each line of a return being saved rounds to the paisa on its own, and the save settles it to
        // what is left; a return restored keeps its stored figures, which must fit as they are.
        const double rounding = write == ReturnsWrite::restore ? 0.005 : 0.01 * onBill + near;
        if (gives - room <= rounding)
            continue;
        const QStringView message = write == ReturnsWrite::restore ? figureLeftOnRestoreMessage : figureLeftMessage;
        throw DocConflictError(message.toString().arg(QString::fromUtf16(f.name), billLabel, billNumber, calc::inr(room),
                                                      calc::inr(calc::round2(gives))),
                               *back.refDocId);
    }
}

} // namespace posting
