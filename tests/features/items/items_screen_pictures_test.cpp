/*
 * Renders the items screens once for each language, theme and width, 2 × 2 × 3 = 12 runs, each on
 * a new AppFixture. Within a run one business goes through states in order: empty, then the demo
 * business with its filter, selection and bulk price views, then 300 added items, and last the
 * categories screen. Each shot builds on the steps before it, so the order of steps matters. Every
 * capture is preceded by a settle so that pending layout and painting are done.
 */
#include "features/appfixture.h"

#include "data/demo.h"
#include "features/items/items_screen.h"
#include "ui/dialogs.h"

#include <gtest/gtest.h>

// Pictures of the item list (empty, the demo business, a large shop), its filters, selection mode and
// the categories screen, at three widths, light and dark, English and Hindi. With KESTRUNE_SCREENSHOTS
// set to a folder they are written there as PNG files; otherwise only drawn.
namespace {

// Uses EXPECT rather than ASSERT, so a failed write is recorded and the rest of the run still
// draws.
void shoot(AppFixture& app, const QString& name)
{
    AppFixture::settle();
    EXPECT_TRUE(testenv::screenshot(app.window.get(), name)) << name.toStdString();
}

TEST(ItemsScreenPictures, ListFiltersSelectionAndCategories)
{
    for (const char* lang : {"en", "hi"}) {
        for (int themeMode : {1, 2}) {
            for (int width : {500, 900, 1200}) {
                // For example, width 500, mode 1 and "en" give "500-light-en". Any mode other than
                // 1 is labelled dark.
                const QString look = QStringLiteral("%1-%2-%3").arg(width).arg(themeMode == 1 ? "light" : "dark").arg(lang);
                SCOPED_TRACE(look.toStdString());
                AppFixture app({.themeMode = themeMode, .lang = QString::fromLatin1(lang)});
                app.addBusiness(QStringLiteral("Empty Traders"));
                app.open(width, QStringLiteral("/items"), 860);
                shoot(app, QStringLiteral("items-empty-") + look);

                // The demo business is selected and settled first, so entering the route again
                // shows the list for that business.
                app.state->businessId().select(demo::createDemoBusiness(*app.repo));
                AppFixture::settle();
                app.router->go(QStringLiteral("/items"));
                shoot(app, QStringLiteral("items-demo-") + look);
                auto* screen = dynamic_cast<items::ItemsScreen*>(app.page());
                ASSERT_NE(screen, nullptr);
                screen->toggleFilter(QStringLiteral("low"));
                shoot(app, QStringLiteral("items-low-") + look);
                // The second toggle turns "low" off again, so the selection shots show the full
                // list.
                screen->toggleFilter(QStringLiteral("low"));
                const QList<Item>& rows = screen->model()->rows();
                // Two rows are needed to hold the first and second items.
                ASSERT_GE(rows.size(), 2);
                screen->holdItem(rows.at(0).id);
                screen->holdItem(rows.at(1).id);
                shoot(app, QStringLiteral("items-select-") + look);
                screen->bulk(QStringLiteral("price"));
                shoot(app, QStringLiteral("items-price-") + look);
                // Every overlay, including the price dialog, is dismissed so it does not cover the
                // later shots.
                for (ui::Overlay* o : ui::openOverlays(app.window.get()))
                    o->dismiss();
                screen->exitSelect();

                // One transaction for all 300 saves. Item 7 gets code "BLK-0007" and price 1000 +
                // 7 × 137.5 = 1962.5, and opening stock cycles 0 to 8 through i % 9, so the large
                // list mixes stock levels.
                app.db->tx([&] {
                    for (int i = 0; i < 300; ++i) {
                        app.repo->saveItem(Item{.businessId = app.state->bizId(),
                                                .name = QStringLiteral("Bulk item with a rather long name %1").arg(i),
                                                .code = QStringLiteral("BLK-%1").arg(i, 4, 10, QLatin1Char('0')),
                                                .category = QStringLiteral("Wholesale"),
                                                .salePrice = 1000.0 + i * 137.5,
                                                .lowStock = 5},
                                           {.openingStock = double(i % 9)});
                    }
                });
                shoot(app, QStringLiteral("items-large-") + look);

                app.router->push(QStringLiteral("/items/categories"));
                shoot(app, QStringLiteral("item-categories-") + look);
            }
        }
    }
}

} // namespace
