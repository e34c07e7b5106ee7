#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The application's own line icons, drawn on a 24-unit grid; each has a plain (outline) form and a
// selected form with a tinted fill. They render sharp at any size and in any colour.
enum class Icon {
    dashboard, pointOfSale, receipt, bag, people, inventory, wallet, barChart, bank, settings,
    home, grid, add, search, calendar, close, chevronRight, chevronLeft, chevronDown, unfold, store, swap, addBox,
    paymentIn, paymentOut, rupee, quote, salesReturn, truck, clipboard, personAdd, check, back,
    edit, trash, more, print, share, filter, scan, info, warning, download, upload,
    flash, keyboard,
    phone, chat, bell, mail, verified,
    tune, warehouse, category, lock, history, palette, searchOff, sparkle, openInFull,
    brightnessAuto, lightMode, darkMode, language,
    banknotes, qrCode, creditCard, piggyBank,
    remove, designServices,
    trendUp, trendDown, camera,
};

namespace icons {

// The icon in the given colour; `filled` gives the selected form.
[[nodiscard]] QIcon icon(Icon icon, const QColor& color, bool filled = false);
// The icon rendered at size × size logical pixels for the device pixel ratio.
[[nodiscard]] QPixmap pixmap(Icon icon, const QColor& color, int size, bool filled = false, double dpr = 1.0);
// The SVG document of the icon (for tests and the screenshot tool).
[[nodiscard]] QByteArray svg(Icon icon, const QColor& color, bool filled = false);

} // namespace icons
