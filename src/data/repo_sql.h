#pragma once

#include <QString>

// SQL pieces shared by the repository's source files.
namespace repo_sql {

// The argument of "LIKE ? ESCAPE '\'" that finds the text anywhere in a column: the trimmed text with
// its own "%", "_" and "\" escaped so that they match themselves, between two "%". Empty when the
// trimmed text is empty (no search).
[[nodiscard]] QString containsPattern(const QString& text);

} // namespace repo_sql
