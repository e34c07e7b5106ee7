/*
 * Builds the PartiesApp harness. It creates fake platform services rooted in the fixture's
 * directory, an AppState over the shop's database that watches it, and the file service. It adds a
 * Router whose every page is a label stub, plus the party actions, and shows the router's view in
 * a window. The accessors find the toast and overlays by object name under that window, and
 * downcast the service interfaces to their fakes so tests can read what was opened, saved or
 * printed. Construction order matters: state needs the services, the router needs state, services
 * and files, and the actions need all three.
 */
#include "parties_fixture.h"

#include "ui/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Each page is a QLabel showing the matched location, named "stub", so tests can follow navigation
// without building real screens.
PageBuilder stub()
{
    return [](const AppContext&, const RouteMatch& m) -> QWidget* {
        auto* page = new QLabel(m.location);
        page->setObjectName(QStringLiteral("stub"));
        return page;
    };
}

RouteTable stubRoutes()
{
    RouteTable t;
    t.tabRoutes.push_back({QStringLiteral("/"), stub()});
    t.tabRoutes.push_back({QStringLiteral("/parties"), stub()});
    // The full-screen routes the party actions navigate to (new payment, edit party) plus the
    // party detail page.
    for (const char* p : {"/money/payment/new", "/parties/:id/edit", "/parties/:id"})
        t.fullScreenRoutes.push_back({QString::fromLatin1(p), stub()});
    t.onboarding = stub();
    t.lock = stub();
    return t;
}

} // namespace

PartiesApp::PartiesApp(int width, int height)
{
    // Services come first because the state, files and router built below all take them.
    services = platform::fakes::makeServices(dir.path());
    state = std::make_unique<AppState>(*db, *services.prefs, source, &repo);
    state->watchDatabase();
    files = files::makeFiles(services);
    router = std::make_unique<Router>(*state, services, *files, stubRoutes());
    actions = std::make_unique<parties::PartyActions>(*state, *router, *files);
    window = std::make_unique<QWidget>();
    auto* column = new QVBoxLayout(window.get());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(router->view());
    // Tests that push a full-screen route pop back and compare the router's location with this
    // "/".
    router->go(QStringLiteral("/"));
    window->resize(width, height);
    window->show();
    QApplication::setActiveWindow(window.get());
    QCoreApplication::processEvents();
}

PartiesApp::~PartiesApp()
{
    // The window goes first and deferred deletes are flushed, so widgets removed with deleteLater
    // die before actions, files, router and state, which the members' reverse declaration order
    // destroys after this body.
    window.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

platform::fakes::FakeUrlOpener& PartiesApp::urls() const
{
    // The static_cast is unchecked; it holds only because the services came from
    // fakes::makeServices.
    return static_cast<platform::fakes::FakeUrlOpener&>(*services.urls);
}

platform::fakes::FakeFilePanels& PartiesApp::panels() const
{
    return static_cast<platform::fakes::FakeFilePanels&>(*services.files);
}

platform::fakes::FakePrintService& PartiesApp::printer() const
{
    return static_cast<platform::fakes::FakePrintService&>(*services.printer);
}

QString PartiesApp::toastText() const
{
    // The toast is looked up by object name anywhere under the window; with no toast the result is
    // an empty string.
    const auto* bar = window->findChild<QWidget*>(QStringLiteral("toast"));
    if (!bar)
        return {};
    const auto* text = bar->findChild<QLabel*>(QStringLiteral("toast_text"));
    return text ? text->text() : QString();
}

bool PartiesApp::toastIsError() const
{
    const auto* bar = window->findChild<QWidget*>(QStringLiteral("toast"));
    return bar && bar->property("error").toBool();
}

ui::Overlay* PartiesApp::topOverlay() const
{
    const QList<ui::Overlay*> open = ui::openOverlays(window.get());
    return open.isEmpty() ? nullptr : open.last();
}

void PartiesApp::click(QWidget* within, const QString& name) const
{
    auto* button = within->findChild<QAbstractButton*>(name);
    // ASSERT_* in a void helper ends only this helper, not the calling test, though the failure is
    // still recorded.
    ASSERT_NE(button, nullptr) << name.toStdString();
    ASSERT_TRUE(button->isEnabled()) << name.toStdString();
    button->click();
    // Lets slots and overlay closes queued by the click run before the test checks their effects.
    QCoreApplication::processEvents();
}

Party PartiesApp::partyNow(const QString& id)
{
    // Dereferences without a check, so the id must name an existing party; each call reads afresh
    // and so reflects later edits.
    return *repo.party(id);
}
