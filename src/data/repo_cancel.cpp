// Cancelling, deleting and restoring documents.
#include "data/repo.h"
#include "data/repo_posting.h"

#include "core/errors.h"

namespace {

// Takes away a stored document's effects on stock, serial numbers, loyalty, average costs and
// allocations, and gives the row the columns of the new state (the average-cost basis dropped).
void takeAwayEffects(Repo& repo, const Doc& doc, bool keepLines, Row& columns)
{
    Db& db = repo.db();
    const posting::Receipts receipts = posting::storedReceipts(db, doc.id);
    const QJsonObject basis = posting::storedBasis(db, doc.id);
    posting::unpost(db, doc.id, keepLines);
    posting::takeOut(repo, receipts, basis);
    db.exec(QStringLiteral("DELETE FROM payment_allocations WHERE document_id = ?"), {doc.id});
    if (doc.extra.contains(posting::basisKey)) {
        JsonMap extra = doc.extra;
        extra.remove(posting::basisKey);
        columns.set(QStringLiteral("extra"), extra.toJsonText());
    }
    columns.set(QStringLiteral("paid"), 0.0);
}

// Whether a live document other than `self`, converted from the challan, carries its goods.
bool carriedElsewhere(Db& db, const QString& challanId, const QString& self)
{
    return db.one(QStringLiteral("SELECT 1 FROM documents WHERE ref_doc_id = ? AND id != ? AND deleted_at IS NULL "
                                 "AND status != 'cancelled' AND type NOT IN ('sale_return', 'purchase_return')"),
                  {challanId, self})
        .has_value();
}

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
    if (carriedElsewhere(repo.db(), challan->id, doc.id))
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
        Row columns{{QStringLiteral("status"), QStringLiteral("cancelled")}};
        takeAwayEffects(*this, *doc, false, columns);
        posting::insertLines(db_, id, doc->lines);
        db_.update(QStringLiteral("documents"), id, columns, false);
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
        Row columns{{QStringLiteral("deleted_at"), db::nowIso()}};
        takeAwayEffects(*this, *doc, true, columns);
        db_.update(QStringLiteral("documents"), id, columns, false);
        if (std::optional<Doc> challan = challanToReopen(*this, *doc))
            resaveDoc(*challan);
        audit(doc->businessId, QStringLiteral("document"), id, QStringLiteral("delete"),
              doc->type.shortLabel() + u" " + doc->number);
    });
}

void Repo::restoreDoc(const QString& id)
{
    db_.tx([&] {
        db_.update(QStringLiteral("documents"), id, Row{{QStringLiteral("deleted_at"), QVariant()}}, false);
        std::optional<Doc> doc = this->doc(id);
        if (!doc)
            throw ValidationError(QStringLiteral("No document with id %1").arg(id));
        // Its challan was opened again when it was deleted; once converted anew, the goods are counted by
        // the newer document, and this one would count them a second time.
        if (doc->refDocId && !doc->type.isReturn() && !doc->isCancelled()
            && DocType::of(db_.scalar(QStringLiteral("SELECT type FROM documents WHERE id = ?"), {*doc->refDocId}).toString())
                   == DocType::challan
            && carriedElsewhere(db_, *doc->refDocId, id))
            throw posting::refusalOf(*doc, QStringLiteral("The challan this document was made from has been converted again"));
        resaveDoc(*doc);
    });
}
