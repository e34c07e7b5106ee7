/*
 * Tests for the item detail page, with one check at the end that each demo item's page fits a
 * 500-wide window. Each test seeds items, moves, documents, godowns or serials through the
 * repository or the raw database first. It then opens the page at /items/<id> and settles the
 * event loop. It checks the view's tabs, actions and the roles of its row model, and follows
 * navigation through the router's location. The fixture's AppFixture and its business id are
 * shared by every helper, and items from addItem belong to that business.
 */
#include "features/appfixture.h"

#include "data/demo.h"
#include "features/items/item_detail.h"
#include "features/items/items_screen.h"
#include "state/holders.h"
#include "support/fixtures.h"
#include "ui/controls/apppage.h"
#include "ui/dialogs.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>

#include <gtest/gtest.h>

namespace {

using items::DetailRowsModel;
using items::ItemDetailScreen;
using items::ItemDetailView;

// Each test gets a fresh fixture, so data never carries over between tests.
class ItemDetailTest : public ::testing::Test {
protected:
    // Every later helper writes into this business, so it must exist before any item is added.
    void SetUp() override { biz = app.addBusiness(QStringLiteral("Shop")); }

    // Sets the business id itself so callers leave it out; the stock passed in is saved as opening
    // stock, and the returned id is what the page is opened with.
    QString addItem(Item it, double stock = 0)
    {
        it.businessId = biz;
        return app.repo->saveItem(it, {.openingStock = stock});
    }

    // Returns null when the route did not land on an item detail screen, so callers assert before
    // using the view.
    ItemDetailView* openPage(const QString& id, int width = 700)
    {
        // The route is opened at the given width, since the layout depends on it; 700 is used
        // unless a test asks otherwise.
        app.open(width, QStringLiteral("/items/") + id);
        // Routing and layout finish only once queued events run, so the page is read after
        // settling.
        AppFixture::settle();
        auto* screen = dynamic_cast<ItemDetailScreen*>(app.page());
        return screen ? screen->view() : nullptr;
    }

    // Gives an empty string when no toast label exists, so a comparison fails instead of crashing.
    QString toast() const
    {
        auto* label = app.find<QLabel>(QStringLiteral("toast_text"));
        return label ? label->text() : QString();
    }

    // A fatal assertion here returns from this helper only; the calling test goes on without the
    // click.
    void clickIn(QWidget* within, const QString& name)
    {
        auto* b = within->findChild<QAbstractButton*>(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        b->click();
        // Settling lets the click's navigation or dialog take effect before the caller checks
        // anything.
        AppFixture::settle();
    }

    // The last entry of the open overlays is taken; null when none is open.
    ui::Overlay* top() const
    {
        const QList<ui::Overlay*> open = ui::openOverlays(app.window.get());
        return open.isEmpty() ? nullptr : open.last();
    }

    // Collects one string per row in model order for the given role, so whole columns can be
    // compared at once.
    static QStringList column(const ItemDetailView* view, int role = Qt::DisplayRole)
    {
        QStringList out;
        for (int r = 0; r < view->rows()->rowCount(); ++r)
            out << view->rows()->item(r)->data(role).toString();
        return out;
    }

    // A stock move written as the repository writes it, inside one transaction.
    // Moves are dated days after today, so they come after the opening stock.
    void move(const QString& itemId, double qty, int daysAhead, const QString& kind,
              const std::optional<QString>& docId = {}, const QString& note = {})
    {
        // Runs the write in a database transaction, the way the repository writes it; with no
        // docId the move names no document.
        app.db->tx([&] { app.repo->addMove(biz, itemId, QDate::currentDate().addDays(daysAhead), kind, note, qty, {.docId = docId}); });
    }

    AppFixture app;
    QString biz;
};

// An item is looked up within the selected business, not by id alone.
TEST_F(ItemDetailTest, AnotherBusinesssItemIsNotFound)
{
    const QString mine = addItem({.name = QStringLiteral("Soap")}, 4);
    const QString other = app.addBusiness(QStringLiteral("Other shop"));
    ItemDetailView* view = openPage(mine);
    ASSERT_NE(view, nullptr);
    // With the item out of scope nothing is loaded, the title falls back to "Item" and the edit
    // action is hidden.
    EXPECT_FALSE(view->item());
    EXPECT_TRUE(app.find<QWidget>(QStringLiteral("item_not_found"))->isVisible());
    EXPECT_EQ(app.page()->findChild<AppPage*>()->title(), QStringLiteral("Item"));
    EXPECT_FALSE(app.find<QWidget>(QStringLiteral("item_edit"))->isVisible());

    // Back in its own business the same page shows it.
    app.state->businessId().select(biz);
    AppFixture::settle();
    view = openPage(mine);
    ASSERT_TRUE(view->item());
    EXPECT_EQ(app.page()->findChild<AppPage*>()->title(), QStringLiteral("Soap"));
    // Confirms the two businesses really differ, so the not-found case above came from the
    // business scope.
    EXPECT_NE(other, biz);
}

// A service has no stock, so only the history tab shows and the stock actions seen for goods
// (adjust, transfer, labels) are absent.
TEST_F(ItemDetailTest, AServiceShowsItsSalesHistoryAndOnlyItsOwnFiguresAndActions)
{
    const QString id = addItem({.name = QStringLiteral("Repair"), .type = QStringLiteral("service"),
                                .hsn = QStringLiteral("9987"), .salePrice = 500, .purchasePrice = 200});
    ItemDetailView* view = openPage(id);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->tabs(), QStringList{QStringLiteral("history")});
    EXPECT_EQ(view->tab(), QStringLiteral("history"));
    EXPECT_EQ(view->actions(), (QStringList{"edit", "duplicate", "delete"}));
    // A service's HSN code is shown with the SAC label.
    EXPECT_TRUE(app.find<QLabel>(QStringLiteral("item_detail_line"))->text().contains(QStringLiteral("SAC 9987")));
    QStringList stats;
    for (QWidget* w : view->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^item_stat_"))))
        stats << w->objectName().mid(10);
    stats.sort();
    EXPECT_EQ(stats, (QStringList{"purchase", "sale", "sold"}));
    EXPECT_TRUE(app.find<QWidget>(QStringLiteral("item_tab_empty"))->isVisible()) << "Not sold yet";
    EXPECT_TRUE(app.find<QWidget>(QStringLiteral("history_choice"))->isVisible());

    // Hiding profit takes the purchase price away and the purchases choice with it.
    AppPrefs prefs = app.state->prefs().value();
    prefs.hideProfit = true;
    app.state->prefs().update(prefs);
    AppFixture::settle();
    EXPECT_EQ(view->findChild<QWidget*>(QStringLiteral("item_stat_purchase")), nullptr);
    EXPECT_FALSE(app.find<QWidget>(QStringLiteral("history_choice"))->isVisible());
}

// The moves tab loads rows a page at a time and reloads as many rows as it showed when stock
// changes.
TEST_F(ItemDetailTest, MovesReadAPageAtATimeAndFollowWrites)
{
    const QString id = addItem({.name = QStringLiteral("Soap")}, 100);
    app.db->tx([&] {
        // 119 moves of -0.5 spread over days 1 to 24 (i/5 runs from 0 to 23), newest first in the
        // list.
        for (int i = 0; i < 119; ++i)
            app.repo->addMove(biz, id, QDate::currentDate().addDays(1 + i / 5), QStringLiteral("adjust"), QStringLiteral("count"), -0.5);
    });
    ItemDetailView* view = openPage(id);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->tab(), QStringLiteral("moves"));
    EXPECT_EQ(view->rows()->rowCount(), ItemDetailView::movesPageSize);
    // 100 opening stock minus 119 × 0.5 = 59.5 leaves a balance of 40.5 after the newest move.
    EXPECT_EQ(view->rows()->item(0)->data(DetailRowsModel::right2Role).toString(), QStringLiteral("Bal 40.5"));

    auto* scroll = app.find<QScrollArea>(QStringLiteral("item_detail_scroll"));
    // Scrolling to the bottom of the scroll area triggers loading the next page.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    AppFixture::settle();
    EXPECT_EQ(view->rows()->rowCount(), 2 * ItemDetailView::movesPageSize);
    view->fetchMore();
    // 120 rows are the 119 moves plus the opening-stock row, which is the oldest and comes last.
    ASSERT_EQ(view->rows()->rowCount(), 120);
    EXPECT_FALSE(view->hasMore());
    EXPECT_EQ(view->rows()->item(119)->data(Qt::DisplayRole).toString(), QStringLiteral("Opening stock"));
    EXPECT_EQ(view->rows()->item(119)->data(DetailRowsModel::right2Role).toString(), QStringLiteral("Bal 100"));

    // A write re-reads the rows shown, from the new stock.
    app.repo->adjustStock(biz, id, std::nullopt, QDate::currentDate().addDays(60), std::nullopt, 10, QStringLiteral("found"));
    AppFixture::settle();
    EXPECT_EQ(view->rows()->rowCount(), 120) << "as many rows as were shown";
    // There are now 121 rows but only 120 are reloaded, so more remain to fetch.
    EXPECT_TRUE(view->hasMore());
    EXPECT_EQ(view->rows()->item(0)->data(DetailRowsModel::rightRole).toString(), QStringLiteral("+10"));
    EXPECT_EQ(view->rows()->item(0)->data(DetailRowsModel::right2Role).toString(), QStringLiteral("Bal 50.5"));
    EXPECT_EQ(view->rows()->item(1)->data(DetailRowsModel::right2Role).toString(), QStringLiteral("Bal 40.5"));
}

// A move keeps naming its bill after the bill is soft-deleted; a move whose document id matches no
// row shows only the type and its note.
TEST_F(ItemDetailTest, AMoveOfADeletedBillStillNamesItAndOpensIt)
{
    const QString id = addItem({.name = QStringLiteral("Soap")}, 10);
    const QString doc = fixtures::insertDoc(*app.db, biz, {.date = QStringLiteral("2026-06-01"), .number = QStringLiteral("INV-4")});
    // The party name is written straight to the row so the subtitle has one to show.
    app.db->exec(QStringLiteral("UPDATE documents SET party_name = 'Asha Stores' WHERE id = ?"), {doc});
    move(id, -2, 1, QStringLiteral("sale"), doc);
    // Day 2 makes this the newest move, so it is row 0; its document id matches no row.
    move(id, -1, 2, QStringLiteral("sale"), QStringLiteral("gone-for-good"), QStringLiteral("left behind"));
    app.db->softDelete(QStringLiteral("documents"), doc);
    ItemDetailView* view = openPage(id);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(column(view), (QStringList{"Invoice", "Invoice INV-4", "Opening stock"}));
    EXPECT_TRUE(column(view, DetailRowsModel::subtitleRole)[0].endsWith(QStringLiteral("left behind")));
    EXPECT_TRUE(column(view, DetailRowsModel::subtitleRole)[1].endsWith(QStringLiteral("Asha Stores")));
    // Row 0 has no document behind it, so opening it leaves the same view in place.
    view->openRow(0);
    AppFixture::settle();
    EXPECT_EQ(dynamic_cast<ItemDetailScreen*>(app.page())->view(), view) << "a move without its document opens nothing";
    view->openRow(1);
    AppFixture::settle();
    EXPECT_EQ(app.router->location(), QStringLiteral("/doc/") + doc);
}

// The godown tab lists every live godown and gathers stock held in deleted ones into one row.
TEST_F(ItemDetailTest, GodownTabListsEveryGodownAndWhatDeletedOnesHeld)
{
    JsonMap on;
    on.insert(QStringLiteral("enable_godowns"), true);
    // Godowns are turned on in business settings before any godown is read or saved.
    app.repo->updateSettings(biz, on);
    const QString shop = *app.repo->defaultGodownId(biz);
    const QString back = app.repo->saveGodown({.businessId = biz, .name = QStringLiteral("Back room")});
    const QString old = app.repo->saveGodown({.businessId = biz, .name = QStringLiteral("Old store")});
    const QString id = addItem({.name = QStringLiteral("Soap")}, 5);
    // 2 of the opening 5 move from the default godown to "Old store", leaving 3 in the shop.
    app.repo->transferStock(biz, id, shop, old, std::nullopt, 2, QDate(2026, 6, 1));
    app.db->softDelete(QStringLiteral("godowns"), old);
    ItemDetailView* view = openPage(id);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->tabs(), (QStringList{"moves", "godowns", "history"}));
    EXPECT_EQ(view->actions(), (QStringList{"adjust", "transfer", "labels", "edit", "duplicate", "delete"}));
    view->chooseTab(QStringLiteral("godowns"));
    // Deleted godowns share the single key "deleted" instead of their own ids.
    EXPECT_EQ(column(view, DetailRowsModel::keyRole), (QStringList{shop, back, "deleted"}));
    EXPECT_EQ(column(view, DetailRowsModel::rightRole), (QStringList{"3 PCS", "0 PCS", "2 PCS"}));
    EXPECT_EQ(column(view)[2], QStringLiteral("Deleted godowns"));
}

// The batches tab appears when batch rows exist, even with batch tracking off for the item.
TEST_F(ItemDetailTest, AnOldBatchShowsItsTabWithBatchTrackingOff)
{
    const QString id = addItem({.name = QStringLiteral("Syrup"), .trackBatch = false}, 0);
    app.db->tx([&] {
        // The batch expiry date is long past, so its pill reads Expired.
        const QString batch = app.repo->ensureBatch(biz, id, QStringLiteral("B-7"), QStringLiteral("2020-01-31"), 0, 0);
        app.repo->addMove(biz, id, QDate(2026, 6, 1), QStringLiteral("adjust"), QStringLiteral("x"), 3, {.batchId = batch});
    });
    ItemDetailView* view = openPage(id);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->tabs(), (QStringList{"moves", "batches", "history"}));
    view->chooseTab(QStringLiteral("batches"));
    EXPECT_EQ(column(view), QStringList{QStringLiteral("Batch B-7")});
    EXPECT_TRUE(column(view, DetailRowsModel::pillRole)[0].startsWith(QStringLiteral("Expired")));
}

// The serials tab filters by status, and each serial links to the bill that sold it or, failing
// that, the one that brought it.
TEST_F(ItemDetailTest, SerialNumbersLinkToTheBillThatSoldOrBroughtThem)
{
    const QString id = addItem({.name = QStringLiteral("Phone"), .trackSerial = true});
    const QString bought = fixtures::insertDoc(*app.db, biz, {.type = QStringLiteral("purchase"), .date = QStringLiteral("2026-06-01"),
                                                              .number = QStringLiteral("PUR-1")});
    const QString sold = fixtures::insertDoc(*app.db, biz, {.date = QStringLiteral("2026-06-05"), .number = QStringLiteral("INV-8")});
    const auto serial = [&](const char* number, const char* status, const std::optional<QString>& out) {
        app.db->insert(QStringLiteral("serials"), {{QStringLiteral("business_id"), biz}, {QStringLiteral("item_id"), id},
                                                   {QStringLiteral("serial"), QString::fromLatin1(number)},
                                                   {QStringLiteral("status"), QString::fromLatin1(status)},
                                                   {QStringLiteral("in_doc_id"), bought},
                                                   {QStringLiteral("out_doc_id"), out ? QVariant(*out) : QVariant()}});
    };
    serial("IMEI-2", "in_stock", std::nullopt);
    serial("IMEI-1", "sold", sold);
    ItemDetailView* view = openPage(id);
    ASSERT_NE(view, nullptr);
    view->chooseTab(QStringLiteral("serials"));
    // The default filter shows in-stock serials only.
    EXPECT_EQ(column(view), QStringList{QStringLiteral("IMEI-2")}) << "in stock first";
    clickIn(view, QStringLiteral("serials_filter_all"));
    EXPECT_EQ(column(view), (QStringList{"IMEI-1", "IMEI-2"}));
    // The sold serial names its invoice; the one still in stock names its purchase.
    EXPECT_EQ(column(view, DetailRowsModel::subtitleRole), (QStringList{"Invoice INV-8", "Purchase PUR-1"}));
    EXPECT_EQ(column(view, DetailRowsModel::targetRole),
              (QStringList{QStringLiteral("/doc/") + sold, QStringLiteral("/doc/") + bought}));
    clickIn(view, QStringLiteral("serials_filter_sold"));
    EXPECT_EQ(column(view), QStringList{QStringLiteral("IMEI-1")});
}

// The components tab lists the kit's parts and how many kits current stock can make.
TEST_F(ItemDetailTest, KitComponentsAndWhatTheStockMakes)
{
    const QString a = addItem({.name = QStringLiteral("Box")}, 7);
    const QString b = addItem({.name = QStringLiteral("Toy")}, -2);
    const QString kit = addItem({.name = QStringLiteral("Gift set"), .components = QStringLiteral(
                                     R"([{"item_id":"%1","qty":2},{"item_id":"%2","qty":1}])").arg(a, b)});
    ItemDetailView* view = openPage(kit);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->tabs(), (QStringList{"moves", "history", "components"}));
    EXPECT_TRUE(view->actions().contains(QStringLiteral("assemble")));
    view->chooseTab(QStringLiteral("components"));
    EXPECT_EQ(column(view), (QStringList{"Box", "Toy"}));
    EXPECT_EQ(app.find<QLabel>(QStringLiteral("components_capacity"))->text(),
              QStringLiteral("You can make 0 PCS with current stock")) << "short stock makes none";
    // Opening a component row goes to that component's own page.
    view->openRow(1);
    AppFixture::settle();
    EXPECT_EQ(app.router->location(), QStringLiteral("/items/") + b);
}

// In a wide list the detail sits in a pane beside it; deleting there clears the selection, and
// deleting on the full page goes back to the list.
TEST_F(ItemDetailTest, DeletingOnThePageClosesItAndInThePaneClearsTheChoice)
{
    const QString soap = addItem({.name = QStringLiteral("Soap")}, 1);
    const QString tea = addItem({.name = QStringLiteral("Tea")}, 1);
    // A width of 1400 is wide enough for the list to show the item beside it.
    app.open(1400, QStringLiteral("/items"));
    AppFixture::settle();
    auto* list = dynamic_cast<items::ItemsScreen*>(app.page());
    ASSERT_NE(list, nullptr);
    list->openItem(tea);
    AppFixture::settle();
    ASSERT_NE(list->detail(), nullptr) << "a wide list shows the item beside it";
    EXPECT_EQ(list->detail()->item()->name, QStringLiteral("Tea"));
    // Delete first asks for confirmation in an overlay; nothing is deleted until OK is pressed.
    list->detail()->act(QStringLiteral("delete"));
    ui::Overlay* ask = top();
    ASSERT_NE(ask, nullptr);
    clickIn(ask, QStringLiteral("dialog_ok"));
    EXPECT_EQ(toast(), QStringLiteral("Item deleted"));
    EXPECT_EQ(list->detail(), nullptr);
    EXPECT_EQ(app.page(), list);
    EXPECT_TRUE(app.find<QWidget>(QStringLiteral("items_no_selection"))->isVisible());
    EXPECT_FALSE(list->listState().detailId);

    // Cancelling deletes nothing; confirming on the page goes back to the list.
    list->openItem(soap);
    AppFixture::settle();
    // "open" moves from the pane to the item's full page.
    list->detail()->act(QStringLiteral("open"));
    AppFixture::settle();
    auto* page = dynamic_cast<ItemDetailScreen*>(app.page());
    ASSERT_NE(page, nullptr);
    page->view()->act(QStringLiteral("delete"));
    clickIn(top(), QStringLiteral("dialog_cancel"));
    // Cancel leaves deleted_at null, so the query gives 1.
    EXPECT_EQ(app.db->scalar(QStringLiteral("SELECT deleted_at IS NULL FROM items WHERE id = ?"), {soap}).toInt(), 1);
    page->view()->act(QStringLiteral("delete"));
    clickIn(top(), QStringLiteral("dialog_ok"));
    EXPECT_EQ(app.db->scalar(QStringLiteral("SELECT deleted_at IS NULL FROM items WHERE id = ?"), {soap}).toInt(), 0);
    EXPECT_EQ(app.router->location(), QStringLiteral("/items"));
    // Two delete entries, one for Tea and one for Soap; cancelling logged nothing.
    EXPECT_EQ(app.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE entity = 'item' AND action = 'delete'")).toInt(), 2);
}

// The edit, duplicate and labels actions each navigate to an address built from the item id.
TEST_F(ItemDetailTest, ActionsOpenTheirAddresses)
{
    const QString id = addItem({.name = QStringLiteral("Soap")}, 1);
    const QList<std::pair<QString, QString>> cases = {
        {QStringLiteral("edit"), QStringLiteral("/items/%1/edit")},
        {QStringLiteral("duplicate"), QStringLiteral("/items/new?from=%1")},
        {QStringLiteral("labels"), QStringLiteral("/items/labels?ids=%1")},
    };
    for (const auto& [key, address] : cases) {
        // Each click navigates away, so the page is reopened for every case.
        ItemDetailView* view = openPage(id);
        ASSERT_NE(view, nullptr);
        clickIn(view, QStringLiteral("item_action_") + key);
        EXPECT_EQ(app.router->location(), address.arg(id)) << key.toStdString();
    }
}

} // namespace

namespace {

// The page of every item of the demo shop fits a window 500 wide in Hindi at the largest text size.
TEST(ItemDetailFit, EveryDemoItemFitsFiveHundred)
{
    // Hindi at text scale 1.4 gives the widest labels the app offers.
    AppFixture app({.lang = QStringLiteral("hi"), .prefs = {{QStringLiteral("text_scale"), 1.4}}});
    const QString biz = demo::createDemoBusiness(*app.repo);
    app.state->businessId().select(biz);
    AppFixture::settle();
    // Inactive items are included so their pages are checked too.
    const QList<Item> all = app.repo->items(biz, {.includeInactive = true});
    ASSERT_FALSE(all.isEmpty());
    for (const Item& it : all) {
        SCOPED_TRACE(it.name.toStdString());
        // Opens each item in a window 500 wide and 860 high.
        app.open(500, QStringLiteral("/items/") + it.id, 860);
        auto* screen = dynamic_cast<ItemDetailScreen*>(app.page());
        ASSERT_NE(screen, nullptr);
        for (const QString& tab : screen->view()->tabs()) {
            screen->view()->chooseTab(tab);
            AppFixture::settle();
            // A minimum width over 500 would force the window wider, which the next check would
            // catch.
            EXPECT_LE(screen->minimumSizeHint().width(), 500) << tab.toStdString();
            EXPECT_EQ(app.window->width(), 500) << tab.toStdString();
        }
    }
}

} // namespace
