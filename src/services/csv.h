#pragma once

#include "services/table.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace files {

struct ImportLimits;

// The CSV bytes of a table: UTF-8 with a byte-order mark, the header record first, CR LF between records
// and none after the last. Whole numbers are written as digits, reals in their shortest exact decimal form
// with at least one decimal ("12.0"); a text that a spreadsheet would run as a formula (it begins with
// "=", "@", a tab, a carriage return, or "+" or "-" not followed by a plain number, an amount such as
// "₹1,234.50" or a quantity with its unit such as "5 kg") gets a leading apostrophe, and so does such a
// text behind apostrophes of its own.
[[nodiscard]] QByteArray toCsv(const QStringList& headers, const QList<QVariantList>& rows);

// The rows of CSV text (already decoded, without byte-order mark), every value a text. The separator is
// named by a first line "sep=X" or detected among comma, semicolon, tab and vertical bar; rows whose fields
// are all blank are dropped; the apostrophe that toCsv puts before a text is removed again, so that a
// table read back is the table written.
// Throws ValidationError past the row or cell limits, and for a quoted field that is never closed.
[[nodiscard]] Table parseCsv(const QString& text, const ImportLimits& limits);

} // namespace files
