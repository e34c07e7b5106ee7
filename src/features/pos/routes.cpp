#include "features/pos/routes.h"

#include "ui/placeholderpage.h"

namespace pos {

RouteList posRoutes()
{
    return {
        {QStringLiteral("/pos"), placeholder(QStringLiteral("PosScreen"))},
    };
}

} // namespace pos
