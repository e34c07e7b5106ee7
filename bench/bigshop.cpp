/*
 * Builds the large benchmark shop in a temporary folder and hands it out once per variant. The
 * constructor creates a business, then inserts parties, documents, payments, loyalty lines, and
 * the catalogue's items and stock moves in a single transaction. It then optionally adds the
 * covering indexes and truncates the write-ahead log. shop() and tunedShop() keep the built shops
 * in function-local statics, so every benchmark of a run reads the same seeded data.
 */
#include "bigshop.h"

#include "bigcatalogue.h"

#include "core/business.h"

#include <QStringList>

#include <stdexcept>

namespace bigshop {

namespace {

// Covering indexes for the balance, points and stock sums; not part of the schema.
const char* const candidateIndexes[] = {
    "CREATE INDEX bench_docs_party ON documents(party_id, deleted_at, status, type, total)",
    "CREATE INDEX bench_pay_party ON payments(party_id, deleted_at, direction, amount)",
    "CREATE INDEX bench_loyalty_party ON loyalty_txns(business_id, party_id, deleted_at, points)",
    "CREATE INDEX bench_moves_item ON stock_moves(item_id, deleted_at, qty)",
};

} // namespace

BigShop::BigShop(bool withIndexes)
{
    // Nothing can be seeded without the folder, so the failure stops construction before a
    // database is opened.
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    db = Db::open(dir.filePath(QStringLiteral("bench.db")));
    // The repository is built over the open database, so it must come after Db::open; the struct
    // declares dir, db, repo in that order, so they are destroyed repo first and folder last.
    repo = std::make_unique<Repo>(*db);
    bizId = repo->createBusiness(Business{.name = QStringLiteral("Big Shop")});
    // Every stock move below goes into this default godown of the new business.
    const QString godown = *repo->defaultGodownId(bizId);
    static const char* const docTypes[] = {"sale", "sale", "sale", "sale_return", "purchase",
                                           "purchase_return", "quotation", "challan"};
    // One transaction for all the rows, so the seeding commits once rather than per insert.
    db->tx([&] {
        QStringList parties;
        // Parties with i % 4 == 0 are suppliers, the rest customers (1,250 suppliers). Party 7
        // gets phone "9800000007" and an opening balance of 7 % 50 * 10 = 70.
        for (int i = 0; i < partyCount; ++i)
            parties << db->insert(QStringLiteral("parties"),
                                  {{QStringLiteral("business_id"), bizId},
                                   {QStringLiteral("name"), QStringLiteral("Party %1 Traders").arg(i)},
                                   {QStringLiteral("type"), i % 4 ? QStringLiteral("customer") : QStringLiteral("supplier")},
                                   {QStringLiteral("phone"), QStringLiteral("98%1").arg(i, 8, 10, QLatin1Char('0'))},
                                   {QStringLiteral("opening_balance"), double(i % 50) * 10}});
        // The party the balance benchmarks read; it needs partyCount above 1234.
        partyId = parties[1234];
        // Documents cycle through the eight types (three of eight are sales) and through parties
        // by (i * 7) % partyCount. For example, document 13 is a sale_return dated "2024-02-14"
        // with total 113. Every fiftieth document is cancelled.
        for (int i = 0; i < documentCount; ++i)
            db->insert(QStringLiteral("documents"),
                       {{QStringLiteral("business_id"), bizId},
                        {QStringLiteral("type"), QString::fromLatin1(docTypes[i % 8])},
                        {QStringLiteral("number"), QStringLiteral("D-%1").arg(i)},
                        {QStringLiteral("date"), QStringLiteral("2024-%1-%2").arg(1 + i % 12, 2, 10, QLatin1Char('0')).arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
                        {QStringLiteral("party_id"), parties[(i * 7) % partyCount]},
                        {QStringLiteral("total"), double(100 + i % 900)},
                        {QStringLiteral("status"), i % 50 ? QStringLiteral("open") : QStringLiteral("cancelled")}},
                       false);
        // One payment in five is "out"; the rest are "in".
        for (int i = 0; i < paymentCount; ++i)
            db->insert(QStringLiteral("payments"), {{QStringLiteral("business_id"), bizId},
                                                    {QStringLiteral("direction"), i % 5 ? QStringLiteral("in") : QStringLiteral("out")},
                                                    {QStringLiteral("date"), QStringLiteral("2024-06-01")},
                                                    {QStringLiteral("party_id"), parties[(i * 13) % partyCount]},
                                                    {QStringLiteral("amount"), double(50 + i % 400)}},
                       false);
        // Points run 0 to 19, repeating every twenty lines.
        for (int i = 0; i < loyaltyCount; ++i)
            db->insert(QStringLiteral("loyalty_txns"), {{QStringLiteral("business_id"), bizId},
                                                        {QStringLiteral("party_id"), parties[(i * 11) % partyCount]},
                                                        {QStringLiteral("date"), QStringLiteral("2024-06-01")},
                                                        {QStringLiteral("points"), double(i % 20)}},
                       false);
        // addItems returns the new item ids, and addMoves spreads the moves over them.
        bigcatalogue::addMoves(*db, bizId, godown, bigcatalogue::addItems(*db, bizId, itemCount), moveCount);
    });
    // Both variants keep every index the application makes (the repository adds its lookup indexes when
    // it starts); the second adds the candidates, for the call and its floor alike.
    if (withIndexes)
        for (const char* sql : candidateIndexes)
            db->exec(QString::fromLatin1(sql));
    // A shop's file is read mostly from the database itself, not from a long write-ahead log.
    db->query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

BigShop& shop(bool withIndexes)
{
    if (!withIndexes) {
        // Built on the first call for this variant and kept to the end of the program; each
        // variant has its own folder and file.
        static BigShop plain(false);
        return plain;
    }
    static BigShop indexed(true);
    return indexed;
}

BigShop& tunedShop()
{
    BigShop& plain = shop(false);
    // The static's initializer runs only on the first call, so Db::tune is applied once. Because
    // it tunes the same object shop(false) returns, the plain shop is tuned from then on for its
    // other callers too.
    static const bool tuned = [&] {
        plain.db->tune();
        return true;
    }();
    (void)tuned;
    return plain;
}

} // namespace bigshop
