#include "features/docs/routes.h"

#include "features/docs/doc_list.h"
#include "features/docs/doc_view.h"
#include "ui/placeholderpage.h"

namespace docs {

RouteList docsTabRoutes()
{
    return {
        {QStringLiteral("/sales"),
            [](const AppContext& ctx, const RouteMatch&) -> QWidget* { return new DocListScreen(ctx, true); }},
        {QStringLiteral("/purchases"),
            [](const AppContext& ctx, const RouteMatch&) -> QWidget* { return new DocListScreen(ctx, false); }},
    };
}

RouteList docsRoutes()
{
    return {
        {QStringLiteral("/doc/new"),
            placeholder(QStringLiteral("DocEditorScreen"),
                {queryField(QStringLiteral("type")), queryField(QStringLiteral("from")),
                    queryField(QStringLiteral("mode")), queryField(QStringLiteral("party"))})},
        {QStringLiteral("/doc/:id"),
            [](const AppContext& ctx, const RouteMatch& m) -> QWidget* {
                return new DocViewScreen(ctx, m.param(QStringLiteral("id")));
            }},
        {QStringLiteral("/doc/:id/edit"),
            placeholder(QStringLiteral("DocEditorScreen"), {pathField(QStringLiteral("id"))})},
    };
}

} // namespace docs
