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

// The item's stock and average are kept after every this many of its moves in the order of entry, so
// that weighing again after a change reads at most this many moves before it.
constexpr int markEvery = 256;

// The moves of an item from a place on (after the move at seq, move), with what they weigh at.
const QString movesAfterSql = QStringLiteral("SELECT seq, move, qty, cost FROM cost_moves WHERE item_id = ? "
                                             "AND (seq, move) > (?, ?) ORDER BY seq, move");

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

void Repo::foldCost(CostState& state, double qty, std::optional<double> cost)
{
    if (qty > 0 && cost)
        state.average = state.average ? weightedAverage(std::max(state.stock, 0.0), *state.average, qty, *cost) : *cost;
    state.stock += qty;
}

void Repo::weighFrom(Db& db, const QString& itemId, qint64 seq)
{
    // Places at or after the change hold what no longer stands; the last one before it still does.
    db.exec(QStringLiteral("DELETE FROM cost_marks WHERE item_id = ? AND seq >= ?"), {itemId, seq});
    CostState state;
    qint64 fromSeq = -1, fromMove = -1;
    if (const auto mark = db.one(QStringLiteral("SELECT seq, move, stock, average FROM cost_marks WHERE item_id = ? "
                                                "ORDER BY seq DESC, move DESC LIMIT 1"),
                                 {itemId})) {
        const auto& c = mark->columns();
        fromSeq = c[0].second.toLongLong();
        fromMove = c[1].second.toLongLong();
        state.stock = models::d(c[2].second);
        if (!models::isNull(c[3].second))
            state.average = models::d(c[3].second);
    }
    struct Mark {
        qint64 seq;
        qint64 move;
        CostState state;
    };
    std::vector<Mark> marks;
    int since = 0;
    db.eachTyped(movesAfterSql, {itemId, fromSeq, fromMove}, [&](const TypedRow& row) {
        foldCost(state, row.real(2), row.isNull(3) ? std::nullopt : std::optional<double>(row.real(3)));
        if (++since == markEvery) {
            marks.push_back({row.integer(0), row.integer(1), state});
            since = 0;
        }
    });
    for (const Mark& m : marks)
        db.exec(QStringLiteral("INSERT INTO cost_marks(item_id, seq, move, stock, average) VALUES (?, ?, ?, ?, ?)"),
                {itemId, m.seq, m.move, m.state.stock, m.state.average ? QVariant(*m.state.average) : QVariant()});
    // Without a unit weighed the average cannot be known: it stays.
    if (!state.average)
        return;
    const QVariant stored = db.scalar(QStringLiteral("SELECT avg_cost FROM items WHERE id = ?"), {itemId});
    if (!stored.isNull() && models::d(stored) != *state.average)
        db.update(QStringLiteral("items"), itemId, {{QStringLiteral("avg_cost"), *state.average}}, false);
}

void Repo::settleAvgCosts(Db& db)
{
    QList<std::pair<QString, qint64>> changed;
    db.each(QStringLiteral("SELECT item_id, seq FROM cost_dirty"), {}, [&](const Row& row) {
        const auto& c = row.columns();
        changed.append({c[0].second.toString(), c[1].second.toLongLong()});
    });
    if (changed.isEmpty())
        return;
    db.exec(QStringLiteral("DELETE FROM cost_dirty"));
    for (const auto& [itemId, seq] : changed)
        weighFrom(db, itemId, seq);
}

void Repo::settleAvgCosts()
{
    settleAvgCosts(db_);
}

std::optional<double> Repo::replayAvgCost(const QString& itemId)
{
    CostState state;
    db_.eachTyped(movesAfterSql, {itemId, qint64(-1), qint64(-1)}, [&](const TypedRow& row) {
        foldCost(state, row.real(2), row.isNull(3) ? std::nullopt : std::optional<double>(row.real(3)));
    });
    return state.average;
}

void Repo::updateAvgCost(const QString& itemId, double qty, double unitCostExTax)
{
    if (qty <= 0)
        return;
    const std::optional<Item> item = this->item(itemId);
    if (!item)
        return;
    settleAvgCosts();
    db_.update(QStringLiteral("items"), itemId, {{QStringLiteral("purchase_price"), priceOf(*item, unitCostExTax)}}, false);
}

void Repo::setPurchasePrice(const Item& item, double unitCostExTax)
{
    const double price = priceOf(item, unitCostExTax);
    if (price != item.purchasePrice)
        db_.update(QStringLiteral("items"), item.id, {{QStringLiteral("purchase_price"), price}}, false);
}
