#include "features/approutes.h"
#include "platform/linux/linuxservices.h"
#include "services/backup.h"
#include "ui/app_main.h"
#include "ui/windowgeometry.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Ombrevale"));
    QApplication::setApplicationName(QStringLiteral("Kestrune"));

    QMainWindow window;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRectF frame = ui::mainWindowRect(screen ? std::optional<QRectF>(screen->availableGeometry())
                                                   : std::nullopt);
    window.setGeometry(frame.toRect());
    window.setMinimumSize(ui::kMinWindowSize.toSize());
    window.setWindowTitle(QStringLiteral("Kestrune by Ombrevale"));

    platform::Services services = platform::makeLinuxServices();
    StartOptions options;
    options.autoBackup = [appSupport = services.folders->appSupport()](const QString& dbFile,
                                                                       const std::function<bool(double)>& keepGoing) {
        backup::autoBackupFile(dbFile, backup::backupDir(appSupport), QDate::currentDate(), keepGoing);
    };
    options.viewSize = frame.toRect().size();
    options.tidyBackups = [folders = services.folders.get()] {
        backup::removeLeftovers(backup::backupDir(folders->appSupport()));
    };
    std::unique_ptr<AppSession> session;
    try {
        session = startApp(services, features::appRoutes(), std::move(options));
    } catch (const StartupError& e) {
        showStartupFailure(e.message());
        return 1;
    } catch (const std::exception& e) {
        showStartupFailure(QString::fromUtf8(e.what()));
        return 1;
    }
    window.setCentralWidget(session->rootView());
    window.show();
    return QApplication::exec();
}
