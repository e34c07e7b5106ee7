#include "features/approutes.h"
#include "platform/linux/linuxservices.h"
#include "services/backup.h"
#include "ui/app_main.h"
#include "ui/windowgeometry.h"

#include <QApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTimer>

// Starts the desktop application: sizes the main window from the primary screen, builds the Linux
// services and hands them, with the routes and start options, to AppStarter. The starter's signals
// decide what the window holds: a waiting view, the started session's root view, or nothing after
// a failure, which ends the event loop with code 1. Starting is put off to the first turn of the
// loop, so every connection below exists before any signal can fire.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Ombrevale"));
    QApplication::setApplicationName(QStringLiteral("Kestrune"));

    QMainWindow window;
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen, mainWindowRect gets no available geometry and must size the window
    // from nothing but its own rules.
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
    // Another copy of the app restoring or importing keeps this one waiting with the window shown and
    // alive; the message box of a failure runs inside the event loop, which then ends.
    AppStarter starter(services, features::appRoutes(), std::move(options));
    std::unique_ptr<AppSession> session;
    QObject::connect(&starter, &AppStarter::waiting, &window, [&window](QWidget* view) {
        window.setCentralWidget(view);
        window.show();
    });
    QObject::connect(&starter, &AppStarter::started, &window, [&] {
        // The session is kept in main, so it lives until exec returns, well beyond this handler.
        session = starter.takeSession();
        window.setCentralWidget(session->rootView());
        window.show();
    });
    QObject::connect(&starter, &AppStarter::failed, &window, [&window](const QString& reason) {
        window.hide();
        showStartupFailure(reason);
        // exit(1) makes the exec call below return 1, which main returns.
        QCoreApplication::exit(1);
    });
    // A zero-length single shot runs start only once the loop is running, after every connection
    // above is made.
    QTimer::singleShot(0, &starter, &AppStarter::start);
    return QApplication::exec();
}
