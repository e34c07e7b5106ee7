// Cancelling, deleting and restoring documents.
#include "data/repo.h"
#include "data/repo_posting.h"

#include "core/calc.h"
#include "core/errors.h"

namespace {

// Takes away a stored document's effects on stock, loyalty and allocations (the average cost of every
// item it moved is weighed again without it before the write commits), and gives the row the columns
// of the new state (an older version's average-cost basis dropped). Its serial numbers are settled once the row is written.
void takeAwayEffects(Repo& repo, const Doc& doc, bool keepLines, Row& columns)
{
    Db& db = repo.db();
    posting::unpost(db, doc.id, keepLines);
    db.exec(QStringLiteral("DELETE FROM payment_allocations WHERE document_id = ?"), {doc.id});
    if (doc.extra.contains(posting::basisKey)) {
        JsonMap extra = doc.extra;
        extra.remove(posting::basisKey);
        columns.set(QStringLiteral("extra"), extra.toJsonText());
    }
    columns.set(QStringLiteral("paid"), 0.0);
}

// Settles the serial numbers of a document whose moves are gone, once its row says so; refuses when
// the other documents no longer add up without them.
void settleTakenOff(Db& db, const Doc& doc)
{
    const posting::Serials serials = posting::serialsOn(doc.lines);
    // A cancelled document moved nothing: deleting it changes no serial number's standing.
    if (!doc.isCancelled())
        posting::refuseSerialClash(db, doc.id, doc.type, serials);
    posting::settleSerials(db, doc.businessId, serials);
}

using posting::carrierOf;

// A document made from a delivery challan carried the challan's goods; once it stops counting the
// challan is open again, can be converted again, and its own stock moves come back. Returns the
// challan, marked open, to be saved again; none when it stays as it is.
std::optional<Doc> challanToReopen(Repo& repo, const Doc& doc)
{
    if (!doc.refDocId || doc.type.isReturn() || doc.isCancelled())
        return std::nullopt;
    std::optional<Doc> challan = repo.doc(*doc.refDocId);
    if (!challan || challan->type != DocType::challan || challan->status != u"converted" || repo.docInBin(challan->id))
        return std::nullopt;
    if (carrierOf(repo.db(), challan->id, doc.id))
        return std::nullopt;
    challan->status = QStringLiteral("open");
    return challan;
}

} // namespace

bool Repo::docInBin(const QString& id)
{
    const auto row = db_.one(QStringLiteral("SELECT deleted_at FROM documents WHERE id = ?"), {id});
    return row && !models::isNull(row->value(u"deleted_at"));
}

void Repo::cancelDoc(const QString& id)
{
    std::optional<Doc> doc = this->doc(id);
    if (!doc)
        return;
    posting::refuseInBin(db_, id);
    db_.tx([&] {
        posting::refuseReturnsBeyondBill(db_, id, posting::ReturnsWrite::takeOff);
        Row columns{{QStringLiteral("status"), QStringLiteral("cancelled")}};
        takeAwayEffects(*this, *doc, false, columns);
        posting::insertLines(db_, id, doc->lines);
        db_.update(QStringLiteral("documents"), id, columns, false);
        settleTakenOff(db_, *doc);
        if (std::optional<Doc> challan = challanToReopen(*this, *doc))
            resaveDoc(*challan);
        audit(doc->businessId, QStringLiteral("document"), id, QStringLiteral("cancel"),
              doc->type.shortLabel() + u" " + doc->number);
    });
}

void Repo::deleteDoc(const QString& id)
{
    const std::optional<Doc> doc = this->doc(id);
    if (!doc)
        return;
    db_.tx([&] {
        posting::refuseReturnsBeyondBill(db_, id, posting::ReturnsWrite::takeOff);
        Row columns{{QStringLiteral("deleted_at"), db::nowIso()}};
        takeAwayEffects(*this, *doc, true, columns);
        db_.update(QStringLiteral("documents"), id, columns, false);
        settleTakenOff(db_, *doc);
        if (std::optional<Doc> challan = challanToReopen(*this, *doc))
            resaveDoc(*challan);
        audit(doc->businessId, QStringLiteral("document"), id, QStringLiteral("delete"),
              doc->type.shortLabel() + u" " + doc->number);
    });
}

void Repo::restoreDoc(const QString& id)
{
    // Everything the restore checks is read inside its own transaction: a bill saved in another
    // window since the delete counts.
    db_.tx([&] {
        db_.update(QStringLiteral("documents"), id, Row{{QStringLiteral("deleted_at"), QVariant()}}, false);
        std::optional<Doc> doc = this->doc(id);
        if (!doc)
            throw ValidationError(QStringLiteral("No document with id %1").arg(id));
        // Its number was free while it sat in the bin: two live documents of one series must not share it.
        const QString fy = calc::finYear(doc->date.date());
        if (numberExists(doc->businessId, doc->type, doc->number, fy, id)) {
            const QString other =
                db_.scalar(QStringLiteral("SELECT id FROM documents WHERE business_id = ? AND type = ? AND fy = ? "
                                          "AND number = ? AND deleted_at IS NULL AND id != ? LIMIT 1"),
                           {doc->businessId, doc->type.code(), fy, doc->number, id})
                    .toString();
            throw DocConflictError(QStringLiteral("%1 %2 already uses this number. Renumber it, then restore this one.")
                                       .arg(doc->type.shortLabel(), doc->number),
                                   other);
        }
        // Its challan was opened again when it was deleted, and may have been converted anew since.
        posting::refuseReconverted(db_, *doc, posting::Carrying::restore);
        // A challan whose goods left with a live document made from it while it sat in the bin comes
        // back converted, without stock of its own; one whose goods nobody carries any more comes back
        // open and takes them again.
        if (doc->type == DocType::challan && !doc->isCancelled())
            doc->status = carrierOf(db_, id, id) ? QStringLiteral("converted") : QStringLiteral("open");
        // The owner restores this very document: a refusal of its save need not name it.
        repostDoc(*doc);
        // A return comes back only to a live bill with enough left on it; a phone it brings in twice
        // is said by the save, in its own words.
        posting::refuseReturnRestore(db_, id);
    });
}
