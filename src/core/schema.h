#pragma once

// The schema of schema version 1, as the statements that create it, in their fixed order.
#include <QStringList>

namespace schema {
[[nodiscard]] const QStringList& statements();
}
