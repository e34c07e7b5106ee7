// A return takes back no more than its live bill holds: one rule, checked at every write of either side.
#include "data/repo_posting.h"

#include "core/calc.h"
#include "core/db.h"
#include "core/errors.h"

#include <algorithm>
#include <cmath>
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
constexpr QStringView extraTakenFromBillMessage = u"%1 %2 gives back %3 of this bill. Take it off that return first.";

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

// How many times the returns give back each line without an item and each charge of the live bill beyond
// what it holds of them; those that stand on none of the bill's, as it was or is, are free.
QMap<QString, int> extrasOver(const posting::BillReturns& r, const QMap<QString, int>& billWas)
{
    QMap<QString, int> out;
    if (!r.billLive)
        return out;
    for (const auto& taken : r.returns)
        for (auto it = taken.extras.cbegin(); it != taken.extras.cend(); ++it)
            if (r.extras.contains(it.key()) || billWas.contains(it.key()))
                out[it.key()] += it.value();
    for (auto it = out.begin(); it != out.end(); ++it)
        it.value() = std::max(0, it.value() - r.extras.value(it.key()));
    return out;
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
void countExtra(posting::BillReturns& out, posting::BillReturns::Taken* taken, bool charge, const QString& name,
                double amount)
{
    const QString key = posting::extrasKey(charge, name, amount);
    ++(taken ? taken->extras : out.extras)[key];
    // The bill's own words name it; a return's only where the bill has none.
    if (!taken || !out.names.contains(key))
        out.names.insert(key, name.trimmed());
}

// How many of each line without an item and each charge the live returns gave back.
QMap<QString, int> extrasTaken(const posting::BillReturns& r)
{
    QMap<QString, int> out;
    for (const auto& taken : r.returns)
        for (auto it = taken.extras.cbegin(); it != taken.extras.cend(); ++it)
            out[it.key()] += it.value();
    return out;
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

} // namespace

namespace posting {

QStringList unitKeys(const QString& itemId, const QString& batchNo)
{
    QStringList keys{itemId};
    if (const QString batch = batchNo.trimmed(); !batch.isEmpty())
        keys << keyOf(itemId, batch);
    return keys;
}

QString extrasKey(bool charge, const QString& name, double amount)
{
    const QString kind = charge ? QStringLiteral("\x1e" "charge\x1f") : QStringLiteral("\x1e" "line\x1f");
    return kind + name.simplified().toCaseFolded() + u'\x1f' + QString::number(calc::round2(amount), 'f', 2);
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
                           "COALESCE(l.rate, 0) AS rate "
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
                        countExtra(out, taken, true, charge.name, charge.amount);
                }
                if (models::isNull(c[11].second))
                    return;
                if (models::isNull(c[5].second)) {
                    countExtra(out, taken, false, c[6].second.toString(), models::d(c[13].second));
                    return;
                }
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
    // The item's own name, as the stored lines are read; the line's where the item is gone.
    const auto each = [&](BillReturns::Taken* taken) {
        for (const Charge& charge : doc.charges)
            countExtra(out, taken, true, charge.name, charge.amount);
        for (const DocLine& line : doc.lines) {
            if (!line.itemId) {
                countExtra(out, taken, false, line.name, line.rate);
                continue;
            }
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

    // A bill edited so that it no longer has a line or charge its returns gave back is below them.
    const QMap<QString, int> extrasWas = extrasOver(before, before.extras);
    const QMap<QString, int> extrasNow = extrasOver(after, before.billLive ? before.extras : QMap<QString, int>());
    for (auto it = extrasNow.cbegin(); it != extrasNow.cend(); ++it) {
        if (it.value() <= extrasWas.value(it.key()))
            continue;
        const QString name = after.names.value(it.key());
        const auto givesIt = [&](const BillReturns::Taken& t) { return t.extras.value(it.key()) > 0; };
        if (onBill) {
            const auto last = std::find_if(after.returns.crbegin(), after.returns.crend(), givesIt);
            throw DocConflictError(extraTakenFromBillMessage.toString().arg(label(last->type), last->number, name),
                                   last->docId);
        }
        const auto other = std::find_if(after.returns.cbegin(), after.returns.cend(),
                                        [&](const BillReturns::Taken& t) { return t.docId != docId && givesIt(t); });
        if (other == after.returns.cend())
            throw DocConflictError(extraOnceMessage.toString().arg(name, billLabel, billNumber), after.billId);
        throw DocConflictError((restoring ? extraGivenBackOnRestoreMessage : extraGivenBackMessage)
                                   .toString()
                                   .arg(name, billLabel, billNumber, label(other->type), other->number),
                               other->docId);
    }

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
    QMap<QString, int> extrasBack = extrasTaken(returns);
    QList<Charge> out;
    for (const Charge& charge : billCharges)
        if (--extrasBack[extrasKey(true, charge.name, charge.amount)] < 0)
            out << charge;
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

    QMap<QString, int> extrasBack = extrasTaken(returns);
    QList<DocLine> out;
    for (qsizetype at = 0; at < billLines.size(); ++at) {
        const DocLine& line = billLines[at];
        if (!line.itemId) {
            // Goes back whole, once, whichever return took it.
            if (--extrasBack[extrasKey(false, line.name, line.rate)] < 0)
                out << line;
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
