#pragma once

#include <QRectF>
#include <QSizeF>

#include <optional>

namespace ui {

inline constexpr QSizeF kMinWindowSize{720, 560};
inline constexpr QSizeF kMaxWindowSize{1360, 860};
// Taken as the screen's free area when the machine reports no screen.
inline constexpr QRectF kFallbackScreenArea{0, 0, 1440, 900};

// The main window's frame: 90 % of the screen's free area, at most kMaxWindowSize, centred on it.
[[nodiscard]] QRectF mainWindowRect(const std::optional<QRectF>& availableArea);

} // namespace ui
