#pragma once

#include "ui/route.h"

// The routes of the docs screens, which the router joins.
namespace docs {

// The tab routes of the document lists, sales side and purchase side.
[[nodiscard]] RouteList docsTabRoutes();
// The full-screen routes of one document: new, view and edit.
[[nodiscard]] RouteList docsRoutes();

} // namespace docs
