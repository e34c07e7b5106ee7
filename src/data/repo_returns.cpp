// A return takes back no more than its live bill holds: one rule, checked at every write of either side.
#include "data/repo_posting.h"

#include "core/calc.h"
#include "core/db.h"
#include "core/errors.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

namespace {

// Quantities closer than this are the same.
constexpr double sameUnits = 1e-6;

// A return saved above what is left of its bill, or with a phone its bill does not have or another
// return took back already.
constexpr QStringView leftToTakeBackMessage = u"%1 %2 has %3 of %4 left to take back. Lower it on this return.";
constexpr QStringView serialNotOnBillMessage = u"Serial %1 is not on %2 %3. Take it off this return.";
constexpr QStringView serialTakenBackMessage = u"Serial %1 was taken back already on %2 %3. Take it off this return.";
// Several such serial numbers, named at once; the returns that took them back go with the refusal.
constexpr QStringView serialsNotOnBillMessage = u"Serials %1 are not on %2 %3. Take them off this return.";
constexpr QStringView serialsTakenBackMessage = u"Serials %1 were taken back already. Take them off this return.";
// The same found when the return is brought back from the recycle bin.
constexpr QStringView leftOnRestoreMessage =
    u"%1 %2 has %3 of %4 left to take back. Lower it on its other returns, then restore this one.";
constexpr QStringView serialNotOnRestoreMessage =
    u"Serial %1 is not on %2 %3 any more. Put it back on that bill, then restore this return.";
constexpr QStringView serialTakenOnRestoreMessage =
    u"Serial %1 was taken back already on %2 %3. Take it off that return, then restore this one.";
constexpr QStringView serialsNotOnRestoreMessage =
    u"Serials %1 are not on %2 %3 any more. Put them back on that bill, then restore this return.";
constexpr QStringView serialsTakenOnRestoreMessage =
    u"Serials %1 were taken back already. Take them off the other returns, then restore this one.";
// A return saved or restored while its bill is not live.
constexpr QStringView billInBinMessage = u"%1 %2, which this return was made against, is in the recycle bin. Restore it first.";
constexpr QStringView billCancelledMessage =
    u"%1 %2, which this return was made against, is cancelled, so it has nothing left to take back.";
constexpr QStringView billGoneMessage =
    u"The bill this return was made against was deleted forever, so it has nothing left to take back.";
// A bill cancelled or deleted while a live return made against it stands.
constexpr QStringView standingOnSaleMessage = u"%1 %2 was made against this sale. Cancel or delete it first.";
constexpr QStringView standingOnPurchaseMessage = u"%1 %2 was made against this purchase. Cancel or delete it first.";
// The same with several of them standing: every one is named, as an edit below them names each.
constexpr QStringView creditNotesStandingMessage = u"Credit notes were made against this sale: %1. Cancel or delete them first.";
constexpr QStringView debitNotesStandingMessage =
    u"Debit notes were made against this purchase: %1. Cancel or delete them first.";
// The same when the bill has nothing else left to give back than what it now holds: the bill is what
// stands in the way.
constexpr QStringView billBelowOnRestoreMessage =
    u"%1 %2 now has only %3 of %4, and this return takes back %5. Raise it on that bill, then restore this return.";
// A bill edited below what its returns took back: what it would keep, and what each return takes back.
constexpr QStringView takesBackMessage =
    u"This bill would keep %1 of %2, but %3 %4 takes back %5 of it. Lower it on that return first.";
constexpr QStringView creditNotesTakeBackMessage =
    u"This bill would keep %1 of %2, but its credit notes take back %3 in all: %4. Lower it on those credit notes first.";
constexpr QStringView debitNotesTakeBackMessage =
    u"This bill would keep %1 of %2, but its debit notes take back %3 in all: %4. Lower it on those debit notes first.";
constexpr QStringView takesBackSerialMessage = u"%1 %2 takes back serial %3 from this bill. Take it off that return first.";

// A line without an item or a charge of the bill that another return gave back already, or that this
// one gives back twice; and a bill edited so that a line or charge its returns gave back is on it fewer times.
constexpr QStringView extraGivenBackMessage = u"%1 on %2 %3 was given back already on %4 %5. Take it off this return.";
constexpr QStringView extraGivenBackOnRestoreMessage =
    u"%1 on %2 %3 was given back already on %4 %5. Take it off that return, then restore this one.";
constexpr QStringView extraOnceMessage = u"%1 on %2 %3 goes back only once. Take the second one off this return.";
// Some of it given back already, or this return alone above it: what is left to give back (a value, or
// for a line with a quantity its units).
constexpr QStringView extraLeftMessage = u"%1 on %2 %3 has %4 left to give back after %5 %6. Lower it on this return.";
constexpr QStringView extraLeftOnRestoreMessage =
    u"%1 on %2 %3 has %4 left to give back after %5 %6. Lower it on that return, then restore this one.";
constexpr QStringView extraOnlyMessage = u"%1 on %2 %3 has only %4 to give back. Lower it on this return.";
constexpr QStringView extraOnlyOnRestoreMessage =
    u"%1 on %2 %3 has only %4 to give back now. Raise it on that bill, then restore this return.";
constexpr QStringView extraTakenFromBillMessage = u"%1 %2 gives back %3 of this bill. Take it off that return first.";
// The same of its tax: no return gives back tax its bill did not charge on it.
constexpr QStringView extraTaxOnlyMessage =
    u"%1 on %2 %3 has only %4 of tax to give back. Lower its GST rate on this return.";
constexpr QStringView extraTaxOnlyOnRestoreMessage =
    u"%1 on %2 %3 has only %4 of tax to give back now. Raise it on that bill, then restore this return.";
constexpr QStringView extraTaxLeftMessage =
    u"%1 on %2 %3 has %4 of tax left to give back after %5 %6. Lower its GST rate on this return.";
constexpr QStringView extraTaxLeftOnRestoreMessage =
    u"%1 on %2 %3 has %4 of tax left to give back after %5 %6. Lower it on that return, then restore this one.";
// A charge below zero (an old battery taken in exchange) took its tax off the bill: given back at a lower
// rate it would pay back tax the bill never charged.
constexpr QStringView extraTaxBelowZeroMessage =
    u"%1 on %2 %3 was charged at %4 % GST. Give it back at that rate on this return.";
constexpr QStringView extraTaxBelowZeroOnRestoreMessage =
    u"%1 on %2 %3 is charged at %4 % GST now, above this return's rate. Lower it on that bill, then restore this return.";
// The returns of a bill with a charge below zero giving back more than it came to in all.
constexpr QStringView totalLeftMessage =
    u"%1 %2 has %3 left to give back in all, and this return gives back %4. Lower this return.";
constexpr QStringView totalLeftOnRestoreMessage =
    u"%1 %2 has %3 left to give back in all, and this return gives back %4. Lower its other returns, then restore this one.";
// A return of a charge below zero without the goods it was given against would pay back less than nothing.
constexpr QStringView belowNothingMessage =
    u"This return would give back %1, less than nothing. Give back goods with %2 %3's charges below zero, or leave them off.";
constexpr QStringView totalBelowReturnsMessage =
    u"%1 %2 and this bill's other returns would give back more than this bill would then come to. Take that return off first.";

const QString saleCode = DocType(DocType::sale).code();
const QString purchaseCode = DocType(DocType::purchase).code();
const QString saleReturnCode = DocType(DocType::saleReturn).code();
const QString purchaseReturnCode = DocType(DocType::purchaseReturn).code();

// The type of the bill that returns of the type are made against; none for a type that is no return.
std::optional<QString> billTypeFor(DocType type)
{
    if (type == DocType::saleReturn)
        return saleCode;
    if (type == DocType::purchaseReturn)
        return purchaseCode;
    return std::nullopt;
}

// The key of an item and one of its batch numbers or serial numbers; the item's own key is its id.
QString keyOf(const QString& itemId, const QString& part)
{
    return itemId + u'\x1f' + part;
}

// What the returns take back beyond what the bill holds, by key; all of it while the bill is not live.
QMap<QString, double> unitsOver(const posting::BillReturns& r)
{
    QMap<QString, double> out;
    for (const auto& taken : r.returns)
        for (auto it = taken.units.cbegin(); it != taken.units.cend(); ++it)
            out[it.key()] += it.value();
    for (auto it = out.begin(); it != out.end(); ++it)
        it.value() = std::max(0.0, it.value() - (r.billLive ? r.holds.value(it.key()) : 0.0));
    return out;
}

// The tax the bill charged on the part of its extra given back: its tax for its value, as far as the
// value goes (all of it for all of it). A part given back at a higher rate gives back tax never charged.
double taxCharged(const posting::Extra& billed, double valueBack)
{
    if (std::abs(billed.value) < 0.005)
        return billed.tax;
    return calc::round2(billed.tax * std::clamp(valueBack / billed.value, 0.0, 1.0));
}

// How far the returns give back beyond each line without an item and charge of the live bill, by its
// key and its place among the bill's of that key: in value, in tax (beyond what the bill charged on the
// value they give back) and in units. Of tax, what rounding leaves (a paisa on each half of each part
// that gives it back) is no excess. Tax counts the way money goes back: a charge below zero took its tax
// off the bill, so giving it back with less of that tax off pays back tax never charged.
struct ExtraOver {
    double value = 0;
    double units = 0;
    double tax = 0;
};
QMap<QString, ExtraOver> extrasOver(const posting::BillReturns& r, const posting::ExtrasBack& back)
{
    QMap<QString, ExtraOver> out;
    if (!r.billLive)
        return out;
    QHash<QString, int> seen;
    for (qsizetype i = 0; i < r.extras.size(); ++i) {
        const posting::Extra& e = r.extras[i];
        qsizetype parts = 0;
        for (const QList<qsizetype>& on : back.on)
            parts += on.count(i);
        out.insert(e.key + u'\x1f' + QString::number(seen[e.key]++),
                   ExtraOver{std::max(0.0, calc::round2(posting::figureBeyond(e.value, back.value[i]) - back.slack[i])),
                             std::max(0.0, back.units[i] - e.units),
                             std::max(0.0, calc::round2(back.tax[i] - taxCharged(e, back.value[i]) - 0.02 * double(parts)))});
    }
    return out;
}

// The bill's extra at, by the key extrasOver gives it.
QString placeOf(const posting::BillReturns& r, qsizetype at)
{
    const QString& key = r.extras[at].key;
    qsizetype n = 0;
    for (qsizetype i = 0; i < at; ++i)
        n += r.extras[i].key == key ? 1 : 0;
    return key + u'\x1f' + QString::number(n);
}

// The live returns whose lines or charges stand on the bill's extra at, in the order they were saved.
QList<qsizetype> givers(const posting::BillReturns& r, const posting::ExtrasBack& back, qsizetype at)
{
    QList<qsizetype> out;
    for (qsizetype k = 0; k < r.returns.size(); ++k)
        if (back.on[k].contains(at))
            out << k;
    return out;
}

// Whether two extras of one key charge alike: the same rate and the same value a unit (a charge: the same amount).
bool chargeAlike(const posting::Extra& a, const posting::Extra& b)
{
    const auto perUnit = [](const posting::Extra& e) { return e.units > sameUnits ? e.value / e.units : e.value; };
    return std::abs(a.rate - b.rate) < 0.005 && std::abs(perUnit(a) - perUnit(b)) < 0.005
           && (a.units > sameUnits) == (b.units > sameUnits);
}

// How many times each serial number (by item and serial) is taken back beyond the bill's once.
QMap<QString, int> serialsOver(const posting::BillReturns& r)
{
    QMap<QString, int> out;
    for (const auto& taken : r.returns)
        for (auto it = taken.serials.cbegin(); it != taken.serials.cend(); ++it)
            for (const QString& serial : *it)
                ++out[keyOf(it.key(), serial)];
    for (auto it = out.begin(); it != out.end(); ++it) {
        const qsizetype cut = it.key().indexOf(u'\x1f');
        const bool onBill = r.billLive && r.serials.value(it.key().left(cut)).contains(it.key().mid(cut + 1));
        it.value() = std::max(0, it.value() - (onBill ? 1 : 0));
    }
    return out;
}

// Counts one line of the bill (taken: none) into what it holds, or of one of its returns into what that
// return takes back, by item and by item and batch number.
void countLine(posting::BillReturns& out, posting::BillReturns::Taken* taken, const QString& itemId, const QString& name,
               double units, double free, const QString& batch, const QString& serialsText)
{
    const QString batchNo = batch.trimmed();
    for (const QString& key : posting::unitKeys(itemId, batchNo)) {
        if (taken) {
            taken->units[key] += units;
            taken->free[key] += free;
            out.names.insert(key, batchNo.isEmpty() || key == itemId ? name : name + u" · " + batchNo);
        } else {
            out.holds[key] += units;
        }
    }
    for (const QString& serial : DocLine{.serials = serialsText}.serialList())
        (taken ? taken->serials : out.serials)[itemId].insert(serial);
}

// Counts a line without an item or a charge of the bill (taken: none) or of one of its returns.
void countExtra(posting::BillReturns& out, posting::BillReturns::Taken* taken, const posting::Extra& extra)
{
    (taken ? taken->extras : out.extras) << extra;
    // The bill's own words name it; a return's only where the bill has none.
    if (!taken || !out.names.contains(extra.key))
        out.names.insert(extra.key, extra.name);
}

bool takesPart(const posting::BillReturns& r, const QString& docId)
{
    return std::any_of(r.returns.cbegin(), r.returns.cend(), [&](const auto& t) { return t.docId == docId; });
}

QString label(const QString& typeCode)
{
    return DocType::of(typeCode).shortLabel();
}

// The refusal of a return written while its bill is not live, naming the bill where it is still there.
DocConflictError billNotLive(const posting::BillReturns& r)
{
    if (!r.bill)
        return DocConflictError(billGoneMessage.toString(), QString());
    const Row& bill = *r.bill;
    const bool binned = !models::isNull(bill.value(u"deleted_at"));
    const QStringView message = binned ? billInBinMessage : billCancelledMessage;
    return DocConflictError(message.toString().arg(label(bill.value(u"type").toString()), bill.value(u"number").toString()),
                            r.billId);
}

// The bill's line without an item (its extra at) as a return is offered it: its units left at its rate,
// less what makes it come to the value left; none once no unit or no value is left.
std::optional<DocLine> extraLeft(const posting::BillReturns& r, const posting::ExtrasBack& back, qsizetype at,
                                 const DocLine& line)
{
    if (at >= r.extras.size())
        return line;
    if (back.value[at] <= 0.005 && back.units[at] <= sameUnits)
        return line;
    const double units = std::min(line.qty, back.unitsLeft(r, at));
    const double value = back.valueLeft(r, at);
    if (units <= sameUnits || value <= 0.005)
        return std::nullopt;
    DocLine out = line;
    out.qty = units;
    out.discountPct = 0;
    out.discountAmt = std::max(0.0, calc::round2(calc::round2(units * line.rate) - value));
    return out;
}

// The rule for the bill's lines without an item and its charges (refuseReturnsBeyondBill), after the
// bill was found live.
void refuseExtrasBeyondBill(const QString& docId, const posting::BillReturns& before,
                            const posting::BillReturns& after, posting::ReturnsWrite write)
{
    using posting::BillReturns;
    const bool restoring = write == posting::ReturnsWrite::restore;
    const posting::ExtrasBack backWas = posting::extrasBack(before);
    const posting::ExtrasBack backNow = posting::extrasBack(after);
    const QString billLabel = after.bill ? label(after.bill->value(u"type").toString()) : QString();
    const QString billNumber = after.bill ? after.bill->value(u"number").toString() : QString();

    if (docId == after.billId) {
        // A bill edit keeps each line or charge its returns gave back some of, at its rate and value a
        // unit, and no lower than they gave back of it.
        const auto refuse = [&](const BillReturns& r, const posting::ExtrasBack& back, qsizetype at) {
            const BillReturns::Taken& last = r.returns[givers(r, back, at).last()];
            return DocConflictError(
                extraTakenFromBillMessage.toString().arg(label(last.type), last.number, r.names.value(r.extras[at].key)),
                last.docId);
        };
        if (before.billLive) {
            QHash<QString, qsizetype> now;
            for (qsizetype j = 0; j < after.extras.size(); ++j)
                now.insert(placeOf(after, j), j);
            for (qsizetype i = 0; i < before.extras.size(); ++i) {
                if (std::abs(backWas.value[i]) <= 0.005 && backWas.units[i] <= sameUnits)
                    continue;
                const qsizetype j = now.value(placeOf(before, i), -1);
                if (j < 0 || !chargeAlike(before.extras[i], after.extras[j]))
                    throw refuse(before, backWas, i);
            }
        }
        const QMap<QString, ExtraOver> overWas = extrasOver(before, backWas);
        const QMap<QString, ExtraOver> overNow = extrasOver(after, backNow);
        for (qsizetype j = 0; j < after.extras.size(); ++j) {
            const QString place = placeOf(after, j);
            const ExtraOver was = overWas.value(place);
            const ExtraOver now = overNow.value(place);
            // Its tax rate is held where the bill's worth is (refuseBillEditUnderReturns), in its own words.
            if (now.value > was.value + 0.005 || now.units > was.units + sameUnits)
                throw refuse(after, backNow, j);
        }
        return;
    }

    const QMap<QString, ExtraOver> overWas = extrasOver(before, backWas);
    const QMap<QString, ExtraOver> overNow = extrasOver(after, backNow);
    for (qsizetype at = 0; at < after.extras.size(); ++at) {
        const QString place = placeOf(after, at);
        const ExtraOver now = overNow.value(place);
        const ExtraOver was = overWas.value(place);
        const bool byUnits = now.units > was.units + sameUnits;
        const bool byValue = now.value > was.value + 0.005;
        if (!byUnits && !byValue && now.tax <= was.tax + 0.005)
            continue;
        // Its value and units first; else it is its tax that goes beyond.
        const bool byTax = !byUnits && !byValue;
        const posting::Extra& extra = after.extras[at];
        const QString name = after.names.value(extra.key);
        // What the other returns left of it, and the last of them that gave some back: the one most
        // likely made while this one was being written or lay in the bin.
        double value = 0;
        double tax = 0;
        double units = extra.units;
        std::optional<qsizetype> other;
        qsizetype mine = 0;
        for (qsizetype k : givers(after, backNow, at)) {
            const BillReturns::Taken& t = after.returns[k];
            for (qsizetype x = 0; x < t.extras.size(); ++x) {
                if (backNow.on[k][x] != at)
                    continue;
                if (t.docId == docId) {
                    ++mine;
                    continue;
                }
                value += t.extras[x].value;
                tax += t.extras[x].tax;
                if (std::abs(t.extras[x].rate - extra.rate) < 0.005)
                    units -= t.extras[x].units;
                other = k;
            }
        }
        tax = posting::figureLeft(taxCharged(extra, backNow.value[at]), tax);
        value = posting::figureLeft(extra.value, value);
        units = std::max(0.0, units);
        if (byTax && extra.value < -0.005)
            throw DocConflictError((restoring ? extraTaxBelowZeroOnRestoreMessage : extraTaxBelowZeroMessage)
                                       .toString()
                                       .arg(name, billLabel, billNumber, calc::qtyStr(extra.taxRate)),
                                   after.billId);
        if (!other) {
            if (mine > 1 && !restoring && !byTax)
                throw DocConflictError(extraOnceMessage.toString().arg(name, billLabel, billNumber), after.billId);
            const QString only = byUnits ? calc::qtyStr(extra.units) : calc::inr(byTax ? tax : extra.value);
            const QStringView message = byTax ? (restoring ? extraTaxOnlyOnRestoreMessage : extraTaxOnlyMessage)
                                              : (restoring ? extraOnlyOnRestoreMessage : extraOnlyMessage);
            throw DocConflictError(message.toString().arg(name, billLabel, billNumber, only), after.billId);
        }
        const BillReturns::Taken& t = after.returns[*other];
        if (!byTax && (std::abs(value) <= 0.005 || (byUnits && units <= sameUnits)))
            throw DocConflictError((restoring ? extraGivenBackOnRestoreMessage : extraGivenBackMessage)
                                       .toString()
                                       .arg(name, billLabel, billNumber, label(t.type), t.number),
                                   t.docId);
        const QString left = byUnits ? calc::qtyStr(units) : calc::inr(byTax ? tax : value);
        const QStringView message = byTax ? (restoring ? extraTaxLeftOnRestoreMessage : extraTaxLeftMessage)
                                          : (restoring ? extraLeftOnRestoreMessage : extraLeftMessage);
        throw DocConflictError(message.toString().arg(name, billLabel, billNumber, left, label(t.type), t.number), t.docId);
    }
}

// What the live bill came to (its goods, and its lines without an item and charges, each with its tax),
// and what each of its live returns gives back of that: only what stands on it.
struct GivenBack {
    double bill = 0;
    QList<double> parts{};
    // Whether one of the bill's charges is below zero: only then can the returns give back more than the
    // bill came to while each of its figures stays within the bill's.
    bool belowZero = false;

    [[nodiscard]] double over() const
    {
        double back = 0;
        for (const double part : parts)
            back += part;
        return std::max(0.0, calc::round2(back - bill));
    }
};
GivenBack givenBack(const posting::BillReturns& r, const posting::ExtrasBack& back)
{
    GivenBack out;
    if (!r.billLive)
        return out;
    out.bill = r.goods;
    for (const posting::Extra& e : r.extras) {
        out.bill += e.amount;
        out.belowZero = out.belowZero || e.value < -0.005;
    }
    out.bill = calc::round2(out.bill);
    for (qsizetype k = 0; k < r.returns.size(); ++k) {
        const posting::BillReturns::Taken& t = r.returns[k];
        double part = t.goods;
        for (qsizetype x = 0; x < t.extras.size(); ++x)
            if (back.on[k][x] >= 0)
                part += t.extras[x].amount;
        out.parts << calc::round2(part);
    }
    return out;
}

// What the bill has left beside every return but `docId`, and what that one gives back, of `given`.
posting::TotalBack totalOf(const posting::BillReturns& r, const GivenBack& given, const QString& docId)
{
    double others = 0;
    double mine = 0;
    for (qsizetype k = 0; k < r.returns.size(); ++k)
        (r.returns[k].docId == docId ? mine : others) += given.parts[k];
    return posting::TotalBack{.left = calc::round2(given.bill - others), .mine = calc::round2(mine), .summed = given.belowZero};
}

// The live returns of a bill give back no more than it came to. Each figure of theirs is held to the
// bill's on its own; only a charge below zero (an old battery taken in exchange) left on the bill while
// the goods go back can take them beyond its total, so a bill without one is not summed again.
void refuseBeyondTotal(const QString& docId, const posting::BillReturns& before, const posting::BillReturns& after,
                       posting::ReturnsWrite write)
{
    const GivenBack was = givenBack(before, posting::extrasBack(before));
    const GivenBack now = givenBack(after, posting::extrasBack(after));
    if (!now.belowZero && !was.belowZero)
        return;
    // What rounding can leave on each line and charge of the document written: a paisa on each figure.
    qsizetype pieces = 0;
    if (docId == after.billId) {
        pieces = after.extras.size() + after.holds.size();
    } else {
        for (const auto& t : after.returns)
            if (t.docId == docId)
                pieces = t.extras.size() + t.units.size();
    }
    const QString billLabel = after.bill ? label(after.bill->value(u"type").toString()) : QString();
    const QString billNumber = after.bill ? after.bill->value(u"number").toString() : QString();
    // The offer of the rest asks the same count (totalBack), so that it offers what this rule accepts.
    const posting::TotalBack total = totalOf(after, now, docId);
    if (docId != after.billId && takesPart(after, docId) && total.mine < -0.005)
        throw DocConflictError(belowNothingMessage.toString().arg(calc::inr(total.mine), billLabel, billNumber),
                               after.billId);
    if (now.over() <= was.over() + 0.04 * double(pieces) + 0.005)
        return;
    if (docId == after.billId) {
        // A bill without live returns gives nothing back: its charge below zero may take it under nothing
        // on its own, which no return stands against.
        if (after.returns.isEmpty())
            return;
        qsizetype last = after.returns.size() - 1;
        while (last > 0 && now.parts[last] <= 0.005)
            --last;
        const posting::BillReturns::Taken& t = after.returns[last];
        throw DocConflictError(totalBelowReturnsMessage.toString().arg(label(t.type), t.number), t.docId);
    }
    const bool restoring = write == posting::ReturnsWrite::restore;
    throw DocConflictError((restoring ? totalLeftOnRestoreMessage : totalLeftMessage)
                               .toString()
                               .arg(billLabel, billNumber, calc::inr(std::max(0.0, total.left)), calc::inr(total.mine)),
                           after.billId);
}

} // namespace

namespace posting {

QStringList unitKeys(const QString& itemId, const QString& batchNo)
{
    QStringList keys{itemId};
    if (const QString batch = batchNo.trimmed(); !batch.isEmpty())
        keys << keyOf(itemId, batch);
    return keys;
}

QString extrasKey(bool charge, const QString& name)
{
    const QString kind = charge ? QStringLiteral("\x1e" "charge\x1f") : QStringLiteral("\x1e" "line\x1f");
    return kind + name.simplified().toCaseFolded();
}

Extra Extra::of(const DocLine& line, double billDiscountPct)
{
    const LineResult r = calc::calcLine(
        LineInput{.qty = line.qty, .rate = line.rate, .discountPct = line.discountPct, .discountAmt = line.discountAmt});
    const double tax = calc::round2(line.cgst + line.sgst + line.igst + line.cess);
    return Extra{.key = extrasKey(false, line.name),
                 .name = line.name.trimmed(),
                 .rate = line.rate,
                 .units = line.qty,
                 .value = calc::round2(r.gross - r.discount),
                 .taxRate = line.taxRate,
                 .tax = tax,
                 .amount = calc::round2(line.taxable + tax),
                 .slack = billDiscountPct > 0 && billDiscountPct < 100 ? 0.01 : 0.0};
}

Extra Extra::of(const Charge& charge, bool isIgst, bool taxed)
{
    const double tax = calc::round2(charge.tax(isIgst, taxed).sum());
    return Extra{.key = extrasKey(true, charge.name),
                 .name = charge.name.trimmed(),
                 .rate = charge.amount,
                 .units = 0,
                 .value = calc::round2(charge.amount),
                 .taxRate = charge.taxRate,
                 .tax = tax,
                 .amount = calc::round2(charge.amount + tax)};
}

double figureLeft(double billed, double given)
{
    const double left = calc::round2(billed - given);
    return billed < 0 ? std::min(0.0, left) : std::max(0.0, left);
}

double figureBeyond(double billed, double given)
{
    return std::max(0.0, calc::round2(billed < 0 ? billed - given : given - billed));
}

TotalBack totalBack(const BillReturns& returns, const QString& docId)
{
    return totalOf(returns, givenBack(returns, extrasBack(returns)), docId);
}

double ExtrasBack::valueLeft(const BillReturns& returns, qsizetype at) const
{
    return figureLeft(returns.extras[at].value, value[at]);
}

double ExtrasBack::taxLeft(const BillReturns& returns, qsizetype at) const
{
    return figureLeft(returns.extras[at].tax, tax[at]);
}

double ExtrasBack::unitsLeft(const BillReturns& returns, qsizetype at) const
{
    return std::max(0.0, returns.extras[at].units - units[at]);
}

ExtrasBack extrasBack(const BillReturns& returns)
{
    const QList<Extra>& bill = returns.extras;
    ExtrasBack out;
    out.value = QList<double>(bill.size(), 0.0);
    out.units = QList<double>(bill.size(), 0.0);
    out.tax = QList<double>(bill.size(), 0.0);
    out.amount = QList<double>(bill.size(), 0.0);
    out.slack = QList<double>(bill.size(), 0.0);
    const auto sameRate = [](const Extra& a, const Extra& b) { return std::abs(a.rate - b.rate) < 0.005; };
    for (const auto& taken : returns.returns) {
        QList<qsizetype>& on = out.on.emplace_back();
        for (const Extra& e : taken.extras) {
            QList<qsizetype> of;
            for (qsizetype i = 0; i < bill.size(); ++i)
                if (bill[i].key == e.key)
                    of << i;
            if (of.isEmpty()) {
                on << -1;
                continue;
            }
            const auto units = [&](qsizetype i) { return sameRate(bill[i], e) ? e.units : 0.0; };
            // Room on the side of zero the bill charged it on: a charge below zero has room for one below zero.
            const auto room = [&](qsizetype i) {
                const double side = bill[i].value < 0 ? -1 : 1;
                return side * e.value <= side * out.valueLeft(returns, i) + 0.005
                       && units(i) <= out.unitsLeft(returns, i) + sameUnits;
            };
            const auto anyLeft = [&](qsizetype i) { return std::abs(out.valueLeft(returns, i)) > 0.005; };
            const auto taxedAlike = [&](qsizetype i) { return std::abs(bill[i].taxRate - e.taxRate) < 1e-6; };
            const std::function<bool(qsizetype)> prefer[] = {
                [&](qsizetype i) { return room(i) && chargeAlike(bill[i], e) && taxedAlike(i); },
                [&](qsizetype i) { return room(i) && sameRate(bill[i], e) && taxedAlike(i); },
                [&](qsizetype i) { return room(i) && chargeAlike(bill[i], e); },
                [&](qsizetype i) { return room(i) && sameRate(bill[i], e); },
                room,
                anyLeft,
            };
            qsizetype at = of.first();
            for (const auto& fits : prefer) {
                const auto found = std::find_if(of.cbegin(), of.cend(), fits);
                if (found != of.cend()) {
                    at = *found;
                    break;
                }
            }
            out.value[at] = calc::round2(out.value[at] + e.value);
            out.units[at] += units(at);
            out.tax[at] = calc::round2(out.tax[at] + e.tax);
            out.amount[at] = calc::round2(out.amount[at] + e.amount);
            out.slack[at] = calc::round2(out.slack[at] + e.slack);
            on << at;
        }
    }
    return out;
}

std::optional<QString> billOf(Db& db, const QString& docId, DocType type, const std::optional<QString>& refDocId)
{
    if (type == DocType::sale || type == DocType::purchase)
        return docId.isEmpty() ? std::nullopt : std::optional<QString>(docId);
    const std::optional<QString> billType = billTypeFor(type);
    if (!billType || !refDocId || refDocId->isEmpty())
        return std::nullopt;
    const QVariant refType = db.scalar(QStringLiteral("SELECT type FROM documents WHERE id = ?"), {*refDocId});
    // Gone for good: its returns take back from nothing.
    if (!refType.isValid() || models::isNull(refType))
        return refDocId;
    return refType.toString() == *billType ? refDocId : std::nullopt;
}

BillReturns billReturns(Db& db, const QString& billId, const std::optional<Counted>& counted)
{
    BillReturns out;
    out.billId = billId;
    out.bill = db.one(QStringLiteral("SELECT id, type, number, status, deleted_at FROM documents WHERE id = ?"), {billId});
    const auto live = [&](const QString& id, const QVariant& status, const QVariant& deletedAt) {
        if (status.toString() == u"cancelled")
            return false;
        return counted && counted->docId == id ? counted->live : models::isNull(deletedAt);
    };
    // The returns of a bill deleted forever are those of either kind that name it.
    QStringList returnTypes{saleReturnCode, purchaseReturnCode};
    if (out.bill) {
        const QString type = out.bill->value(u"type").toString();
        returnTypes = {type == saleCode ? saleReturnCode : purchaseReturnCode};
        out.billLive = live(billId, out.bill->value(u"status"), out.bill->value(u"deleted_at"));
    }
    const QString typeMarks = returnTypes.size() == 1 ? QStringLiteral("?") : QStringLiteral("?, ?");
    QVariantList args{billId, billId};
    for (const QString& t : returnTypes)
        args << t;
    args << billId;
    // The bill first, then its returns in the order they were first saved.
    QStringList seen;
    db.each(QStringLiteral("SELECT d.id, d.type, d.number, d.status, d.deleted_at, l.item_id, "
                           "COALESCE(i.name, l.name) AS name, COALESCE(l.qty, 0) + COALESCE(l.free_qty, 0) AS units, "
                           "l.batch_no, l.serials, COALESCE(l.free_qty, 0) AS free, l.id AS line_id, d.charges, "
                           "COALESCE(l.rate, 0) AS rate, COALESCE(l.qty, 0) AS qty, "
                           "COALESCE(l.discount_pct, 0) AS discount_pct, COALESCE(l.discount_amt, 0) AS discount_amt, "
                           "COALESCE(l.tax_rate, 0) AS tax_rate, COALESCE(l.taxable, 0) AS taxable, "
                           "COALESCE(l.cgst, 0) + COALESCE(l.sgst, 0) + COALESCE(l.igst, 0) + COALESCE(l.cess, 0) AS tax, "
                           "COALESCE(d.is_igst, 0) AS is_igst, "
                           "(SELECT COALESCE(b.gst_type, 'regular') NOT IN ('none', 'composition') FROM businesses b "
                           "WHERE b.id = d.business_id) AS taxed, "
                           "COALESCE(l.cgst, 0) AS cgst, COALESCE(l.sgst, 0) AS sgst, COALESCE(l.igst, 0) AS igst, "
                           "COALESCE(l.cess, 0) AS cess, COALESCE(d.bill_discount_pct, 0) AS bill_pct "
                           "FROM documents d LEFT JOIN document_lines l ON l.document_id = d.id "
                           "LEFT JOIN items i ON i.id = l.item_id "
                           "WHERE d.id = ? OR (d.ref_doc_id = ? AND d.type IN (")
                + typeMarks + QStringLiteral(")) ORDER BY d.id != ?, d.rowid, l.sort"),
            args, [&](const Row& row) {
                const auto& c = row.columns();
                const QString id = c[0].second.toString();
                const bool isBill = id == billId;
                if (!live(id, c[3].second, c[4].second))
                    return;
                BillReturns::Taken* taken = nullptr;
                if (!isBill) {
                    if (out.returns.isEmpty() || out.returns.last().docId != id)
                        out.returns.append({.docId = id,
                                            .type = c[1].second.toString(),
                                            .number = c[2].second.toString(),
                                            .units = {},
                                            .serials = {},
                                            .free = {},
                                            .lines = {}});
                    taken = &out.returns.last();
                }
                // A document's charges, once: with its first row.
                if (seen.isEmpty() || seen.last() != id) {
                    seen << id;
                    for (const Charge& charge : Charge::listFrom(c[12].second))
                        countExtra(out, taken, Extra::of(charge, models::d(c[20].second) != 0, models::d(c[21].second) != 0));
                }
                if (models::isNull(c[11].second))
                    return;
                if (models::isNull(c[5].second)) {
                    countExtra(out, taken,
                               Extra::of(DocLine{.name = c[6].second.toString(),
                                                 .qty = models::d(c[14].second),
                                                 .rate = models::d(c[13].second),
                                                 .discountPct = models::d(c[15].second),
                                                 .discountAmt = models::d(c[16].second),
                                                 .taxRate = models::d(c[17].second),
                                                 .taxable = models::d(c[18].second),
                                                 .cgst = models::d(c[22].second),
                                                 .sgst = models::d(c[23].second),
                                                 .igst = models::d(c[24].second),
                                                 .cess = models::d(c[25].second)},
                                         models::d(c[26].second)));
                    return;
                }
                (taken ? taken->goods : out.goods) += models::d(c[18].second) + models::d(c[19].second);
                countLine(out, taken, c[5].second.toString(), c[6].second.toString(), models::d(c[7].second),
                          models::d(c[10].second), c[8].second.toString(), c[9].second.toString());
            });
    return out;
}

BillReturns billReturns(Db& db, const Doc& doc)
{
    const std::optional<QString> billId = billOf(db, doc.id, doc.type, doc.refDocId);
    if (!billId)
        return {};
    BillReturns out = billReturns(db, *billId);
    const bool live = !doc.isCancelled();
    const QVariant gstType = db.scalar(QStringLiteral("SELECT gst_type FROM businesses WHERE id = ?"), {doc.businessId});
    const QString gst = models::isNull(gstType) ? QStringLiteral("regular") : gstType.toString();
    const bool taxed = gst != u"none" && gst != u"composition";
    // The item's own name, as the stored lines are read; the line's where the item is gone.
    const auto each = [&](BillReturns::Taken* taken) {
        for (const Charge& charge : doc.charges)
            countExtra(out, taken, Extra::of(charge, doc.isIgst, taxed));
        for (const DocLine& line : doc.lines) {
            if (!line.itemId) {
                countExtra(out, taken, Extra::of(line, doc.billDiscountPct));
                continue;
            }
            (taken ? taken->goods : out.goods) += line.taxable + line.cgst + line.sgst + line.igst + line.cess;
            const QVariant name = db.scalar(QStringLiteral("SELECT name FROM items WHERE id = ?"), {*line.itemId});
            countLine(out, taken, *line.itemId,
                      name.isValid() && !models::isNull(name) ? name.toString() : line.name,
                      line.qty + line.freeQty, line.freeQty, line.batchNo.value_or(QString()), line.serials.value_or(QString()));
        }
    };
    if (doc.id == *billId) {
        out.billLive = live;
        out.holds.clear();
        out.serials.clear();
        out.extras.clear();
        out.goods = 0;
        if (out.bill) {
            out.bill->set(QStringLiteral("status"), doc.status);
            out.bill->set(QStringLiteral("number"), doc.number);
        }
        if (live)
            each(nullptr);
        return out;
    }
    // A stored return keeps its place among the others; a new one comes last, as it will be saved.
    qsizetype at = out.returns.size();
    for (qsizetype i = 0; i < out.returns.size(); ++i) {
        if (!doc.id.isEmpty() && out.returns[i].docId == doc.id) {
            at = i;
            out.returns.removeAt(i);
            break;
        }
    }
    if (!live)
        return out;
    out.returns.insert(at, BillReturns::Taken{.docId = doc.id, .type = doc.type.code(), .number = doc.number,
                                              .units = {}, .serials = {}, .free = {}});
    each(&out.returns[at]);
    return out;
}

void refuseReturnsBeyondBill(Db&, const QString& docId, const BillReturns& before, const BillReturns& after,
                             ReturnsWrite write)
{
    const bool onBill = docId == after.billId;
    const bool restoring = write == ReturnsWrite::restore;
    if (!after.billLive) {
        // The returns the write leaves standing on a bill that is not live, in the order they were saved.
        QList<const BillReturns::Taken*> standing;
        for (const auto& taken : after.returns)
            if (before.billLive || !takesPart(before, taken.docId))
                standing << &taken;
        if (standing.isEmpty())
            return;
        if (!onBill)
            throw billNotLive(after);
        const bool sale = after.bill && after.bill->value(u"type").toString() == saleCode;
        if (standing.size() == 1)
            throw DocConflictError((sale ? standingOnSaleMessage : standingOnPurchaseMessage)
                                       .toString()
                                       .arg(label(standing.first()->type), standing.first()->number),
                                   standing.first()->docId);
        QStringList numbers;
        QStringList ids;
        for (const auto* taken : std::as_const(standing)) {
            numbers << taken->number;
            ids << taken->docId;
        }
        throw DocConflictError(
            (sale ? creditNotesStandingMessage : debitNotesStandingMessage).toString().arg(numbers.join(u", ")), ids);
    }
    const QString billLabel = after.bill ? label(after.bill->value(u"type").toString()) : QString();
    const QString billNumber = after.bill ? after.bill->value(u"number").toString() : QString();

    const QMap<QString, int> serialsWas = serialsOver(before);
    const QMap<QString, int> serialsNow = serialsOver(after);
    QStringList notOnBill;
    QList<std::pair<QString, const BillReturns::Taken*>> takenBack;
    for (auto it = serialsNow.cbegin(); it != serialsNow.cend(); ++it) {
        if (it.value() <= serialsWas.value(it.key()))
            continue;
        const qsizetype cut = it.key().indexOf(u'\x1f');
        const QString itemId = it.key().left(cut);
        const QString serial = it.key().mid(cut + 1);
        const auto takesIt = [&](const BillReturns::Taken& t) { return t.serials.value(itemId).contains(serial); };
        if (onBill) {
            const auto first = std::find_if(after.returns.cbegin(), after.returns.cend(), takesIt);
            throw DocConflictError(takesBackSerialMessage.toString().arg(label(first->type), first->number, serial),
                                   first->docId);
        }
        if (!after.serials.value(itemId).contains(serial)) {
            notOnBill << serial;
            continue;
        }
        const auto other = std::find_if(after.returns.cbegin(), after.returns.cend(),
                                        [&](const BillReturns::Taken& t) { return t.docId != docId && takesIt(t); });
        if (other != after.returns.cend())
            takenBack.append({serial, &*other});
    }
    // A save or a restore names every serial number refused alike at once, so that one go mends them all.
    if (notOnBill.size() == 1)
        throw DocConflictError((restoring ? serialNotOnRestoreMessage : serialNotOnBillMessage)
                                   .toString()
                                   .arg(notOnBill.first(), billLabel, billNumber),
                               after.billId, notOnBill.first());
    if (!notOnBill.isEmpty())
        throw DocConflictError((restoring ? serialsNotOnRestoreMessage : serialsNotOnBillMessage)
                                   .toString()
                                   .arg(notOnBill.join(u", "), billLabel, billNumber),
                               after.billId, notOnBill.first());
    if (takenBack.size() == 1) {
        const auto& [serial, other] = takenBack.first();
        throw DocConflictError((restoring ? serialTakenOnRestoreMessage : serialTakenBackMessage)
                                   .toString()
                                   .arg(serial, label(other->type), other->number),
                               other->docId, serial);
    }
    if (!takenBack.isEmpty()) {
        QStringList serials;
        QStringList others;
        for (const auto& [serial, other] : std::as_const(takenBack)) {
            serials << serial;
            if (!others.contains(other->docId))
                others << other->docId;
        }
        throw DocConflictError((restoring ? serialsTakenOnRestoreMessage : serialsTakenBackMessage)
                                   .toString()
                                   .arg(serials.join(u", ")),
                               others, serials.first());
    }

    refuseExtrasBeyondBill(docId, before, after, write);

    const QMap<QString, double> unitsWas = unitsOver(before);
    const QMap<QString, double> unitsNow = unitsOver(after);
    for (auto it = unitsNow.cbegin(); it != unitsNow.cend(); ++it) {
        if (it.value() <= unitsWas.value(it.key()) + sameUnits)
            continue;
        const QString name = after.names.value(it.key());
        const qsizetype cut = it.key().indexOf(u'\x1f');
        const QString itemId = cut < 0 ? it.key() : it.key().left(cut);
        const QString batchNo = cut < 0 ? QString() : it.key().mid(cut + 1);
        // The returns that take the key back, in the order they were saved.
        QList<const BillReturns::Taken*> takers;
        for (const auto& taken : after.returns)
            if (taken.units.value(it.key()) > sameUnits)
                takers << &taken;
        const auto idsOf = [](const QList<const BillReturns::Taken*>& list) {
            QStringList out;
            for (const auto* t : list)
                out << t->docId;
            return out;
        };
        if (onBill) {
            const QString keeps = calc::qtyStr(after.holds.value(it.key()));
            QString message;
            if (takers.size() == 1) {
                const BillReturns::Taken& only = *takers.first();
                message = takesBackMessage.toString().arg(keeps, name, label(only.type), only.number,
                                                          calc::qtyStr(only.units.value(it.key())));
            } else {
                double total = 0;
                QStringList each;
                for (const auto* t : takers) {
                    total += t->units.value(it.key());
                    each << t->number + u" (" + calc::qtyStr(t->units.value(it.key())) + u')';
                }
                const bool sale = after.bill && after.bill->value(u"type").toString() == saleCode;
                message = (sale ? creditNotesTakeBackMessage : debitNotesTakeBackMessage)
                              .toString()
                              .arg(keeps, name, calc::qtyStr(total), each.join(u", "));
            }
            throw DocConflictError(message, idsOf(takers)).onItem(itemId, batchNo);
        }
        double others = 0;
        double mine = 0;
        QList<const BillReturns::Taken*> otherTakers;
        for (const auto* taken : takers) {
            (taken->docId == docId ? mine : others) += taken->units.value(it.key());
            if (taken->docId != docId)
                otherTakers << taken;
        }
        const double holds = after.holds.value(it.key());
        const double left = std::max(0.0, holds - others);
        // A restore is asked of the return as it stands in the bin; with no other return in the way,
        // only the bill can make room for it.
        if (restoring && otherTakers.isEmpty())
            throw DocConflictError(billBelowOnRestoreMessage.toString().arg(billLabel, billNumber, calc::qtyStr(holds),
                                                                            name, calc::qtyStr(mine)),
                                   after.billId)
                .onItem(itemId, batchNo);
        throw DocConflictError((restoring ? leftOnRestoreMessage : leftToTakeBackMessage)
                                   .toString()
                                   .arg(billLabel, billNumber, calc::qtyStr(left), name),
                               QStringList{after.billId} + (restoring ? idsOf(otherTakers) : QStringList()))
            .onItem(itemId, batchNo);
    }

    refuseBeyondTotal(docId, before, after, write);
}

void refuseReturnsBeyondBill(Db& db, const Doc& doc)
{
    const BillReturns after = billReturns(db, doc);
    if (after.billId.isEmpty())
        return;
    refuseReturnsBeyondBill(db, doc.id, billReturns(db, after.billId), after, ReturnsWrite::save);
}

void refuseReturnsBeyondBill(Db& db, const QString& docId, ReturnsWrite write)
{
    const std::optional<Row> row = db.one(QStringLiteral("SELECT type, ref_doc_id FROM documents WHERE id = ?"), {docId});
    if (!row)
        return;
    const QVariant ref = row->value(u"ref_doc_id");
    const std::optional<QString> billId =
        billOf(db, docId, DocType::of(row->value(u"type").toString()),
               models::isNull(ref) ? std::nullopt : std::optional<QString>(ref.toString()));
    if (!billId)
        return;
    // A delete or cancel is checked against the documents as they stand; a restore against the
    // document still in the bin, whether its row was brought back already (inside the restore) or not.
    const bool restoring = write == ReturnsWrite::restore;
    const BillReturns before =
        billReturns(db, *billId, restoring ? std::optional<Counted>(Counted{docId, false}) : std::nullopt);
    const BillReturns after = billReturns(db, *billId, Counted{docId, restoring});
    refuseReturnsBeyondBill(db, docId, before, after, write);
    if (restoring && *billId != docId)
        if (const std::optional<Doc> back = readDoc(db, docId))
            refuseReturnBeyondLeft(db, *back, write);
}

QList<Charge> chargesLeftToTakeBack(const BillReturns& returns, const QList<Charge>& billCharges)
{
    const ExtrasBack back = extrasBack(returns);
    QList<Charge> out;
    for (qsizetype i = 0; i < billCharges.size(); ++i) {
        const Charge& charge = billCharges[i];
        // The bill's charges come first among its extras, in its order.
        const double left = i < returns.extras.size() ? back.valueLeft(returns, i) : charge.amount;
        if (std::abs(left) <= 0.005)
            continue;
        out << charge;
        out.last().amount = left;
    }
    return out;
}

std::optional<Doc> readDoc(Db& db, const QString& id)
{
    const std::optional<Row> row = db.one(QStringLiteral("SELECT * FROM documents WHERE id = ?"), {id});
    if (!row)
        return std::nullopt;
    QList<DocLine> lines;
    db.each(QStringLiteral("SELECT * FROM document_lines WHERE document_id = ? AND deleted_at IS NULL ORDER BY sort"),
            {id}, [&](const Row& line) { lines << DocLine::fromRow(line); });
    return Doc::fromRow(*row, std::move(lines));
}

void readTakenLines(Db& db, BillReturns& returns)
{
    for (auto& taken : returns.returns) {
        taken.lines.clear();
        db.each(QStringLiteral("SELECT * FROM document_lines WHERE document_id = ? AND deleted_at IS NULL "
                               "AND item_id IS NOT NULL ORDER BY sort"),
                {taken.docId}, [&](const Row& row) { taken.lines << DocLine::fromRow(row); });
    }
}

QList<DocLine> linesLeftToTakeBack(const BillReturns& returns, const QList<DocLine>& billLines,
                                   QList<QList<double>>* discountShares)
{
    if (discountShares) {
        discountShares->clear();
        for (const auto& taken : returns.returns)
            discountShares->append(QList<double>(taken.lines.size(), 0.0));
    }
    if (returns.returns.isEmpty())
        return billLines;
    // What is left by key is what the rule lets the next return take; the free part of it is what
    // came free and did not go back yet, so that no paid unit is paid back twice.
    QMap<QString, double> unitsLeft = returns.billLive ? returns.holds : QMap<QString, double>();
    QMap<QString, double> freeLeft;
    QMap<QString, QSet<QString>> serialsBack;
    const auto keysOf = [](const DocLine& line) { return unitKeys(*line.itemId, line.batchNo.value_or(QString())); };
    for (const DocLine& line : billLines)
        if (line.itemId)
            for (const QString& key : keysOf(line))
                freeLeft[key] += line.freeQty;
    for (const auto& taken : returns.returns) {
        for (auto it = taken.units.cbegin(); it != taken.units.cend(); ++it)
            unitsLeft[it.key()] -= it.value();
        for (auto it = taken.free.cbegin(); it != taken.free.cend(); ++it)
            freeLeft[it.key()] -= it.value();
        for (auto it = taken.serials.cbegin(); it != taken.serials.cend(); ++it)
            serialsBack[it.key()].unite(*it);
    }

    // What each of the bill's lines still holds, once every returned line is counted against the lines
    // it was charged on, and the rupee discount those returns took of it.
    struct Room {
        double paid = 0;
        double free = 0;
        QStringList serials;
        double discountTaken = 0;
    };
    QList<Room> rooms;
    for (const DocLine& line : billLines)
        rooms << Room{line.qty, line.freeQty, line.serialList(), 0};
    const auto unitValue = [](const DocLine& line) { return line.qty > sameUnits ? line.taxable / line.qty : 0.0; };
    for (qsizetype k = 0; k < returns.returns.size(); ++k) {
        const auto& taken = returns.returns[k];
        for (qsizetype j = 0; j < taken.lines.size(); ++j) {
            const DocLine& back = taken.lines[j];
            const QString batchNo = back.batchNo.value_or(QString()).trimmed();
            const QStringList serials = back.serialList();
            QList<qsizetype> from;
            for (qsizetype i = 0; i < billLines.size(); ++i)
                if (billLines[i].itemId == back.itemId
                    && (batchNo.isEmpty() || billLines[i].batchNo.value_or(QString()).trimmed() == batchNo))
                    from << i;
            const auto holdsSerials = [&](qsizetype i) {
                return std::count_if(serials.cbegin(), serials.cend(),
                                     [&](const QString& s) { return rooms[i].serials.contains(s); });
            };
            const auto samePrice = [&](qsizetype i) {
                const DocLine& b = billLines[i];
                return std::abs(b.rate - back.rate) < sameUnits && b.priceInclTax == back.priceInclTax
                       && std::abs(b.taxRate - back.taxRate) < sameUnits;
            };
            // Whole paise between what a unit of the line and of the returned line cost after their own
            // discounts: of two lines at its price, the one with the same discount is the one it came from.
            const auto priceGap = [&](qsizetype i) {
                const DocLine& b = billLines[i];
                if (!samePrice(i) || b.qty <= sameUnits || back.qty <= sameUnits)
                    return 0.0;
                return std::floor(std::abs((b.gross - b.discount) / b.qty - (back.gross - back.discount) / back.qty) * 100
                                  + 1e-6);
            };
            std::stable_sort(from.begin(), from.end(), [&](qsizetype a, qsizetype b) {
                return std::make_tuple(holdsSerials(a), samePrice(a), -priceGap(a), unitValue(billLines[a]))
                       > std::make_tuple(holdsSerials(b), samePrice(b), -priceGap(b), unitValue(billLines[b]));
            });
            double free = back.freeQty;
            double paidBack = back.qty;
            // The rupee discount a part carries is its share of what the earlier parts left of the line's,
            // whatever the owner typed on it: a fee kept back on one part is no discount taken from the next.
            const auto takeDiscount = [&](qsizetype i, double units) {
                Room& room = rooms[i];
                const double discountLeft = std::max(0.0, billLines[i].discountAmt - room.discountTaken);
                if (units <= 0 || discountLeft <= 0)
                    return;
                const double share =
                    units >= room.paid - sameUnits ? discountLeft : calc::round2(discountLeft * units / room.paid);
                room.discountTaken += share;
                if (discountShares)
                    (*discountShares)[k][j] += share;
            };
            // Each phone goes back from the line it was sold on, one unit each, at that line's price.
            for (const QString& serial : serials) {
                for (qsizetype i : std::as_const(from)) {
                    if (!rooms[i].serials.removeOne(serial))
                        continue;
                    Room& room = rooms[i];
                    const bool paidUnit = paidBack >= 1 - sameUnits || free < 1 - sameUnits;
                    (paidUnit ? paidBack : free) -= 1;
                    if (paidUnit && room.paid >= 1 - sameUnits) {
                        takeDiscount(i, 1);
                        room.paid -= 1;
                    } else if (room.free >= 1 - sameUnits) {
                        room.free -= 1;
                    } else {
                        room.paid -= 1;
                    }
                    break;
                }
            }
            paidBack = std::max(0.0, paidBack);
            free = std::max(0.0, free);
            for (qsizetype i : std::as_const(from)) {
                const double t = std::min(free, rooms[i].free);
                rooms[i].free -= t;
                free -= t;
            }
            double paid = paidBack + std::max(0.0, free);
            for (qsizetype i : std::as_const(from)) {
                const double t = std::min(paid, rooms[i].paid);
                if (t <= 0)
                    continue;
                const double units = std::min(t, paidBack);
                takeDiscount(i, units);
                rooms[i].paid -= t;
                paid -= t;
                paidBack -= units;
            }
            for (qsizetype i : std::as_const(from)) {
                const double t = std::min(paid, rooms[i].free);
                rooms[i].free -= std::max(0.0, t);
                paid -= std::max(0.0, t);
            }
        }
    }
    const bool counted = std::any_of(returns.returns.cbegin(), returns.returns.cend(),
                                     [](const auto& t) { return !t.lines.isEmpty(); });

    const ExtrasBack extras = extrasBack(returns);
    // The bill's lines without an item follow its charges among its extras, in its order.
    qsizetype extraAt = std::count_if(returns.extras.cbegin(), returns.extras.cend(),
                                      [](const Extra& e) { return e.key.startsWith(extrasKey(true, QString())); });
    QList<DocLine> out;
    for (qsizetype at = 0; at < billLines.size(); ++at) {
        const DocLine& line = billLines[at];
        if (!line.itemId) {
            if (const std::optional<DocLine> offered = extraLeft(returns, extras, extraAt++, line))
                out << *offered;
            continue;
        }
        const QStringList keys = keysOf(line);
        const Room& room = rooms[at];
        double units = counted ? std::max(0.0, room.paid) + std::max(0.0, room.free) : line.qty + line.freeQty;
        double free = counted ? std::max(0.0, room.free) : line.freeQty;
        for (const QString& key : keys) {
            units = std::min(units, unitsLeft.value(key));
            free = std::min(free, freeLeft.value(key));
        }
        QStringList serials;
        const QStringList onLine = line.serialList();
        for (const QString& serial : onLine)
            if (!serialsBack.value(*line.itemId).contains(serial))
                serials << serial;
        if (!onLine.isEmpty())
            units = std::min(units, static_cast<double>(serials.size()));
        if (units <= sameUnits)
            continue;
        free = std::clamp(free, 0.0, units);
        const double qty = std::clamp(units - free, 0.0, line.qty);
        serials = serials.mid(0, static_cast<qsizetype>(std::lround(qty + free)));
        for (const QString& key : keys) {
            unitsLeft[key] -= qty + free;
            freeLeft[key] -= free;
        }
        for (const QString& serial : std::as_const(serials))
            serialsBack[*line.itemId].insert(serial);

        DocLine offered = line;
        // A discount in rupees belongs to the quantity it was given on: what the returns left of it,
        // all of it for everything the line has left.
        if (line.discountAmt > 0 && line.qty > sameUnits) {
            const double paidLeft = counted ? std::max(0.0, room.paid) : line.qty;
            const double discountLeft =
                counted ? std::max(0.0, line.discountAmt - room.discountTaken) : line.discountAmt * paidLeft / line.qty;
            offered.discountAmt = paidLeft > sameUnits && qty < paidLeft - sameUnits
                                      ? calc::round2(discountLeft * qty / paidLeft)
                                      : calc::round2(discountLeft);
        }
        offered.qty = qty;
        offered.freeQty = free;
        if (!onLine.isEmpty())
            offered.serials = serials.join(u',');
        out << offered;
    }
    return out;
}

} // namespace posting
