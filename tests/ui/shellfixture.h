#pragma once

#include "core/business.h"
#include "core/db.h"
#include "platform/fakes.h"
#include "services/files.h"
#include "state/appstate.h"
#include "state/businesssource.h"
#include "support/testenv.h"
#include "ui/router.h"

#include <QWidget>

#include <memory>

// One business with a name and a GSTIN, for the shell's header and the "More" page.
class OneShopSource : public BusinessSource {
public:
    Business shop{.id = QStringLiteral("B1"), .name = QStringLiteral("Sharma General Store"),
                  .phone = QStringLiteral("98765 43210"), .gstin = QStringLiteral("27AAPFU0939F1ZV")};
    [[nodiscard]] QStringList businessIds() override { return {shop.id}; }
    [[nodiscard]] std::shared_ptr<const Business> business(const QString&) override
    {
        return std::make_shared<Business>(shop);
    }
    void runRecurring(const QString&) override {}
};

// A page standing for a tab or full-screen screen: it only carries the address it was built for.
[[nodiscard]] PageBuilder stubPage();

// The route table of the shell tests: every tab and full-screen address the shell opens, stub pages,
// the real shell and "More" page; "/" shows the gallery of shared controls.
[[nodiscard]] RouteTable shellRoutes();

// A page of every shared control, for the screenshots.
[[nodiscard]] QWidget* controlsGallery(const AppContext& ctx);

// The application with one business, unlocked, at a window width.
class ShellFixture {
public:
    explicit ShellFixture(int themeMode = 1);
    ~ShellFixture();
    // The window at width × height, shown at location, events processed.
    void open(int width, const QString& location, int height = 800);
    void resize(int width, int height = 800);
    [[nodiscard]] class AppShell* shell() const;
    [[nodiscard]] QString location() const { return router->location(); }

    testenv::TempDir dir;
    std::unique_ptr<Db> db;
    platform::Services services;
    std::unique_ptr<files::Files> files;
    OneShopSource source;
    std::unique_ptr<AppState> state;
    std::unique_ptr<Router> router;
    std::unique_ptr<QWidget> window;
};

// Draws the window. With KESTRUNE_SCREENSHOTS set to a folder the picture is written there as
// <name>.png (to look at); without it it is only drawn, so that drawing stays tested.
void shoot(QWidget* window, const QString& name);
