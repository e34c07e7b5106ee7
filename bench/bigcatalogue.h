#pragma once

#include <QString>
#include <QStringList>

class Db;

// The item catalogue of a large shop, shared by the benchmarks that read items and stock.
namespace bigcatalogue {

// The barcode of the i-th item: "890" and i in 10 digits.
[[nodiscard]] QString barcodeOf(int i);

// Inserts `count` items named "Item i" with code "Ci", barcode barcodeOf(i), HSN 3401, one of 40
// brands, a sale price of 10 to 509 (wholesale one less from 12 units) and 5 % or 18 % GST included;
// returns their ids. Writes without notification; call it inside Db::tx.
QStringList addItems(Db& db, const QString& businessId, int count);

// Inserts `count` stock moves spread over the items (every third +5, the others -1) in the godown.
// Writes without notification; call it inside Db::tx.
void addMoves(Db& db, const QString& businessId, const QString& godownId, const QStringList& items, int count);

} // namespace bigcatalogue
