#pragma once

#include "services/table.h"

#include <QByteArray>

namespace files {

struct ImportLimits;

// The rows of a workbook's first worksheet (found through the workbook's relationships) as texts (missing cells
// read as empty): shared and inline strings, booleans as "TRUE"/"FALSE", numbers in their shortest form,
// date-formatted numbers as "yyyy-MM-dd" (with " HH:mm:ss" when they carry a time), empty cells as "".
// Trailing empty rows and columns are left out. Throws ValidationError for a malformed workbook or one past
// the limits.
[[nodiscard]] Table readXlsx(const QByteArray& bytes, const ImportLimits& limits);

} // namespace files
