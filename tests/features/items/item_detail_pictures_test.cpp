/*
 * Draws screenshots of the item detail screen for four kinds of item and of an item opened beside
 * the list, in every combination of two languages, light and dark themes and three widths. fill
 * writes one shop's data into a fresh app: settings, a godown, a product with sales, returns and
 * stock moves, a service, a batch-tracked item and a kit. The test then routes to each item,
 * optionally picks a tab, and hands the window to shoot, which settles pending work before
 * capturing. Each capture is checked and named by item, tab and look.
 */
#include "features/appfixture.h"

#include "core/calc.h"
#include "features/items/item_detail.h"
#include "features/items/items_screen.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

// Pictures of the item page for a product with moves, a service, a batch item and a kit, and of the
// item beside the list, at three widths, light and dark, English and Hindi. With KESTRUNE_SCREENSHOTS
// set to a folder they are written there as PNG files; otherwise only drawn.
namespace {

// Settling first lets layout and queued events finish so the picture shows the final screen; the
// name is printed when a capture fails.
void shoot(AppFixture& app, const QString& name)
{
    AppFixture::settle();
    EXPECT_TRUE(testenv::screenshot(app.window.get(), name)) << name.toStdString();
}

// Ids of the four items fill creates, one for each kind of page drawn.
struct Shop {
    QString product;
    QString service;
    QString batchItem;
    QString kit;
};

Shop fill(AppFixture& app, const QString& biz)
{
    // Godowns and batches are switched on before anything is saved, so the godown and batch tabs
    // have data to show.
    JsonMap on;
    on.insert(QStringLiteral("enable_godowns"), true);
    on.insert(QStringLiteral("enable_batch"), true);
    app.repo->updateSettings(biz, on);
    app.repo->saveGodown({.businessId = biz, .name = QStringLiteral("Back room")});
    Repo& repo = *app.repo;
    Shop s;
    // A product with both units and wholesale pricing set, and opening stock of 80 against a low
    // level of 60.
    s.product = repo.saveItem({.businessId = biz, .name = QStringLiteral("Basmati Rice Premium 5 kg bag"),
                               .code = QStringLiteral("RICE-05"), .hsn = QStringLiteral("1006"),
                               .category = QStringLiteral("Grocery"), .brand = QStringLiteral("Annapurna"),
                               .unit = QStringLiteral("BAG"), .altUnit = QStringLiteral("BOX"), .altFactor = 4,
                               .salePrice = 649, .purchasePrice = 540, .mrp = 699, .wholesalePrice = 610,
                               .wholesaleMinQty = 10, .taxRate = 5, .lowStock = 60,
                               .description = QStringLiteral("Aged long grain rice, sold by the bag or by the box of four.")},
                              {.openingStock = 80});
    // One sale of 12 and one credit note of 1, both dated today, give the product its trade
    // history.
    const QString doc = fixtures::insertDoc(*app.db, biz, {.date = calc::ymd(QDate::currentDate()), .number = QStringLiteral("INV-0142")});
    app.db->exec(QStringLiteral("UPDATE documents SET party_name = 'Sharma General Store' WHERE id = ?"), {doc});
    fixtures::insertLine(*app.db, doc, {.itemId = s.product, .name = QStringLiteral("Rice"), .qty = 12, .total = 7788});
    const QString back = fixtures::insertDoc(*app.db, biz, {.type = QStringLiteral("sale_return"),
                                                            .date = calc::ymd(QDate::currentDate()), .number = QStringLiteral("CN-0007")});
    fixtures::insertLine(*app.db, back, {.itemId = s.product, .name = QStringLiteral("Rice"), .qty = 1, .total = 649});
    // There is no WHERE clause: every document line in this fresh database, here the two just
    // written, gets rate 649 and unit BAG.
    app.db->exec(QStringLiteral("UPDATE document_lines SET rate = 649, unit = 'BAG'"));
    // Eight moves on the eight days after today: for i of 0, 3 and 6 they are adjustments of +2.5
    // with no document, and the rest are sales of -3 tied to INV-0142. One transaction keeps the
    // writes together.
    app.db->tx([&] {
        for (int i = 0; i < 8; ++i)
            repo.addMove(biz, s.product, QDate::currentDate().addDays(i + 1), i % 3 ? QStringLiteral("sale") : QStringLiteral("adjust"),
                         QStringLiteral("Damaged in the rain"), i % 3 ? -3 : 2.5, {.docId = i % 3 ? std::optional(doc) : std::nullopt});
    });
    // A service with stock tracking off.
    s.service = repo.saveItem({.businessId = biz, .name = QStringLiteral("Home delivery"), .type = QStringLiteral("service"),
                               .code = QStringLiteral("SRV-01"), .hsn = QStringLiteral("996812"), .salePrice = 50,
                               .purchasePrice = 20, .taxRate = 18, .trackStock = false});
    s.batchItem = repo.saveItem({.businessId = biz, .name = QStringLiteral("Cough syrup 100 ml"), .code = QStringLiteral("MED-7"),
                                 .unit = QStringLiteral("BTL"), .salePrice = 95, .purchasePrice = 70, .mrp = 110,
                                 .taxRate = 12, .trackBatch = true});
    // Three batches expiring 10 days ago, in 12 days and in 400 days, counted at 0, 12 and 24
    // bottles, so the batches span past, near and far expiry dates.
    app.db->tx([&] {
        const QStringList expiries = {calc::ymd(QDate::currentDate().addDays(-10)), calc::ymd(QDate::currentDate().addDays(12)),
                                      calc::ymd(QDate::currentDate().addDays(400))};
        for (int i = 0; i < 3; ++i) {
            const QString b = repo.ensureBatch(biz, s.batchItem, QStringLiteral("SY-24%1").arg(i), expiries[i], 110, 95);
            repo.addMove(biz, s.batchItem, QDate::currentDate(), QStringLiteral("adjust"), QStringLiteral("Counted"), i * 12.0,
                         {.batchId = b});
        }
    });
    const QString box = repo.saveItem({.businessId = biz, .name = QStringLiteral("Gift box"), .salePrice = 20}, {.openingStock = 40});
    const QString soap = repo.saveItem({.businessId = biz, .name = QStringLiteral("Sandal soap"), .salePrice = 45}, {.openingStock = 7});
    // The kit takes one gift box and three soaps from the items just saved, which are stocked at
    // 40 and 7.
    s.kit = repo.saveItem({.businessId = biz, .name = QStringLiteral("Festive gift set"), .unit = QStringLiteral("SET"),
                           .salePrice = 299, .purchasePrice = 150, .taxRate = 18,
                           .components = QStringLiteral(R"([{"item_id":"%1","qty":1},{"item_id":"%2","qty":3}])").arg(box, soap)});
    return s;
}

TEST(ItemDetailPictures, ProductServiceBatchItemAndKit)
{
    // Two languages times two themes times three widths give twelve runs, each on a fresh app and
    // database, so no run sees another run's data.
    for (const char* lang : {"en", "hi"}) {
        for (int themeMode : {1, 2}) {
            for (int width : {500, 900, 1200}) {
                const QString look = QStringLiteral("%1-%2-%3").arg(width).arg(themeMode == 1 ? "light" : "dark").arg(lang);
                SCOPED_TRACE(look.toStdString());
                AppFixture app({.themeMode = themeMode, .lang = QString::fromLatin1(lang)});
                const QString biz = app.addBusiness(QStringLiteral("Sharma Kirana"), QStringLiteral("27AAPFU0939F1ZV"));
                const Shop s = fill(app, biz);
                // Going to the list first and then pushing the item puts the detail on top of the
                // list, as opening it from the list would. When the page is not a detail screen,
                // the ASSERT ends only this lambda, not the test.
                const auto page = [&](const QString& id, const QString& name, const QString& tab = {}) {
                    app.router->go(QStringLiteral("/items"));
                    app.router->push(QStringLiteral("/items/") + id);
                    AppFixture::settle();
                    auto* screen = dynamic_cast<items::ItemDetailScreen*>(app.page());
                    ASSERT_NE(screen, nullptr);
                    if (!tab.isEmpty())
                        screen->view()->chooseTab(tab);
                    shoot(app, QStringLiteral("item-") + name + u'-' + look);
                };
                app.open(width, QStringLiteral("/items"), 900);
                page(s.product, QStringLiteral("product"));
                page(s.product, QStringLiteral("product-godowns"), QStringLiteral("godowns"));
                page(s.product, QStringLiteral("product-history"), QStringLiteral("history"));
                page(s.service, QStringLiteral("service"));
                page(s.batchItem, QStringLiteral("batches"), QStringLiteral("batches"));
                page(s.kit, QStringLiteral("kit"), QStringLiteral("components"));
                app.router->go(QStringLiteral("/items"));
                AppFixture::settle();
                // The side pane is captured only when the list screen keeps a detail open after
                // openItem; otherwise this width has no pane picture.
                if (auto* list = dynamic_cast<items::ItemsScreen*>(app.page())) {
                    list->openItem(s.product);
                    if (list->detail())
                        shoot(app, QStringLiteral("item-pane-") + look);
                }
                // An unknown item id is drawn as well.
                app.router->go(QStringLiteral("/items/no-such-item"));
                shoot(app, QStringLiteral("item-missing-") + look);
            }
        }
    }
}

} // namespace
