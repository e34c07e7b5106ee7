#pragma once

#include "services/pdf/pdflayout.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <functional>

// The faces every PDF is set in (Noto Sans regular and bold, Noto Sans Devanagari for the characters
// Noto Sans lacks), read from the application's assets and registered with Qt once per process.
struct PdfFonts {
    QString regular;    // family of "assets/fonts/NotoSans-Regular.ttf"
    QString bold;       // family of "assets/fonts/NotoSans-Bold.ttf"
    QString devanagari; // family of "assets/fonts/NotoSansDevanagari-Regular.ttf"; empty when it failed
    QByteArray mark;    // the maker mark picture "assets/brand/ombrevale-mark.png"; empty when missing

    // The process-wide set, loaded on the first call and shared by every PDF after it. Throws AppError
    // when the regular or bold face cannot be loaded; a missing Devanagari face or mark is left empty.
    [[nodiscard]] static const PdfFonts& load();
    // The same faces, registered once with load(), without the mark (which takes a picture decoding
    // to check): what the application's own type needs at start-up. Throws as load() does.
    [[nodiscard]] static const PdfFonts& faces();
    // Loads a set through readAsset (asset path to bytes, empty when missing); nothing is cached.
    [[nodiscard]] static PdfFonts loadFrom(const std::function<QByteArray(const QString& asset)>& readAsset);
    // The theme every PDF document is created with: the regular and bold faces, and the Devanagari
    // face as the fallback when it was loaded.
    [[nodiscard]] pdf::FontTheme theme() const;
};

namespace pdf_fonts {

// The Creator entry of every PDF.
[[nodiscard]] QString creator();
// The Producer entry of invoices, receipts and report tables.
[[nodiscard]] QString producer();
// The maker's web domain, printed in the credit line.
[[nodiscard]] QString makerDomain();

// The credit line as one row, only as wide as it needs: the maker mark (when loaded) at size + 2
// high, then the text, one link to the maker's site. Centred in its space when `center` is set.
[[nodiscard]] pdf::NodePtr ombrevaleCredit(double size, bool center = false, QColor color = QColor(0x75, 0x75, 0x75));
// The same with an explicit mark picture (empty: none).
[[nodiscard]] pdf::NodePtr ombrevaleCredit(double size, bool center, QColor color, const QByteArray& mark);

} // namespace pdf_fonts
