/*
 * Implements the item screens' extra queries and bulk writes on top of the repository held in
 * repo_, along with free helpers for the kit-components JSON text, the fixed price-column list and
 * EAN-13 check digits. Reads go through repo_.db() scalar, one or each calls. Every write opens
 * one db.tx and runs its per-id statements inside it, and where there is an audit line,
 * repo_.audit records it in that same transaction. Code and barcode checks share holder, and
 * suggestItemCode and generateBarcode keep trying candidates until that check finds no live
 * holder.
 */
#include "features/items/item_queries.h"

#include "core/calc.h"
#include "data/repo.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRandomGenerator>

namespace items {

QList<ComponentEntry> decodeComponents(const std::optional<QString>& components)
{
    // A null optional and whitespace-only text both give an empty list before any parsing happens.
    if (!components || components->trimmed().isEmpty())
        return {};
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(components->toUtf8(), &error);
    // Malformed JSON, or a top-level value that is not an array, also yields an empty list rather
    // than an error.
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return {};
    QList<ComponentEntry> out;
    for (const QJsonValue& element : doc.array()) {
        // Elements that are not objects, and objects without a string item_id, are dropped one at
        // a time, so the remaining elements still decode.
        if (!element.isObject())
            continue;
        const QJsonObject o = element.toObject();
        if (!o.value(QLatin1String("item_id")).isString())
            continue;
        const QJsonValue qty = o.value(QLatin1String("qty"));
        if (!qty.isUndefined() && !qty.isNull() && !qty.isDouble())
            return {};
        out.append({o.value(QLatin1String("item_id")).toString(), qty.toDouble(0)});
    }
    return out;
}

QString encodeComponents(const QList<ComponentEntry>& entries)
{
    QJsonArray array;
    for (const ComponentEntry& e : entries)
        array.append(QJsonObject{{QStringLiteral("item_id"), e.id}, {QStringLiteral("qty"), e.qty}});
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

const QStringList& bulkPriceColumns()
{
    // Built once, on the first call; bulkPriceUpdate takes the column name from this list by
    // index, never from its caller's string.
    static const QStringList columns{QStringLiteral("sale_price"), QStringLiteral("purchase_price"), QStringLiteral("mrp")};
    return columns;
}

int ean13CheckDigit(QStringView twelveDigits)
{
    int sum = 0;
    // Weights alternate 1 and 3 from the leftmost digit. For example, "200000000000" sums to 2 and
    // gives (10 − 2) % 10 = 8; a sum that is already a multiple of 10 gives 0, not 10. Each
    // character is taken to be a digit.
    for (qsizetype i = 0; i < twelveDigits.size(); ++i)
        sum += (twelveDigits[i].unicode() - u'0') * (i % 2 == 0 ? 1 : 3);
    return (10 - sum % 10) % 10;
}

QList<Component> ItemQueries::componentsOf(const Item& kit) const
{
    QList<Component> out;
    // Each part is looked up separately through repo_.item; ids that find no item are skipped, and
    // the others keep their stored order.
    for (const ComponentEntry& entry : decodeComponents(kit.components))
        if (const std::optional<Item> part = repo_.item(entry.id))
            out.append({*part, entry.qty});
    return out;
}

QString ItemQueries::suggestItemCode(const QString& businessId) const
{
    // Deleted rows are counted too, so 41 rows of any kind start the search at n = 42.
    qlonglong n = repo_.db()
                      .scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE business_id = ?"), {businessId})
                      .toLongLong()
                  + 1;
    for (;; ++n) {
        // The width of 4 is a minimum: 42 gives "ITM-0042" and 12345 gives "ITM-12345". A code
        // held only by deleted items counts as free.
        const QString candidate = QStringLiteral("ITM-") + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
        if (!codeTaken(businessId, candidate))
            return candidate;
    }
}

std::optional<QString> ItemQueries::holder(const QString& column, const QString& businessId, const QString& text,
                                           const QString& exceptId) const
{
    // The text is trimmed before both the blank check and the lookup, so " A1 " is looked up as
    // "A1".
    const QString value = text.trimmed();
    if (value.isEmpty())
        return std::nullopt;
    // column is one of two fixed names, never outside input; a null exceptId excludes nothing.
    const QVariant name = repo_.db().scalar(QStringLiteral("SELECT name FROM items WHERE business_id = ? AND ") + column
                                                + QStringLiteral(" = ? AND id IS NOT ? AND deleted_at IS NULL LIMIT 1"),
                                            {businessId, value, exceptId});
    // scalar gives an invalid QVariant when no row matches; a matching row is reported by the
    // item's name.
    if (!name.isValid())
        return std::nullopt;
    return name.toString();
}

bool ItemQueries::codeTaken(const QString& businessId, const QString& code, const QString& exceptId) const
{
    return codeHolder(businessId, code, exceptId).has_value();
}

bool ItemQueries::barcodeTaken(const QString& businessId, const QString& barcode, const QString& exceptId) const
{
    return barcodeHolder(businessId, barcode, exceptId).has_value();
}

std::optional<QString> ItemQueries::codeHolder(const QString& businessId, const QString& code,
                                               const QString& exceptId) const
{
    return holder(QStringLiteral("code"), businessId, code, exceptId);
}

std::optional<QString> ItemQueries::barcodeHolder(const QString& businessId, const QString& barcode,
                                                  const QString& exceptId) const
{
    return holder(QStringLiteral("barcode"), businessId, barcode, exceptId);
}

QString ItemQueries::generateBarcode(const QString& businessId) const
{
    // Uses the process-wide generator; each pass of the loop below draws a fresh candidate.
    QRandomGenerator& random = *QRandomGenerator::global();
    for (;;) {
        // The leading "2" plus eleven random digits make twelve, and the check digit makes
        // thirteen; a candidate already held by a live item of the business is thrown away and
        // redrawn.
        QString digits = QStringLiteral("2");
        for (int i = 0; i < 11; ++i)
            digits += QChar(u'0' + random.bounded(10));
        digits += QChar(u'0' + ean13CheckDigit(digits));
        if (!barcodeTaken(businessId, digits))
            return digits;
    }
}

double ItemQueries::stockValueOf(const QList<Item>& items)
{
    double sum = 0;
    for (const Item& item : items)
        if (item.type != u"service" && item.trackStock && item.stock > 0)
            sum += item.stock * Repo::unitCost(item);
    return sum;
}

void ItemQueries::deleteItems(const QStringList& ids)
{
    // All deletions share one transaction, so a failure on any id also undoes the ones before it.
    repo_.db().tx([&] {
        for (const QString& id : ids)
            repo_.deleteItem(id);
    });
}

void ItemQueries::setItemsActive(const QStringList& ids, bool active)
{
    Db& db = repo_.db();
    db.tx([&] {
        // nowIso is called per row, so rows within one call can get slightly different timestamps;
        // active is stored as 1 or 0.
        for (const QString& id : ids)
            db.exec(QStringLiteral("UPDATE items SET is_active = ?, updated_at = ? WHERE id = ?"),
                    {active ? 1 : 0, db::nowIso(), id});
    });
}

void ItemQueries::setItemsCategory(const QStringList& ids, const std::optional<QString>& category)
{
    Db& db = repo_.db();
    // An invalid QVariant binds as SQL NULL. A present empty string is stored as given, and
    // categoryCounts later folds it in with the uncategorised items.
    const QVariant value = category ? QVariant(*category) : QVariant();
    db.tx([&] {
        for (const QString& id : ids)
            db.exec(QStringLiteral("UPDATE items SET category = ?, updated_at = ? WHERE id = ?"), {value, db::nowIso(), id});
    });
}

void ItemQueries::bulkPriceUpdate(const QString& businessId, const QStringList& ids, const QString& column,
                                  bool byPercent, double value)
{
    // The column name goes into the statement, so only the fixed names ever do.
    const qsizetype known = bulkPriceColumns().indexOf(column);
    // An unknown column or an empty id list returns before any transaction or audit line.
    if (known < 0 || ids.isEmpty())
        return;
    const QString& name = bulkPriceColumns().at(known);
    // By percent, sale_price 200 with value −10 becomes 200 × (1 + −10 / 100.0) = 180. By amount,
    // 5 with value −10 gives −5, which MAX(0, …) lifts to 0. ROUND keeps two decimals.
    const QString change = name + (byPercent ? QStringLiteral(" * (1 + ? / 100.0)") : QStringLiteral(" + ?"));
    const QString sql = QStringLiteral("UPDATE items SET ") + name + QStringLiteral(" = MAX(0, ROUND(") + change
                        + QStringLiteral(", 2)), updated_at = ? WHERE id = ?");
    Db& db = repo_.db();
    db.tx([&] {
        // One timestamp serves every row of this call.
        const QString now = db::nowIso();
        for (const QString& id : ids)
            db.exec(sql, {value, now, id});
        // A "+" is prefixed only for values at or above 0; the suffix is "%" for a percentage, or
        // a space and the rupee sign for an amount.
        const QString summary = QStringLiteral("Bulk price update on %1 items: %2 %3%4%5")
                                    .arg(ids.size())
                                    .arg(name, value >= 0 ? QStringLiteral("+") : QString(), calc::qtyStr(value),
                                         byPercent ? QStringLiteral("%") : QStringLiteral(" \u20B9"));
        // A single audit line covers the whole batch and is keyed to the first id.
        repo_.audit(businessId, QStringLiteral("item"), ids.first(), QStringLiteral("edit"), summary);
    });
}

CategoryCounts ItemQueries::categoryCounts(const QString& businessId) const
{
    CategoryCounts out;
    // NULLIF turns empty-text categories into NULL, so they are counted with the NULL ones in
    // out.none; deleted items are excluded.
    repo_.db().each(QStringLiteral("SELECT NULLIF(category, '') AS c, COUNT(*) FROM items WHERE business_id = ? "
                                   "AND deleted_at IS NULL GROUP BY NULLIF(category, '')"),
                    {businessId}, [&](const Row& r) {
        const auto& c = r.columns();
        // Columns are read by position: 0 is the category and 1 is the count.
        const int count = int(c[1].second.toLongLong());
        if (c[0].second.isNull())
            out.none = count;
        else
            out.byName.insert(c[0].second.toString(), count);
    });
    return out;
}

void ItemQueries::renameCategory(const QString& businessId, const QString& oldName, const QString& newName)
{
    const QString name = newName.trimmed();
    // Only the new name is trimmed before the comparison, so renaming "Food" to "Food " does
    // nothing.
    if (name.isEmpty() || name == oldName)
        return;
    Db& db = repo_.db();
    db.tx([&] {
        const QString now = db::nowIso();
        // Only live items move; deleted items keep the old name.
        db.exec(QStringLiteral("UPDATE items SET category = ?, updated_at = ? WHERE business_id = ? AND category = ? "
                               "AND deleted_at IS NULL"),
                {name, now, businessId, oldName});
        const auto liveRow = [&](const QString& n) {
            return db.one(QStringLiteral("SELECT id FROM item_categories WHERE business_id = ? AND name = ? "
                                         "AND deleted_at IS NULL LIMIT 1"),
                          {businessId, n});
        };
        // When a live row already carries the new name, the old-name rows are retired instead of
        // renamed, which leaves a single row for the merged category.
        if (liveRow(name)) {
            db.exec(QStringLiteral("UPDATE item_categories SET deleted_at = ?, updated_at = ? WHERE business_id = ? "
                                   "AND name = ? AND deleted_at IS NULL"),
                    {now, now, businessId, oldName});
        } else if (const auto old = liveRow(oldName)) {
            // With no live row for the new name but one for the old, that row is renamed in place
            // and keeps its id.
            db.exec(QStringLiteral("UPDATE item_categories SET name = ?, updated_at = ? WHERE id = ?"),
                    {name, now, old->value(u"id")});
        } else {
            // When neither name has a live row, a new row is inserted so that the new name is
            // listed.
            db.insert(QStringLiteral("item_categories"),
                      {{QStringLiteral("business_id"), businessId}, {QStringLiteral("name"), name}});
        }
        // The audit line's entity id is the old name.
        repo_.audit(businessId, QStringLiteral("category"), oldName, QStringLiteral("edit"),
                    QStringLiteral("Category ") + oldName + QStringLiteral(" renamed to ") + name);
    });
}

void ItemQueries::deleteCategory(const QString& businessId, const QString& name)
{
    Db& db = repo_.db();
    db.tx([&] {
        const QString now = db::nowIso();
        // Unlike renameCategory, this update has no deleted_at filter, so deleted items lose the
        // category too.
        db.exec(QStringLiteral("UPDATE items SET category = NULL, updated_at = ? WHERE business_id = ? AND category = ?"),
                {now, businessId, name});
        db.exec(QStringLiteral("UPDATE item_categories SET deleted_at = ?, updated_at = ? WHERE business_id = ? "
                               "AND name = ? AND deleted_at IS NULL"),
                {now, now, businessId, name});
        repo_.audit(businessId, QStringLiteral("category"), name, QStringLiteral("delete"),
                    QStringLiteral("Category ") + name + QStringLiteral(" deleted"));
    });
}

} // namespace items
