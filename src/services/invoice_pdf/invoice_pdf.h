#pragma once

#include "services/invoice_pdf/render_state.h"
#include "services/pdf/pdfdocument.h"

#include <QByteArray>

#include <optional>

class Repo;

namespace invoice_pdf {

// What the caller may choose for one render; absent values take the business's settings.
struct DocPdfOptions {
    std::optional<QString> theme{};
    std::optional<QString> paper{};
    // A copy label for this print; a blank one prints no label at all.
    std::optional<QString> copyLabel{};
};

// The PDF of one document with its lines: reads the party record through the repository (the only
// database access) and renders. Writes nothing. Throws AppError when the fonts cannot be loaded or
// the PDF writer fails.
[[nodiscard]] QByteArray buildDocPdf(Repo& repo, const Business& business, const Doc& doc, const DocPdfOptions& options = {});

// The same from the records alone, for a render off the UI thread (fonts already loaded).
[[nodiscard]] QByteArray renderDocPdf(const Business& business, const Doc& doc, const std::optional<Party>& party,
                                      const DocPdfOptions& options = {});

// The render state with the theme and paper chosen: unknown keys fall back to "modern" and "A4",
// and a roll theme or paper makes a roll receipt ("thermal" on "80mm", or on "58mm" when asked).
[[nodiscard]] Inv makeInv(const Business& business, const Doc& doc, const std::optional<Party>& party,
                          const DocPdfOptions& options = {});
// The laid-out document of a render (pages or roll), for previews and tests.
[[nodiscard]] pdf::Document docDocument(const Inv& inv);
// The document information of a render.
[[nodiscard]] pdf::DocInfo docInfo(const Inv& inv);

// The A4/A5 page flow of the four page themes.
[[nodiscard]] pdf::Document pagesDocument(const Inv& inv);
// The roll receipt on 80 mm or 57 mm paper.
[[nodiscard]] pdf::Document rollDocument(const Inv& inv);

} // namespace invoice_pdf
