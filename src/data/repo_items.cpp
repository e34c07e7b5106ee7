/*
 * Reads and writes the item catalogue of a business, with its batches, serials and godowns, and
 * saves new items together with their opening stock. Every item read comes from one shared select
 * that adds the item's stock as a computed column. The condition and order helpers feed items(),
 * and the id, page and count listings, which first build a query of the listed ids and wrap it.
 * That id query sums stock only when the low-stock filter or a stock order needs it. Saving runs
 * in one transaction: an edit updates the row, while a new item gets an average cost and, when it
 * has any, an opening stock move.
 */
#include "data/repo.h"

#include "core/calc.h"
#include "core/schema.h"
#include "data/repo_checks.h"
#include "data/repo_sql.h"

#include <algorithm>

namespace {

// Item columns with the stock, for "FROM items i".
const QString& itemSelect()
{
    // Built once and kept for every call; stock is the schema::itemStockSql expression evaluated
    // for each selected row, so any query on this select pays that sum for every item it reads.
    static const QString sql = QStringLiteral("SELECT i.*, i.rowid AS rid, ") + schema::itemStockSql(QStringLiteral("i.id"))
                               + QStringLiteral(" AS stock FROM items i ");
    return sql;
}

// The order of an item list: its sort key, then by name, ties in the order the items were stored.
// Only these fixed texts ever reach the statement.
QString itemOrder(const ItemQuery& query)
{
    // rid breaks ties between equal names so pages keep a stable order, and any unknown sort text
    // falls to the plain name order; for example "priceLow" gives "ORDER BY sale_price, name
    // COLLATE NOCASE, rid".
    static const QString byName = QStringLiteral("name COLLATE NOCASE, rid");
    if (query.sort == u"stockLow")
        return QStringLiteral("ORDER BY stock, ") + byName;
    if (query.sort == u"stockHigh")
        return QStringLiteral("ORDER BY stock DESC, ") + byName;
    if (query.sort == u"priceHigh")
        return QStringLiteral("ORDER BY sale_price DESC, ") + byName;
    if (query.sort == u"priceLow")
        return QStringLiteral("ORDER BY sale_price, ") + byName;
    return QStringLiteral("ORDER BY ") + byName;
}

// Whether listing the query needs every listed item's stock (to filter or order by it).
bool needsStock(const ItemQuery& query)
{
    return query.lowOnly || query.sort == u"stockLow" || query.sort == u"stockHigh";
}

// The conditions of an item query on "items i" after its business and deletion conditions.
void itemConditions(const ItemQuery& query, QString& sql, QVariantList& args)
{
    // inactiveOnly wins over includeInactive; with neither set, only active items are kept.
    if (query.inactiveOnly)
        sql += QStringLiteral("AND i.is_active = 0 ");
    else if (!query.includeInactive)
        sql += QStringLiteral("AND i.is_active = 1 ");
    if (query.category) {
        sql += QStringLiteral("AND i.category = ? ");
        args << *query.category;
    }
    if (query.type) {
        sql += QStringLiteral("AND i.type = ? ");
        args << *query.type;
    }
    // An empty pattern adds no search condition. Name, code, HSN and brand match the escaped
    // pattern anywhere in the text, but the barcode must equal the search text; the five values
    // are bound in the order of their placeholders.
    if (const QString like = repo_sql::containsPattern(query.search); !like.isEmpty()) {
        sql += QStringLiteral("AND (i.name LIKE ? ESCAPE '\\' OR i.code LIKE ? ESCAPE '\\' OR i.hsn LIKE ? ESCAPE '\\' "
                              "OR i.brand LIKE ? ESCAPE '\\' OR i.barcode = ?) ");
        args << like << like << like << like << repo_sql::searchText(query.search);
    }
}

// The ids (with the sort columns) of the items a query lists, unordered; stock is read only when the
// low-stock filter or the order needs it.
QString listedItems(const ItemQuery& query, QVariantList& args)
{
    // The stock columns can only be filtered once the full select is wrapped. Low items are
    // stock-tracked products at or below their low_stock level: stock 3 against low_stock 5 is
    // listed, stock 6 is not. Both branches expose id, name, rid and sale_price, and this one also
    // exposes stock, so itemOrder can be applied outside. A stock order only ever comes with this
    // branch.
    if (needsStock(query)) {
        QString sql = itemSelect() + QStringLiteral("WHERE i.business_id = ? AND i.deleted_at IS NULL ");
        itemConditions(query, sql, args);
        return QStringLiteral("SELECT id, name, rid, sale_price, stock FROM (") + sql
               + (query.lowOnly ? QStringLiteral(") WHERE track_stock = 1 AND type = 'product' AND stock <= low_stock ")
                                : QStringLiteral(") "));
    }
    // Without a stock filter or order, the plain select never runs the stock sum.
    QString sql = QStringLiteral("SELECT i.id, i.name, i.rowid AS rid, i.sale_price FROM items i WHERE i.business_id = ? "
                                 "AND i.deleted_at IS NULL ");
    itemConditions(query, sql, args);
    return sql;
}

// The items of an item query, read one row at a time. `expected` rows are made room for up front: an
// Item is large, and growing the list copies every item read so far.
QList<Item> toItems(Db& db, const QString& sql, const QVariantList& args, qsizetype expected = 0)
{
    QList<Item> out;
    out.reserve(expected);
    db.each(sql, args, [&](const Row& r) { out.append(Item::fromRow(r)); });
    return out;
}

// A batch's stock, for "FROM batches b". A batch's moves are its item's moves, so they are found
// through the item's index instead of a pass over every stock move (batch_id has no index).
const QString& batchQtySql()
{
    static const QString sql = QStringLiteral("(SELECT COALESCE(SUM(m.qty), 0) FROM stock_moves m WHERE m.item_id = b.item_id "
                                              "AND m.batch_id = b.id AND m.deleted_at IS NULL) AS qty ");
    return sql;
}

} // namespace

// Looks up by id alone, with no deleted_at condition; an unknown id gives none.
std::optional<Item> Repo::item(const QString& id)
{
    const auto r = db_.one(itemSelect() + QStringLiteral("WHERE i.id = ?"), {id});
    if (!r)
        return std::nullopt;
    return Item::fromRow(*r);
}

std::optional<QString> Repo::defaultGodownId(const QString& businessId)
{
    // The default godown comes first, then the oldest; a business with no live godown gives none.
    const QVariant id = db_.scalar(QStringLiteral("SELECT id FROM godowns WHERE business_id = ? AND deleted_at IS NULL "
                                                  "ORDER BY is_default DESC, created_at LIMIT 1"),
                                   {businessId});
    if (id.isNull())
        return std::nullopt;
    return id.toString();
}

QString Repo::saveItem(const Item& item, const OpeningStock& opening)
{
    // Validated before the transaction opens, so nothing is written until the item and its opening
    // quantity pass.
    checks::item(item, opening.openingStock);
    return db_.tx([&] {
        // A non-empty id means an edit: only the row and an audit entry are written, and the
        // opening stock is ignored.
        if (!item.id.isEmpty()) {
            db_.update(QStringLiteral("items"), item.id, item.toMap());
            audit(item.businessId, QStringLiteral("item"), item.id, QStringLiteral("edit"), item.name);
            return item.id;
        }
        const double cost = purchaseCost(item);
        Row row = item.toMap();
        // An average cost of 0 on a new item takes the purchase cost, the same rate the opening
        // move is recorded at.
        if (item.avgCost == 0)
            row.set(QStringLiteral("avg_cost"), cost);
        const QString id = db_.insert(QStringLiteral("items"), row);
        // A service never gets stock, and a zero opening makes no move.
        if (opening.openingStock != 0 && item.type != u"service") {
            std::optional<QString> batchId;
            // An empty batch number counts as none, and the move is recorded without a batch.
            if (opening.batchNo && !opening.batchNo->isEmpty())
                batchId = ensureBatch(item.businessId, id, *opening.batchNo, opening.expiry, item.mrp, item.salePrice);
            addMove(item.businessId, id, opening.openingDate, QStringLiteral("opening"), QStringLiteral("Opening stock"),
                    opening.openingStock, {.batchId = batchId, .godownId = opening.godownId, .rate = cost});
        }
        audit(item.businessId, QStringLiteral("item"), id, QStringLiteral("create"), item.name);
        return id;
    });
}

// Reads every matching item in full, stock included, before the low filter and the order are
// applied.
QList<Item> Repo::items(const QString& businessId, const ItemQuery& query)
{
    QString sql = itemSelect() + QStringLiteral("WHERE i.business_id = ? AND i.deleted_at IS NULL ");
    QVariantList args{businessId};
    itemConditions(query, sql, args);
    if (query.lowOnly)
        sql = QStringLiteral("SELECT * FROM (") + sql +
              QStringLiteral(") WHERE track_stock = 1 AND type = 'product' AND stock <= low_stock ");
    sql += itemOrder(query);
    return toItems(db_, sql, args);
}

QStringList Repo::itemIds(const QString& businessId, const ItemQuery& query)
{
    QVariantList args{businessId};
    const QString ids = listedItems(query, args);
    // The ids come back in the same order that items() and itemsPage() use for the same query.
    return repo_sql::texts(db_, QStringLiteral("SELECT id FROM (") + ids + QStringLiteral(") ") + itemOrder(query), args);
}

QList<Item> Repo::itemsPage(const QString& businessId, const ItemQuery& query, int offset, int limit)
{
    // A limit of 0 or less gives an empty page.
    if (limit <= 0)
        return {};
    QVariantList args{businessId};
    const QString ids = listedItems(query, args);
    // Bound after the listing's own values, matching the LIMIT ? OFFSET ? placeholders; a negative
    // offset counts as 0.
    args << qlonglong(limit) << qlonglong(std::max(offset, 0));
    // The page is chosen first, so stock is summed for its items only.
    const QString order = itemOrder(query);
    // The inner select picks the page's ids in order; the outer one reads those items in full and
    // orders them again, because IN keeps no order. For example, offset 40 with limit 20 reads the
    // 41st to 60th items. At most 1000 rows are reserved up front, however large the limit.
    return toItems(db_,
                   itemSelect() + QStringLiteral("WHERE i.id IN (SELECT id FROM (") + ids + QStringLiteral(") ") + order
                       + QStringLiteral(" LIMIT ? OFFSET ?) ") + order,
                   args, std::min(limit, 1000));
}

int Repo::itemsCount(const QString& businessId, const ItemQuery& query)
{
    QVariantList args{businessId};
    const QString ids = listedItems(query, args);
    // Counts the same set the listings return, with no ordering.
    return int(db_.scalar(QStringLiteral("SELECT COUNT(*) FROM (") + ids + QStringLiteral(")"), args).toLongLong());
}

ItemSummary Repo::itemsSummary(const QString& businessId)
{
    ItemSummary out;
    // Only the columns the figures use; stock counts for stock-tracked products alone.
    db_.each(
             QStringLiteral("SELECT i.id, i.type, i.track_stock, i.low_stock, i.avg_cost, i.purchase_price, "
                            "i.purchase_incl_tax, i.tax_rate, i.cess_rate, CASE WHEN i.track_stock = 1 "
                            "AND i.type != 'service' THEN ") + schema::itemStockSql(QStringLiteral("i.id"))
                 + QStringLiteral(" ELSE 0 END AS stock, i.name "
                            "FROM items i WHERE i.business_id = ? AND i.deleted_at IS NULL AND i.is_active = 1"),
        {businessId}, [&](const Row& r) {
        // Columns are read by position, so the select's column order must match these indexes: id
        // 0, type 1, track_stock 2, low_stock 3, avg_cost 4, purchase_price 5, purchase_incl_tax
        // 6, tax_rate 7, cess_rate 8, stock 9, name 10.
        const auto& c = r.columns();
        const Item item{.id = c[0].second.toString(),
                        .name = c[10].second.toString(),
                        .type = c[1].second.toString(),
                        .purchasePrice = models::d(c[5].second),
                        .taxRate = models::d(c[7].second),
                        .cessRate = models::d(c[8].second),
                        .purchaseInclTax = models::b(c[6].second),
                        .lowStock = models::d(c[3].second),
                        .trackStock = models::b(c[2].second),
                        .avgCost = models::d(c[4].second),
                        .stock = models::d(c[9].second)};
        // Every active item is counted. Only positive stock of a tracked product adds value, at
        // the item's unitCost, and isLow is judged on this partly filled item.
        ++out.activeCount;
        if (item.trackStock && item.type != u"service" && item.stock > 0)
            out.stockValue += item.stock * unitCost(item);
        if (item.isLow())
            ++out.lowCount;
    });
    return out;
}

std::optional<Item> Repo::itemByCode(const QString& businessId, const QString& code)
{
    // The code is trimmed first, and blank text finds nothing.
    const QString text = code.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // ?1 and ?2 reuse the two bound values; a barcode or item code match is tried before serials.
    if (const auto r = db_.one(itemSelect() + QStringLiteral("WHERE i.business_id = ?1 AND i.deleted_at IS NULL "
                                                             "AND (i.barcode = ?2 OR i.code = ?2) LIMIT 1"),
                               {businessId, text}))
        return Item::fromRow(*r);
    // Otherwise the text is tried as an in-stock serial, and that serial's item is read by id
    // through item().
    const QVariant itemId = db_.scalar(QStringLiteral("SELECT item_id FROM serials WHERE business_id = ? AND serial = ? "
                                                      "AND status = 'in_stock' AND deleted_at IS NULL LIMIT 1"),
                                       {businessId, text});
    if (itemId.isNull())
        return std::nullopt;
    return item(itemId.toString());
}

void Repo::deleteItem(const QString& id)
{
    db_.tx([&] {
        // Read before the soft delete so the audit carries the name; an unknown id still goes to
        // softDelete but writes no audit.
        const std::optional<Item> it = item(id);
        db_.softDelete(QStringLiteral("items"), id);
        if (it)
            audit(it->businessId, QStringLiteral("item"), id, QStringLiteral("delete"), it->name);
    });
}

QStringList Repo::itemCategories(const QString& businessId)
{
    // UNION merges saved categories with those only items use and drops duplicates; blank item
    // categories are left out.
    QStringList out = repo_sql::texts(db_,
                                      QStringLiteral("SELECT name FROM item_categories WHERE business_id = ?1 "
                                                     "AND deleted_at IS NULL UNION SELECT category FROM items "
                                                     "WHERE business_id = ?1 AND deleted_at IS NULL "
                                                     "AND category IS NOT NULL AND category != ''"),
                                      {businessId});
    // QString ordering compares UTF-16 code units, so it is case-sensitive: "Zinc" sorts before
    // "apple".
    std::sort(out.begin(), out.end());
    return out;
}

QString Repo::addCategory(const QString& businessId, const QString& name)
{
    return db_.insert(QStringLiteral("item_categories"),
                      {{QStringLiteral("business_id"), businessId}, {QStringLiteral("name"), name}});
}

QList<Batch> Repo::batches(const QString& itemId, bool inStockOnly)
{
    // The inner select gives qty a name the outer WHERE can filter on.
    QString sql = QStringLiteral("SELECT * FROM (SELECT b.*, ") + batchQtySql() +
                  QStringLiteral("FROM batches b WHERE b.item_id = ? AND b.deleted_at IS NULL) ");
    if (inStockOnly)
        sql += QStringLiteral("WHERE qty > 0 ");
    // Batches with no expiry go last, the rest run from the earliest expiry, and equal expiries
    // sort by batch number.
    sql += QStringLiteral("ORDER BY (expiry_date IS NULL OR expiry_date = ''), expiry_date, batch_no");
    QList<Batch> out;
    for (const Row& r : db_.query(sql, {itemId}))
        out.append(Batch::fromRow(r));
    return out;
}

namespace {
// The batches of a business in stock that expire by a day (bound: business id, last day), with their
// quantity, from the columns before it.
QString expiringFrom()
{
    // The leading closing parenthesis ends the subquery that the caller opens, so this text only
    // works after a "SELECT ... FROM (SELECT b.id, ..." prefix. There is no lower bound, so
    // batches that have already expired are included.
    return batchQtySql() + QStringLiteral("FROM batches b JOIN items i ON i.id = b.item_id "
                                          "WHERE b.business_id = ? AND b.deleted_at IS NULL AND i.deleted_at IS NULL "
                                          "AND b.expiry_date IS NOT NULL AND b.expiry_date != '' AND b.expiry_date <= ?) "
                                          "WHERE qty > 0 ");
}
} // namespace

Rows Repo::expiringBatches(const QString& businessId, const QDate& today)
{
    // The window ends 30 days after today, inclusive: today 1 March binds 31 March.
    return db_.query(QStringLiteral("SELECT * FROM (SELECT b.*, i.name AS item_name, i.unit AS unit, ") + expiringFrom() +
                         QStringLiteral("ORDER BY expiry_date"),
                     {businessId, calc::ymd(today.addDays(30))});
}

int Repo::expiringBatchCount(const QString& businessId, const QDate& today)
{
    // Counts the same batches that expiringBatches lists.
    return int(db_.scalar(QStringLiteral("SELECT COUNT(*) FROM (SELECT b.id, ") + expiringFrom(),
                          {businessId, calc::ymd(today.addDays(30))})
                   .toLongLong());
}

Rows Repo::serials(const QString& itemId, const std::optional<QString>& status)
{
    // With no status given, every live serial of the item is listed.
    QString sql = QStringLiteral("SELECT * FROM serials WHERE item_id = ? AND deleted_at IS NULL ");
    QVariantList args{itemId};
    if (status) {
        sql += QStringLiteral("AND status = ? ");
        args << *status;
    }
    return db_.query(sql + QStringLiteral("ORDER BY serial"), args);
}

QList<Godown> Repo::godowns(const QString& businessId)
{
    QList<Godown> out;
    // The default godown first, then by name.
    for (const Row& r : db_.query(QStringLiteral("SELECT * FROM godowns WHERE business_id = ? AND deleted_at IS NULL "
                                                 "ORDER BY is_default DESC, name"),
                                  {businessId}))
        out.append(Godown::fromRow(r));
    return out;
}

QString Repo::saveGodown(const Godown& godown)
{
    return repo_sql::save(db_, QStringLiteral("godowns"), godown.id, godown.toMap());
}
