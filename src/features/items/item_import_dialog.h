#pragma once

#include "core/item.h"
#include "features/items/item_import.h"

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

namespace items {

// The rules of the column-matching dialog: the guessed start, the text of each column choice, and when
// "Import" may be pressed.
class MappingState {
public:
    // Starts from the guess of the headers, with updating on.
    MappingState(QStringList headers, QStringList sample);

    // The choices of every field's drop-down after "— Skip —" (-1): one per column, in order.
    [[nodiscard]] qsizetype columnCount() const { return headers_.size(); }
    // The heading (or "Column" and its number from 1 when empty), then "  ·  " and the sample value when
    // the sample row has a non-empty cell there.
    [[nodiscard]] QString columnText(int column) const;
    // The field's column, -1 when skipped.
    [[nodiscard]] int column(const QString& key) const { return match_.map.value(key, -1); }
    // A negative column skips the field. Two fields may name one column.
    void setColumn(const QString& key, int column);
    void setUpdate(bool update) { match_.update = update; }
    [[nodiscard]] bool update() const { return match_.update; }
    // Only Name is required.
    [[nodiscard]] bool canImport() const { return match_.map.contains(QStringLiteral("name")); }
    [[nodiscard]] const ColumnMatch& result() const { return match_; }

private:
    QStringList headers_;
    QStringList sample_;
    ColumnMatch match_;
};

// The dialog "Match columns": one drop-down per item field and the switch "Update items that already
// exist"; answers the match, or none when cancelled or dismissed.
ui::Overlay* showItemMapping(QWidget* context, const QStringList& headers, const QStringList& sample,
                             std::function<void(std::optional<ColumnMatch>)> answer);

// What an import did, for the owner to read: the summary, and every row left out with its row number and
// why in a list that can be selected and copied ("Copy" puts the summary and the list on the clipboard).
// Shown when rows were left out (Enter in the list closes it, as "OK" does); a toast says it otherwise.
ui::Overlay* showImportResult(QWidget* context, const ImportCounts& counts);

// The import from a screen: the "Import items" dialog (sample download or file choice), the file read,
// the mapping dialog, the import into the current business and its summary. Nothing happens once the
// screen is gone; a file that cannot be read and a failed import are reported on the screen.
void importItemsFlow(QWidget* screen, AppState& state, files::Files& files);

// Exports the items, in the order given, through the format sheet and the save dialog; profit columns
// only while profit is shown.
void exportItems(QWidget* screen, AppState& state, files::Files& files, const QList<Item>& items);

} // namespace items
