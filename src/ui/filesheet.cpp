/*
 * Connects screens to the file service: a sheet of table formats, a screen wrapped as the
 * service's context, and a callback that reports failed outcomes. chooseTableFormat opens
 * formatSheet through showPanel; each row finishes the panel with its format as an int, which the
 * answer turns back into a format, or into nullopt when a null QVariant arrives. fileContext and
 * reportFailure hold the screen through a QPointer, so their callbacks may run after it is gone.
 * exportTable passes both to Files::exportTable.
 */
#include "ui/filesheet.h"

#include "core/i18n.h"
#include "ui/controls/buttons.h"
#include "ui/controls/icons.h"
#include "ui/dialogs.h"
#include "ui/guard.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace ui {

namespace {

// One row of the sheet: the format it answers, its text and symbol, and the object name the row
// gets.
struct FormatChoice {
    files::TableFormat format;
    const char* label;   // the service's own text, shown as written
    Icon icon;
    const char* name;
};

// In the order the sheet shows them. The document symbol is the page with a folded corner.
constexpr FormatChoice formatChoices[] = {
    {files::TableFormat::excel, "Excel (.xlsx)", Icon::grid, "format_excel"},
    {files::TableFormat::csv, "CSV", Icon::quote, "format_csv"},
};

QWidget* formatSheet(Overlay* panel)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("format_sheet"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(8, 12, 8, 12);
    column->setSpacing(0);
    for (const FormatChoice& choice : formatChoices) {
        auto* row = textButton(QString::fromLatin1(choice.label), choice.icon);
        row->setObjectName(QString::fromLatin1(choice.name));
        row->setMinimumHeight(56);
        row->setStyleSheet(QStringLiteral("text-align: left; padding-left: 16px;"));
        // The format crosses the panel as an int inside a QVariant, so a row's answer is always
        // valid; only closing the panel otherwise gives the null one.
        const int format = static_cast<int>(choice.format);
        QObject::connect(row, &QPushButton::clicked, panel, [panel, format] { panel->finish(format); });
        column->addWidget(row);
    }
    column->addStretch(1);
    return content;
}

} // namespace

Overlay* chooseTableFormat(QWidget* screen, std::function<void(std::optional<files::TableFormat>)> chosen)
{
    // An empty `chosen` drops the answer.
    return showPanel(screen, formatSheet, [chosen = std::move(chosen)](const QVariant& answer) {
        if (chosen)
            chosen(answer.isValid() ? std::optional(static_cast<files::TableFormat>(answer.toInt())) : std::nullopt);
    });
}

files::Context fileContext(QWidget* screen)
{
    // The callbacks may outlive the screen; `shown` then reads null.
    const QPointer<QWidget> shown(screen);
    files::Context context;
    context.screen = screen;
    context.notify = [shown](const QString& message) {
        if (shown)
            toast(shown, message);
    };
    context.chooseFormat = [shown](std::function<void(std::optional<files::TableFormat>)> chosen) {
        // No sheet without the screen, yet `chosen` is still called once, with nothing.
        if (!shown) {
            chosen(std::nullopt);
            return;
        }
        chooseTableFormat(shown, std::move(chosen));
    };
    return context;
}

std::function<void(files::Outcome<void>)> reportFailure(QWidget* screen, const QString& failure)
{
    // Only a failed outcome shows anything, as the failure text, ": " and the reason, e.g. "Could
    // not save: " then the reason.
    return [shown = QPointer<QWidget>(screen), failure](const files::Outcome<void>& outcome) {
        if (outcome.failed())
            showMessage(shown, failure + QStringLiteral(": ") + reasonOf(outcome.error()));
    };
}

void exportTable(QWidget* screen, files::Files& files, const QStringList& headers, const QList<QVariantList>& rows,
                 const QString& title)
{
    files.exportTable(fileContext(screen), headers, rows, title,
                      reportFailure(screen, i18n::tr(QStringLiteral("Could not save"))));
}

} // namespace ui
