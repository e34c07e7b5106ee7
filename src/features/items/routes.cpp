#include "features/items/routes.h"

#include "ui/placeholderpage.h"

namespace items {

namespace {

// An empty value counts as none.
FieldPicker nonEmptyQuery(const QString& name)
{
    return [name](const RouteMatch& m) {
        auto value = m.queryValue(name);
        return PlaceholderField{name, value && !value->isEmpty() ? value : std::nullopt};
    };
}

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
            placeholder(QStringLiteral("ItemsScreen"),
                {nonEmptyQuery(QStringLiteral("category")), nonEmptyQuery(QStringLiteral("filter"))})},
    };
}

RouteList itemsRoutes()
{
    return {
        {QStringLiteral("/items/new"),
            placeholder(QStringLiteral("ItemFormScreen"),
                {queryField(QStringLiteral("from")), queryField(QStringLiteral("name")),
                    queryField(QStringLiteral("barcode"))})},
        {QStringLiteral("/items/labels"), placeholder(QStringLiteral("LabelsScreen"), {labelIds})},
        {QStringLiteral("/items/categories"), placeholder(QStringLiteral("CategoriesScreen"))},
        {QStringLiteral("/items/:id"),
            placeholder(QStringLiteral("ItemDetailScreen"), {pathField(QStringLiteral("id"))})},
        {QStringLiteral("/items/:id/edit"),
            placeholder(QStringLiteral("ItemFormScreen"), {pathField(QStringLiteral("id"))})},
    };
}

} // namespace items
