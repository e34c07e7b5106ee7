/*
 * Builds the Linux set of host services and defines its small members: an authenticator that
 * always refuses, a share sheet that saves a copy through the file panels, a URL opener and the
 * standard desktop folders from QStandardPaths. The share sheet keeps a reference to the file
 * panels made just before it, so both live in the same Services.
 */
#include "platform/linux/linuxservices.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QCoreApplication>
#include <QStandardPaths>

namespace platform {

Services makeLinuxServices()
{
    Services s;
    s.files = std::make_unique<DesktopFilePanels>();
    s.auth = std::make_unique<UnavailableAuthenticator>();
    s.scanner = std::make_unique<CameraScanner>();
    s.printer = std::make_unique<CupsPrintService>();
    // The share sheet holds a reference to *s.files, so s.files must be set before this line and
    // must outlive the share sheet.
    s.share = std::make_unique<SaveAsShareSheet>(*s.files);
    s.prefs = std::make_unique<SettingsPreferenceStore>();
    s.urls = std::make_unique<DesktopUrlOpener>();
    s.folders = std::make_unique<StandardFolders>();
    return s;
}

void UnavailableAuthenticator::authenticate(const QString&, std::function<void(bool)> done)
{
    // Queued so done never runs inside authenticate, only on a later turn of the event loop.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [done = std::move(done)] { done(false); },
                              Qt::QueuedConnection);
}

void SaveAsShareSheet::shareFile(const QString& path, std::function<void(bool)> done)
{
    const QFileInfo source(path);
    // The source's own suffix becomes the only filter and default suffix: "invoice.pdf" offers
    // {"pdf"}, a name with no suffix offers none.
    const QStringList extensions = source.suffix().isEmpty() ? QStringList() : QStringList{source.suffix()};
    panels_.saveFile(QStringLiteral("Save a copy"), source.fileName(), extensions,
                     [path, done = std::move(done)](const QString& target) {
                         if (target.isEmpty()) {
                             done(false);
                             return;
                         }
                         // Saving onto the source itself would remove the file it copies from; the
                         // answer is instead whether that file exists.
                         if (QFileInfo(target).absoluteFilePath() == QFileInfo(path).absoluteFilePath()) {
                             done(QFileInfo::exists(path));
                             return;
                         }
                         // Copy beside the target first, so a failed copy leaves an existing file as it was.
                         const QString part = target + QStringLiteral(".part");
                         // QFile::copy and QFile::rename do not overwrite an existing file, hence
                         // the stale .part and then the old target are removed first.
                         QFile::remove(part);
                         bool ok = QFile::copy(path, part);
                         if (ok && QFileInfo::exists(target))
                             ok = QFile::remove(target);
                         if (ok)
                             ok = QFile::rename(part, target);
                         if (!ok)
                             QFile::remove(part);
                         done(ok);
                     });
}

bool DesktopUrlOpener::openUrl(const QUrl& url)
{
    // An invalid URL is refused without asking the desktop.
    return url.isValid() && QDesktopServices::openUrl(url);
}

QString StandardFolders::appSupport() const
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString StandardFolders::documents() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString StandardFolders::downloads() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

QString StandardFolders::temp() const
{
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}

} // namespace platform
