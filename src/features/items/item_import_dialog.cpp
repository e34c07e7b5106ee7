/*
 * Builds the screens around the spreadsheet functions for items. importItemsFlow opens a dialog
 * offering the sample or a file; the file is read behind a work dialog, and matchAndImport finds
 * the header row and passes the first data row to showItemMapping as the sample. The chosen
 * ColumnMatch drives importItems in a background write, and its counts go to showImportResult. One
 * MappingState, shared through a shared_ptr by the mapping dialog's lambdas, holds the
 * field-to-column choices, so each drop-down change updates it and rechecks the Import button. The
 * callbacks check a QPointer to the screen first and stop once it is gone.
 */
#include "features/items/item_import_dialog.h"

#include "core/i18n.h"
#include "data/repo.h"
#include "services/files.h"
#include "state/appstate.h"
#include "ui/backgroundwrite.h"
#include "ui/controls/buttons.h"
#include "ui/controls/helpers.h"
#include "ui/dialogs.h"
#include "ui/filesheet.h"
#include "ui/guard.h"
#include "ui/theme.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace items {

namespace {

// Takes an English literal as UTF-8 bytes, so characters such as the dash and ellipsis in the
// literals reach i18n::tr decoded as proper characters.
QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

// A field's label as the dialog shows it: translated, except the abbreviation MRP.
QString fieldTitle(const QString& key)
{
    const QString label = itemFieldLabel(key);
    return key == u"mrp" ? label : i18n::tr(label);
}

} // namespace

// The guess reads headers_, not the parameter: members are initialised in declaration order, so
// headers_ is already filled while the parameter has been moved from and would give an empty
// guess.
MappingState::MappingState(QStringList headers, QStringList sample)
    : headers_(std::move(headers)), sample_(std::move(sample)), match_{guessItemColumns(headers_), true}
{
}

QString MappingState::columnText(int column) const
{
    const QString heading = headers_.value(column);
    // headers_.value gives an empty string past the end too. Example: column index 2 with an empty
    // heading and sample cell "Sugar" gives "Column 3  ·  Sugar".
    QString out = heading.isEmpty() ? tx("Column") + u' ' + QString::number(column + 1) : heading;
    if (const QString value = sample_.value(column); !value.isEmpty())
        out += QStringLiteral("  \u00B7  ") + value;
    return out;
}

void MappingState::setColumn(const QString& key, int column)
{
    // The negative value comes from the "— Skip —" entry, whose item data is -1.
    if (column < 0)
        match_.map.remove(key);
    else
        match_.map.insert(key, column);
}

ui::Overlay* showItemMapping(QWidget* context, const QStringList& headers, const QStringList& sample,
                             std::function<void(std::optional<ColumnMatch>)> answer)
{
    // Shared so that every drop-down's lambda and the finished handler read and write the same
    // choices, and the state lives as long as those connections do.
    auto state = std::make_shared<MappingState>(headers, sample);
    ui::DialogParts parts = ui::dialogParts(tx("Match columns"));

    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* intro = ui::label(tx("Tell us which column holds each detail. Only Name is required."), "muted");
    intro->setObjectName(QStringLiteral("mapping_intro"));
    intro->setWordWrap(true);
    column->addWidget(intro);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    grid->setColumnStretch(1, 1);
    QPushButton* importButton = ui::filledButton(tx("Import"));
    importButton->setObjectName(QStringLiteral("mapping_import"));
    const QColor grey = theme::argb(theme::fixed::grey);
    int line = 0;
    for (const files::ImportField& field : itemImportFields()) {
        const QString key = field.key;
        auto* label = ui::textLabel(fieldTitle(key) + (key == u"name" ? QStringLiteral(" *") : QString()),
                                    theme::Text::bodyMedium, QFont::DemiBold);
        label->setObjectName(QStringLiteral("mapping_label_") + key);
        label->setFixedWidth(140);
        label->setWordWrap(true);
        grid->addWidget(label, line, 0, Qt::AlignVCenter);
        auto* combo = new QComboBox;
        combo->setObjectName(QStringLiteral("mapping_column_") + key);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(6);
        // Skip sits at index 0, so column c is at combo index c + 1; the tooltip below uses that
        // offset.
        combo->addItem(tx("\u2014 Skip \u2014"), -1);
        combo->setItemData(0, grey, Qt::ForegroundRole);
        for (int c = 0; c < state->columnCount(); ++c) {
            const QString text = state->columnText(c);
            constexpr int longest = 48;
            // Example: a 60-character text is shown as its first 47 characters plus an ellipsis,
            // 48 in all; the tooltip keeps the whole text.
            combo->addItem(text.size() > longest ? text.left(longest - 1) + QStringLiteral("\u2026") : text, c);
            combo->setItemData(c + 1, text, Qt::ToolTipRole);
        }
        // A field the guess left unmapped has column -1, which findData finds as the Skip entry;
        // max falls back to index 0 if nothing is found.
        combo->setCurrentIndex(std::max(0, combo->findData(state->column(key))));
        label->setBuddy(combo);
        // Each change writes the field's column into the shared state and then enables Import only
        // while Name has a column. The combo is the context, so the connection ends with it.
        QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [state, combo, key, importButton] {
            state->setColumn(key, combo->currentData().toInt());
            importButton->setEnabled(state->canImport());
        });
        grid->addWidget(combo, line, 1);
        ++line;
    }
    column->addLayout(grid);

    auto* update = new QCheckBox(tx("Update items that already exist"));
    update->setObjectName(QStringLiteral("mapping_update"));
    update->setChecked(state->update());
    QObject::connect(update, &QCheckBox::toggled, update, [state](bool on) { state->setUpdate(on); });
    column->addWidget(update);
    auto* note = ui::label(tx("Matched by item code, else by name. Off = skip them."), "caption");
    note->setObjectName(QStringLiteral("mapping_update_note"));
    note->setWordWrap(true);
    column->addWidget(note);

    auto* scroll = ui::plainScroll(form);
    scroll->setObjectName(QStringLiteral("mapping_scroll"));
    scroll->setWidgetResizable(true);
    // The minimum height is capped at 320, so a tall form scrolls instead of growing the dialog,
    // while a shorter form is shown whole.
    scroll->setMinimumHeight(std::min(form->sizeHint().height(), 320));
    parts.body->addWidget(scroll);

    // 520 of content inside the dialog's own padding.
    auto* overlay = new ui::Overlay(context, parts.content, {.placement = ui::Overlay::Placement::dialog, .maxWidth = 568});
    overlay->setObjectName(QStringLiteral("item_mapping"));
    auto* cancel = ui::textButton(tx("Cancel"));
    cancel->setObjectName(QStringLiteral("mapping_cancel"));
    QObject::connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->dismiss(); });
    parts.buttons->addWidget(cancel);
    // The starting state follows the guess: Import stays disabled when no header was matched to
    // Name.
    importButton->setEnabled(state->canImport());
    QObject::connect(importButton, &QPushButton::clicked, overlay, [overlay] { overlay->finish(true); });
    parts.buttons->addWidget(importButton);
    // Only Import finishes with true. Any other value reports no match, and a missing answer
    // callback is skipped.
    QObject::connect(overlay, &ui::Overlay::finished, overlay, [state, answer = std::move(answer)](const QVariant& v) {
        if (answer)
            answer(v.toBool() ? std::optional<ColumnMatch>(state->result()) : std::nullopt);
    });
    overlay->open();
    return overlay;
}

ui::Overlay* showImportResult(QWidget* context, const ImportCounts& counts)
{
    // When no row was left out, a toast is enough. It is shown as an error when some number cells
    // could not be read, and no overlay is returned.
    if (counts.leftOut.isEmpty()) {
        ui::toast(context, importSummary(counts), counts.numberErrors > 0);
        return nullptr;
    }
    ui::DialogParts parts = ui::dialogParts(tx("Some rows were not imported"));
    const QString summary = importSummary(counts);
    auto* head = ui::label(summary);
    head->setObjectName(QStringLiteral("import_result_summary"));
    head->setWordWrap(true);
    head->setTextInteractionFlags(Qt::TextSelectableByMouse);
    parts.body->addWidget(head);
    auto* hint = ui::label(tx("Correct these rows in the file and import it again."), "muted");
    hint->setObjectName(QStringLiteral("import_result_hint"));
    hint->setWordWrap(true);
    parts.body->addWidget(hint);

    // A plain text list, so that the owner can select any part of it, however many rows there are.
    const QStringList lines = leftOutLines(counts);
    auto* list = new QPlainTextEdit(lines.join(u'\n'));
    list->setObjectName(QStringLiteral("import_result_rows"));
    list->setReadOnly(true);
    list->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    list->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    list->setTabChangesFocus(true);
    constexpr int shownLines = 8;
    const int lineHeight = list->fontMetrics().lineSpacing();
    // Shows at most 8 lines plus two line heights of margin. For example, 3 rows left out give 5
    // line heights, while 20 give 10 and the list scrolls.
    list->setFixedHeight(int(std::min<qsizetype>(lines.size(), shownLines)) * lineHeight + 2 * lineHeight);
    parts.body->addWidget(list);

    auto* overlay = new ui::Overlay(context, parts.content, {.placement = ui::Overlay::Placement::dialog, .maxWidth = 568});
    overlay->setObjectName(QStringLiteral("item_import_result"));
    auto* copy = ui::textButton(tx("Copy"));
    copy->setObjectName(QStringLiteral("import_result_copy"));
    // The clipboard text is captured once: the summary, then each left-out line.
    QObject::connect(copy, &QPushButton::clicked, overlay, [overlay, text = QString(summary + u'\n' + lines.join(u'\n'))] {
        QApplication::clipboard()->setText(text);
        ui::toast(overlay, tx("Copied"));
    });
    auto* ok = ui::filledButton(tx("OK"));
    ok->setObjectName(QStringLiteral("import_result_ok"));
    QObject::connect(ok, &QPushButton::clicked, overlay, [overlay] { overlay->dismiss(); });
    parts.buttons->addWidget(copy);
    parts.buttons->addWidget(ok);
    // Enter in the list of rows closes, as OK does.
    overlay->setMainButton(ok);
    overlay->open();
    return overlay;
}

namespace {

// After the file is read: the mapping dialog, then the import and its summary.
void matchAndImport(QPointer<QWidget> shown, AppState& state, const files::Files::Rows& file)
{
    // The table already has blank rows dropped and its header row chosen. None means fewer than a
    // header row and one data row were left.
    std::optional<files::ImportTable> table = itemImportTable(file);
    if (!table) {
        ui::toast(shown, tx("The file has no item rows"), true);
        return;
    }
    // The rows and their numbers move into shared_ptrs to const, so the mapping answer and the
    // background write, which outlive this call, share them without copying. rows->at(0) exists
    // because the table has at least one data row.
    const auto rows = std::make_shared<const files::Table>(std::move(table->rows));
    const auto rowNumbers = std::make_shared<const QList<int>>(std::move(table->rowNumbers));
    // state is captured by reference, so the AppState must outlive the mapping dialog and the
    // write.
    showItemMapping(shown, table->headers, rows->at(0), [shown, &state, rows, rowNumbers](const std::optional<ColumnMatch>& chosen) {
        if (!chosen || !shown)
            return;
        ui::guard(shown, tx("Could not save"), [&] {
            // A sheet of many thousand rows takes seconds to write: the window keeps painting meanwhile.
            const std::shared_ptr<const Business> business = state.biz();
            ui::runWrite<ImportCounts>(
                shown, state, tx("Importing items…"),
                [rows, rowNumbers, match = *chosen, business](Repo& repo, const ui::Progress& progress) {
                    // The date is read when the write runs, not when the dialog opened.
                    return importItems(repo, *business, *rows, match, QDate::currentDate(), progress, *rowNumbers);
                },
                [shown](const ImportCounts& counts, std::exception_ptr failure) {
                    if (!shown)
                        return;
                    ui::guard(shown, tx("Could not save"), [&] {
                        if (failure)
                            std::rethrow_exception(failure);
                        showImportResult(shown, counts);
                    });
                });
        });
    });
}

} // namespace

void importItemsFlow(QWidget* screen, AppState& state, files::Files& files)
{
    QPointer<QWidget> shown(screen);
    ui::DialogParts parts = ui::dialogParts(tx("Import items"));
    auto* text = ui::label(tx("Pick an Excel (.xlsx) or CSV file. The first row must have column names. You can match "
                              "the columns on the next step. Download the sample to see the format."));
    text->setObjectName(QStringLiteral("import_items_text"));
    text->setWordWrap(true);
    parts.body->addWidget(text);
    auto* overlay = new ui::Overlay(screen, parts.content, {.placement = ui::Overlay::Placement::dialog, .maxWidth = 488});
    overlay->setObjectName(QStringLiteral("import_items"));
    auto* sample = ui::textButton(tx("Download sample"));
    sample->setObjectName(QStringLiteral("import_items_sample"));
    auto* cancel = ui::textButton(tx("Cancel"));
    cancel->setObjectName(QStringLiteral("import_items_cancel"));
    auto* choose = ui::filledButton(tx("Choose file"));
    choose->setObjectName(QStringLiteral("import_items_choose"));
    parts.buttons->addWidget(sample);
    parts.buttons->addWidget(cancel);
    parts.buttons->addWidget(choose);
    QObject::connect(sample, &QPushButton::clicked, overlay, [overlay] { overlay->finish(QStringLiteral("sample")); });
    QObject::connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->dismiss(); });
    QObject::connect(choose, &QPushButton::clicked, overlay, [overlay] { overlay->finish(QStringLiteral("choose")); });
    QObject::connect(overlay, &ui::Overlay::finished, overlay, [shown, &state, &files](const QVariant& v) {
        if (!shown)
            return;
        if (v.toString() == u"sample") {
            ui::exportTable(shown, files, sampleHeaders(), sampleRows(), sampleTitle);
            return;
        }
        if (v.toString() != u"choose")
            return;
        // A large workbook takes seconds to read: a dialog shows that it runs.
        auto reading = std::make_shared<QPointer<ui::Overlay>>();
        files.pickTableFile(
            [shown, &state, reading](const files::Outcome<std::optional<files::Files::Rows>>& outcome) {
            // The work dialog is closed first, before the screen check, so it does not stay open
            // whatever follows.
            if (*reading)
                (*reading)->dismiss();
            if (!shown)
                return;
            if (outcome.failed()) {
                // reportFailure gives a handler, which is fed a void Outcome that carries the same
                // error.
                ui::reportFailure(shown, tx("Could not read the file"))(files::Outcome<void>::failure(outcome.error()));
                return;
            }
            // An empty result means no file was picked, and nothing more happens.
            if (outcome.get())
                matchAndImport(shown, state, *outcome.get());
            },
            [shown, reading] {
                if (shown)
                    *reading = ui::showWorkDialog(shown, tx("Reading the file…"));
            });
    });
    overlay->open();
}

void exportItems(QWidget* screen, AppState& state, files::Files& files, const QList<Item>& items)
{
    // One flag feeds both headers and rows, so the two profit columns are dropped from each and
    // the cells stay under their headings.
    const bool hideProfit = state.prefs().value().hideProfit;
    ui::exportTable(screen, files, itemExportHeaders(hideProfit), itemExportRows(items, hideProfit), itemExportTitle());
}

} // namespace items
