/*
 * Sets up databases for tests. TestDb opens a database file in its own temporary folder and counts
 * each change notification. Shop adds one business with its parties and items through the Repo and
 * then resets that count. The insert helpers write documents, lines and payments straight into
 * their tables with Db::insert and return the new row's id.
 */
#include "support/fixtures.h"

#include "core/business.h"
#include "core/item.h"
#include "core/models.h"
#include "core/party.h"

#include <stdexcept>

namespace fixtures {

namespace {

// Every TestDb has its own TempDir, so the fixed file name never clashes between tests.
std::unique_ptr<Db> openIn(const testenv::TempDir& dir)
{
    return Db::open(dir.file(QStringLiteral("test.db")));
}

} // namespace

// The member declarations put dir before db and db before repo, so the folder exists when the file
// is opened and Repo receives a database that is already open.
TestDb::TestDb() : db(openIn(dir))
{
    // Each change notification from the database increments changes; the hook captures this
    // object.
    db->onChange = [this] { ++changes; };
}

Shop::Shop()
{
    // The business is created first because every party and item below is saved under its bizId.
    bizId = repo.createBusiness(Business{.name = QStringLiteral("Test Traders"), .stateCode = QStringLiteral("27")});
    customerId = repo.saveParty(Party{.businessId = bizId, .name = QStringLiteral("Asha Stores"),
                                      .phone = QStringLiteral("9876543210")});
    supplierId = repo.saveParty(Party{.businessId = bizId, .name = QStringLiteral("Bharat Supplies"),
                                      .type = QStringLiteral("supplier"), .phone = QStringLiteral("9123456780")});
    riceId = repo.saveItem(Item{.businessId = bizId, .name = QStringLiteral("Rice 5kg"), .unit = QStringLiteral("BAG"),
                                .salePrice = 300, .purchasePrice = 250, .taxRate = 5});
    soapId = repo.saveItem(Item{.businessId = bizId, .name = QStringLiteral("Soap"), .salePrice = 40,
                                .purchasePrice = 30, .taxRate = 18});
    serviceId = repo.saveItem(Item{.businessId = bizId, .name = QStringLiteral("Delivery"),
                                   .type = QStringLiteral("service"), .salePrice = 50, .taxRate = 18});
    // Setting up the shop produced change notifications of its own, so the count is reset and
    // tests see only their own changes.
    changes = 0;
}

// The row is written straight to documents, bypassing posting, so nothing else is updated.
// Optional columns pass through models::nullable. The result is the id Db::insert returns.
QString insertDoc(Db& db, const QString& businessId, const DocRow& doc)
{
    return db.insert(QStringLiteral("documents"), {{QStringLiteral("business_id"), businessId},
                                                   {QStringLiteral("type"), doc.type},
                                                   {QStringLiteral("number"), doc.number},
                                                   {QStringLiteral("date"), doc.date},
                                                   {QStringLiteral("party_id"), models::nullable(doc.partyId)},
                                                   {QStringLiteral("total"), doc.total},
                                                   {QStringLiteral("taxable"), doc.taxable},
                                                   {QStringLiteral("cost_total"), doc.costTotal},
                                                   {QStringLiteral("status"), doc.status}});
}

// Writes one documents_lines row for an existing document id; the item id is optional, so a
// free-text line can have none.
QString insertLine(Db& db, const QString& documentId, const LineRow& line)
{
    return db.insert(QStringLiteral("document_lines"), {{QStringLiteral("document_id"), documentId},
                                                        {QStringLiteral("item_id"), models::nullable(line.itemId)},
                                                        {QStringLiteral("name"), line.name},
                                                        {QStringLiteral("qty"), line.qty},
                                                        {QStringLiteral("total"), line.total}});
}

// Writes only the payments row; there is no allocation against documents and no account entry, so
// balances derived from those are unaffected.
QString insertPayment(Db& db, const QString& businessId, const PaymentRow& payment)
{
    return db.insert(QStringLiteral("payments"), {{QStringLiteral("business_id"), businessId},
                                                  {QStringLiteral("direction"), payment.direction},
                                                  {QStringLiteral("number"), payment.number},
                                                  {QStringLiteral("date"), payment.date},
                                                  {QStringLiteral("party_id"), models::nullable(payment.partyId)},
                                                  {QStringLiteral("amount"), payment.amount},
                                                  {QStringLiteral("mode"), models::nullable(payment.mode)},
                                                  {QStringLiteral("reference"), models::nullable(payment.reference)}});
}

} // namespace fixtures
