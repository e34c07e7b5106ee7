/*
 * Sizes and centres the main window within the screen's free area.
 */
#include "ui/windowgeometry.h"

#include <algorithm>

namespace ui {

QRectF mainWindowRect(const std::optional<QRectF>& availableArea)
{
    const QRectF area = availableArea.value_or(kFallbackScreenArea);
    // On the 1440 by 900 fallback: 1296 wide, 810 high.
    const double w = std::min(0.9 * area.width(), kMaxWindowSize.width());
    const double h = std::min(0.9 * area.height(), kMaxWindowSize.height());
    const QPointF c = area.center();
    return {c.x() - w / 2, c.y() - h / 2, w, h};
}

} // namespace ui
