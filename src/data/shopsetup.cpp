/*
 * Manages a business's godowns and its item and expense categories: it checks a godown holds no
 * stock before soft-deleting it, makes one godown the default, and lists, counts, adds, renames
 * and deletes categories. Items and expenses name their category by text rather than by id, so
 * renaming or deleting a category also rewrites that text on the rows that use it. Each change
 * that touches several rows runs inside db.tx so its writes happen together.
 */
#include "data/shopsetup.h"

#include "core/db.h"
#include "core/money_records.h"
#include "data/repo.h"

#include <cmath>

namespace shopsetup {
namespace {

// Any kind other than items maps to the expense tables.
QString categoryTable(CategoryKind kind)
{
    return kind == CategoryKind::items ? QStringLiteral("item_categories") : QStringLiteral("expense_categories");
}

QString usingTable(CategoryKind kind)
{
    return kind == CategoryKind::items ? QStringLiteral("items") : QStringLiteral("expenses");
}

// Returns the ids of all live category rows with exactly this name, which may be more than one.
QStringList liveCategoryIds(Db& db, const QString& businessId, CategoryKind kind, const QString& name)
{
    QStringList ids;
    for (const Row& r : db.query(QStringLiteral("SELECT id FROM ") + categoryTable(kind) +
                                     QStringLiteral(" WHERE business_id = ? AND name = ? AND deleted_at IS NULL"),
                                 {businessId, name}))
        ids << r.value(QStringLiteral("id")).toString();
    return ids;
}

} // namespace

bool godownIsEmpty(Db& db, const QString& godownId)
{
    // Stock is summed per item and per batch, with a null batch counted as its own group. So +5 of
    // one batch and -5 of another leaves the godown not empty, even though its total is zero.
    const Rows left = db.query(QStringLiteral("SELECT SUM(qty) AS q FROM stock_moves WHERE godown_id = ? "
                                              "AND deleted_at IS NULL GROUP BY item_id, IFNULL(batch_id, '')"),
                               {godownId});
    for (const Row& r : left) {
        // Sums within stockTolerance count as zero, so floating-point leftovers from moves do not
        // block deletion.
        if (std::abs(r.value(QStringLiteral("q")).toDouble()) > stockTolerance)
            return false;
    }
    return true;
}

void deleteGodown(Db& db, const QString& godownId)
{
    db.softDelete(QStringLiteral("godowns"), godownId);
}

void makeDefaultGodown(Repo& repo, const Godown& godown)
{
    Db& db = repo.db();
    db.tx([&] {
        // Clears the default flag on every godown of the business, then saves the chosen one with
        // it set. The chosen godown ends up as the only default.
        db.exec(QStringLiteral("UPDATE godowns SET is_default = 0 WHERE business_id = ?"), {godown.businessId});
        Godown chosen = godown;
        chosen.isDefault = true;
        repo.saveGodown(chosen);
    });
}

QStringList categories(Repo& repo, const QString& businessId, CategoryKind kind)
{
    return kind == CategoryKind::items ? repo.itemCategories(businessId) : repo.expenseCategories(businessId);
}

// Matches the category by exact name, unlike categoryExists, which ignores case.
int categoryUsage(Db& db, const QString& businessId, CategoryKind kind, const QString& name)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + usingTable(kind) +
                         QStringLiteral(" WHERE business_id = ? AND category = ? AND deleted_at IS NULL"),
                     {businessId, name})
        .toInt();
}

bool categoryExists(Repo& repo, const QString& businessId, CategoryKind kind, const QString& name)
{
    // The match ignores case, so "Snacks" counts as existing when "snacks" is stored.
    for (const QString& existing : categories(repo, businessId, kind)) {
        if (existing.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString addCategory(Db& db, const QString& businessId, CategoryKind kind, const QString& name)
{
    return db.insert(categoryTable(kind), {{QStringLiteral("business_id"), businessId}, {QStringLiteral("name"), name}});
}

void renameCategory(Db& db, const QString& businessId, CategoryKind kind, const QString& oldName,
                    const QString& newName)
{
    db.tx([&] {
        const QStringList ids = liveCategoryIds(db, businessId, kind, oldName);
        for (const QString& id : ids)
            db.update(categoryTable(kind), id, {{QStringLiteral("name"), newName}});
        // If no live row has the old name (a name used only on items or expenses), the new name is
        // added as a category.
        if (ids.isEmpty())
            addCategory(db, businessId, kind, newName);
        // This update does not filter on deleted_at, so deleted rows using the old name are
        // renamed too.
        db.exec(QStringLiteral("UPDATE ") + usingTable(kind) +
                    QStringLiteral(" SET category = ?, updated_at = ? WHERE business_id = ? AND category = ?"),
                {newName, db::nowIso(), businessId, oldName});
    });
}

void deleteCategory(Db& db, const QString& businessId, CategoryKind kind, const QString& name)
{
    db.tx([&] {
        for (const QString& id : liveCategoryIds(db, businessId, kind, name))
            db.softDelete(categoryTable(kind), id);
        // Only items have their category cleared to NULL; expenses keep the deleted name as text.
        if (kind == CategoryKind::items)
            db.exec(QStringLiteral("UPDATE items SET category = NULL, updated_at = ? WHERE business_id = ? "
                                   "AND category = ?"),
                    {db::nowIso(), businessId, name});
    });
}

} // namespace shopsetup
