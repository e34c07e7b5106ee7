#include "data/repo.h"

#include "core/calc.h"
#include "data/repo_sql.h"

namespace {

// Item columns with the computed stock, for "FROM items i".
const QString& itemSelect()
{
    static const QString sql = QStringLiteral(
        "SELECT i.*, (SELECT COALESCE(SUM(m.qty), 0) FROM stock_moves m "
        "WHERE m.item_id = i.id AND m.deleted_at IS NULL) AS stock FROM items i ");
    return sql;
}

} // namespace

std::optional<Item> Repo::item(const QString& id)
{
    const auto r = db_.one(itemSelect() + QStringLiteral("WHERE i.id = ?"), {id});
    if (!r)
        return std::nullopt;
    return Item::fromRow(*r);
}

std::optional<QString> Repo::defaultGodownId(const QString& businessId)
{
    const QVariant id = db_.scalar(QStringLiteral("SELECT id FROM godowns WHERE business_id = ? AND deleted_at IS NULL "
                                                  "ORDER BY is_default DESC, created_at LIMIT 1"),
                                   {businessId});
    if (id.isNull())
        return std::nullopt;
    return id.toString();
}

QString Repo::saveItem(const Item& item, const OpeningStock& opening)
{
    return db_.tx([&] {
        if (!item.id.isEmpty()) {
            db_.update(QStringLiteral("items"), item.id, item.toMap());
            audit(item.businessId, QStringLiteral("item"), item.id, QStringLiteral("edit"), item.name);
            return item.id;
        }
        const double cost = purchaseCost(item);
        Row row = item.toMap();
        if (item.avgCost == 0)
            row.set(QStringLiteral("avg_cost"), cost);
        const QString id = db_.insert(QStringLiteral("items"), row);
        if (opening.openingStock != 0 && item.type != u"service") {
            std::optional<QString> batchId;
            if (opening.batchNo && !opening.batchNo->isEmpty())
                batchId = ensureBatch(item.businessId, id, *opening.batchNo, opening.expiry, item.mrp, item.salePrice);
            addMove(item.businessId, id, opening.openingDate, QStringLiteral("opening"), QStringLiteral("Opening stock"),
                    opening.openingStock, {.batchId = batchId, .godownId = opening.godownId, .rate = cost});
        }
        audit(item.businessId, QStringLiteral("item"), id, QStringLiteral("create"), item.name);
        return id;
    });
}
