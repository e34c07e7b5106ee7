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
        // A return keeps what its bill was worth as it goes, so that it comes back only to that bill.
        if (const std::optional<QVariantMap> bill = posting::billAsTaken(db_, *doc)) {
            JsonMap extra = doc->extra;
            extra.remove(posting::basisKey);
            extra.insert(posting::billAsTakenKey.toString(), *bill);
            columns.set(QStringLiteral("extra"), extra.toJsonText());
        }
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
    restoreFromBin(QStringLiteral("documents"), id);
}

void Repo::putBackDoc(const QString& id)
{
    db_.tx([&] {
        db_.update(QStringLiteral("documents"), id, Row{{QStringLiteral("deleted_at"), QVariant()}}, false);
        std::optional<Doc> doc = this->doc(id);
        if (!doc)
            throw ValidationError(QStringLiteral("No document with id %1").arg(id));
        doc->status = posting::comebackStatus(db_, *doc);
        doc->extra.remove(posting::billAsTakenKey);
        // The owner restores this very document: a refusal of its save need not name it.
        repostDoc(*doc);
    });
}
