#pragma once

#include "core/item.h"

#include <QDate>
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

// A document as the item page names it beside a move, a serial number or a bill line.
struct DocRef {
    QString id;
    QString type;                     // the document type code
    std::optional<QString> number{};
    std::optional<QString> partyName{};
};

// One live stock move of an item, with the item's stock as it stood just after it.
struct MoveLine {
    QString id;
    QString kind;                     // "opening", "adjust", "transfer", "assembly" or a document type code
    QString date;                     // "yyyy-MM-dd"
    std::optional<QString> docId{};
    QString note;
    std::optional<QString> godownId{};
    double qty = 0;
    double balance = 0;
};

// Where the next page of an item's moves begins: just older than this move, whose stock before it
// is the balance the next move shows.
struct MoveCursor {
    QString date;
    QString createdAt;
    qint64 rowid = 0;
    double balance = 0;
};

// A page of an item's moves, newest first; `next` is none once the oldest move is in.
struct MovesPage {
    QList<MoveLine> lines;
    std::optional<MoveCursor> next;
};

// One bill line of the item for its trade history.
struct TradeRow {
    QString docId;
    QString type;
    std::optional<QString> number{};
    QString date;
    std::optional<QString> partyName{};
    double qty = 0;
    double freeQty = 0;
    std::optional<QString> unit{};
    double rate = 0;
    double total = 0;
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

    // The item's page. What the item sold since 1 April of the financial year holding `today`: the
    // quantities and free quantities of its lines on live sales invoices that are not cancelled.
    [[nodiscard]] double itemYearTotals(const QString& itemId, const QDate& today = QDate::currentDate()) const;
    // The documents of the ids (repeats and blanks ignored), deleted ones too, read in groups of at
    // most 400 ids per statement; ids naming no document are absent.
    [[nodiscard]] QHash<QString, DocRef> docRefs(const QStringList& ids) const;
    // The item's lines on live, not cancelled sales and sales returns (`sales`) or purchases and
    // purchase returns, newest first, at most 100.
    [[nodiscard]] QList<TradeRow> itemTradeHistory(const QString& itemId, bool sales) const;
    // The item's live moves newest first (same date: newest created first), `limit` of them from the
    // cursor on, or from the newest with `stock` (the item's current stock) as the first balance.
    [[nodiscard]] MovesPage movesPage(const QString& itemId, double stock, const std::optional<MoveCursor>& after,
                                      int limit) const;
    // Whether the item has a live batch, or a live serial number of any status.
    [[nodiscard]] bool hasBatches(const QString& itemId) const;
    [[nodiscard]] bool hasSerials(const QString& itemId) const;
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
