#pragma once

#include <QStringList>

namespace constants {

// The eleven kinds of shop a business's category is chosen from, in list order (shown untranslated).
[[nodiscard]] const QStringList& businessTypes();

} // namespace constants
