#pragma once

#include "core/item.h"
#include "data/repo.h"

#include <QString>
#include <QStringList>

#include <optional>

struct RouteMatch;

namespace items {

// The address values of the item list, "category" and "filter"; an empty value counts as none.
struct ItemListParams {
    std::optional<QString> category{};
    std::optional<QString> filter{};

    [[nodiscard]] static ItemListParams of(const RouteMatch& match);
    friend bool operator==(const ItemListParams&, const ItemListParams&) = default;
};

// The list's filter keys in the order the chips show them: "low", "product", "service", "inactive".
[[nodiscard]] const QStringList& itemFilterKeys();
// "Low stock", "Products", "Services", "Inactive" (translated).
[[nodiscard]] QString itemFilterLabel(const QString& key);
// The list's orders: "name", "stockLow", "stockHigh", "priceHigh", "priceLow".
[[nodiscard]] const QStringList& itemSortKeys();
// "Name A–Z", "Stock: low to high", … (translated).
[[nodiscard]] QString itemSortLabel(const QString& key);

// What the item list holds while it is open: the search, order, filters, category, the selection and
// the item shown beside the list. Nothing here needs a window.
struct ItemListState {
    QString search{};
    QString sort = QStringLiteral("name");
    std::optional<QString> category{};
    QStringList filters{};
    bool selecting = false;
    QStringList selected{};  // in the order the items were picked
    std::optional<QString> detailId{};

    // The state of a list opened at the address: its category, and its filter key when given.
    [[nodiscard]] static ItemListState opening(const ItemListParams& params);

    // A filter chip: off when on; else on, "product" and "service" turning each other off.
    void toggleFilter(const QString& key);
    // A category chip: the chosen one again, or none, clears the category.
    void chooseCategory(const std::optional<QString>& name);
    // The low-stock card: exactly the "low" filter; search and category stay.
    void showLowOnly();
    // A tap on a row in selection mode: picks or drops the item; dropping the last ends selection mode.
    void toggleSelected(const QString& id);
    // A long press: selection mode on, the item picked (kept when already picked).
    void holdItem(const QString& id);
    void exitSelect();
    // Adds the listed ids not yet picked, in list order; nothing without a selection.
    void selectAll(const QStringList& listed);
    // The picked ids that the list still shows, in picking order: the items a bulk action touches.
    [[nodiscard]] QStringList actionIds(const QStringList& listed) const;

    // The repository's query for the listed items in the chosen order.
    [[nodiscard]] ItemQuery query() const;
    // A search text, category or filter narrows the list.
    [[nodiscard]] bool filtered() const;
};

// How many summary cards stand in one row: two on a wide window; otherwise all of them when the strip
// has 560 or more of width, else two.
[[nodiscard]] int summaryCardsPerRow(bool wideWindow, int cards, int stripWidth);

// The grey line under an item's name: its code, its category and "Inactive", those that apply, joined by
// " · ".
[[nodiscard]] QString itemDetailLine(const Item& item);

// The signed change a price dialog applies: the typed number's size with the chosen direction; none when
// it is 0 or not a number (nothing is to change).
[[nodiscard]] std::optional<double> bulkPriceChange(const QString& typed, bool increase);

// What the list shows in place of rows, from the number of all the business's items (active or not):
// "none" (no items at all), "nomatch" (a search or filter hides them) or "empty" (none listed otherwise).
[[nodiscard]] QString itemEmptyKind(int allItems, bool filtered);

} // namespace items
