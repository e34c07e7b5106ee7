#include "features/docs/routes.h"

#include "features/docs/doc_editor_screen.h"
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
            [](const AppContext& ctx, const RouteMatch& match) -> QWidget* {
                return new DocEditorScreen(ctx, EditorRoute{.type = match.queryValue(QStringLiteral("type")),
                                                            .from = match.queryValue(QStringLiteral("from")),
                                                            .mode = match.queryValue(QStringLiteral("mode")),
                                                            .party = match.queryValue(QStringLiteral("party"))});
            }},
        {QStringLiteral("/doc/:id"), placeholder(QStringLiteral("DocViewScreen"), {pathField(QStringLiteral("id"))})},
        {QStringLiteral("/doc/:id/edit"),
            [](const AppContext& ctx, const RouteMatch& match) -> QWidget* {
                return new DocEditorScreen(ctx, EditorRoute{.id = match.param(QStringLiteral("id"))});
            }},
    };
}

} // namespace docs
