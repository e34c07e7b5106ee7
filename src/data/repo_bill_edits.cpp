// What a live return took of its bill stays as it was taken: the bill's figures under it do not change,
// and a return never takes more than the bill has left of any figure. A return put in the bin keeps what
// its bill was worth then, and comes back only to a bill still worth that.
#include "data/repo_posting.h"
#include "data/return_share.h"

#include "core/business.h"
#include "core/calc.h"
#include "core/db.h"
#include "core/errors.h"
#include "core/storedfigures.h"

#include <QSet>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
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
// A return restored to a bill (%1 %2) that was changed under it while it sat in the bin: a line or charge
// (%3) now at another figure (%4), one the bill no longer carries, or the bill's own discount or supply (%3).
constexpr QStringView changedUnderMessage = u"%1 %2 now charges %3 at another %4 than when this return was put in the "
                                            u"bin. Put it back as it was on that bill, then restore this one.";
constexpr QStringView goneUnderMessage =
    u"%1 %2 no longer carries %3, which this return gives back. Put it back on that bill, then restore this one.";
constexpr QStringView billChangedUnderMessage = u"%1 %2 now has another %3 than when this return was put in the bin. "
                                                u"Put it back as it was on that bill, then restore this one.";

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
        return samePrice(o) && sameDiscount(o) && same(cessRate, o.cessRate);
    }
    // The figures a return copies from the bill's line: what tells which of two lines it came from.
    [[nodiscard]] bool samePrice(const Worth& o) const
    {
        return same(rate, o.rate) && inclusive == o.inclusive && same(taxRate, o.taxRate);
    }
    [[nodiscard]] bool sameDiscount(const Worth& o) const
    {
        return same(discountPct, o.discountPct) && std::abs(discountPerUnit - o.discountPerUnit) < 0.00005;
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
    // What a unit comes to before the bill's discount: a unit worth nothing carries no share of it.
    double unitValue = 0;

    [[nodiscard]] bool sameSpot(const Piece& o) const { return key == o.key && line == o.line && batch == o.batch; }
};

LineResult lineBeforeBillDiscount(const DocLine& line)
{
    return calc::calcLine(LineInput{.qty = line.qty,
                                    .rate = line.rate,
                                    .inclusive = line.priceInclTax,
                                    .discountPct = line.discountPct,
                                    .discountAmt = line.discountAmt,
                                    .taxRate = line.taxRate,
                                    .cessRate = line.cessRate});
}

QList<Piece> piecesOf(const Doc& doc)
{
    QList<Piece> out;
    for (const DocLine& line : doc.lines) {
        const double paid = line.qty;
        // A rupee discount is given on the quantity charged: each unit carries its share.
        const double perUnit = line.discountAmt > 0 && paid > near ? line.discountAmt / paid : 0;
        const QString key = line.itemId ? *line.itemId : u"\x1eline\x1f" + line.name.simplified().toCaseFolded();
        const double units = line.itemId || line.qty > near ? line.qty + line.freeQty : 1;
        out << Piece{.key = key,
                     .batch = line.itemId ? line.batchNo.value_or(QString()).trimmed() : QString(),
                     .name = line.name.trimmed(),
                     .worth = Worth{.rate = line.rate,
                                    .inclusive = line.priceInclTax,
                                    .discountPct = line.discountAmt > 0 ? 0 : line.discountPct,
                                    .discountPerUnit = perUnit,
                                    .taxRate = line.taxRate,
                                    .cessRate = line.cessRate},
                     .units = units,
                     .line = true,
                     .unitValue = units > near ? lineBeforeBillDiscount(line).taxable / units : 0};
    }
    for (const Charge& charge : doc.charges)
        out << Piece{.key = u"\x1e" "charge\x1f" + charge.name.simplified().toCaseFolded(),
                     .batch = {},
                     .name = charge.name.trimmed(),
                     .worth = Worth{.rate = charge.amount, .taxRate = charge.taxRate},
                     .units = 1,
                     .line = false,
                     .unitValue = charge.amount};
    return out;
}

// What the goods of a bill keep of their value after its discount: each unit given back was worth its
// value less this share, whatever else the bill carries. Charges carry no share of it.
double keptAfterBillDiscount(const Doc& doc)
{
    if (doc.billDiscountPct > 0)
        return std::clamp(1 - doc.billDiscountPct / 100, 0.0, 1.0);
    if (doc.billDiscount < 0.005)
        return 1;
    double goods = 0;
    for (const DocLine& line : doc.lines)
        goods += lineBeforeBillDiscount(line).taxable;
    if (goods < 0.005)
        return 1;
    return 1 - std::min(doc.billDiscount, goods) / goods;
}

// A bill as its returns take it: its lines and charges, what its goods keep after its discount, and its
// kind of supply.
struct BillWorth {
    QList<Piece> pieces;
    double kept = 1;
    bool igst = false;

    [[nodiscard]] static BillWorth of(const Doc& bill)
    {
        return BillWorth{.pieces = piecesOf(bill), .kept = keptAfterBillDiscount(bill), .igst = bill.isIgst};
    }

    // Kept in a document's extra map: plain JSON values.
    [[nodiscard]] QVariantMap toVariant() const
    {
        QVariantList list;
        for (const Piece& p : pieces)
            list << QVariantMap{{QStringLiteral("key"), p.key},
                                {QStringLiteral("batch"), p.batch},
                                {QStringLiteral("name"), p.name},
                                {QStringLiteral("line"), p.line},
                                {QStringLiteral("units"), p.units},
                                {QStringLiteral("value"), p.unitValue},
                                {QStringLiteral("rate"), p.worth.rate},
                                {QStringLiteral("inclusive"), p.worth.inclusive},
                                {QStringLiteral("discount_pct"), p.worth.discountPct},
                                {QStringLiteral("discount_unit"), p.worth.discountPerUnit},
                                {QStringLiteral("tax_rate"), p.worth.taxRate},
                                {QStringLiteral("cess_rate"), p.worth.cessRate}};
        return QVariantMap{{QStringLiteral("kept"), kept}, {QStringLiteral("igst"), igst}, {QStringLiteral("pieces"), list}};
    }
    [[nodiscard]] static BillWorth fromVariant(const QVariant& value)
    {
        const QVariantMap map = value.toMap();
        BillWorth out{.pieces = {}, .kept = map.value(QStringLiteral("kept"), 1.0).toDouble(),
                      .igst = map.value(QStringLiteral("igst")).toBool()};
        for (const QVariant& item : map.value(QStringLiteral("pieces")).toList()) {
            const QVariantMap p = item.toMap();
            const auto real = [&p](const char* key) { return p.value(QString::fromLatin1(key)).toDouble(); };
            out.pieces << Piece{.key = p.value(QStringLiteral("key")).toString(),
                                .batch = p.value(QStringLiteral("batch")).toString(),
                                .name = p.value(QStringLiteral("name")).toString(),
                                .worth = Worth{.rate = real("rate"),
                                               .inclusive = p.value(QStringLiteral("inclusive")).toBool(),
                                               .discountPct = real("discount_pct"),
                                               .discountPerUnit = real("discount_unit"),
                                               .taxRate = real("tax_rate"),
                                               .cessRate = real("cess_rate")},
                                .units = real("units"),
                                .line = p.value(QStringLiteral("line")).toBool(),
                                .unitValue = real("value")};
        }
        return out;
    }
};

// What about a line or a charge a return took, or about the bill, is no longer as it was.
enum class Change { rate, discount, taxRate, cessRate, gone, billDiscount, supply };

struct WorthChange {
    // The first return (of the parts) that took what changed.
    qsizetype taker = -1;
    Change change = Change::gone;
    // The line or charge that changed; empty for the bill's discount or supply.
    QString name{};
    bool charge = false;
};

// What differs between a piece of the bill as it was and the pieces of its place on the bill now.
Change changeOf(const Piece& was, const QList<Piece>& now)
{
    for (const Piece& p : now) {
        if (!p.sameSpot(was) || p.worth == was.worth)
            continue;
        if (!same(p.worth.rate, was.worth.rate) || p.worth.inclusive != was.worth.inclusive)
            return Change::rate;
        if (!p.worth.sameDiscount(was.worth))
            return Change::discount;
        if (!same(p.worth.taxRate, was.worth.taxRate))
            return Change::taxRate;
        return Change::cessRate;
    }
    return Change::gone;
}

// The one test of a bill changed under its returns: the parts (returns of the bill; an empty one counts
// for nothing) took lines and charges of the bill as it was; what each took still stands on the bill now
// at the worth it was taken at, on as many units (pieces of one worth stand for each other, and a
// quantity raised, or lowered no further than the parts took, keeps it); the bill's discount leaves each
// unit they took of some value what it left it, and the bill's supply stays where they took tax.
// The first change met, or none.
std::optional<WorthChange> worthChanged(const BillWorth& was, const BillWorth& now, const QList<std::optional<Doc>>& parts)
{
    const QList<Piece>& pieces = was.pieces;
    // For each piece of the bill as it was: the units the parts took of it, and the first of them.
    QList<double> taken(pieces.size(), 0.0);
    QList<qsizetype> takerOf(pieces.size(), -1);
    for (qsizetype r = 0; r < parts.size(); ++r) {
        const std::optional<Doc>& part = parts[r];
        if (!part)
            continue;
        for (const Piece& back : piecesOf(*part)) {
            QList<qsizetype> from;
            QList<qsizetype> samePrice;
            for (qsizetype i = 0; i < pieces.size(); ++i) {
                if (pieces[i].key != back.key || pieces[i].line != back.line
                    || (!back.batch.isEmpty() && pieces[i].batch != back.batch))
                    continue;
                from << i;
                if (pieces[i].worth.samePrice(back.worth))
                    samePrice << i;
            }
            // Where no line of the bill is at the return's price, it may have come from any of them.
            for (qsizetype i : samePrice.isEmpty() ? from : samePrice) {
                taken[i] += back.units;
                if (takerOf[i] < 0)
                    takerOf[i] = r;
            }
        }
    }

    QList<bool> done(pieces.size(), false);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (taken[i] <= near || done[i])
            continue;
        double need = 0;
        double units = 0;
        qsizetype taker = takerOf[i];
        for (qsizetype j = i; j < pieces.size(); ++j) {
            if (taken[j] <= near || !pieces[j].sameSpot(pieces[i]) || !(pieces[j].worth == pieces[i].worth))
                continue;
            done[j] = true;
            need += taken[j];
            units += pieces[j].units;
            taker = std::min(taker, takerOf[j]);
        }
        need = std::min(need, units);
        double have = 0;
        for (const Piece& p : now.pieces)
            if (p.sameSpot(pieces[i]) && p.worth == pieces[i].worth)
                have += p.units;
        if (have < need - near)
            return WorthChange{.taker = taker, .change = changeOf(pieces[i], now.pieces), .name = pieces[i].name,
                               .charge = !pieces[i].line};
    }

    // The first part that took a piece the test holds, or -1.
    const auto firstTaking = [&](const auto& holds) {
        qsizetype first = -1;
        for (qsizetype i = 0; i < pieces.size(); ++i)
            if (taken[i] > near && holds(pieces[i]) && (first < 0 || takerOf[i] < first))
                first = takerOf[i];
        return first;
    };
    // Tax given back went by the kind of supply; a piece taxed at nothing is worth the same either way.
    if (was.igst != now.igst)
        if (const qsizetype r = firstTaking([](const Piece& p) { return p.worth.taxRate > near; }); r >= 0)
            return WorthChange{.taker = r, .change = Change::supply};
    // Every line given back took its part of the bill's discount; goods worth nothing took none.
    if (!same(was.kept, now.kept))
        if (const qsizetype r = firstTaking([](const Piece& p) { return p.line && std::abs(p.unitValue) > near; }); r >= 0)
            return WorthChange{.taker = r, .change = Change::billDiscount};
    return std::nullopt;
}

QString typeLabel(const QString& code)
{
    return DocType::of(code).shortLabel();
}

// The name of what changed, as a restore's refusal fills it in.
QString changeName(const WorthChange& c)
{
    switch (c.change) {
    case Change::rate:
        return c.charge ? QStringLiteral("amount") : QStringLiteral("rate");
    case Change::discount:
        return QStringLiteral("discount");
    case Change::taxRate:
        return QStringLiteral("GST rate");
    case Change::cessRate:
        return QStringLiteral("cess rate");
    case Change::billDiscount:
        return QStringLiteral("bill discount");
    case Change::supply:
        return QStringLiteral("place of supply");
    case Change::gone:
        break;
    }
    return {};
}

// Two lines whose figures the same arithmetic works out alike, and which the returns count as one: what
// was typed on them is the same, and a line without an item goes by its name.
bool sameLine(const DocLine& a, const DocLine& b)
{
    return storedfigures::sameInputs(a, b) && (a.itemId || a.name.trimmed() == b.name.trimmed());
}

// The bill's lines as an edit leaves their figures: a line the edit kept as it was typed, under the same
// discount and supply, keeps the figures it was stored with, whatever today's arithmetic would make of
// them (a bill stored by an earlier version); the others as the edit works them out.
QList<DocLine> figuresAfterEdit(const Doc& stored, const Doc& edited)
{
    QList<DocLine> out = edited.lines;
    if (stored.isIgst != edited.isIgst || !same(keptAfterBillDiscount(stored), keptAfterBillDiscount(edited)))
        return out;
    QList<bool> used(stored.lines.size(), false);
    for (DocLine& line : out) {
        for (qsizetype j = 0; j < stored.lines.size(); ++j) {
            if (used[j] || !sameLine(stored.lines[j], line))
                continue;
            used[j] = true;
            const DocLine& was = stored.lines[j];
            line.taxable = was.taxable;
            line.cgst = was.cgst;
            line.sgst = was.sgst;
            line.igst = was.igst;
            line.cess = was.cess;
            line.total = was.total;
            break;
        }
    }
    return out;
}

} // namespace

namespace posting {

namespace {

// What the live returns give back of their lines that stand on the bill (an item it carries, or a line
// without an item of a name it carries), by figure; `last` the last of them that gives back any, or -1.
returns::LineSums givenBackOn(const Doc& bill, const QList<std::optional<Doc>>& parts, qsizetype& last)
{
    QSet<QString> items;
    QSet<QString> names;
    for (const DocLine& line : bill.lines) {
        if (line.itemId)
            items.insert(*line.itemId);
        else
            names.insert(extrasKey(false, line.name));
    }
    returns::LineSums back;
    last = -1;
    for (qsizetype r = 0; r < parts.size(); ++r) {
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
        if (part->isIgst == bill.isIgst) {
            back.cgst += sums.cgst;
            back.sgst += sums.sgst;
            back.igst += sums.igst;
        }
        last = r;
    }
    return back;
}

// The live returns of a bill together give back no more of its taxable value or of any tax than the bill,
// as edited, comes to: an edit of goods no return took (a line taken off) may not leave it below what a
// return that paid back more than its share took. Only the returns' lines that stand on the bill count,
// a line the edit kept as it was counts at its stored figures, and only an edit that leaves a figure
// further below its returns than it stood is refused.
void refuseBillBelowReturns(const Doc& stored, const Doc& edited, const BillReturns& returns,
                            const QList<std::optional<Doc>>& parts)
{
    qsizetype last = -1;
    const returns::LineSums backNow = givenBackOn(edited, parts, last);
    if (last < 0)
        return;
    qsizetype lastBefore = -1;
    const returns::LineSums backWas = givenBackOn(stored, parts, lastBefore);
    const returns::LineSums billNow = returns::LineSums::of(figuresAfterEdit(stored, edited));
    const returns::LineSums billWas = returns::LineSums::of(stored.lines);
    struct Named {
        double returns::LineSums::*figure;
        // Filled into the message, and found in the table of every language it is shown in.
        const char16_t* name;
    };
    const std::array<Named, 5> figures{{{&returns::LineSums::taxable, u"taxable value"},
                                        {&returns::LineSums::cgst, u"CGST"},
                                        {&returns::LineSums::sgst, u"SGST"},
                                        {&returns::LineSums::igst, u"IGST"},
                                        {&returns::LineSums::cess, u"cess"}}};
    for (const Named& f : figures) {
        const double beyondNow = backNow.*(f.figure) - billNow.*(f.figure);
        const double beyondWas = lastBefore < 0 ? 0.0 : backWas.*(f.figure) - billWas.*(f.figure);
        if (beyondNow < 0.005 || beyondNow <= std::max(0.0, beyondWas) + 0.005)
            continue;
        const BillReturns::Taken& t = returns.returns[last];
        throw DocConflictError(beyondBillMessage.toString().arg(typeLabel(t.type), t.number, QString::fromUtf16(f.name)),
                               t.docId);
    }
}

void refuseWorthChanged(const Doc& stored, const Doc& edited, const BillReturns& returns, const QList<std::optional<Doc>>& parts)
{
    const std::optional<WorthChange> change = worthChanged(BillWorth::of(stored), BillWorth::of(edited), parts);
    if (!change)
        return;
    const bool sale = stored.type == DocType::sale;
    const BillReturns::Taken& t = returns.returns[change->taker];
    const bool wholeBill = change->change == Change::billDiscount || change->change == Change::supply;
    const QString message =
        wholeBill ? (sale ? billWorthOnSaleMessage : billWorthOnPurchaseMessage).toString().arg(typeLabel(t.type), t.number)
                  : (sale ? worthOnSaleMessage : worthOnPurchaseMessage).toString().arg(typeLabel(t.type), t.number, change->name);
    throw DocConflictError(message, t.docId);
}

// The live bill a return stands on, or none.
std::optional<Doc> liveBillOf(Db& db, const Doc& back)
{
    if (!back.type.isReturn() || back.isCancelled() || !back.refDocId)
        return std::nullopt;
    const std::optional<Row> row =
        db.one(QStringLiteral("SELECT 1 FROM documents WHERE id = ? AND type = ? AND deleted_at IS NULL "
                              "AND status != 'cancelled'"),
               {*back.refDocId, back.type == DocType::saleReturn ? QStringLiteral("sale") : QStringLiteral("purchase")});
    if (!row)
        return std::nullopt;
    return readDoc(db, *back.refDocId);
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
    refuseBillBelowReturns(stored, edited, returns, parts);
}

std::optional<QVariantMap> billAsTaken(Db& db, const Doc& back)
{
    const std::optional<Doc> bill = liveBillOf(db, back);
    if (!bill)
        return std::nullopt;
    // Only what the return could have taken: the bill's lines and charges where it has some of its own.
    QSet<QString> keys;
    for (const Piece& p : piecesOf(back))
        keys.insert(p.key);
    BillWorth worth = BillWorth::of(*bill);
    worth.pieces.removeIf([&keys](const Piece& p) { return !keys.contains(p.key); });
    return worth.toVariant();
}

void refuseBillChangedUnder(Db& db, const Doc& back)
{
    const QVariant kept = back.extra.value(billAsTakenKey);
    // Put in the bin before its bill's worth was kept with it: nothing to hold it to.
    if (!kept.isValid() || models::isNull(kept))
        return;
    const std::optional<Doc> bill = liveBillOf(db, back);
    if (!bill)
        return;
    const std::optional<WorthChange> change =
        worthChanged(BillWorth::fromVariant(kept), BillWorth::of(*bill), QList<std::optional<Doc>>{back});
    if (!change)
        return;
    const QString label = bill->type.shortLabel();
    QString message;
    if (change->change == Change::gone)
        message = goneUnderMessage.toString().arg(label, bill->number, change->name);
    else if (change->change == Change::billDiscount || change->change == Change::supply)
        message = billChangedUnderMessage.toString().arg(label, bill->number, changeName(*change));
    else
        message = changedUnderMessage.toString().arg(label, bill->number, change->name, changeName(*change));
    throw DocConflictError(message, bill->id);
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
