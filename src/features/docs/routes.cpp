#include "features/docs/routes.h"

#include "ui/placeholderpage.h"

namespace docs {

RouteList docsTabRoutes()
{
    return {
        {QStringLiteral("/sales"),
            placeholder(
                QStringLiteral("DocListScreen"), {fixedField(QStringLiteral("side"), QStringLiteral("sales"))})},
        {QStringLiteral("/purchases"),
            placeholder(
                QStringLiteral("DocListScreen"), {fixedField(QStringLiteral("side"), QStringLiteral("purchases"))})},
    };
}

RouteList docsRoutes()
{
    return {
        {QStringLiteral("/doc/new"),
            placeholder(QStringLiteral("DocEditorScreen"),
                {queryField(QStringLiteral("type")), queryField(QStringLiteral("from")),
                    queryField(QStringLiteral("mode")), queryField(QStringLiteral("party"))})},
        {QStringLiteral("/doc/:id"), placeholder(QStringLiteral("DocViewScreen"), {pathField(QStringLiteral("id"))})},
        {QStringLiteral("/doc/:id/edit"),
            placeholder(QStringLiteral("DocEditorScreen"), {pathField(QStringLiteral("id"))})},
    };
}

} // namespace docs
