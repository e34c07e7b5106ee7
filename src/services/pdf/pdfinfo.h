#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>

namespace pdf {

// The document information entries of a PDF. An empty text leaves the entry as the writer made it
// (the writer sets a creation date and its own producer), except that an empty title is removed.
struct DocInfo {
    QString title{};
    QString author{};
    QString creator{};
    QString producer{};
};

// Completes a PDF made by QPdfWriter, which sets only the title and creator, rounds page sizes to
// whole points and leaves the subset tag off the fonts' base names. Appends one incremental update
// (the original bytes stay as they are) holding a new information dictionary, every page with its
// exact size, and the fonts under their tagged subset names. Throws AppError when the bytes are not
// a PDF with a classic cross-reference table.
[[nodiscard]] QByteArray finishPdf(const QByteArray& pdf, const DocInfo& info, QSizeF pageSize);

} // namespace pdf
