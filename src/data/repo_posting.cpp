// Saving a document: the one write path of every bill, return, order and counter sale.
#include "data/repo.h"
#include "data/repo_checks.h"
#include "data/repo_posting.h"
#include "data/return_share.h"

#include "core/calc.h"
#include "core/errors.h"
#include "core/i18n.h"
#include "core/i18n_messages.h"
#include "core/schema.h"
#include "core/storedfigures.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

const QString purchaseKind = DocType(DocType::purchase).code();

// Two unit costs count as the same when they differ by less than this.
constexpr double sameCost = 1e-9;

// The items that a save reads, each once, with the columns posting uses and without their stock.
class ItemCache {
public:
    explicit ItemCache(Db& db) : db_(db) {}

    const Item* get(const std::optional<QString>& id)
    {
        if (!id || id->isEmpty())
            return nullptr;
        auto it = items_.find(*id);
        if (it == items_.end()) {
            const auto row = db_.one(selectOne, {*id});
            it = items_.insert(*id, row ? std::optional<Item>(fromRow(*row)) : std::nullopt);
        }
        return it->has_value() ? &**it : nullptr;
    }

    // The item when it is a stock-tracked product: only such lines are posted.
    const Item* stocked(const std::optional<QString>& id)
    {
        const Item* item = get(id);
        return item && item->type != u"service" && item->trackStock ? item : nullptr;
    }

private:
    static inline const QString selectOne = QStringLiteral(
        "SELECT id, type, sale_price, purchase_price, tax_rate, cess_rate, purchase_incl_tax, track_stock, "
        "track_batch, avg_cost FROM items WHERE id = ?");

    // The item from a row of selectOne, read by position.
    static Item fromRow(const Row& row)
    {
        const auto& c = row.columns();
        const auto text = [&](std::size_t i) { return c[i].second.toString(); };
        const auto real = [&](std::size_t i) { return models::d(c[i].second); };
        const auto flag = [&](std::size_t i) { return models::b(c[i].second); };
        return Item{.id = text(0),
                    .type = text(1),
                    .salePrice = real(2),
                    .purchasePrice = real(3),
                    .taxRate = real(4),
                    .cessRate = real(5),
                    .purchaseInclTax = flag(6),
                    .trackStock = flag(7),
                    .trackBatch = flag(8),
                    .avgCost = real(9)};
    }

    Db& db_;
    QHash<QString, std::optional<Item>> items_;
};

// A number the series gave (the editor's or the counter's next number), not one the user typed.
bool isAutomaticNumber(const Doc& doc)
{
    return doc.seq > 0 && doc.number == posting::numbered(doc.prefix, doc.seq);
}

// The position in its series of a typed number: the value of the digits it ends in, 0 when it
// ends in none. Throws ValidationError when they are too large to hold.
int trailingSeq(const QString& number)
{
    qsizetype start = number.size();
    while (start > 0 && number.at(start - 1).isDigit() && number.at(start - 1).unicode() < 128)
        --start;
    QStringView digits = QStringView(number).mid(start);
    while (digits.size() > 1 && digits.front() == u'0')
        digits = digits.mid(1);
    if (digits.isEmpty())
        return 0;
    bool ok = false;
    const qlonglong value = digits.size() <= 18 ? digits.toLongLong(&ok) : 0;
    if (!ok || value > std::numeric_limits<int>::max())
        throw ValidationError(QStringLiteral("The number %1 ends in too large a figure").arg(number));
    return int(value);
}

QString paymentDirection(DocType type)
{
    switch (type) {
    case DocType::saleReturn:
    case DocType::purchase:
    case DocType::purchaseOrder:
        return QStringLiteral("out");
    default:
        return QStringLiteral("in");
    }
}

bool isConvertedChallan(const Doc& doc)
{
    return doc.type == DocType::challan && doc.status == u"converted";
}

// Whether the document's lines move stock: a stock effect, a challan only where challans reduce
// stock, and never a challan already converted, whose goods left with the document made from it.
bool movesStock(const Doc& doc, const Business& business)
{
    if (doc.type.stockEffect() == 0 || isConvertedChallan(doc))
        return false;
    return doc.type != DocType::challan || business.challanReducesStock();
}

} // namespace

// ---- shared internals ------------------------------------------------------------------------

namespace posting {

QString numbered(const QString& prefix, qint64 seq)
{
    const QString text = QString::number(seq);
    return prefix.isEmpty() ? text : prefix + u'-' + text;
}

QMap<QString, double> storedCosts(Db& db, const QString& docId)
{
    QMap<QString, double> out;
    db.each(QStringLiteral("SELECT item_id, rate FROM stock_moves WHERE doc_id = ? AND kind = ? AND qty > 0 "
                           "AND deleted_at IS NULL ORDER BY rowid"),
            {docId, purchaseKind}, [&](const Row& row) {
                const auto& c = row.columns();
                out.insert(c[0].second.toString(), models::d(c[1].second));
            });
    return out;
}

void unpost(Db& db, const QString& docId, bool keepLines)
{
    db.exec(QStringLiteral("DELETE FROM stock_moves WHERE doc_id = ?"), {docId});
    if (!keepLines)
        db.exec(QStringLiteral("DELETE FROM document_lines WHERE document_id = ?"), {docId});
    db.exec(QStringLiteral("DELETE FROM loyalty_txns WHERE doc_id = ?"), {docId});
}

} // namespace posting

namespace {

// The refusals of a serial number that another document moves: sold after this one, sold before it
// and not come back, brought in next to it with no sale between.
constexpr QStringView soldAgainMessage = u"Serial %1 was sold again on %2 %3. Take it off that bill first.";
constexpr QStringView soldAlreadyMessage = u"Serial %1 was sold already on %2 %3 and has not come back. "
                                            u"Take it off this bill.";
constexpr QStringView inStockMessage = u"Serial %1 is in stock already from %2 %3. Take it off one of the two bills first.";
// The refusals of a write that takes a serial number off a document (a delete, a cancel, an edit) and
// would leave the other documents out of step: one that took it out again after this one brought it
// in, or one that brought it in again after this one took it out.
constexpr QStringView wentOutAgainMessage = u"Serial %1 went out again on %2 %3 after this bill brought it in. "
                                             u"Take it off that bill first.";
constexpr QStringView cameInAgainMessage = u"Serial %1 came in again on %2 %3 after this bill took it out. "
                                            u"Take it off that bill first.";
// A serial number added to stock by hand (no bill) that a bill brings in once more.
constexpr QStringView inStockByHandMessage = u"Serial %1 is in stock already, added without a bill. Take it off this bill.";
// A phone a kit took from the shelf, on a bill that takes it out once more; or taken off the bill that
// brought it in, which would leave the kit holding a phone that never came.
constexpr QStringView inKitMessage = u"Serial %1 went into a kit and has not come back. Take it off this bill.";
constexpr QStringView inKitAfterMessage = u"Serial %1 went into a kit after this bill brought it in. Keep it on this bill.";
// The same on a return, which is no bill.
constexpr QStringView soldAlreadyOnReturnMessage = u"Serial %1 was sold already on %2 %3 and has not come back. "
                                                    u"Take it off this return.";
constexpr QStringView inStockByHandOnReturnMessage =
    u"Serial %1 is in stock already, added without a bill. Take it off this return.";
constexpr QStringView inKitOnReturnMessage = u"Serial %1 went into a kit and has not come back. Take it off this return.";
// Several serial numbers refused alike, named at once: the documents in the way go with the refusal.
constexpr QStringView manySoldAlreadyMessage = u"Serials %1 were sold already and have not come back. Take them off this bill.";
constexpr QStringView manySoldAlreadyOnReturnMessage =
    u"Serials %1 were sold already and have not come back. Take them off this return.";
constexpr QStringView manyInStockMessage = u"Serials %1 are in stock already. Take them off this bill.";
constexpr QStringView manyInStockOnReturnMessage = u"Serials %1 are in stock already. Take them off this return.";
constexpr QStringView manyInKitMessage = u"Serials %1 went into a kit and have not come back. Take them off this bill.";
constexpr QStringView manyInKitOnReturnMessage =
    u"Serials %1 went into a kit and have not come back. Take them off this return.";
// Several serial numbers another document moved since, named at once: on one document, named with
// them; on several, each of which goes with the refusal.
constexpr QStringView manySoldAgainMessage = u"Serials %1 were sold again on %2 %3. Take them off that bill first.";
constexpr QStringView manySoldAgainOnBillsMessage =
    u"Serials %1 were sold again on other bills. Take them off those bills first.";
constexpr QStringView manyWentOutAgainMessage = u"Serials %1 went out again on %2 %3 after this bill brought them in. "
                                                 u"Take them off that bill first.";
constexpr QStringView manyWentOutAgainOnBillsMessage =
    u"Serials %1 went out again on other bills after this bill brought them in. Take them off those bills first.";
constexpr QStringView manyCameInAgainMessage = u"Serials %1 came in again on %2 %3 after this bill took them out. "
                                                u"Take them off that bill first.";
constexpr QStringView manyCameInAgainOnBillsMessage =
    u"Serials %1 came in again on other bills after this bill took them out. Take them off those bills first.";
constexpr QStringView manyInKitAfterMessage =
    u"Serials %1 went into a kit after this bill brought them in. Keep them on this bill.";
// One serial number on two lines of a bill, or twice on one line.
constexpr QStringView repeatedSerialMessage = u"Serial %1 is on this bill twice. Enter it once.";

// One live document's move of a serial number: in (effect +1) or out (-1).
struct SerialMove {
    QString docId;
    QString type;
    QString number;
    int effect = 0;
};

// The live row of a serial number (the first made, where old files hold more than one).
struct SerialRow {
    QString id;
    QString status;
    QVariant inDoc;
    QVariant outDoc;
    // Added to stock by hand: no document, live or in the bin, brought it in.
    bool byHand = false;
};

// Where one serial number stands among its live documents, whatever the order they were entered in:
// the documents that bring it in and that take it out (each in the order it was made, which only
// picks the ones a row or a refusal names), the kits it went into, and its row.
struct SerialTally {
    QList<SerialMove> ins;
    QList<SerialMove> outs;
    std::optional<SerialRow> row;
    // A kit's assembly that took the phone off the shelf leaves its row marked used for good: each such
    // row is one out, as a sale is, and one in where it had been added by hand.
    qsizetype kitUses = 0;
    qsizetype kitUsesByHand = 0;

    [[nodiscard]] bool byHand() const { return row && row->byHand; }
    // How many more times it came in than went out: 1 in stock, 0 gone, -1 sold with nothing to bring it in.
    [[nodiscard]] qsizetype balance() const
    {
        return ins.size() + (byHand() ? 1 : 0) + kitUsesByHand - outs.size() - kitUses;
    }
    // The documents' ins that no kit took: what the live row stands on.
    [[nodiscard]] qsizetype insLeft() const { return ins.size() - (kitUses - kitUsesByHand); }
    // A purchase or a hand entry brought it in, or it was on the shelf when a kit took it. Until then
    // one sale may come before the bill that brings the phone in (it arrived, the supplier's bill comes
    // later); from then on it never goes out more often than it came in.
    [[nodiscard]] bool bought() const
    {
        return byHand() || kitUses > 0
            || std::any_of(ins.cbegin(), ins.cend(), [](const SerialMove& m) { return m.type == purchaseKind; });
    }
    [[nodiscard]] bool sound() const { return balance() <= 1 && balance() >= (bought() ? 0 : -1); }
};

// The lines of live documents that move the serial numbers of a stock-tracked item, in the order the
// documents were first made, which saving or restoring one keeps. A converted challan whose goods a
// live document made from it carries moves nothing of its own: that document does.
// ?1 is the item; ?2 to ?4 a document read as already back from the bin (posting::Comeback: its id,
// the status it comes back with, the source it marks converted), null for none.
const QString serialMovesSql = QStringLiteral(
    "SELECT d.id, d.type, d.number, l.serials FROM document_lines l JOIN documents d ON d.id = l.document_id "
    "JOIN items i ON i.id = l.item_id "
    "WHERE l.item_id = ?1 AND l.serials IS NOT NULL AND l.serials != '' AND (d.deleted_at IS NULL OR d.id = ?2) "
    "AND (CASE d.id WHEN ?2 THEN ?3 ELSE d.status END) != 'cancelled' AND i.type != 'service' AND i.track_stock "
    "AND NOT (d.type = 'delivery_challan' AND (CASE d.id WHEN ?2 THEN ?3 WHEN ?4 THEN 'converted' ELSE d.status END) "
    "= 'converted' AND EXISTS (SELECT 1 FROM documents c WHERE c.ref_doc_id = d.id "
    "AND (c.deleted_at IS NULL OR c.id = ?2) AND (CASE c.id WHEN ?2 THEN ?3 ELSE c.status END) != 'cancelled' "
    "AND c.type NOT IN ('sale_return', 'purchase_return'))) "
    "AND %1 ORDER BY d.created_at, d.rowid, l.sort");

// Up to this many serial numbers are looked for one by one in each line's text; more (a purchase of a
// whole carton) go as one JSON list, which costs a parse per line but keeps the statement small.
constexpr qsizetype serialsByName = 32;

QString jsonList(const QSet<QString>& serials)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(serials.values())).toJson(QJsonDocument::Compact));
}

// Where each of the item's serial numbers stands, by serial. Only lines whose text holds one of them
// are read: a model sold thousands of times must not make every sale read all its past lines.
QHash<QString, SerialTally> serialTallies(Db& db, const QString& itemId, const QSet<QString>& serials,
                                          const posting::Comeback& comeback)
{
    QHash<QString, SerialTally> out;
    if (serials.isEmpty())
        return out;
    const auto orNull = [](const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); };
    QVariantList args{itemId, orNull(comeback.docId), orNull(comeback.status), orNull(comeback.markedSource)};
    QString holds;
    if (serials.size() <= serialsByName) {
        QStringList terms;
        for (const QString& serial : serials) {
            terms << QStringLiteral("instr(l.serials, ?) > 0");
            args << serial;
        }
        holds = u'(' + terms.join(QStringLiteral(" OR ")) + u')';
    } else {
        holds = QStringLiteral("EXISTS (SELECT 1 FROM json_each(?) j WHERE instr(l.serials, j.value) > 0)");
        args << jsonList(serials);
    }
    // Each document counts once for a serial number, however many of its lines name it.
    QHash<QString, QSet<QString>> counted;
    db.each(serialMovesSql.arg(holds), args, [&](const Row& row) {
        const DocType type = DocType::of(row.value(u"type").toString());
        if (type.stockEffect() == 0)
            return;
        const QString docId = row.value(u"id").toString();
        const DocLine line{.serials = row.value(u"serials").toString()};
        for (const QString& serial : line.serialList()) {
            if (!serials.contains(serial) || counted[serial].contains(docId))
                continue;
            counted[serial].insert(docId);
            SerialTally& tally = out[serial];
            (type.stockEffect() > 0 ? tally.ins : tally.outs)
                .append({docId, type.code(), row.value(u"number").toString(), type.stockEffect()});
        }
    });
    db.each(QStringLiteral("SELECT s.id, s.serial, s.status, s.in_doc_id, s.out_doc_id, "
                           "(s.in_doc_id IS NULL OR s.in_doc_id = '') AS no_doc, "
                           "(s.in_doc_id IS NULL OR s.in_doc_id = '' OR NOT EXISTS (SELECT 1 FROM documents d "
                           "WHERE d.id = s.in_doc_id)) AS by_hand FROM serials s WHERE s.item_id = ? "
                           "AND s.deleted_at IS NULL AND s.serial IN (SELECT value FROM json_each(?)) "
                           "ORDER BY s.created_at, s.rowid"),
            {itemId, jsonList(serials)}, [&](const Row& row) {
                SerialTally& tally = out[row.value(u"serial").toString()];
                // A kit's phone that a bill brought in stays one that a bill brought in when that bill
                // is gone: the kit still took it, and the bill's other live moves say the rest.
                if (row.value(u"status").toString() == u"used") {
                    ++tally.kitUses;
                    if (models::b(row.value(u"no_doc")))
                        ++tally.kitUsesByHand;
                    return;
                }
                if (tally.row)
                    return;
                tally.row = SerialRow{.id = row.value(u"id").toString(),
                                      .status = row.value(u"status").toString(),
                                      .inDoc = row.value(u"in_doc_id"),
                                      .outDoc = row.value(u"out_doc_id"),
                                      .byHand = models::b(row.value(u"by_hand"))};
            });
    return out;
}

// Sets the row of one serial number to where it stands: in stock when its live documents (and a hand
// entry) bring it in more often than they and the kits take it out, sold otherwise, naming the last
// document made that brought it in and, when sold, the last that took it out. A row that no live
// document brings in any more (beyond what kits took) is marked deleted once nothing takes it out
// either; a hand entry stays. A kit's used row stays as it is, and the phone bought again after it
// gets a row of its own.
void settleSerial(Db& db, const QString& businessId, const QString& itemId, const QString& serial,
                  const SerialTally& tally)
{
    const std::optional<SerialRow>& row = tally.row;
    const qsizetype insLeft = tally.insLeft();
    // Sold with no row and no document bringing it in (stock entered without serial numbers), or in a
    // kit with nothing bringing it in again: there is nothing to mark.
    if (!row && insLeft <= 0)
        return;
    if (row && !row->byHand && insLeft <= 0 && tally.outs.isEmpty()) {
        db.exec(QStringLiteral("UPDATE serials SET deleted_at = ? WHERE id = ?"), {db::nowIso(), row->id});
        return;
    }
    const bool sold = tally.balance() < 1;
    const QString status = sold ? QStringLiteral("sold") : QStringLiteral("in_stock");
    // A hand entry keeps its mark; a bill sold with the bill that brought it in gone still says where it came from.
    const QVariant inDoc = row && (row->byHand || insLeft <= 0) ? row->inDoc : QVariant(tally.ins.last().docId);
    const QVariant outDoc = sold && !tally.outs.isEmpty() ? QVariant(tally.outs.last().docId) : QVariant();
    if (!row) {
        db.insert(QStringLiteral("serials"),
                  Row{{QStringLiteral("business_id"), businessId},
                      {QStringLiteral("item_id"), itemId},
                      {QStringLiteral("serial"), serial},
                      {QStringLiteral("status"), status},
                      {QStringLiteral("in_doc_id"), inDoc},
                      {QStringLiteral("out_doc_id"), outDoc}},
                  false);
        return;
    }
    if (row->status == status && row->inDoc.toString() == inDoc.toString() && row->outDoc.toString() == outDoc.toString())
        return;
    db.update(QStringLiteral("serials"), row->id,
              Row{{QStringLiteral("status"), status},
                  {QStringLiteral("in_doc_id"), inDoc},
                  {QStringLiteral("out_doc_id"), outDoc}},
              false);
}

// Why a write on a document is refused for one serial number: the kind of refusal and the other
// document of the move it names, where it names one.
enum class Clash { soldAgain, soldAlready, inStock, inStockByHand, inKit, wentOutAgain, cameInAgain, inKitAfter };
struct SerialRefusal {
    Clash clash;
    QString serial;
    std::optional<SerialMove> other{};
};

// The message of one refusal in the words of the document refused: a return ("Take it off this
// return.") is no bill.
QStringView singleMessage(Clash clash, bool onReturn)
{
    switch (clash) {
    case Clash::soldAgain:
        return soldAgainMessage;
    case Clash::soldAlready:
        return onReturn ? soldAlreadyOnReturnMessage : soldAlreadyMessage;
    case Clash::inStock:
        return inStockMessage;
    case Clash::inStockByHand:
        return onReturn ? inStockByHandOnReturnMessage : inStockByHandMessage;
    case Clash::inKit:
        return onReturn ? inKitOnReturnMessage : inKitMessage;
    case Clash::wentOutAgain:
        return wentOutAgainMessage;
    case Clash::cameInAgain:
        return cameInAgainMessage;
    case Clash::inKitAfter:
        return inKitAfterMessage;
    }
    return {};
}

// The message naming several serial numbers refused alike. A kind that names the other document to
// mend first names it (%2 %3) when they all have the same one (oneOther), and says "other bills" when
// not.
QStringView manyMessage(Clash clash, bool onReturn, bool oneOther)
{
    switch (clash) {
    case Clash::soldAgain:
        return oneOther ? manySoldAgainMessage : manySoldAgainOnBillsMessage;
    case Clash::wentOutAgain:
        return oneOther ? manyWentOutAgainMessage : manyWentOutAgainOnBillsMessage;
    case Clash::cameInAgain:
        return oneOther ? manyCameInAgainMessage : manyCameInAgainOnBillsMessage;
    case Clash::soldAlready:
        return onReturn ? manySoldAlreadyOnReturnMessage : manySoldAlreadyMessage;
    case Clash::inStock:
    case Clash::inStockByHand:
        return onReturn ? manyInStockOnReturnMessage : manyInStockMessage;
    case Clash::inKit:
        return onReturn ? manyInKitOnReturnMessage : manyInKitMessage;
    case Clash::inKitAfter:
        return manyInKitAfterMessage;
    }
    return {};
}

// Whether the kind's message names the other document that is to be mended first.
bool namesTheOther(Clash clash)
{
    return clash == Clash::soldAgain || clash == Clash::wentOutAgain || clash == Clash::cameInAgain;
}

// Refusals alike when one message names them together.
bool alike(Clash a, Clash b)
{
    const auto group = [](Clash c) { return c == Clash::inStockByHand ? Clash::inStock : c; };
    return group(a) == group(b);
}

// A refusal naming the serial number and the document of the move ("... on %2 %3": its type's short
// label and its number, two values so that the label is translated), carrying that document's id.
DocConflictError clashWith(const SerialRefusal& r, bool onReturn)
{
    const QString message = singleMessage(r.clash, onReturn).toString();
    if (!r.other)
        return DocConflictError(message.arg(r.serial), QString(), r.serial);
    return DocConflictError(message.arg(r.serial, DocType::of(r.other->type).shortLabel(), r.other->number),
                            r.other->docId, r.serial);
}

// The refusal of a write for every serial number refused like the first, named at once, so that the
// owner takes them all off in one go; carries the other documents named and the first serial number.
DocConflictError clashesWith(const QList<SerialRefusal>& refusals, bool onReturn)
{
    const SerialRefusal& first = refusals.first();
    QStringList serials;
    QStringList others;
    for (const SerialRefusal& r : refusals) {
        if (!alike(r.clash, first.clash))
            continue;
        serials << r.serial;
        if (r.other && !others.contains(r.other->docId))
            others << r.other->docId;
    }
    const QStringView many = manyMessage(first.clash, onReturn, others.size() == 1);
    if (serials.size() == 1 || many.isEmpty())
        return clashWith(first, onReturn);
    if (namesTheOther(first.clash) && others.size() == 1)
        return DocConflictError(many.toString().arg(serials.join(QStringLiteral(", ")),
                                                    DocType::of(first.other->type).shortLabel(), first.other->number),
                                others, first.serial);
    return DocConflictError(many.toString().arg(serials.join(QStringLiteral(", "))), others, first.serial);
}

// The position of the document's move in the list; -1 when it has none.
qsizetype indexOf(const QList<SerialMove>& moves, const QString& docId)
{
    for (qsizetype i = 0; i < moves.size(); ++i)
        if (moves[i].docId == docId)
            return i;
    return -1;
}

// The last move made of a document other than docId; none when there is no other.
const SerialMove* lastOther(const QList<SerialMove>& moves, const QString& docId)
{
    for (qsizetype i = moves.size() - 1; i >= 0; --i)
        if (moves[i].docId != docId)
            return &moves[i];
    return nullptr;
}

std::optional<SerialMove> copyOf(const SerialMove* move)
{
    return move ? std::optional<SerialMove>(*move) : std::nullopt;
}

// Why the serial number's tally is unsound when the write on the document is what made it so: the
// document now moves it the wrong way too many times, or the write took off it a move the others
// needed (effect: the document type's, for a document that no longer moves it). None when it stands.
std::optional<SerialRefusal> unsound(const QString& serial, const SerialTally& tally, const QString& docId, int effect)
{
    if (tally.sound())
        return std::nullopt;
    if (tally.balance() > 1) {
        if (indexOf(tally.ins, docId) >= 0) {
            if (const SerialMove* other = lastOther(tally.ins, docId))
                return SerialRefusal{Clash::inStock, serial, *other};
            return SerialRefusal{Clash::inStockByHand, serial};
        }
        if (effect < 0 && indexOf(tally.outs, docId) < 0)
            if (const SerialMove* other = lastOther(tally.ins, docId))
                return SerialRefusal{Clash::cameInAgain, serial, *other};
        return std::nullopt;
    }
    if (const qsizetype at = indexOf(tally.outs, docId); at >= 0) {
        // A sale made after this one is named first: it is the one to take the phone off.
        if (at + 1 < tally.outs.size())
            return SerialRefusal{Clash::soldAgain, serial, tally.outs[at + 1]};
        if (const SerialMove* other = lastOther(tally.outs, docId))
            return SerialRefusal{Clash::soldAlready, serial, copyOf(other)};
        if (tally.kitUses > 0)
            return SerialRefusal{Clash::inKit, serial};
        return std::nullopt;
    }
    if (effect > 0 && indexOf(tally.ins, docId) < 0) {
        if (const SerialMove* other = lastOther(tally.outs, docId))
            return SerialRefusal{Clash::wentOutAgain, serial, *other};
        if (tally.kitUses > 0)
            return SerialRefusal{Clash::inKitAfter, serial};
    }
    return std::nullopt;
}

// Stands for a document not saved yet among the moves of a serial number.
const QString unsavedDocId = QStringLiteral("\x1funsaved");

} // namespace

namespace posting {

Serials serialsOn(const QList<DocLine>& lines)
{
    Serials out;
    for (const DocLine& line : lines)
        if (line.itemId)
            for (const QString& serial : line.serialList())
                out[*line.itemId].insert(serial);
    return out;
}

Serials storedSerials(Db& db, const QString& docId)
{
    QList<DocLine> lines;
    db.each(QStringLiteral("SELECT item_id, serials FROM document_lines WHERE document_id = ? AND item_id IS NOT NULL "
                           "AND serials IS NOT NULL AND serials != ''"),
            {docId}, [&](const Row& row) {
                lines.append(DocLine{.itemId = row.value(u"item_id").toString(), .serials = row.value(u"serials").toString()});
            });
    return serialsOn(lines);
}

QStringList repeatedSerials(const QList<DocLine>& lines)
{
    QStringList out;
    QHash<QString, QSet<QString>> seen;
    for (const DocLine& line : lines) {
        if (!line.itemId)
            continue;
        QSet<QString>& item = seen[*line.itemId];
        for (const QString& serial : line.serialList()) {
            if (item.contains(serial)) {
                if (!out.contains(serial))
                    out << serial;
            } else {
                item.insert(serial);
            }
        }
    }
    return out;
}

void refuseRepeatedSerials(const Doc& doc)
{
    const QStringList repeated = repeatedSerials(doc.lines);
    if (!repeated.isEmpty())
        throw DocConflictError(repeatedSerialMessage.toString().arg(repeated.first()), QString(), repeated.first());
}

void refuseSerialClash(Db& db, const QString& docId, DocType type, const Serials& serials, const Comeback& comeback)
{
    const int effect = type.stockEffect();
    if (effect == 0)
        return;
    QList<SerialRefusal> refused;
    for (auto it = serials.cbegin(); it != serials.cend(); ++it) {
        const QHash<QString, SerialTally> tallies = serialTallies(db, it.key(), *it, comeback);
        // In the order the owner reads them, not the hash's.
        QStringList ordered(it->cbegin(), it->cend());
        std::sort(ordered.begin(), ordered.end());
        for (const QString& serial : std::as_const(ordered))
            if (const auto t = tallies.constFind(serial); t != tallies.cend())
                if (std::optional<SerialRefusal> r = unsound(serial, *t, docId, effect))
                    refused << *r;
    }
    if (!refused.isEmpty())
        throw clashesWith(refused, type.isReturn());
}

QStringList serialsItMayMove(Db& db, const QString& docId, DocType type, const QString& itemId,
                             const QStringList& serials)
{
    const int effect = type.stockEffect();
    if (effect == 0 || serials.isEmpty())
        return serials;
    const QString self = docId.isEmpty() ? unsavedDocId : docId;
    const QHash<QString, SerialTally> tallies =
        serialTallies(db, itemId, QSet<QString>(serials.cbegin(), serials.cend()), {});
    QStringList out;
    for (const QString& serial : serials) {
        SerialTally tally = tallies.value(serial);
        QList<SerialMove>& moves = effect > 0 ? tally.ins : tally.outs;
        // The document moving it once more, as its save would, unless it moves it already.
        if (indexOf(tally.ins, self) < 0 && indexOf(tally.outs, self) < 0)
            moves.append({self, type.code(), QString(), effect});
        if (!unsound(serial, tally, self, effect))
            out << serial;
    }
    return out;
}

void settleSerials(Db& db, const QString& businessId, const Serials& serials)
{
    for (auto it = serials.cbegin(); it != serials.cend(); ++it) {
        const QHash<QString, SerialTally> tallies = serialTallies(db, it.key(), *it, {});
        for (const QString& serial : *it)
            settleSerial(db, businessId, it.key(), serial, tallies.value(serial));
    }
}

void refuseInBin(Db& db, const QString& docId)
{
    const auto row = db.one(QStringLiteral("SELECT deleted_at FROM documents WHERE id = ?"), {docId});
    if (row && !models::isNull(row->value(u"deleted_at")))
        throw ValidationError(inBinMessage.toString());
}

std::optional<Row> carrierOf(Db& db, const QString& challanId, const QString& self)
{
    // IS NOT: a document not saved yet (no id) is itself none of them.
    return db.one(QStringLiteral("SELECT id, type, number FROM documents WHERE ref_doc_id = ? AND id IS NOT ? AND deleted_at IS NULL "
                                 "AND status != 'cancelled' AND type NOT IN ('sale_return', 'purchase_return') "
                                 "ORDER BY created_at LIMIT 1"),
                  {challanId, self});
}

void refuseReconverted(Db& db, const Doc& doc, Carrying write)
{
    if (!doc.refDocId || doc.type.isReturn() || doc.isCancelled())
        return;
    const std::optional<Row> challan =
        db.one(QStringLiteral("SELECT type, number FROM documents WHERE id = ?"), {*doc.refDocId});
    if (!challan || DocType::of(challan->value(u"type").toString()) != DocType::challan)
        return;
    const std::optional<Row> carrier = carrierOf(db, *doc.refDocId, doc.id);
    if (!carrier)
        return;
    // The other document's kind is a value of its own ("Invoice" of "Invoice INV-3"), so that it is
    // translated with the message.
    const QString message = write == Carrying::restore
        ? QStringLiteral("Challan %1 was converted again, into %2 %3. Cancel or delete that one, then restore this one.")
        : QStringLiteral("Challan %1 is already converted, into %2 %3.");
    throw DocConflictError(message.arg(challan->value(u"number").toString(),
                                       DocType::of(carrier->value(u"type").toString()).shortLabel(),
                                       carrier->value(u"number").toString()),
                           carrier->value(u"id").toString());
}

std::optional<DocType> sourceToMark(Db& db, const Doc& doc)
{
    if (!doc.refDocId || doc.type.isReturn())
        return std::nullopt;
    const auto source = db.one(QStringLiteral("SELECT type, deleted_at FROM documents WHERE id = ?"), {*doc.refDocId});
    if (!source || !models::isNull(source->value(u"deleted_at")))
        return std::nullopt;
    const DocType sourceType = DocType::of(source->value(u"type").toString());
    if (!sourceType.canConvert())
        return std::nullopt;
    // A cancelled document carries no goods: its challan keeps them, open.
    if (sourceType == DocType::challan && doc.isCancelled())
        return std::nullopt;
    return sourceType;
}

QString comebackStatus(Db& db, const Doc& doc)
{
    // A challan whose goods left with a live document made from it while it sat in the bin comes back
    // converted, without stock of its own; one whose goods nobody carries any more comes back open and
    // takes them again.
    if (doc.type != DocType::challan || doc.isCancelled())
        return doc.status;
    return carrierOf(db, doc.id, doc.id) ? QStringLiteral("converted") : QStringLiteral("open");
}

void refuseComebackSerials(Db& db, const Doc& doc)
{
    // The serial numbers the restore's save settles: the document's own and those of the document it
    // was made from, whose goods it may carry again.
    Serials serials = serialsOn(doc.lines);
    if (doc.refDocId) {
        const Serials source = storedSerials(db, *doc.refDocId);
        for (auto it = source.cbegin(); it != source.cend(); ++it)
            serials[it.key()].unite(*it);
    }
    const std::optional<DocType> marked = sourceToMark(db, doc);
    const Comeback comeback{.docId = doc.id,
                            .status = comebackStatus(db, doc),
                            .markedSource = marked == DocType::challan ? *doc.refDocId : QString()};
    refuseSerialClash(db, doc.id, doc.type, serials, comeback);
}

ValidationError refusalOf(const Doc& doc, const QString& why)
{
    return ValidationError(i18n::tr(doc.type.shortLabel()) + u' ' + doc.number + QStringLiteral(": ")
                           + i18n::trMessage(why));
}

void insertLines(Db& db, const QString& docId, QList<DocLine>& lines)
{
    const QString table = QStringLiteral("document_lines");
    for (qsizetype i = 0; i < lines.size(); ++i) {
        Row row = lines[i].toMap();
        row.remove(u"id");
        row.set(QStringLiteral("document_id"), docId);
        row.set(QStringLiteral("sort"), qlonglong(i));
        lines[i].id = db.insert(table, row, false);
    }
}

} // namespace posting

// ---- posting ---------------------------------------------------------------------------------

namespace {

// One save's posting of a document whose row and lines are stored: batches before the lines are
// written, then stock moves with average costs, serial numbers and loyalty.
class Poster {
public:
    Poster(Repo& repo, Doc& doc, const Business& business)
        : repo_(repo), db_(repo.db()), doc_(doc), business_(business), items_(repo.db())
    {
    }

    // The cost of one unit for every sales line with an item and no cost yet.
    void fillCosts()
    {
        if (!doc_.type.isSales())
            return;
        for (DocLine& line : doc_.lines) {
            if (line.itemId && line.cost == 0) {
                const Item* item = items_.get(line.itemId);
                line.cost = item ? Repo::unitCost(*item) : 0;
            }
        }
    }

    // Finds or creates the batch of every batch line that has none, for every type that posts.
    void resolveBatches()
    {
        const bool sales = doc_.type.isSales();
        for (DocLine& line : doc_.lines) {
            const Item* item = items_.stocked(line.itemId);
            if (!item || !item->trackBatch || !line.batchNo || line.batchNo->isEmpty() || line.batchId)
                continue;
            line.batchId = repo_.ensureBatch(doc_.businessId, item->id, *line.batchNo, line.expiry, line.mrp,
                                             sales ? line.rate : item->salePrice, sales ? 0 : line.rate);
        }
    }

    // Writes the document's stock moves and loyalty. The average costs they change are weighed again
    // once the write is done (Repo::settleAvgCosts), the same way for a new document as for a correction.
    void post()
    {
        const int effect = doc_.type.stockEffect();
        const bool moves = movesStock(doc_, business_);
        const bool sales = doc_.type.isSales();
        const QString kind = doc_.type.code();
        const bool receives = moves && doc_.type == DocType::purchase;
        for (const DocLine& line : doc_.lines) {
            const Item* item = items_.stocked(line.itemId);
            if (!item)
                continue;
            if (moves) {
                const double q = line.qty + line.freeQty;
                const double unitCost = q != 0 ? line.taxable / q : 0;
                repo_.addMove(doc_.businessId, item->id, doc_.date.date(), kind, doc_.number, effect * q,
                              MoveRefs{.batchId = line.batchId,
                                       .docId = doc_.id,
                                       .godownId = line.godownId ? line.godownId : doc_.godownId,
                                       .lineId = line.id,
                                       .rate = sales ? line.rate : unitCost});
                if (receives && q > 0)
                    lastCosts_.insert(item->id, unitCost);
            }
        }
        postLoyalty();
    }

    // The purchase price the owner keeps is his: only a purchase that is the item's latest in the order
    // of entry sets it, when it is new or its unit cost changed (costsBefore: the stored version's).
    void setPrices(const QMap<QString, double>& costsBefore)
    {
        for (auto it = lastCosts_.cbegin(); it != lastCosts_.cend(); ++it) {
            if (costsBefore.contains(it.key()) && std::abs(costsBefore.value(it.key()) - it.value()) < sameCost)
                continue;
            const QVariant latest = db_.scalar(
                QStringLiteral("SELECT NOT EXISTS (SELECT 1 FROM cost_moves c JOIN stock_moves m ON m.rowid = c.move "
                               "WHERE c.item_id = o.item_id AND (c.seq, c.move) > (o.seq, o.move) "
                               "AND m.kind IN (?, 'opening') AND m.qty > 0) "
                               "FROM (SELECT c.item_id, c.seq, c.move FROM stock_moves m JOIN cost_moves c ON c.move = m.rowid "
                               "WHERE m.doc_id = ? AND m.item_id = ? ORDER BY c.seq DESC, c.move DESC LIMIT 1) o"),
                {purchaseKind, doc_.id, it.key()});
            if (latest.toBool())
                if (const Item* item = items_.get(it.key()))
                    repo_.setPurchasePrice(*item, it.value());
        }
    }

    // The points a sale to a party earns and redeems, kept in its extra map for the row about to be
    // written. Where the save keeps the document's figures, those it kept when it was entered stand,
    // whatever the rates are now, as its totals do; a document saved before it kept them, and every
    // ordinary save, takes today's earn rate and point value.
    void settlePoints(bool keepStored)
    {
        points_.reset();
        if (doc_.type != DocType::sale || !doc_.partyId || doc_.isCancelled()) {
            doc_.extra.remove(posting::pointsKey);
            return;
        }
        const QVariant stored = doc_.extra.value(posting::pointsKey);
        if (keepStored && stored.typeId() == QMetaType::QJsonObject) {
            const QJsonObject kept = stored.toJsonObject();
            points_ = Points{.earned = kept.value(u"earned").toDouble(), .redeemed = kept.value(u"redeemed").toDouble()};
            return;
        }
        const double value = business_.loyaltyPointValue() > 0 ? business_.loyaltyPointValue() : 1;
        points_ = Points{
            .earned = business_.loyaltyEarnPct() > 0 ? calc::round2(doc_.total * business_.loyaltyEarnPct() / 100) : 0,
            .redeemed = doc_.loyaltyRedeemed > 0 ? calc::round2(doc_.loyaltyRedeemed / value) : 0};
        doc_.extra.insert(posting::pointsKey.toString(), QJsonObject{{QStringLiteral("earned"), points_->earned},
                                                                     {QStringLiteral("redeemed"), points_->redeemed}});
    }

private:
    void postLoyalty()
    {
        if (!points_ || !doc_.partyId)
            return;
        const QDate date = doc_.date.date();
        repo_.addLoyalty(doc_.businessId, *doc_.partyId, date, doc_.id, u"Redeemed on " + doc_.number,
                         -points_->redeemed);
        repo_.addLoyalty(doc_.businessId, *doc_.partyId, date, doc_.id, u"Earned on " + doc_.number, points_->earned);
    }

    Repo& repo_;
    Db& db_;
    Doc& doc_;
    const Business& business_;
    ItemCache items_;
    QMap<QString, double> lastCosts_;  // the unit cost of the last received line of each item
    struct Points {
        double earned = 0;
        double redeemed = 0;
    };
    std::optional<Points> points_;  // none where the document gives no points
};

// Marks the document this one was converted from; a challan's goods leave with this document, so
// its own stock moves go. Throws DocConflictError when another live document carries them already.
void markSource(Db& db, const Doc& doc)
{
    if (!doc.refDocId || doc.type.isReturn())
        return;
    // A conversion made while the challan was open may be saved after another one: its goods leave once.
    posting::refuseReconverted(db, doc, posting::Carrying::save);
    const std::optional<DocType> sourceType = posting::sourceToMark(db, doc);
    if (!sourceType)
        return;
    db.update(QStringLiteral("documents"), *doc.refDocId, Row{{QStringLiteral("status"), QStringLiteral("converted")}},
              false);
    if (*sourceType == DocType::challan && doc.type.stockEffect() != 0)
        db.exec(QStringLiteral("DELETE FROM stock_moves WHERE doc_id = ?"), {*doc.refDocId});
}

// A document that comes to less than nothing (a charge below zero, such as an old battery taken in
// exchange, outweighing its goods) is no bill: no GST file or e-invoice carries an amount below zero.
// A return has a refusal of its own, naming the bill whose charge took it there.
constexpr QStringView belowNothingMessage = u"%1 %2 would come to %3, less than nothing. Lower its charges below zero.";

void refuseBelowNothing(const Doc& doc)
{
    if (doc.type.isReturn() || doc.total > -0.005)
        return;
    throw ValidationError(belowNothingMessage.toString().arg(doc.type.shortLabel(), doc.number, calc::inr(doc.total)));
}

} // namespace

QString Repo::saveDoc(Doc& doc, const QList<PaySplit>& payNow)
{
    checks::doc(doc);
    posting::refuseRepeatedSerials(doc);
    for (const PaySplit& split : payNow) {
        checks::notNegative(split.amount, u"Amount paid");
        checks::payMode(split.mode);
    }
    return storeDoc(doc, payNow, Figures::recalculated);
}

void Repo::refuseDocSave(const Doc& doc)
{
    // In the order the save meets them.
    posting::refuseReconverted(db_, doc, posting::Carrying::save);
    posting::refuseReturnsBeyondBill(db_, doc);
    if (doc.id.isEmpty() || (doc.type != DocType::sale && doc.type != DocType::purchase))
        return;
    if (const std::optional<Doc> stored = posting::readDoc(db_, doc.id))
        posting::refuseBillEditUnderReturns(db_, *stored, doc, posting::billReturns(db_, doc.id));
}

void Repo::resaveDoc(Doc& doc)
{
    try {
        repostDoc(doc);
    } catch (const DocConflictError& e) {
        DocConflictError named(posting::refusalOf(doc, e.message()).message(), e.otherDocIds(), e.serial());
        throw named.onItem(e.itemId(), e.batchNo());
    } catch (const ValidationError& e) {
        throw posting::refusalOf(doc, e.message());
    }
}

void Repo::repostDoc(Doc& doc)
{
    checks::docStatus(doc.status);
    storeDoc(doc, {}, Figures::kept);
}

QString Repo::storeDoc(Doc& doc, const QList<PaySplit>& payNow, Figures figures)
{
    const std::optional<Business> business = this->business(doc.businessId);
    if (!business)
        throw ValidationError(QStringLiteral("No business with id %1").arg(doc.businessId));

    // The caller's document changes only once everything is stored, so that a failed save can be
    // retried as the same new or stored document.
    Doc work = doc;
    db_.tx([&] {
        const bool isNew = work.id.isEmpty();
        // What the bill this document is, or was made against, held and gave back before this write.
        std::optional<posting::BillReturns> returnsBefore;
        if (const std::optional<QString> bill = posting::billOf(db_, work.id, work.type, work.refDocId))
            returnsBefore = posting::billReturns(db_, *bill);
        // The unit costs the stored version received, so that only a changed one sets a purchase price.
        QMap<QString, double> costsBefore;
        // The serial numbers whose rows this save settles: those of the stored version, of this one and
        // of the document it was made from, whose goods it may now carry.
        posting::Serials serials;
        // The bill as its live returns took it, to keep what they took as it was.
        std::optional<Doc> storedBill;
        // The version stored before this write, read while its lines are still there.
        std::optional<Doc> stored;
        if (!isNew && figures == Figures::recalculated)
            stored = posting::readDoc(db_, work.id);
        if (!isNew && returnsBefore && returnsBefore->billId == work.id && !returnsBefore->returns.isEmpty())
            storedBill = stored ? stored : posting::readDoc(db_, work.id);
        if (!isNew) {
            if (!db_.one(QStringLiteral("SELECT 1 FROM documents WHERE id = ?"), {work.id}))
                throw ValidationError(QStringLiteral("No document with id %1").arg(work.id));
            posting::refuseInBin(db_, work.id);
            costsBefore = posting::storedCosts(db_, work.id);
            serials = posting::storedSerials(db_, work.id);
            posting::unpost(db_, work.id, false);
        }

        work.fy = calc::finYear(work.date.date());
        // The number is taken and checked under this transaction's write lock, so that another window
        // saving at the same moment cannot take it in between.
        if (work.number.trimmed().isEmpty() || (isNew && isAutomaticNumber(work))) {
            if (work.number.trimmed().isEmpty() || numberExists(work.businessId, work.type, work.number, work.fy, {})) {
                DocNumber next = nextNumber(work.businessId, work.type, work.date.date());
                while (numberExists(work.businessId, work.type, next.number, work.fy, {}))
                    next = DocNumber{.number = posting::numbered(next.prefix, next.seq + 1), .prefix = next.prefix,
                                     .seq = next.seq + 1};
                work.number = next.number;
                work.prefix = next.prefix;
                work.seq = next.seq;
            }
        } else {
            if (work.seq == 0)
                work.seq = trailingSeq(work.number);
            const QVariant stored = isNew ? QVariant()
                                          : db_.scalar(QStringLiteral("SELECT number FROM documents WHERE id = ?"), {work.id});
            if ((isNew || stored.toString() != work.number)
                && numberExists(work.businessId, work.type, work.number, work.fy, work.id))
                throw ValidationError(QStringLiteral("The number %1 is already used by another document").arg(work.number));
        }

        // Read before the row takes its new party: a payment settles only its own party's bills.
        if (!isNew)
            posting::followParty(*this, work);

        Poster poster(*this, work, *business);
        // A document whose status alone changes keeps the figures it was saved with: its printed copy,
        // the party's balance and the GST returns already stand on them, whatever the round-off or GST
        // settings are today.
        if (figures == Figures::recalculated) {
            poster.fillCosts();
            // A save that changes none of the figures' inputs (a note, a date, the transport) keeps every
            // figure the document was stored with, by whichever version and settings, and a return is not
            // settled again as though it were written now.
            if (stored && storedfigures::sameInputs(work, *stored)) {
                storedfigures::keep(work, *stored);
            } else {
                const bool gst = business->isGst() && !business->isComposition();
                work.recalc(business->roundOff(), gst);
                // A return takes no more than its bill has left (the difference a discount), and the one
                // that takes the last of it with nothing typed is settled to the paisa.
                if (returnsBefore)
                    if (const std::optional<returns::Left> left = returns::leftBeside(db_, work, gst))
                        returns::settle(work, *left, business->roundOff(), gst);
            }
            refuseBelowNothing(work);
            checks::docTotals(work);
        }
        const bool posts = !work.isCancelled();
        if (posts)
            poster.resolveBatches();
        poster.settlePoints(figures == Figures::kept);

        work.extra.remove(posting::basisKey);
        Row row = work.toMap();
        row.remove(u"paid");
        if (isNew)
            work.id = db_.insert(QStringLiteral("documents"), row, false);
        else
            db_.update(QStringLiteral("documents"), work.id, row, false);
        posting::insertLines(db_, work.id, work.lines);

        if (posts)
            poster.post();
        markSource(db_, work);
        // Weighed now, so that a later step of a longer write reads the averages this save left.
        settleAvgCosts();
        poster.setPrices(costsBefore);
        const auto take = [&serials](const posting::Serials& more) {
            for (auto it = more.cbegin(); it != more.cend(); ++it)
                serials[it.key()].unite(*it);
        };
        take(posting::serialsOn(work.lines));
        if (work.refDocId)
            take(posting::storedSerials(db_, *work.refDocId));
        // Checked once the document is written, as it now stands among the others: a bill saved or
        // restored in another window meanwhile counts, and so does a serial number the edit took off.
        posting::refuseSerialClash(db_, work.id, work.type, serials);
        if (returnsBefore)
            posting::refuseReturnsBeyondBill(db_, work.id, *returnsBefore, posting::billReturns(db_, returnsBefore->billId),
                                             posting::ReturnsWrite::save);
        if (storedBill)
            posting::refuseBillEditUnderReturns(db_, *storedBill, work, *returnsBefore);
        else if (returnsBefore && work.type.isReturn())
            posting::refuseReturnBeyondLeft(db_, work, posting::ReturnsWrite::save);
        posting::settleSerials(db_, work.businessId, serials);

        for (const PaySplit& split : payNow) {
            if (split.amount <= 0 || split.mode == u"credit")
                continue;
            Payment payment{
                .businessId = work.businessId,
                .direction = paymentDirection(work.type),
                .date = work.date,
                .partyId = work.partyId,
                .partyName = work.partyName,
                .amount = split.amount,
                .mode = split.mode,
                .reference = split.reference,
                .note = u"Against " + work.type.shortLabel() + u" " + work.number,
                .docId = work.id,
            };
            recordPayment(payment, Allocations{{work.id, split.amount}});
        }
        recomputePaid(work.id);
        posting::trimAllocations(*this, work.id, work.total);
        if (!work.partyId && work.status != u"cancelled")
            posting::settleFromOwnPayments(*this, work.id, work.total);
        work.paid = models::d(db_.scalar(QStringLiteral("SELECT paid FROM documents WHERE id = ?"), {work.id}));

        audit(work.businessId, QStringLiteral("document"), work.id, isNew ? QStringLiteral("create") : QStringLiteral("edit"),
              work.type.shortLabel() + u" " + work.number + u" · " + calc::inr(work.total));
    });
    doc = std::move(work);
    return doc.id;
}

void Repo::addSerials(const QString& businessId, const QString& itemId, const QStringList& serials,
                      const QString& docId)
{
    for (const QString& serial : serials) {
        // A kit's used row keeps its mark: the phone added again is a row of its own.
        const auto row = db_.one(QStringLiteral("SELECT id, status, in_doc_id FROM serials WHERE item_id = ? AND serial = ? "
                                                "AND deleted_at IS NULL AND status != 'used' ORDER BY created_at, rowid"),
                                 {itemId, serial});
        if (!row) {
            db_.insert(QStringLiteral("serials"),
                       Row{{QStringLiteral("business_id"), businessId},
                           {QStringLiteral("item_id"), itemId},
                           {QStringLiteral("serial"), serial},
                           {QStringLiteral("status"), QStringLiteral("in_stock")},
                           {QStringLiteral("in_doc_id"), docId}},
                       false);
            continue;
        }
        // Brought in by this document and sold since by a later one: it stays sold to that one.
        if (row->value(u"status").toString() == u"sold" && row->value(u"in_doc_id").toString() == docId)
            continue;
        db_.update(QStringLiteral("serials"), row->value(u"id").toString(),
                   Row{{QStringLiteral("status"), QStringLiteral("in_stock")},
                       {QStringLiteral("in_doc_id"), docId},
                       {QStringLiteral("out_doc_id"), QVariant()}},
                   false);
    }
}

void Repo::addLoyalty(const QString& businessId, const QString& partyId, const QDate& date, const QString& docId,
                      const QString& note, double points)
{
    if (points == 0)
        return;
    db_.insert(QStringLiteral("loyalty_txns"), Row{{QStringLiteral("business_id"), businessId},
                                                   {QStringLiteral("party_id"), partyId},
                                                   {QStringLiteral("date"), calc::ymd(date)},
                                                   {QStringLiteral("points"), calc::round2(points)},
                                                   {QStringLiteral("doc_id"), docId},
                                                   {QStringLiteral("note"), note}});
}

void posting::trimAllocations(Repo& repo, const QString& docId, double total)
{
    Db& db = repo.db();
    double excess = calc::round2(
        models::d(db.scalar(QStringLiteral("SELECT paid FROM documents WHERE id = ?"), {docId})) - total);
    if (excess <= 0.009)
        return;
    // The latest money gives way first: what came in earliest settled the bill first.
    const Rows allocations = db.query(QStringLiteral("SELECT a.id, a.amount FROM payment_allocations a "
                                                     "JOIN payments p ON p.id = a.payment_id "
                                                     "WHERE a.document_id = ? AND a.deleted_at IS NULL "
                                                     "AND p.deleted_at IS NULL "
                                                     "ORDER BY p.date DESC, p.created_at DESC, p.rowid DESC"),
                                      {docId});
    for (const Row& row : allocations) {
        if (excess <= 0.009)
            break;
        const double amount = models::d(row.value(u"amount"));
        const QString id = row.value(u"id").toString();
        if (amount <= excess + 0.009) {
            db.exec(QStringLiteral("DELETE FROM payment_allocations WHERE id = ?"), {id});
            excess = calc::round2(excess - amount);
        } else {
            db.exec(QStringLiteral("UPDATE payment_allocations SET amount = ? WHERE id = ?"),
                    {calc::round2(amount - excess), id});
            excess = 0;
        }
    }
    repo.recomputePaid(docId);
}

void posting::settleFromOwnPayments(Repo& repo, const QString& docId, double total)
{
    Db& db = repo.db();
    double due = calc::round2(total - models::d(db.scalar(QStringLiteral("SELECT paid FROM documents WHERE id = ?"), {docId})));
    if (due <= 0.009)
        return;
    const Rows own = db.query(QStringLiteral("SELECT p.id, p.amount - COALESCE((SELECT SUM(a.amount) FROM payment_allocations a "
                                             "WHERE a.payment_id = p.id AND a.deleted_at IS NULL), 0) AS free "
                                             "FROM payments p WHERE p.doc_id = ? AND p.party_id IS NULL "
                                             "AND p.deleted_at IS NULL ORDER BY p.date, p.created_at, p.rowid"),
                              {docId});
    bool settled = false;
    for (const Row& row : own) {
        const double take = calc::round2(std::min(models::d(row.value(u"free")), due));
        if (take <= 0.009)
            continue;
        db.insert(QStringLiteral("payment_allocations"),
                  Row{{QStringLiteral("payment_id"), row.value(u"id")},
                      {QStringLiteral("document_id"), docId},
                      {QStringLiteral("amount"), take}},
                  false);
        due = calc::round2(due - take);
        settled = true;
        if (due <= 0.009)
            break;
    }
    if (settled)
        repo.recomputePaid(docId);
}

void Repo::recomputePaid(const QString& docId)
{
    const double sum = db_.sum(QStringLiteral("SELECT SUM(a.amount) FROM payment_allocations a "
                                              "JOIN payments p ON p.id = a.payment_id "
                                              "WHERE a.document_id = ? AND a.deleted_at IS NULL AND p.deleted_at IS NULL"),
                               {docId});
    db_.exec(QStringLiteral("UPDATE documents SET paid = ? WHERE id = ?"), {calc::round2(sum), docId});
}
