/*
 * Runs the party import and export from a screen. importPartiesFlow asks the file service for a
 * table file and shows a work dialog while it is read. It then turns the rows into an ImportTable
 * and opens showImportMapping with guessed columns. On confirmation it hands importParties to a
 * background write and reports the result or failure on the screen. Each asynchronous step first
 * checks through a QPointer that the screen still exists. showImportMapping keeps the user's
 * choices in one shared ImportChoices that its widgets edit and its finished handler reads.
 */
#include "features/parties/party_import_dialog.h"

#include "core/i18n.h"
#include "data/repo.h"
#include "services/files.h"
#include "state/appstate.h"
#include "ui/backgroundwrite.h"
#include "ui/controls/buttons.h"
#include "ui/controls/helpers.h"
#include "ui/controls/segmentedbutton.h"
#include "ui/dialogs.h"
#include "ui/filesheet.h"
#include "ui/guard.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace parties {

namespace {

QString tx(const char* english)
{
    // Translates an English UTF-8 literal through i18n::tr.
    return i18n::tr(QString::fromUtf8(english));
}

// What a column is called in the drop-downs: its header, or "Column n" for a blank one; long texts cut.
QString columnTitle(const QStringList& headers, int column)
{
    const QString header = headers.at(column).trimmed();
    // A blank header at index 2 shows as "Column 3", counting from one the way spreadsheet columns
    // are counted.
    const QString text = header.isEmpty() ? tx("Column") + u' ' + QString::number(column + 1) : header;
    constexpr int longest = 40;
    // A 50-character header becomes its first 39 characters plus an ellipsis, exactly 40
    // characters.
    return text.size() > longest ? text.left(longest - 1) + QStringLiteral("\u2026") : text;
}

} // namespace

ui::Overlay* showImportMapping(QWidget* context, const QStringList& headers, int dataRows, const ImportChoices& initial,
                               std::function<void(std::optional<ImportChoices>)> answer)
{
    // Held by shared pointer because the combo, type and finished lambdas outlive this call and
    // must all see the latest edits.
    auto choices = std::make_shared<ImportChoices>(initial);
    ui::DialogParts parts = ui::dialogParts(tx("Import parties"));

    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* found = ui::label(tx("{n} rows found. Match the columns:").replace(QStringLiteral("{n}"), QString::number(dataRows)),
                            "muted");
    found->setObjectName(QStringLiteral("import_found"));
    found->setWordWrap(true);
    column->addWidget(found);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(1, 1);
    QPushButton* importButton = ui::filledButton(tx("Import"));
    importButton->setObjectName(QStringLiteral("import_ok"));
    int line = 0;
    for (const QString& key : importFields()) {
        const QString text = importFieldLabel(key) + (key == u"name" ? QStringLiteral(" *") : QString());
        auto* label = new QLabel(text);
        label->setObjectName(QStringLiteral("import_label_") + key);
        grid->addWidget(label, line, 0);
        auto* combo = new QComboBox;
        combo->setObjectName(QStringLiteral("import_column_") + key);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(8);
        // Each item carries its column as data, -1 for Skip, so the mapping is read from
        // currentData and not from the text.
        combo->addItem(QStringLiteral("\u2014 ") + tx("Skip") + QStringLiteral(" \u2014"), -1);
        for (int c = 0; c < headers.size(); ++c)
            combo->addItem(columnTitle(headers, c), c);
        // A mapped column beyond the header list is not found, and max(0, …) then falls back to
        // the Skip item.
        combo->setCurrentIndex(std::max(0, combo->findData(choices->columns.value(key, -1))));
        QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [choices, combo, key, importButton] {
            choices->columns.insert(key, combo->currentData().toInt());
            // Import stays enabled only while Name has a column, since importParties skips every
            // row without a name.
            importButton->setEnabled(choices->columns.value(QStringLiteral("name"), -1) >= 0);
        });
        grid->addWidget(combo, line, 1);
        ++line;
    }
    column->addLayout(grid);

    column->addWidget(ui::label(tx("When type is blank, import as"), "caption"));
    auto* type = new SegmentedButton({{QStringLiteral("customer"), tx("Customer")},
                                      {QStringLiteral("supplier"), tx("Supplier")},
                                      {QStringLiteral("both"), tx("Both")}},
                                     choices->defaultType);
    type->setObjectName(QStringLiteral("import_default_type"));
    QObject::connect(type, &SegmentedButton::chosen, type, [choices](const QString& value) { choices->defaultType = value; });
    column->addWidget(type);
    auto* note = ui::label(tx("Opening balance: positive or \"Dr\" = they owe you; negative or \"Cr\" = you owe them. "
                              "Existing names and phone numbers are skipped."),
                           "caption");
    note->setObjectName(QStringLiteral("import_note"));
    note->setWordWrap(true);
    column->addWidget(note);

    auto* scroll = ui::plainScroll(form);
    scroll->setObjectName(QStringLiteral("import_scroll"));
    scroll->setWidgetResizable(true);
    // The scroll area grows with the form up to 320 pixels; beyond that the form scrolls.
    scroll->setMinimumHeight(std::min(form->sizeHint().height(), 320));
    parts.body->addWidget(scroll);

    auto* overlay = new ui::Overlay(context, parts.content, {.placement = ui::Overlay::Placement::dialog, .maxWidth = 508});
    overlay->setObjectName(QStringLiteral("import_mapping"));
    auto* cancel = ui::textButton(tx("Cancel"));
    cancel->setObjectName(QStringLiteral("import_cancel"));
    QObject::connect(cancel, &QPushButton::clicked, overlay, [overlay] { overlay->dismiss(); });
    parts.buttons->addWidget(cancel);
    // The initial state follows the guessed mapping, before any combo has changed.
    importButton->setEnabled(choices->columns.value(QStringLiteral("name"), -1) >= 0);
    QObject::connect(importButton, &QPushButton::clicked, overlay, [overlay] { overlay->finish(true); });
    parts.buttons->addWidget(importButton);
    QObject::connect(overlay, &ui::Overlay::finished, overlay, [choices, answer = std::move(answer)](const QVariant& v) {
        if (answer)
            answer(v.toBool() ? std::optional<ImportChoices>(*choices) : std::nullopt);
    });
    overlay->open();
    return overlay;
}

void importPartiesFlow(QWidget* screen, AppState& state, files::Files& files, const QString& defaultType)
{
    // Becomes null once the screen is destroyed; every later callback checks it before touching
    // the screen.
    QPointer<QWidget> shown(screen);
    // A large workbook takes seconds to read: a dialog shows that it runs.
    auto reading = std::make_shared<QPointer<ui::Overlay>>();
    files.pickTableFile(
        [shown, &state, defaultType, reading](const files::Outcome<std::optional<files::Files::Rows>>& outcome) {
        if (*reading)
            (*reading)->dismiss();
        if (!shown)
            return;
        if (outcome.failed()) {
            ui::reportFailure(shown, tx("Could not read the file"))(files::Outcome<void>::failure(outcome.error()));
            return;
        }
        // An empty optional means no file was picked, and the flow ends without a message.
        if (!outcome.get())
            return;
        std::optional<ImportTable> table = importTable(*outcome.get());
        if (!table) {
            ui::toast(shown, tx("The file has no rows to import"), true);
            return;
        }
        const QStringList& headers = table->headers;
        // The rows move into a shared const table, so the mapping answer and the background write
        // use them without copying.
        const auto rows = std::make_shared<const files::Table>(std::move(table->rows));
        const ImportChoices guessed{guessImportColumns(headers), defaultType};
        showImportMapping(shown, headers, int(rows->size()), guessed,
                          [shown, &state, rows](const std::optional<ImportChoices>& chosen) {
            if (!chosen || !shown)
                return;
            ui::guard(shown, tx("Could not save"), [&] {
                // Many thousand rows take seconds to write: the window keeps painting meanwhile.
                const std::shared_ptr<const Business> business = state.biz();
                ui::runWrite<ImportResult>(
                    shown, state, tx("Importing parties…"),
                    [rows, choice = *chosen, business](Repo& repo, const ui::Progress& progress) {
                        return importParties(repo, *business, *rows, choice.columns, choice.defaultType,
                                             QDate::currentDate(), progress);
                    },
                    [shown](const ImportResult& result, std::exception_ptr failure) {
                        if (!shown)
                            return;
                        ui::guard(shown, tx("Could not save"), [&] {
                            // A failure from the background write is rethrown inside guard, so it
                            // is reported like any other save error.
                            if (failure)
                                std::rethrow_exception(failure);
                            // The toast is flagged when any row was dropped for a bad balance or a
                            // refusal; skipped rows and cleared e-mails alone do not flag it.
                            ui::toast(shown, importResultText(result), result.errors > 0 || result.refused > 0);
                        });
                    });
            });
        });
        },
        [shown, reading] {
            if (shown)
                *reading = ui::showWorkDialog(shown, tx("Reading the file…"));
        });
}

void exportPartiesFile(QWidget* screen, files::Files& files, const QList<Party>& parties)
{
    ui::exportTable(screen, files, partyExportHeaders(), partyExportRows(parties), partyExportTitle());
}

} // namespace parties
