#pragma once

#include "core/party.h"
#include "features/parties/party_import.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AppState;
class QWidget;

namespace files {
class Files;
}
namespace ui {
class Overlay;
}

namespace parties {

// What the mapping dialog settles: the column of each field and the type of rows whose type cell names none.
struct ImportChoices {
    ColumnMap columns;
    QString defaultType;
};

// The dialog "Import parties": one drop-down per field ("— Skip —" or a column of the file), the type
// for rows without one, and "Import", enabled while Name has a column. Answers the choices, or none when
// cancelled or closed.
ui::Overlay* showImportMapping(QWidget* context, const QStringList& headers, int dataRows, const ImportChoices& initial,
                               std::function<void(std::optional<ImportChoices>)> answer);

// The import from a screen: picks a CSV or XLSX file, drops blank rows, guesses the columns, asks through
// the mapping dialog, imports into the current business and says what it did. Nothing happens once the
// screen is gone; a file that cannot be read and a failed import are reported on the screen.
void importPartiesFlow(QWidget* screen, AppState& state, files::Files& files, const QString& defaultType);

// Exports the parties, in the order given, as the 17-column table through the format sheet and the save
// dialog.
void exportPartiesFile(QWidget* screen, files::Files& files, const QList<Party>& parties);

} // namespace parties
