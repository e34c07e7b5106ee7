#include "features/items/routes.h"

#include "features/items/categories_screen.h"
#include "features/items/item_form_screen.h"
#include "features/items/items_screen.h"
#include "ui/placeholderpage.h"

namespace items {

namespace {

// The non-blank entries of the comma-separated query parameter "ids".
PlaceholderField labelIds(const RouteMatch& m)
{
    QStringList ids;
    for (const QString& id : m.queryValue(QStringLiteral("ids")).value_or(QString()).split(u',')) {
        if (!id.trimmed().isEmpty())
            ids.append(id.trimmed());
    }
    return {QStringLiteral("ids"), ids.join(u',')};
}

} // namespace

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
                return new ItemFormScreen(ctx, {.from = m.queryValue(QStringLiteral("from")),
                                                .name = m.queryValue(QStringLiteral("name")).value_or(QString()),
                                                .barcode = m.queryValue(QStringLiteral("barcode")).value_or(QString())});
            }},
        {QStringLiteral("/items/labels"), placeholder(QStringLiteral("LabelsScreen"), {labelIds})},
        {QStringLiteral("/items/categories"),
            [](const AppContext& ctx, const RouteMatch&) -> QWidget* { return new CategoriesScreen(ctx); }},
        {QStringLiteral("/items/:id"),
            placeholder(QStringLiteral("ItemDetailScreen"), {pathField(QStringLiteral("id"))})},
        {QStringLiteral("/items/:id/edit"),
            [](const AppContext& ctx, const RouteMatch& m) -> QWidget* {
                return new ItemFormScreen(ctx, {.id = m.param(QStringLiteral("id"))});
            }},
    };
}

} // namespace items
