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

// The purchase price that a unit cost without tax makes, in the item's own convention: with tax when
// the item says its purchase price includes tax, so that a purchase line priced from it takes the tax
// out exactly once.
double priceOf(const Item& item, double unitCostExTax)
{
    return item.purchaseInclTax ? calc::round2(unitCostExTax * taxFactor(item)) : calc::round2(unitCostExTax);
}

// An item's live moves in the order the shop entered them: a document's moves stand where the document
// was first saved (its moves are written anew on every edit, and a restore puts them back there), in
// line order; a document made from a delivery challan where the challan was, since its goods left then;
// a move of its own (opening stock, an adjustment, an assembly) where it was written. Transfers are left
// out: they move stock between godowns, never in or out of the shop.
const QString entryOrderSql = QStringLiteral(
    "SELECT m.qty, m.rate, m.kind, l.cost FROM stock_moves m LEFT JOIN documents d ON d.id = m.doc_id "
    "LEFT JOIN document_lines l ON l.id = m.line_id AND m.kind = 'sale_return' "
    "LEFT JOIN documents c ON c.id = d.ref_doc_id AND c.type = 'delivery_challan' "
    "AND d.type NOT IN ('sale_return', 'purchase_return') "
    "WHERE m.item_id = ? AND m.deleted_at IS NULL AND m.kind != 'transfer' "
    "ORDER BY COALESCE(c.created_at, d.created_at, m.created_at), COALESCE(m.doc_id, m.id), m.rowid");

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
    const double price = priceOf(item, unitCostExTax);
    db_.update(QStringLiteral("items"), item.id,
               {{QStringLiteral("avg_cost"), average}, {QStringLiteral("purchase_price"), price}}, false);
    item.avgCost = average;
    item.purchasePrice = price;
}

void Repo::reweighAvgCost(const QString& itemId, std::optional<double> lastCost)
{
    const std::optional<Item> item = this->item(itemId);
    if (!item)
        return;
    const QString purchase = DocType(DocType::purchase).code();
    double stock = 0;
    std::optional<double> average;  // none until a unit with a cost comes in
    std::optional<double> lastPrice;  // the unit cost of the latest purchase or opening stock
    db_.each(entryOrderSql, {itemId}, [&](const Row& row) {
        const auto& c = row.columns();
        const double qty = models::d(c[0].second);
        const double rate = models::d(c[1].second);
        const QString kind = c[2].second.toString();
        // A purchase brings its units in at what was paid for them, nothing included; opening stock, an
        // adjustment and an assembly at the cost they were entered with, where they carry one; goods a
        // customer brings back at the cost they left at (their line's cost). Units that carry no cost
        // come in at the average they join.
        const bool bought = kind == purchase;
        const double returnedAt = kind == u"sale_return" ? models::d(c[3].second) : 0;
        const double cost = returnedAt > 0 ? returnedAt : rate;
        const bool costed = qty > 0 && (bought || returnedAt > 0
                                        || (rate > 0 && (kind == u"opening" || kind == u"adjust" || kind == u"assembly")));
        if (costed) {
            average = average ? weightedAverage(std::max(stock, 0.0), *average, qty, cost) : cost;
            if (bought || kind == u"opening")
                lastPrice = rate;
        }
        stock += qty;
    });
    // Without a unit weighed the average cannot be known: it stays.
    Row patch;
    if (average)
        patch.set(QStringLiteral("avg_cost"), *average);
    if (lastCost)
        lastPrice = lastCost;
    if (lastPrice)
        patch.set(QStringLiteral("purchase_price"), priceOf(*item, *lastPrice));
    if (!patch.isEmpty())
        db_.update(QStringLiteral("items"), itemId, patch, false);
}
