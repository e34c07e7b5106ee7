#pragma once

#include <QString>

// The cap on rows a table shows on screen (reports, returns): the window stays quick with a year of
// bills, while print, PDF and export still carry every row.
namespace ui {

inline constexpr int kShownRowLimit = 500;

// How many of `total` rows a table on screen shows.
[[nodiscard]] inline qsizetype shownRows(qsizetype total, int limit = kShownRowLimit)
{
    return total < limit ? total : limit;
}

// "Showing first 500 of 501 rows. Export to see all." in the current language (each phrase translated on
// its own), or the empty text when every row is shown.
[[nodiscard]] QString firstRowsNote(qsizetype total, int limit = kShownRowLimit);

} // namespace ui
