// What a return can carry beyond what its bill has left to give back: the goods a debit note sends
// back must still be on the shelf, and every phone on a return must be one the serial rule lets it move.
#include "data/repo.h"
#include "data/repo_posting.h"

#include "core/calc.h"
#include "core/db.h"

#include <algorithm>
#include <cmath>

namespace {

// Quantities closer than this are the same.
constexpr double sameUnits = 1e-6;

// The key of an item's batch: the item id and the batch id, or the batch number when the line has no id.
QString batchKey(const DocLine& line)
{
    if (line.batchId && !line.batchId->isEmpty())
        return *line.itemId + u'\x1f' + *line.batchId;
    const QString batchNo = line.batchNo.value_or(QString()).trimmed();
    return batchNo.isEmpty() ? QString() : *line.itemId + u"\x1f#" + batchNo;
}

// The stock of one batch of the item, found by its id or else by its number.
double batchStock(Db& db, const DocLine& line)
{
    if (line.batchId && !line.batchId->isEmpty())
        return db.sum(QStringLiteral("SELECT SUM(qty) FROM stock_moves WHERE item_id = ? AND batch_id = ? AND deleted_at IS NULL"),
                      {*line.itemId, *line.batchId});
    return db.sum(QStringLiteral("SELECT SUM(m.qty) FROM stock_moves m JOIN batches b ON b.id = m.batch_id "
                                 "WHERE m.item_id = ? AND b.batch_no = ? AND b.deleted_at IS NULL AND m.deleted_at IS NULL"),
                  {*line.itemId, line.batchNo->trimmed()});
}

} // namespace

namespace posting {

QList<DocLine> linesThatCanGoBack(Repo& repo, const QString& docId, DocType type, const QList<DocLine>& lines,
                                  bool belowZero)
{
    Db& db = repo.db();
    const bool takesOut = type.stockEffect() < 0;
    // What is left on the shelf to send back, by item and by batch, as the lines before use it up.
    QHash<QString, double> itemLeft;
    QHash<QString, double> batchLeft;
    QHash<QString, double> batchHeld;
    QHash<QString, std::optional<Item>> items;
    QList<DocLine> out;
    for (const DocLine& line : lines) {
        if (!line.itemId) {
            out << line;
            continue;
        }
        const QString& itemId = *line.itemId;
        if (!items.contains(itemId))
            items.insert(itemId, repo.item(itemId));
        const std::optional<Item>& item = items[itemId];
        const bool counted = item && item->type != u"service" && item->trackStock;
        double units = line.qty + line.freeQty;
        QStringList serials = line.serialList();
        if (counted && !serials.isEmpty()) {
            serials = serialsItMayMove(db, docId, type, itemId, serials);
            units = std::min(units, static_cast<double>(serials.size()));
        }
        const QString batch = batchKey(line);
        // Where stock may go below zero, the shelf cuts only the goods it holds some of (of the line's
        // batch, or of its item without one), as it stood before these lines: the rest go back as bought.
        bool fromShelf = counted && takesOut;
        if (fromShelf) {
            if (!itemLeft.contains(itemId))
                itemLeft.insert(itemId, item->stock);
            if (!batch.isEmpty() && !batchLeft.contains(batch))
                batchHeld.insert(batch, batchLeft.insert(batch, batchStock(db, line)).value());
            fromShelf = !belowZero || (batch.isEmpty() ? item->stock : batchHeld.value(batch)) > sameUnits;
        }
        if (fromShelf) {
            units = std::min(units, itemLeft.value(itemId));
            if (!batch.isEmpty())
                units = std::min(units, batchLeft.value(batch));
        }
        if (units <= sameUnits)
            continue;
        DocLine kept = line;
        if (units < line.qty + line.freeQty - sameUnits) {
            // The units that came free go first, as the bill's own offer keeps them, so that what is
            // paid back is what was paid.
            kept.freeQty = std::min(line.freeQty, units);
            kept.qty = std::max(0.0, units - kept.freeQty);
            if (line.discountAmt > 0 && line.qty > sameUnits)
                kept.discountAmt = calc::round2(line.discountAmt * kept.qty / line.qty);
            serials = serials.mid(0, static_cast<qsizetype>(std::lround(units)));
        }
        if (serials != line.serialList())
            kept.serials = serials.join(u',');
        out << kept;
        if (!fromShelf)
            continue;
        const double taken = out.last().qty + out.last().freeQty;
        itemLeft[itemId] -= taken;
        if (batchLeft.contains(batch))
            batchLeft[batch] -= taken;
    }
    return out;
}

} // namespace posting

QStringList Repo::serialsToTakeBack(const Doc& back, const QString& itemId)
{
    if (!back.type.isReturn() || !back.refDocId || back.refDocId->isEmpty())
        return {};
    const std::optional<QString> billId = posting::billOf(db_, back.id, back.type, back.refDocId);
    if (!billId)
        return {};
    const posting::BillReturns returns = posting::billReturns(db_, *billId);
    if (!returns.billLive)
        return {};
    QSet<QString> takenBack;
    for (const auto& taken : returns.returns)
        if (taken.docId != back.id)
            takenBack.unite(taken.serials.value(itemId));
    // In the bill's order.
    QStringList left;
    db_.each(QStringLiteral("SELECT serials FROM document_lines WHERE document_id = ? AND item_id = ? "
                            "AND serials IS NOT NULL AND serials != '' ORDER BY sort"),
             {*billId, itemId}, [&](const Row& row) {
                 for (const QString& serial : DocLine{.serials = row.value(u"serials").toString()}.serialList())
                     if (!takenBack.contains(serial) && !left.contains(serial))
                         left << serial;
             });
    return posting::serialsItMayMove(db_, back.id, back.type, itemId, left);
}
