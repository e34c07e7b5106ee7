/*
 * Builds a large, repeatable catalogue for the benchmarks. addItems derives every field of item i
 * from i and returns the new ids in insertion order, and addMoves spreads stock moves over those
 * ids. Both write through Db::insert with notification off.
 */
#include "bigcatalogue.h"

#include "core/db.h"

namespace bigcatalogue {

QString barcodeOf(int i)
{
    // Pads i to ten digits with leading zeros, so i = 42 gives "8900000000042".
    return QStringLiteral("890%1").arg(i, 10, 10, QLatin1Char('0'));
}

QStringList addItems(Db& db, const QString& businessId, int count)
{
    // Ids are appended in order, so items[i] is the row named "Item i".
    QStringList items;
    for (int i = 0; i < count; ++i)
        items << db.insert(QStringLiteral("items"),
                           {{QStringLiteral("business_id"), businessId},
                            {QStringLiteral("name"), QStringLiteral("Item %1").arg(i)},
                            {QStringLiteral("code"), QStringLiteral("C%1").arg(i)},
                            {QStringLiteral("barcode"), barcodeOf(i)},
                            {QStringLiteral("hsn"), QStringLiteral("3401")},
                            {QStringLiteral("brand"), QStringLiteral("Brand %1").arg(i % 40)},
                            {QStringLiteral("sale_price"), double(10 + i % 500)},
                            {QStringLiteral("wholesale_price"), double(9 + i % 500)},
                            {QStringLiteral("wholesale_min_qty"), 12.0},
                            {QStringLiteral("tax_rate"), i % 2 ? 18.0 : 5.0},
                            {QStringLiteral("price_incl_tax"), true}},
                           false);
    return items;
}

void addMoves(Db& db, const QString& businessId, const QString& godownId, const QStringList& items, int count)
{
    // The item is picked by (i * 17) modulo the item count. While that count is not a multiple of
    // 17, a run of that many moves touches every item once (with 10,000 items, move 1 goes to item
    // 17). All moves share one date.
    for (int i = 0; i < count; ++i)
        db.insert(QStringLiteral("stock_moves"),
                  {{QStringLiteral("business_id"), businessId},
                   {QStringLiteral("item_id"), items[(i * 17) % items.size()]},
                   {QStringLiteral("godown_id"), godownId},
                   {QStringLiteral("qty"), double(i % 3 ? -1 : 5)},
                   {QStringLiteral("date"), QStringLiteral("2024-06-01")},
                   {QStringLiteral("kind"), QStringLiteral("adjust")}},
                  false);
}

} // namespace bigcatalogue
