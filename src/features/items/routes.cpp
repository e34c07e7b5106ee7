/*
 * Builds the item feature's route tables, each pairing a path pattern with a factory that
 * constructs a screen from the AppContext and the match's path parameters or query values. The tab
 * list holds only the item list; the other list holds the full-screen pages for creating, editing,
 * viewing and labelling items, and for categories.
 */
#include "features/items/routes.h"

#include "features/items/categories_screen.h"
#include "features/items/item_detail.h"
#include "features/items/item_form_screen.h"
#include "features/items/items_screen.h"
#include "features/items/labels_screen.h"
#include "ui/placeholderpage.h"

namespace items {

RouteList itemsTabRoutes()
{
    return {
        {QStringLiteral("/items"),
            [](const AppContext& ctx, const RouteMatch& m) -> QWidget* { return new ItemsScreen(ctx, ItemListParams::of(m)); }},
    };
}

RouteList itemsRoutes()
{
    return {
        {QStringLiteral("/items/new"),
            [](const AppContext& ctx, const RouteMatch& m) -> QWidget* {
                // "from" stays an optional and is passed on as given, while a missing name or
                // barcode becomes an empty string.
                return new ItemFormScreen(ctx, {.from = m.queryValue(QStringLiteral("from")),
                                                .name = m.queryValue(QStringLiteral("name")).value_or(QString()),
                                                .barcode = m.queryValue(QStringLiteral("barcode")).value_or(QString())});
            }},
        {QStringLiteral("/items/labels"),
            [](const AppContext& ctx, const RouteMatch& m) -> QWidget* {
                // Without an "ids" query the text is empty, labelIdsOf returns no ids, and the
                // label screen opens with no rows.
                return new LabelsScreen(ctx, labelIdsOf(m.queryValue(QStringLiteral("ids")).value_or(QString())));
            }},
        {QStringLiteral("/items/categories"),
            [](const AppContext& ctx, const RouteMatch&) -> QWidget* { return new CategoriesScreen(ctx); }},
        {QStringLiteral("/items/:id"),
            [](const AppContext& ctx, const RouteMatch& m) -> QWidget* {
                return new ItemDetailScreen(ctx, m.param(QStringLiteral("id")));
            }},
        {QStringLiteral("/items/:id/edit"),
            [](const AppContext& ctx, const RouteMatch& m) -> QWidget* {
                // The edit form receives only the id, unlike the "new" form, which takes its
                // starting values from the query.
                return new ItemFormScreen(ctx, {.id = m.param(QStringLiteral("id"))});
            }},
    };
}

} // namespace items
