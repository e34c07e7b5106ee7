#include "features/items/routes.h"

#include "features/items/categories_screen.h"
#include "features/items/item_detail.h"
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
            placeholder(QStringLiteral("ItemFormScreen"),
                {queryField(QStringLiteral("from")), queryField(QStringLiteral("name")),
                    queryField(QStringLiteral("barcode"))})},
        {QStringLiteral("/items/labels"),
            [](const AppContext& ctx, const RouteMatch& m) -> QWidget* {
                return new LabelsScreen(ctx, labelIdsOf(m.queryValue(QStringLiteral("ids")).value_or(QString())));
            }},
        {QStringLiteral("/items/categories"),
            [](const AppContext& ctx, const RouteMatch&) -> QWidget* { return new CategoriesScreen(ctx); }},
        {QStringLiteral("/items/:id"),
            [](const AppContext& ctx, const RouteMatch& m) -> QWidget* {
                return new ItemDetailScreen(ctx, m.param(QStringLiteral("id")));
            }},
        {QStringLiteral("/items/:id/edit"),
            placeholder(QStringLiteral("ItemFormScreen"), {pathField(QStringLiteral("id"))})},
    };
}

} // namespace items
