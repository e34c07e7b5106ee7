/*
 * Keeps the item list screen's state with no widgets. Route query values open an ItemListState;
 * filter chips, the category, search, sort and selection change it; query() turns it into an
 * ItemQuery. The other functions give labels, the card layout count, the detail line, the bulk
 * price step and the empty-state kind.
 */
#include "features/items/item_list.h"

#include "core/i18n.h"
#include "ui/controls/helpers.h"
#include "ui/route.h"

#include <cmath>

namespace items {

namespace {

// An empty query value counts as absent, so "?category=" opens the list without a category.
std::optional<QString> nonEmpty(const std::optional<QString>& value)
{
    return value && !value->isEmpty() ? value : std::nullopt;
}

} // namespace

ItemListParams ItemListParams::of(const RouteMatch& match)
{
    return {nonEmpty(match.queryValue(QStringLiteral("category"))), nonEmpty(match.queryValue(QStringLiteral("filter")))};
}

const QStringList& itemFilterKeys()
{
    static const QStringList keys{QStringLiteral("low"), QStringLiteral("product"), QStringLiteral("service"),
                                  QStringLiteral("inactive")};
    return keys;
}

QString itemFilterLabel(const QString& key)
{
    if (key == u"low")
        return i18n::tr(QStringLiteral("Low stock"));
    if (key == u"product")
        return i18n::tr(QStringLiteral("Products"));
    if (key == u"service")
        return i18n::tr(QStringLiteral("Services"));
    // Any key not matched above gets the Inactive label.
    return i18n::tr(QStringLiteral("Inactive"));
}

const QStringList& itemSortKeys()
{
    static const QStringList keys{QStringLiteral("name"), QStringLiteral("stockLow"), QStringLiteral("stockHigh"),
                                  QStringLiteral("priceHigh"), QStringLiteral("priceLow")};
    return keys;
}

QString itemSortLabel(const QString& key)
{
    if (key == u"stockLow")
        return i18n::tr(QStringLiteral("Stock: low to high"));
    if (key == u"stockHigh")
        return i18n::tr(QStringLiteral("Stock: high to low"));
    if (key == u"priceHigh")
        return i18n::tr(QStringLiteral("Price: high to low"));
    if (key == u"priceLow")
        return i18n::tr(QStringLiteral("Price: low to high"));
    // Any key not matched above, including "name", gets the name sort label.
    return i18n::tr(QStringLiteral("Name A\u2013Z"));
}

ItemListState ItemListState::opening(const ItemListParams& params)
{
    ItemListState s;
    s.category = params.category;
    if (params.filter)
        s.filters.append(*params.filter);
    return s;
}

void ItemListState::toggleFilter(const QString& key)
{
    // A filter already on is turned off. Product and service exclude each other: with {low,
    // product}, toggling service gives {low, service}.
    if (filters.removeAll(key) > 0)
        return;
    if (key == u"product")
        filters.removeAll(QStringLiteral("service"));
    else if (key == u"service")
        filters.removeAll(QStringLiteral("product"));
    filters.append(key);
}

void ItemListState::chooseCategory(const std::optional<QString>& name)
{
    // Choosing the current category again clears it, and nullopt always clears it.
    category = name == category ? std::nullopt : name;
}

void ItemListState::showLowOnly()
{
    filters = {QStringLiteral("low")};
}

void ItemListState::toggleSelected(const QString& id)
{
    // An id not yet selected is added. Removing the last selected id also ends select mode.
    if (selected.removeAll(id) == 0)
        selected.append(id);
    else if (selected.isEmpty())
        selecting = false;
}

void ItemListState::holdItem(const QString& id)
{
    selecting = true;
    if (!selected.contains(id))
        selected.append(id);
}

void ItemListState::exitSelect()
{
    selecting = false;
    selected.clear();
}

void ItemListState::selectAll(const QStringList& listed)
{
    // Select all only extends a selection already begun; it never starts one from nothing.
    if (selected.isEmpty())
        return;
    for (const QString& id : listed) {
        if (!selected.contains(id))
            selected.append(id);
    }
}

QStringList ItemListState::actionIds(const QStringList& listed) const
{
    // Keeps the selection's order but drops ids the current search or filters no longer show.
    const QSet<QString> shown(listed.begin(), listed.end());
    QStringList out;
    for (const QString& id : selected) {
        if (shown.contains(id))
            out.append(id);
    }
    return out;
}

ItemQuery ItemListState::query() const
{
    ItemQuery q;
    q.search = search;
    q.category = category;
    q.lowOnly = filters.contains(u"low");
    q.inactiveOnly = filters.contains(u"inactive");
    const bool products = filters.contains(u"product");
    const bool services = filters.contains(u"service");
    // Both type filters or neither mean no type restriction.
    if (products != services)
        q.type = products ? QStringLiteral("product") : QStringLiteral("service");
    q.sort = sort;
    return q;
}

bool ItemListState::filtered() const
{
    // A search of only spaces does not count as filtering.
    return !search.trimmed().isEmpty() || category || !filters.isEmpty();
}

int summaryCardsPerRow(bool wideWindow, int cards, int stripWidth)
{
    // A wide window or a strip under 560 gets at most two cards per row. For example, 3 cards in a
    // 500-wide strip give 2, and in a 700-wide strip of a narrow window they give 3.
    if (wideWindow || stripWidth < 560)
        return std::min(2, cards);
    return cards;
}

QString itemDetailLine(const Item& item)
{
    QStringList parts;
    if (item.code && !item.code->isEmpty())
        parts.append(*item.code);
    if (item.category && !item.category->isEmpty())
        parts.append(*item.category);
    if (!item.isActive)
        parts.append(i18n::tr(QStringLiteral("Inactive")));
    return parts.join(QStringLiteral(" \u00B7 "));
}

std::optional<double> bulkPriceChange(const QString& typed, bool increase)
{
    // The typed sign is ignored and the direction comes from increase: typing "-5" with increase
    // false gives -5. Zero and non-finite values give none.
    const double x = std::abs(ui::parseNum(typed));
    if (x == 0 || !std::isfinite(x))
        return std::nullopt;
    return increase ? x : -x;
}

QString itemEmptyKind(int allItems, bool filtered)
{
    // "none" means there are no items at all. Otherwise "nomatch" means the search or filters hide
    // every item, and "empty" means the list is empty without them.
    if (allItems == 0)
        return QStringLiteral("none");
    return filtered ? QStringLiteral("nomatch") : QStringLiteral("empty");
}

} // namespace items
