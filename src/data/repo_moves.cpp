/*
 * Converts between an item's stored purchase price and its unit cost without tax, records stock
 * movements, and finds or creates batches. Average-cost arithmetic, settling and replay are all
 * passed on to avgcost, against this Repo's database or a given one. purchaseCost takes tax out of
 * a tax-inclusive price, and priceOf puts it back, so a cost written through updateAvgCost or
 * setPurchasePrice reads back through purchaseCost. unitCost prefers the item's average cost and
 * falls back to that purchase cost.
 */
#include "data/repo.h"

#include "core/avgcost.h"
#include "core/calc.h"

#include <algorithm>

namespace {

// The factor that puts GST and cess on a price.
double taxFactor(const Item& item)
{
    // Rates are percentages, so an 18% tax with 1% cess gives 1.19.
    return 1 + (item.taxRate + item.cessRate) / 100;
}

// The purchase price that a unit cost without tax makes, in the item's own convention: with tax when
// the item says its purchase price includes tax, so that a purchase line priced from it takes the tax
// out exactly once.
double priceOf(const Item& item, double unitCostExTax)
{
    return item.purchaseInclTax ? calc::round2(unitCostExTax * taxFactor(item)) : calc::round2(unitCostExTax);
}

} // namespace

double Repo::purchaseCost(const Item& item)
{
    if (!item.purchaseInclTax)
        return item.purchasePrice;
    // A tax-inclusive 118 at 18% tax and no cess gives 118 / 1.18 = 100.
    return calc::round2(item.purchasePrice / taxFactor(item), 4);
}

double Repo::unitCost(const Item& item)
{
    // An average cost of zero or below counts as not yet known.
    return item.avgCost > 0 ? item.avgCost : purchaseCost(item);
}

QString Repo::addMove(const QString& businessId, const QString& itemId, const std::optional<QDate>& date,
                      const QString& kind, const QString& note, double qty, const MoveRefs& refs)
{
    // A move without its own godown goes to the business's default godown; without a date it is
    // dated today.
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
    // Only live batches match, and when several share the item and batch number, one of them is
    // taken.
    const QVariant found = db_.scalar(QStringLiteral("SELECT id FROM batches WHERE item_id = ? AND batch_no = ? "
                                                     "AND deleted_at IS NULL LIMIT 1"),
                                      {itemId, batchNo});
    // A new batch stores every figure given, with no manufacturing date.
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
    // An existing batch only takes a non-empty expiry and a positive MRP; its sale and purchase
    // prices are left as they are, and nothing is written when neither field is given.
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
    return avgcost::weightedAverage(earlierQty, earlierCost, qty, cost);
}

void Repo::foldCost(CostState& state, double qty, std::optional<double> cost)
{
    avgcost::fold(state, qty, cost);
}

void Repo::settleAvgCosts(Db& db)
{
    avgcost::settle(db);
}

void Repo::settleAvgCosts()
{
    avgcost::settle(db_);
}

std::optional<double> Repo::replayAvgCost(const QString& itemId)
{
    return avgcost::replay(db_, itemId);
}

void Repo::updateAvgCost(const QString& itemId, double qty, double unitCostExTax)
{
    // A zero or negative quantity changes nothing, and neither does an unknown item.
    if (qty <= 0)
        return;
    const std::optional<Item> item = this->item(itemId);
    if (!item)
        return;
    // Average costs are settled before the purchase price changes.
    settleAvgCosts();
    // With 18% tax and a tax-inclusive item, a cost of 100 is stored as 118.
    db_.update(QStringLiteral("items"), itemId, {{QStringLiteral("purchase_price"), priceOf(*item, unitCostExTax)}}, false);
}

void Repo::setPurchasePrice(const Item& item, double unitCostExTax)
{
    const double price = priceOf(item, unitCostExTax);
    // The price is compared exactly after rounding, so an unchanged price causes no write.
    if (price != item.purchasePrice)
        db_.update(QStringLiteral("items"), item.id, {{QStringLiteral("purchase_price"), price}}, false);
}
