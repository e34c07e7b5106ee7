#pragma once

#include "core/db.h"
#include "data/repo.h"
#include "platform/fakes.h"
#include "services/files.h"
#include "state/appstate.h"
#include "state/businesssource.h"
#include "support/testenv.h"
#include "ui/kestruneapp.h"
#include "ui/router.h"

#include <QCoreApplication>
#include <QHash>
#include <QVariant>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <string>

namespace ui {
class Overlay;
}

// The application as start-up builds it (every feature's routes, the repository's businesses, the
// revision counter on the database), on an empty database, unlocked, in a window of a given width.
// Messages of the action guard are collected instead of shown.
class AppFixture {
public:
    struct Options {
        int themeMode = 1;
        QString lang = QStringLiteral("en");
        // Preference keys stored before the state is built (a PIN, the lock flag, …), as at start-up.
        QHash<QString, QVariant> prefs{};
    };
    explicit AppFixture(const Options& options);
    AppFixture() : AppFixture(Options{}) {}
    ~AppFixture();

    // Shows the window at width × height at location, events processed.
    void open(int width, const QString& location, int height = 800);
    void resize(int width, int height = 800);
    // Runs what is queued: refreshes, deferred deletes, layout, and the answers of the reads and long
    // writes (imports, restores) that screens run beside the window.
    static void settle();

    // A business made through the repository and made current.
    QString addBusiness(const QString& name, const std::optional<QString>& gstin = {},
                        const std::optional<QString>& phone = {});

    template <class T = QWidget>
    [[nodiscard]] T* find(const QString& objectName) const
    {
        return window->findChild<T*>(objectName);
    }
    [[nodiscard]] QWidget* page() const { return router->currentPage(); }
    [[nodiscard]] platform::fakes::FakePreferenceStore& store() const
    {
        return static_cast<platform::fakes::FakePreferenceStore&>(*services.prefs);
    }

    testenv::TempDir dir;
    std::unique_ptr<Db> db;
    std::unique_ptr<Repo> repo;
    platform::Services services;
    std::unique_ptr<files::Files> files;
    std::unique_ptr<RepoBusinessSource> source;
    std::unique_ptr<AppState> state;
    std::unique_ptr<Router> router;
    std::unique_ptr<KestruneApp> window;
    QStringList messages;
};

// The overlay on top of the window (the last one opened); null when none is open.
[[nodiscard]] ui::Overlay* topOverlay(const AppFixture& app);
// A key pressed where the keyboard focus is, as the user would, with the window active; fails the test
// when nothing has the keyboard.
void press(AppFixture& app, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
// The name of the focused control and of the named ancestors it sits in, for messages.
[[nodiscard]] std::string focusPath();
// Whether the whole of `w` shows inside every scroll area around it and the window.
[[nodiscard]] bool wholeInView(const QWidget* w);

// The address of every page of the application for the business selected in app (the sample shop):
// each route once, a route with a key once per key (every report, GST report, settings section and
// money tab), its parameters taken from the shop's rows.
[[nodiscard]] QStringList everyPage(AppFixture& app);
// The patterns of the application's routes that none of the pages opens.
[[nodiscard]] QStringList routesWithoutPage(const QStringList& pages);
