#pragma once

#include <QtGlobal>

namespace db {
// Runs the time db::nowIso gives (every row's created_at and updated_at) this many seconds off the
// computer's clock, negative for behind, as a PC whose clock is wrong writes its rows; 0 puts it
// back. Only tests set it: what the books say must not change with the clock.
void setClockOffset(qint64 seconds);
} // namespace db
