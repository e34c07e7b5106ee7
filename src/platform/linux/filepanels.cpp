/*
 * Opens Qt file dialogs for picking a file to open or a place to save, answering through a
 * callback once the dialog closes. makeDialog builds both with the same filter and answer wiring;
 * each caller then sets its accept and file modes and opens the dialog window-modal, without a
 * nested loop.
 */
#include "platform/linux/linuxservices.h"

#include <QApplication>
#include <QFileDialog>
#include <QStandardPaths>

namespace platform {
namespace {

QString nameFilter(const QStringList& extensions)
{
    QStringList globs;
    for (const QString& e : extensions)
        globs.append(QStringLiteral("*.") + e);
    // For {"pdf", "csv"} this gives "PDF, CSV (*.pdf *.csv)".
    return QStringLiteral("%1 (%2)").arg(extensions.join(QStringLiteral(", ")).toUpper(), globs.join(u' '));
}

// The dialog answers once, when it closes, and then deletes itself.
QFileDialog* makeDialog(const QString& title, const QStringList& extensions,
                        std::function<void(const QString&)> done)
{
    auto* dialog = new QFileDialog(QApplication::activeWindow(), title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    if (!extensions.isEmpty())
        dialog->setNameFilter(nameFilter(extensions));
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done = std::move(done)](int result) {
        // Any result but Accepted answers an empty text, as does an accept with no file chosen,
        // since value(0) of an empty list is empty.
        done(result == QDialog::Accepted ? dialog->selectedFiles().value(0) : QString());
    });
    return dialog;
}

} // namespace

void DesktopFilePanels::openFile(const QString& title, const QStringList& extensions,
                                 std::function<void(const QString&)> done)
{
    QFileDialog* dialog = makeDialog(title, extensions, std::move(done));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->open();
}

void DesktopFilePanels::saveFile(const QString& title, const QString& suggestedName, const QStringList& extensions,
                                 std::function<void(const QString&)> done)
{
    QFileDialog* dialog = makeDialog(title, extensions, std::move(done));
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (!extensions.isEmpty())
        dialog->setDefaultSuffix(extensions.first());
    // Save dialogs start in the user's downloads folder.
    dialog->setDirectory(QStandardPaths::writableLocation(QStandardPaths::DownloadLocation));
    dialog->selectFile(suggestedName);
    dialog->open();
}

} // namespace platform
