/*
 * Builds the router entries for the document screens: the two list tabs and the screens for one
 * document. Each entry pairs a path pattern with a factory that makes a new screen for each visit,
 * reading path parameters and query values from the match.
 */
#include "features/docs/routes.h"

#include "features/docs/doc_editor_screen.h"
#include "features/docs/doc_list.h"
#include "features/docs/doc_view.h"

namespace docs {

// Both paths open the same list screen; the flag is true for the sales list and false for the
// purchase list.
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
            [](const AppContext& ctx, const RouteMatch& match) -> QWidget* {
                // Every query value is passed on as given. The editor receives the type, source,
                // mode and party fields, and leaves the others in the route empty.
                return new DocEditorScreen(ctx, EditorRoute{.type = match.queryValue(QStringLiteral("type")),
                                                            .from = match.queryValue(QStringLiteral("from")),
                                                            .mode = match.queryValue(QStringLiteral("mode")),
                                                            .party = match.queryValue(QStringLiteral("party"))});
            }},
        {QStringLiteral("/doc/:id"),
            [](const AppContext& ctx, const RouteMatch& m) -> QWidget* {
                // The ":id" part of the path becomes the id of the document that is shown.
                return new DocViewScreen(ctx, m.param(QStringLiteral("id")));
            }},
        {QStringLiteral("/doc/:id/edit"),
            [](const AppContext& ctx, const RouteMatch& match) -> QWidget* {
                // Editing names the document by the path id. The query may add "focus" and
                // "charge", which go to the editor as they are.
                return new DocEditorScreen(ctx, EditorRoute{.id = match.param(QStringLiteral("id")),
                                                            .focus = match.queryValue(QStringLiteral("focus")),
                                                            .charge = match.queryValue(QStringLiteral("charge"))});
            }},
    };
}

} // namespace docs
