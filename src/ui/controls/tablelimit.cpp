/*
 * Builds the note shown under a table that lists only its first rows.
 */
#include "ui/controls/tablelimit.h"

#include "core/i18n.h"

namespace ui {

QString firstRowsNote(qsizetype total, int limit)
{
    // When the total equals the limit, e.g. 500 of 500, there is no note.
    if (total <= limit)
        return {};
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(i18n::tr(QStringLiteral("Showing first")))
        .arg(limit)
        .arg(i18n::tr(QStringLiteral("of")))
        .arg(total)
        .arg(i18n::tr(QStringLiteral("rows. Export to see all.")));
}

} // namespace ui
