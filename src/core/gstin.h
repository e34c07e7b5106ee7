#pragma once

#include <QStringView>

namespace constants {

// What is wrong with a GSTIN (after trimming and upper-casing): not 15 characters; not the form of two
// digits, a PAN (five letters, four digits, a letter), 1-9 or a letter, "Z" and a digit or letter; or a
// last character that is not the check character of the first 14. isValidGstin is true for none.
enum class GstinFault { none, length, form, check };
[[nodiscard]] GstinFault gstinFault(QStringView text);

} // namespace constants
