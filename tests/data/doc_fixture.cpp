/*
 * Implements the document test helpers. DocShop adds two items to the test shop, builds lines and
 * documents from the item and party rows, saves them through repo, and reads stock, cost, payment,
 * serial and loyalty state back for checks. snapshot and describe turn table state and document
 * lines into string lists that expectations can compare directly.
 */
#include "doc_fixture.h"

#include "core/calc.h"
#include "core/models.h"

namespace docfix {

QStringList snapshot(Db& db)
{
    QStringList out;
    for (const char* table : {"documents", "document_lines", "stock_moves", "serials", "loyalty_txns",
                              "payment_allocations", "audit_log"}) {
        // SUM over the boolean deleted_at test counts the soft-deleted rows; the table name is
        // pasted into the SQL text, so the loop's list holds only fixed names.
        const Row row = *db.one(u"SELECT COUNT(*) AS n, MAX(updated_at) AS at, SUM(deleted_at IS NOT NULL) AS gone FROM "
                                + QLatin1StringView(table));
        // Each entry reads "table count latest-change deleted", so any change to row count,
        // updated_at or deletion marks changes the list.
        out << QLatin1StringView(table) + u' ' + row.value(u"n").toString() + u' ' + row.value(u"at").toString() + u' '
                + row.value(u"gone").toString();
    }
    return out;
}

DocShop::DocShop()
{
    oilId = repo.saveItem(Item{.businessId = bizId, .name = QStringLiteral("Oil 1L"), .salePrice = 150,
                               .purchasePrice = 120, .taxRate = 5, .trackBatch = true});
    phoneId = repo.saveItem(Item{.businessId = bizId, .name = QStringLiteral("Phone"), .salePrice = 10000,
                                 .purchasePrice = 8000, .taxRate = 18, .trackSerial = true});
    // Set after the two item saves, so changes starts from zero once the shop is set up.
    changes = 0;
}

DocLine DocShop::line(const QString& itemId, double qty, double rate) const
{
    // The line carries the name stored on the item, so it matches what the item row holds.
    const QString name = db->scalar(QStringLiteral("SELECT name FROM items WHERE id = ?"), {itemId}).toString();
    return DocLine{.itemId = itemId, .name = name, .qty = qty, .unit = QStringLiteral("PCS"), .rate = rate};
}

Doc DocShop::doc(DocType type, const std::optional<QString>& partyId, QList<DocLine> lines, const QDate& date) const
{
    Doc d(bizId, type);
    // The document is dated at the start of the given day.
    d.date = date.startOfDay();
    d.partyId = partyId;
    // For a walk-in, with no party, the party name and phone keep the Doc defaults.
    if (partyId) {
        const auto party = db->one(QStringLiteral("SELECT name, phone FROM parties WHERE id = ?"), {*partyId});
        d.partyName = party->value(u"name").toString();
        d.partyPhone = party->value(u"phone").toString();
    }
    d.lines = std::move(lines);
    return d;
}

QString DocShop::save(DocType type, const std::optional<QString>& partyId, QList<DocLine> lines, const QDate& date)
{
    Doc d = doc(type, partyId, std::move(lines), date);
    return repo.saveDoc(d);
}

qint64 DocShop::count(const QString& sql, const QVariantList& args) const
{
    return db->scalar(sql, args).toLongLong();
}

double DocShop::stock(const QString& itemId)
{
    return repo.item(itemId)->stock;
}

double DocShop::avgCost(const QString& itemId)
{
    return repo.item(itemId)->avgCost;
}

double DocShop::purchasePrice(const QString& itemId)
{
    return repo.item(itemId)->purchasePrice;
}

double DocShop::paid(const QString& docId) const
{
    return models::d(db->scalar(QStringLiteral("SELECT paid FROM documents WHERE id = ?"), {docId}));
}

QStringList DocShop::serial(const QString& itemId, const QString& serial) const
{
    // A kit's used row stays as its record; a phone of the number brought in again has a row of its own.
    const auto row = db->one(QStringLiteral("SELECT status, out_doc_id FROM serials WHERE item_id = ? AND serial = ? "
                                            "AND deleted_at IS NULL ORDER BY status = 'used', rowid LIMIT 1"),
                             {itemId, serial});
    // With no matching live row, the result is an empty list, which tests can compare with {}.
    if (!row)
        return {};
    return {row->value(u"status").toString(), row->value(u"out_doc_id").toString()};
}

double DocShop::points(const QString& partyId) const
{
    return db->sum(QStringLiteral("SELECT SUM(points) FROM loyalty_txns WHERE party_id = ? AND deleted_at IS NULL"),
                   {partyId});
}

void DocShop::setting(const QString& key, const QVariant& value)
{
    // A map holding only this key is passed to updateSettings.
    JsonMap settings;
    settings.insert(key, value);
    repo.updateSettings(bizId, settings);
}

QStringList describe(const QList<DocLine>& lines)
{
    QStringList out;
    for (const DocLine& l : lines) {
        QString text = l.name;
        // The batch is shown only when it is set and not empty, e.g. "Oil 1L · B1".
        if (l.batchNo && !l.batchNo->isEmpty())
            text += QStringLiteral(" · ") + *l.batchNo;
        text += u' ' + calc::qtyStr(l.qty);
        // Free units appear only when positive, after the quantity as "+ n free".
        if (l.freeQty > 0)
            text += QStringLiteral(" + ") + calc::qtyStr(l.freeQty) + QStringLiteral(" free");
        if (!l.serialList().isEmpty())
            text += QStringLiteral(" [") + l.serialList().join(u',') + u']';
        out << text;
    }
    return out;
}

} // namespace docfix
