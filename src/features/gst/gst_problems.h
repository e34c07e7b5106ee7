#pragma once

#include "services/gst_export/gstr1.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The problem lines of the GST screens and portal files: made in English where the fault is found,
// shown in the current language, and each leading to the place where it is mended.
namespace gst_problems {

// A line in the current language: translated whole when the table holds it or its pattern (values put
// back), else the text after the document number that opens it ("INV-4: …") is; unchanged otherwise.
[[nodiscard]] QString shown(const QString& english);

// The document number a line opens with ("INV-4" of "INV-4: HSN/SAC missing on some items."), or
// empty when it opens with no such word.
[[nodiscard]] QString numberOf(const QString& line);

// Where a problem is mended, as a route: the business settings for the business's own details, the
// form of the bill's party for the party's, buyer's or supplier's (pincode, state, address, GSTIN),
// else the bill's editor.
[[nodiscard]] QString fixLocation(const QString& problem, const QString& docId, const std::optional<QString>& partyId);

// The route of each line, given the document each was made from (`docs`, side by side with `lines`): a
// line about the business opens its settings; a line made from a document opens where that
// document's problem is mended; any other line, nothing ("").
[[nodiscard]] QStringList fixLocations(const QStringList& lines, const QList<ProblemDoc>& docs);

} // namespace gst_problems
