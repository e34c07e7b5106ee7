#pragma once

#include "core/item.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Repo;

namespace items {

// One part of a kit as stored in items.components: the part's item id and the quantity of it in one
// unit of the kit.
struct ComponentEntry {
    QString id;
    double qty = 0;
};

// A kit's part with its stock, and the quantity of it in one unit of the kit.
struct Component {
    Item item;
    double qty = 0;
};

// The entries of a components text: empty for none, blank text, text that is not a JSON array, or any
// element whose "qty" is not a number; elements that are not objects with a text "item_id" are skipped;
// a missing or null "qty" reads as 0.
[[nodiscard]] QList<ComponentEntry> decodeComponents(const std::optional<QString>& components);
// The components text of the entries, in their order: [{"item_id":"…","qty":2}]; "[]" for none.
[[nodiscard]] QString encodeComponents(const QList<ComponentEntry>& entries);

// How many live items each category holds (categories without items are absent), and how many items
// have no category.
struct CategoryCounts {
    QHash<QString, int> byName;
    int none = 0;
};

// The columns bulkPriceUpdate may change; no other name ever reaches its statement.
[[nodiscard]] const QStringList& bulkPriceColumns();

// The item operations of the item screens beyond the repository's own: code and barcode suggestions
// with their uniqueness checks, kit parts, the stock value of a list, and the bulk changes of the item
// list. Keeps no state; each write runs in one transaction, so every list re-reads once per action.
// Database failures roll the action back and reach the caller.
class ItemQueries {
public:
    explicit ItemQueries(Repo& repo) : repo_(repo) {}

    // The kit's parts in stored order, each read with its stock (deleted parts too); entries naming no
    // item are left out.
    [[nodiscard]] QList<Component> componentsOf(const Item& kit) const;
    // "ITM-" and the number of the business's item rows (deleted ones counted) plus one, at least four
    // digits; the next number while a live item has that code.
    [[nodiscard]] QString suggestItemCode(const QString& businessId) const;
    // Whether a live item of the business other than exceptId has exactly this code (letter case counts);
    // a blank code is never taken.
    [[nodiscard]] bool codeTaken(const QString& businessId, const QString& code, const QString& exceptId = {}) const;
    // The same for barcodes.
    [[nodiscard]] bool barcodeTaken(const QString& businessId, const QString& barcode, const QString& exceptId = {}) const;
    // The name of the live item of the business other than exceptId that has this code, or this
    // barcode (as codeTaken and barcodeTaken); none when the text is free or blank.
    [[nodiscard]] std::optional<QString> codeHolder(const QString& businessId, const QString& code,
                                                    const QString& exceptId = {}) const;
    [[nodiscard]] std::optional<QString> barcodeHolder(const QString& businessId, const QString& barcode,
                                                       const QString& exceptId = {}) const;
    // A free in-store EAN-13 barcode: "2", eleven random digits and the check digit.
    [[nodiscard]] QString generateBarcode(const QString& businessId) const;
    // The stock value at cost of the stock-tracked products with stock above 0: stock times the average
    // cost, or the purchase cost while there is none. Not rounded.
    [[nodiscard]] static double stockValueOf(const QList<Item>& items);

    // Marks the items deleted, each with its audit line; ids naming no item change nothing.
    void deleteItems(const QStringList& ids);
    // Makes the items active or inactive; no audit line.
    void setItemsActive(const QStringList& ids, bool active);
    // Sets or (with none) clears the items' category; no audit line, and no category row is added.
    void setItemsCategory(const QStringList& ids, const std::optional<QString>& category);
    // Changes one price column of the items by a percentage or an amount (signed), rounded to paise and
    // never below 0, with one audit line for the business. Does nothing for an empty list or a column
    // outside bulkPriceColumns.
    void bulkPriceUpdate(const QString& businessId, const QStringList& ids, const QString& column, bool byPercent,
                         double value);

    // The number of the business's live items (active or not) per category, and of those without one.
    [[nodiscard]] CategoryCounts categoryCounts(const QString& businessId) const;
    // Moves the live items of the old category to the new name (trimmed), in one transaction with an
    // audit line. A new name already kept as a category merges the two (the old rows are retired);
    // otherwise the old row, or a new one, carries the new name. Does nothing for a blank new name or
    // the old name itself.
    void renameCategory(const QString& businessId, const QString& oldName, const QString& newName);
    // Clears the category on every item that carries it, deleted ones included, and retires its rows,
    // in one transaction with an audit line.
    void deleteCategory(const QString& businessId, const QString& name);

private:
    [[nodiscard]] std::optional<QString> holder(const QString& column, const QString& businessId,
                                                const QString& text, const QString& exceptId) const;

    Repo& repo_;
};

// The EAN-13 check digit of twelve digits.
[[nodiscard]] int ean13CheckDigit(QStringView twelveDigits);

} // namespace items
