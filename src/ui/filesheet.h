#pragma once

#include "services/files.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

class QWidget;

namespace ui {

class Overlay;

// The file service's side in the screens: its format sheet and its messages, shown over the calling
// screen. Every screen gets the one files::Files of the run as AppContext::files.

// The format sheet of a table export, in the shared panel: "Excel (.xlsx)" with a grid symbol, then "CSV"
// with a document symbol. Answers the choice, or none when the panel is closed otherwise.
Overlay* chooseTableFormat(QWidget* screen, std::function<void(std::optional<files::TableFormat>)> chosen);

// The screen as the file service sees it: the format sheet above, and "Saved to …" as a toast, both only
// while the screen exists.
[[nodiscard]] files::Context fileContext(QWidget* screen);

// The answer for a file operation started from the screen: a failure shows "<failure>: <reason>" as an
// error toast (in a message box once the screen is gone); success and cancelling show nothing more.
[[nodiscard]] std::function<void(files::Outcome<void>)> reportFailure(QWidget* screen, const QString& failure);

// Exports the table from the screen: the format sheet, then the save dialog and "Saved to …"; a failure
// shows "Could not save: <reason>".
void exportTable(QWidget* screen, files::Files& files, const QStringList& headers, const QList<QVariantList>& rows,
                 const QString& title);

} // namespace ui
