#include "features/appfixture.h"

#include "core/i18n.h"
#include "features/approutes.h"
#include "state/backgroundreader.h"
#include "ui/backgroundwrite.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

AppFixture::AppFixture(const Options& options)
{
    db = Db::open(dir.file("kestrune.db"));
    repo = std::make_unique<Repo>(*db);
    services = platform::fakes::makeServices(dir.path());
    store().values.insert(QStringLiteral("theme_mode"), options.themeMode);
    store().values.insert(QStringLiteral("lang"), options.lang);
    for (auto it = options.prefs.begin(); it != options.prefs.end(); ++it)
        store().values.insert(it.key(), it.value());
    source = std::make_unique<RepoBusinessSource>(*repo);
    state = std::make_unique<AppState>(*db, store(), *source, repo.get());
    state->watchDatabase();
    files = files::makeFiles(services);
    router = std::make_unique<Router>(*state, services, *files, features::appRoutes());
    window = std::make_unique<KestruneApp>(*state, *router);
    ui::setMessageSink([this](QWidget*, const QString& message) { messages.append(message); });
}

AppFixture::~AppFixture()
{
    ui::setMessageSink({});
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    router.reset();
    i18n::setCurrentLang(QStringLiteral("en"));
    theme::applyMode(theme::Mode::light, 1.0);
}

void AppFixture::open(int width, const QString& location, int height)
{
    window->resize(width, height);
    router->go(location);
    // Again: the page before may have held the window wider than asked.
    window->resize(width, height);
    window->show();
    QApplication::setActiveWindow(window.get());
    settle();
}

void AppFixture::resize(int width, int height)
{
    window->resize(width, height);
    settle();
}

namespace {
// Whether a screen still waits on a read running beside the window.
bool readerBusy()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        for (const BackgroundReader* reader : top->findChildren<BackgroundReader*>())
            if (reader->busy())
                return true;
    return false;
}
} // namespace

void AppFixture::settle()
{
    // A pass runs what was posted before it began; what it posts meanwhile (a queued show, a layout
    // request handed up one level of nesting towards the page's scroll area) waits for the next pass.
    const auto passes = [](int count) {
        for (int i = 0; i < count; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    };
    passes(3);
    // Then the answers of the reads started meanwhile (a generous limit: a hung read fails the test
    // at its next check rather than hanging the run), and what they set in motion: content that a read
    // fills in reaches its page's scroll area only a few passes later, as it would in the running
    // application between two frames.
    QElapsedTimer clock;
    clock.start();
    while ((readerBusy() || ui::writesRunning() > 0) && clock.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    passes(8);
}

QString AppFixture::addBusiness(const QString& name, const std::optional<QString>& gstin,
                                const std::optional<QString>& phone)
{
    const QString id = repo->createBusiness(Business{.name = name, .phone = phone, .gstin = gstin});
    state->businessId().select(id);
    settle();
    return id;
}

ui::Overlay* topOverlay(const AppFixture& app)
{
    const QList<ui::Overlay*> open = ui::openOverlays(app.window.get());
    return open.isEmpty() ? nullptr : open.back();
}

void press(AppFixture& app, Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QApplication::setActiveWindow(app.window.get());
    AppFixture::settle();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "nothing has the keyboard";
    QTest::keyClick(focus, key, modifiers);
    AppFixture::settle();
}

std::string focusPath()
{
    QStringList names;
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (!w->objectName().isEmpty())
            names << w->objectName();
    return names.isEmpty() ? std::string("nothing") : names.join(QStringLiteral(" < ")).toStdString();
}
