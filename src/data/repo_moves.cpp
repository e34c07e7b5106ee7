#include "data/repo.h"

#include "core/calc.h"
#include "core/schema.h"

#include <algorithm>

namespace {

// The factor that puts GST and cess on a price.
double taxFactor(const Item& item)
{
    return 1 + (item.taxRate + item.cessRate) / 100;
}

} // namespace

double Repo::purchaseCost(const Item& item)
{
    if (!item.purchaseInclTax)
        return item.purchasePrice;
    return calc::round2(item.purchasePrice / taxFactor(item), 4);
}

double Repo::unitCost(const Item& item)
{
    return item.avgCost > 0 ? item.avgCost : purchaseCost(item);
}

QString Repo::addMove(const QString& businessId, const QString& itemId, const std::optional<QDate>& date,
                      const QString& kind, const QString& note, double qty, const MoveRefs& refs)
{
    const std::optional<QString> godown = refs.godownId ? refs.godownId : defaultGodownId(businessId);
    return db_.insert(QStringLiteral("stock_moves"),
                      {{QStringLiteral("business_id"), businessId},
                       {QStringLiteral("item_id"), itemId},
                       {QStringLiteral("godown_id"), models::nullable(godown)},
                       {QStringLiteral("batch_id"), models::nullable(refs.batchId)},
                       {QStringLiteral("qty"), qty},
                       {QStringLiteral("rate"), refs.rate},
                       {QStringLiteral("date"), calc::ymd(date.value_or(QDate::currentDate()))},
                       {QStringLiteral("kind"), kind},
                       {QStringLiteral("doc_id"), models::nullable(refs.docId)},
                       {QStringLiteral("line_id"), models::nullable(refs.lineId)},
                       {QStringLiteral("note"), note}},
                      false);
}

QString Repo::ensureBatch(const QString& businessId, const QString& itemId, const QString& batchNo,
                          const std::optional<QString>& expiry, double mrp, double salePrice, double purchasePrice)
{
    const QVariant found = db_.scalar(QStringLiteral("SELECT id FROM batches WHERE item_id = ? AND batch_no = ? "
                                                     "AND deleted_at IS NULL LIMIT 1"),
                                      {itemId, batchNo});
    if (found.isNull()) {
        return db_.insert(QStringLiteral("batches"), {{QStringLiteral("business_id"), businessId},
                                                      {QStringLiteral("item_id"), itemId},
                                                      {QStringLiteral("batch_no"), batchNo},
                                                      {QStringLiteral("expiry_date"), models::nullable(expiry)},
                                                      {QStringLiteral("mfg_date"), QVariant()},
                                                      {QStringLiteral("mrp"), mrp},
                                                      {QStringLiteral("sale_price"), salePrice},
                                                      {QStringLiteral("purchase_price"), purchasePrice}},
                          false);
    }
    const QString id = found.toString();
    Row patch;
    if (expiry && !expiry->isEmpty())
        patch.set(QStringLiteral("expiry_date"), *expiry);
    if (mrp > 0)
        patch.set(QStringLiteral("mrp"), mrp);
    if (!patch.isEmpty())
        db_.update(QStringLiteral("batches"), id, patch, false);
    return id;
}

double Repo::weightedAverage(double earlierQty, double earlierCost, double qty, double cost)
{
    const double units = earlierQty + qty;
    if (units == 0)
        return cost;
    return calc::round2((earlierQty * earlierCost + qty * cost) / units, 4);
}

void Repo::updateAvgCost(const QString& itemId, double qty, double unitCostExTax)
{
    if (qty <= 0)
        return;
    // Only the columns the weighting uses.
    const auto row = db_.one(QStringLiteral("SELECT i.id, i.business_id, i.name, i.avg_cost, i.purchase_price, "
                                            "i.purchase_incl_tax, i.tax_rate, i.cess_rate, ")
                                 + schema::itemStockSql(QStringLiteral("i.id"))
                                 + QStringLiteral(" AS stock FROM items i WHERE i.id = ?"),
                             {itemId});
    if (!row)
        return;
    std::optional<Item> it = Item::fromRow(*row);
    updateAvgCost(*it, qty, unitCostExTax);
}

void Repo::updateAvgCost(Item& item, double qty, double unitCostExTax)
{
    if (qty <= 0)
        return;
    const double earlier = std::max(item.stock - qty, 0.0);
    const double average = weightedAverage(earlier, unitCost(item), qty, unitCostExTax);
    // The purchase price keeps the item's own convention: with tax when the item says its purchase
    // price includes tax, so that a purchase line priced from it takes the tax out exactly once.
    const double price =
        item.purchaseInclTax ? calc::round2(unitCostExTax * taxFactor(item)) : calc::round2(unitCostExTax);
    db_.update(QStringLiteral("items"), item.id,
               {{QStringLiteral("avg_cost"), average}, {QStringLiteral("purchase_price"), price}}, false);
    item.avgCost = average;
    item.purchasePrice = price;
}
