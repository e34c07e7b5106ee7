/*
 * Behaviour tests for the items list and categories screens, each on a fresh AppFixture with one
 * business. Items are seeded through the repository from Seed values, and each id is remembered by
 * name. A test opens a route, drives the screen through its public methods or by clicking named
 * buttons, then checks the model's rows, the list state, toasts, overlays and rows read directly
 * from the database. AppFixture::settle runs after each step that writes or clicks, so reloads and
 * repaints have happened before anything is checked.
 */
#include "features/appfixture.h"

#include "features/items/categories_screen.h"
#include "features/items/item_bulk.h"
#include "features/items/item_list.h"
#include "features/items/item_queries.h"
#include "features/items/items_screen.h"
#include "ui/controls/appfield.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/kpicard.h"
#include "ui/controls/segmentedbutton.h"
#include "ui/dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using items::ItemsScreen;

// Defaults give an active product with no stock and a sale price of 100.
struct Seed {
    QString name;
    QString type = QStringLiteral("product");
    std::optional<QString> category{};
    bool active = true;
    double stock = 0;
    double lowStock = 0;
    double salePrice = 100;
};

// A business with the given items; opened on the list at the location.
class ItemsScreenTest : public ::testing::Test {
protected:
    void SetUp() override { biz = app.addBusiness(QStringLiteral("Shop")); }

    QString add(const Seed& s)
    {
        // Stock is tracked only when the type is "product", so services carry none.
        Item it{.businessId = biz, .name = s.name, .type = s.type, .category = s.category, .salePrice = s.salePrice,
                .lowStock = s.lowStock, .trackStock = s.type == u"product", .isActive = s.active};
        const QString id = app.repo->saveItem(it, {.openingStock = s.stock});
        // Keyed by name, so a later item with the same name replaces the remembered id.
        ids.insert(s.name, id);
        return id;
    }

    ItemsScreen* open(const QString& location, int width = 900)
    {
        app.open(width, location);
        AppFixture::settle();
        // Null when the opened page is not an ItemsScreen, so callers assert on the result.
        return dynamic_cast<ItemsScreen*>(app.page());
    }

    // The names the list shows, in order.
    QStringList listed(ItemsScreen* screen) const
    {
        QStringList out;
        for (const Item& it : screen->model()->rows())
            out.append(it.name);
        return out;
    }

    QString toast() const
    {
        auto* label = app.find<QLabel>(QStringLiteral("toast_text"));
        // An empty string when no toast is showing, so tests can compare toasts without a null
        // check.
        return label ? label->text() : QString();
    }

    ui::Overlay* top() const
    {
        const QList<ui::Overlay*> open = ui::openOverlays(app.window.get());
        return open.isEmpty() ? nullptr : open.last();
    }

    void clickIn(QWidget* within, const QString& name)
    {
        // Unlike ItemsApp::click, this helper does not require the button to be enabled.
        auto* b = within->findChild<QAbstractButton*>(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        b->click();
        AppFixture::settle();
    }

    void prompt(const QString& text)
    {
        ui::Overlay* o = top();
        ASSERT_NE(o, nullptr);
        // The newest overlay must be a prompt holding a "prompt_field" AppField, and its OK button
        // confirms the prompt.
        o->findChild<AppField*>(QStringLiteral("prompt_field"))->setText(text);
        clickIn(o, QStringLiteral("dialog_ok"));
    }

    AppFixture app;
    QString biz;
    QHash<QString, QString> ids;
};

TEST_F(ItemsScreenTest, FiltersListWhatTheirChipsSay)
{
    add({.name = QStringLiteral("Rice"), .stock = 2, .lowStock = 5});
    add({.name = QStringLiteral("Sugar"), .stock = 50, .lowStock = 5});
    add({.name = QStringLiteral("Old soap"), .active = false, .stock = 1, .lowStock = 5});
    add({.name = QStringLiteral("Old tea"), .active = false, .stock = 40, .lowStock = 5});
    add({.name = QStringLiteral("Repair"), .type = QStringLiteral("service")});
    ItemsScreen* screen = open(QStringLiteral("/items"));
    ASSERT_NE(screen, nullptr);
    // By default inactive items are hidden, services are listed, and rows are ordered by name.
    EXPECT_EQ(listed(screen), (QStringList{"Repair", "Rice", "Sugar"}));

    struct Case {
        QStringList taps;
        QStringList filters;
        QStringList names;
    };
    // Type chips exclude each other: "service" then "product" leaves only "product", and tapping
    // "service" twice turns it off. "low" combines with "inactive": Old soap has 1 in stock
    // against a limit of 5, while Old tea has 40. The case of "low" with "service" matches
    // nothing.
    const QList<Case> cases{
        {{"inactive"}, {"inactive"}, {"Old soap", "Old tea"}},
        {{"inactive", "low"}, {"inactive", "low"}, {"Old soap"}},
        {{"service", "product"}, {"product"}, {"Rice", "Sugar"}},
        {{"product", "service"}, {"service"}, {"Repair"}},
        {{"service", "service"}, {}, {"Repair", "Rice", "Sugar"}},
        {{"low", "service"}, {"low", "service"}, {}},
        {{"low"}, {"low"}, {"Rice"}},
    };
    for (const Case& c : cases) {
        // Every filter still on from the last case is switched off first, so cases do not leak
        // into each other.
        const QStringList on = screen->listState().filters;
        for (const QString& f : on)
            screen->toggleFilter(f);
        for (const QString& tap : c.taps)
            clickIn(screen, QStringLiteral("items_filter_") + tap);
        EXPECT_EQ(screen->listState().filters, c.filters) << c.taps.join(u',').toStdString();
        EXPECT_EQ(listed(screen), c.names) << c.taps.join(u',').toStdString();
    }
    // With "inactive" on, the menu offers "Mark active".
    screen->toggleFilter(QStringLiteral("inactive"));
    // The action keeps its "deactivate" object name while its text follows the inactive filter.
    auto* mark = screen->findChild<QAction*>(QStringLiteral("items_bulk_deactivate"));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->text(), QStringLiteral("Mark active"));
}

TEST_F(ItemsScreenTest, AddressParametersOpenTheirFiltersAndOthersStartAfresh)
{
    add({.name = QStringLiteral("Milk"), .category = QStringLiteral("Dairy & Eggs"), .stock = 1, .lowStock = 5});
    add({.name = QStringLiteral("Chips"), .category = QStringLiteral("Snacks"), .stock = 20, .lowStock = 5});
    // The filter parameter turns on its chip, and only Milk, 1 against a limit of 5, is low.
    ItemsScreen* screen = open(QStringLiteral("/items?filter=low"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->listState().filters, QStringList{"low"});
    EXPECT_TRUE(app.find<QAbstractButton>(QStringLiteral("items_filter_low"))->property("selected").toBool());
    EXPECT_EQ(listed(screen), QStringList{"Milk"});

    screen->setSearch(QStringLiteral("mi"));
    // %20 and %26 decode to a space and "&". The new address resets the search and filters that
    // were set before it.
    app.router->go(QStringLiteral("/items?category=Dairy%20%26%20Eggs"));
    AppFixture::settle();
    screen = dynamic_cast<ItemsScreen*>(app.page());
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->listState().category, QStringLiteral("Dairy & Eggs"));
    EXPECT_TRUE(screen->listState().filters.isEmpty());
    EXPECT_TRUE(screen->listState().search.isEmpty());
    EXPECT_EQ(listed(screen), QStringList{"Milk"});

    // An empty category parameter means no category filter, so both items show again.
    app.router->go(QStringLiteral("/items?category="));
    AppFixture::settle();
    screen = dynamic_cast<ItemsScreen*>(app.page());
    EXPECT_FALSE(screen->listState().category.has_value());
    EXPECT_EQ(listed(screen), (QStringList{"Chips", "Milk"}));
}

TEST_F(ItemsScreenTest, EmptyStateCountsInactiveItemsAsItems)
{
    ItemsScreen* screen = open(QStringLiteral("/items"));
    auto* empty = app.find<EmptyState>(QStringLiteral("items_empty"));
    ASSERT_NE(empty, nullptr);
    // "none" means the business has no items at all.
    EXPECT_EQ(empty->property("emptyKind").toString(), QStringLiteral("none"));

    add({.name = QStringLiteral("Old soap"), .active = false});
    AppFixture::settle();
    empty = app.find<EmptyState>(QStringLiteral("items_empty"));
    ASSERT_NE(empty, nullptr);
    // An inactive item still counts, so the kind becomes "empty": items exist, but none are listed
    // because inactive ones are hidden.
    EXPECT_EQ(empty->property("emptyKind").toString(), QStringLiteral("empty"));

    // A search that matches nothing switches the kind to "nomatch".
    screen->setSearch(QStringLiteral("zzz"));
    empty = app.find<EmptyState>(QStringLiteral("items_empty"));
    EXPECT_EQ(empty->property("emptyKind").toString(), QStringLiteral("nomatch"));
}

TEST_F(ItemsScreenTest, BulkActionsTouchOnlyTheListedSelection)
{
    add({.name = QStringLiteral("Tea 250g"), .salePrice = 120});
    add({.name = QStringLiteral("Tea 500g"), .salePrice = 230});
    add({.name = QStringLiteral("Soap"), .salePrice = 40});
    ItemsScreen* screen = open(QStringLiteral("/items"));

    // Entered through the button with nothing picked, every action does nothing.
    clickIn(screen, QStringLiteral("items_select"));
    EXPECT_TRUE(screen->listState().selecting);
    // "all" is among the actions and still selects nothing when no item is picked.
    for (const char* action : {"all", "category", "deactivate", "delete", "labels", "price"})
        screen->bulk(QString::fromLatin1(action));
    EXPECT_TRUE(screen->listState().selected.isEmpty());
    EXPECT_EQ(top(), nullptr);

    screen->exitSelect();
    // Holding an item enters selection mode. The held Soap stays picked after the search hides it,
    // and "all" adds only the two listed teas to it.
    screen->holdItem(ids["Soap"]);
    screen->setSearch(QStringLiteral("tea"));
    screen->holdItem(ids["Tea 250g"]);
    screen->bulk(QStringLiteral("all"));
    EXPECT_EQ(screen->listState().selected, (QStringList{ids["Soap"], ids["Tea 250g"], ids["Tea 500g"]}));

    // Soap is picked but no longer listed: the price change leaves it alone.
    screen->bulk(QStringLiteral("price"));
    ui::Overlay* dialog = top();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<SegmentedButton*>(QStringLiteral("bulk_price_direction"))->setValue(QStringLiteral("down"));
    dialog->findChild<SegmentedButton*>(QStringLiteral("bulk_price_mode"))->setValue(QStringLiteral("amount"));
    // With direction "down", the typed "-10" still lowers prices by 10: 120 becomes 110 and 230
    // becomes 220. The sign does not reverse the direction.
    dialog->findChild<AppField*>(QStringLiteral("bulk_price_by"))->setText(QStringLiteral("-10"));
    clickIn(dialog, QStringLiteral("dialog_ok"));
    EXPECT_EQ(app.repo->item(ids["Tea 250g"])->salePrice, 110);
    EXPECT_EQ(app.repo->item(ids["Tea 500g"])->salePrice, 220);
    EXPECT_EQ(app.repo->item(ids["Soap"])->salePrice, 40);
    EXPECT_EQ(toast(), QStringLiteral("Prices updated"));
    // Selection mode survives a price change but ends after deactivation. The toast counts only
    // the two listed teas.
    EXPECT_TRUE(screen->listState().selecting);

    screen->bulk(QStringLiteral("deactivate"));
    AppFixture::settle();
    EXPECT_FALSE(screen->listState().selecting);
    EXPECT_TRUE(screen->listState().selected.isEmpty());
    EXPECT_EQ(toast(), QStringLiteral("2 items deactivated"));
    for (const char* name : {"Tea 250g", "Tea 500g"})
        EXPECT_EQ(app.db->scalar(QStringLiteral("SELECT is_active FROM items WHERE id = ?"), {ids[name]}).toInt(), 0);
    EXPECT_TRUE(app.repo->item(ids["Soap"])->isActive);
}

TEST_F(ItemsScreenTest, BulkDeleteIsOneWriteWithAnAuditLinePerItem)
{
    add({.name = QStringLiteral("A")});
    add({.name = QStringLiteral("B")});
    ItemsScreen* screen = open(QStringLiteral("/items"));
    screen->holdItem(ids["A"]);
    // In selection mode, opening an item ticks it, so both A and B are deleted.
    screen->openItem(ids["B"]);
    const qint64 revBefore = app.state->rev().value();
    screen->bulk(QStringLiteral("delete"));
    ui::Overlay* ask = top();
    ASSERT_NE(ask, nullptr);
    clickIn(ask, QStringLiteral("dialog_ok"));
    // The revision rises by exactly one, so both deletions land in a single write, while the audit
    // log still gets one row per item.
    EXPECT_EQ(app.state->rev().value(), revBefore + 1);
    EXPECT_EQ(app.db->scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE deleted_at IS NULL")).toInt(), 0);
    EXPECT_EQ(app.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE entity = 'item' AND action = 'delete'")).toInt(), 2);
    EXPECT_FALSE(screen->listState().selecting);
    EXPECT_EQ(toast(), QStringLiteral("Items deleted"));
}

TEST_F(ItemsScreenTest, UntickingTheLastPickedItemLeavesSelectionMode)
{
    add({.name = QStringLiteral("A")});
    ItemsScreen* screen = open(QStringLiteral("/items"));
    screen->holdItem(ids["A"]);
    // Holding an item that is already picked does not untick it, so the selection keeps it once.
    screen->holdItem(ids["A"]);
    EXPECT_EQ(screen->listState().selected, QStringList{ids["A"]});
    EXPECT_TRUE(app.find<QWidget>(QStringLiteral("items_select_bar"))->isVisible());
    // Opening the only picked item unticks it, and with nothing left, selection mode and its bar
    // go away.
    screen->openItem(ids["A"]);
    EXPECT_FALSE(screen->listState().selecting);
    EXPECT_FALSE(app.find<QWidget>(QStringLiteral("items_select_bar"))->isVisible());
}

TEST_F(ItemsScreenTest, PickCategoryStoresANewNameOnceTrimmed)
{
    add({.name = QStringLiteral("Chips"), .category = QStringLiteral("Namkeen")});
    ItemsScreen* screen = open(QStringLiteral("/items"));
    const auto pickNew = [&](const QString& typed) {
        std::optional<QString> answer;
        // The picker opens with no current category, and the new name arrives through the
        // callback.
        items::pickCategory(screen, *app.repo, biz, std::nullopt, [&](std::optional<QString> a) { answer = a; });
        clickIn(top(), QStringLiteral("category_new"));
        prompt(typed);
        return answer;
    };
    const auto rows = [&] {
        return app.db->scalar(QStringLiteral("SELECT COUNT(*) FROM item_categories WHERE deleted_at IS NULL")).toInt();
    };
    // Surrounding spaces are trimmed before the name is stored.
    EXPECT_EQ(pickNew(QStringLiteral(" Snacks ")), QStringLiteral("Snacks"));
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(pickNew(QStringLiteral("Snacks")), QStringLiteral("Snacks"));
    // A name that matches in another case returns the existing spelling. Namkeen is carried only
    // by an item, and still no category row is added for it.
    EXPECT_EQ(pickNew(QStringLiteral("namkeen")), QStringLiteral("Namkeen"));
    EXPECT_EQ(rows(), 1);
    // A name of spaces only gives no answer and stores nothing.
    EXPECT_EQ(pickNew(QStringLiteral("   ")), std::nullopt);
    EXPECT_EQ(rows(), 1);
}

TEST_F(ItemsScreenTest, SummaryCardsFollowTheSettingsAndTheWidth)
{
    add({.name = QStringLiteral("Rice"), .stock = 10, .lowStock = 2});
    ItemsScreen* screen = open(QStringLiteral("/items"), 1200);
    const auto shown = [&](const char* name) { return !app.find<KpiCard>(QString::fromLatin1(name))->isHidden(); };
    // Two cards per row both at width 1200 and, after the resize, at 500.
    EXPECT_EQ(app.find<QWidget>(QStringLiteral("items_summary"))->property("perRow").toInt(), 2);
    EXPECT_TRUE(shown("items_card_value"));
    EXPECT_FALSE(shown("items_card_expiring"));

    AppPrefs prefs = app.state->prefs().value();
    // Hiding profit hides the stock value card but keeps the low-stock card.
    prefs.hideProfit = true;
    app.state->prefs().update(prefs);
    AppFixture::settle();
    EXPECT_FALSE(shown("items_card_value"));
    EXPECT_TRUE(shown("items_card_low"));

    // The batch setting is written straight into the business row, and the expiring card appears
    // after the settle.
    app.repo->db().exec(QStringLiteral("UPDATE businesses SET settings = '{\"enable_batch\": true}' WHERE id = ?"), {biz});
    AppFixture::settle();
    EXPECT_TRUE(shown("items_card_expiring"));
    app.resize(500);
    AppFixture::settle();
    EXPECT_EQ(app.find<QWidget>(QStringLiteral("items_summary"))->property("perRow").toInt(), 2);
    (void)screen;
}

TEST_F(ItemsScreenTest, RowsArriveAPageAtATime)
{
    app.repo->db().tx([&] {
        // Zero-padded names make name order match number order, so row 119 is "Item 119".
        for (int i = 0; i < 120; ++i)
            add({.name = QStringLiteral("Item %1").arg(i, 3, 10, QLatin1Char('0'))});
    });
    ItemsScreen* screen = open(QStringLiteral("/items"));
    // The first page holds 50 rows, and repeated fetches stop at the 120 stored items.
    EXPECT_EQ(screen->model()->rowCount(), 50);
    screen->fetchMore();
    screen->fetchMore();
    screen->fetchMore();
    EXPECT_EQ(screen->model()->rowCount(), 120);
    EXPECT_EQ(screen->model()->item(119).name, QStringLiteral("Item 119"));
    // A later write re-reads as many rows as are shown, and the next one waits for the scroll.
    add({.name = QStringLiteral("Item 120")});
    AppFixture::settle();
    // The reload after the write keeps the 120 rows already shown, and Item 120 appears only with
    // the next fetch.
    EXPECT_EQ(screen->model()->rowCount(), 120);
    screen->fetchMore();
    EXPECT_EQ(screen->model()->rowCount(), 121);
}

// --- Categories ------------------------------------------------------------------------------------

TEST_F(ItemsScreenTest, RenamingIntoAnExistingCategoryMerges)
{
    add({.name = QStringLiteral("Chips"), .category = QStringLiteral("Snacks")});
    const QString gone = add({.name = QStringLiteral("Old chips"), .category = QStringLiteral("Snacks")});
    add({.name = QStringLiteral("Bhujia"), .category = QStringLiteral("Namkeen")});
    app.repo->addCategory(biz, QStringLiteral("Snacks"));
    app.repo->addCategory(biz, QStringLiteral("Namkeen"));
    // The deleted item keeps "Snacks" after the rename, which shows the rename touches only live
    // items.
    app.repo->deleteItem(gone);
    app.open(900, QStringLiteral("/items/categories"));
    auto* screen = dynamic_cast<items::CategoriesScreen*>(app.page());
    ASSERT_NE(screen, nullptr);
    screen->rename(QStringLiteral("Snacks"));
    // " Namkeen " is trimmed and matches an existing category, so Snacks merges into it. Namkeen
    // then counts Chips and Bhujia, 2 items, and the Snacks row is soft-deleted.
    prompt(QStringLiteral(" Namkeen "));
    EXPECT_EQ(toast(), QStringLiteral("Category renamed"));
    EXPECT_EQ(app.repo->itemCategories(biz), QStringList{"Namkeen"});
    EXPECT_EQ(app.repo->item(ids["Chips"])->category, QStringLiteral("Namkeen"));
    EXPECT_EQ(app.repo->item(gone)->category, QStringLiteral("Snacks"));
    EXPECT_EQ(items::ItemQueries(*app.repo).categoryCounts(biz).byName.value(QStringLiteral("Namkeen")), 2);
    EXPECT_EQ(app.db->scalar(QStringLiteral("SELECT COUNT(*) FROM item_categories WHERE name = 'Snacks' "
                                            "AND deleted_at IS NOT NULL")).toInt(), 1);
    // A single audit entry is written for the rename, with the old name as its entity id.
    EXPECT_EQ(app.db->scalar(QStringLiteral("SELECT action || ':' || entity_id || ':' || summary FROM audit_log "
                                            "WHERE entity = 'category'")).toString(),
              QStringLiteral("edit:Snacks:Category Snacks renamed to Namkeen"));
}

TEST_F(ItemsScreenTest, RenamingANameOnlyItemsCarryMakesItsRow)
{
    add({.name = QStringLiteral("Milk"), .category = QStringLiteral("dairy")});
    // "dairy" exists only on an item, yet the rename creates a live category row named "Dairy".
    items::ItemQueries(*app.repo).renameCategory(biz, QStringLiteral("dairy"), QStringLiteral("Dairy"));
    EXPECT_EQ(app.db->scalar(QStringLiteral("SELECT name FROM item_categories WHERE deleted_at IS NULL")).toString(),
              QStringLiteral("Dairy"));
    EXPECT_EQ(app.repo->item(ids["Milk"])->category, QStringLiteral("Dairy"));
}

TEST_F(ItemsScreenTest, DeletingACategoryClearsItOnDeletedItemsToo)
{
    add({.name = QStringLiteral("Milk"), .category = QStringLiteral("Dairy")});
    const QString gone = add({.name = QStringLiteral("Curd"), .category = QStringLiteral("Dairy")});
    app.repo->addCategory(biz, QStringLiteral("Dairy"));
    app.repo->deleteItem(gone);
    app.open(900, QStringLiteral("/items/categories"));
    auto* screen = dynamic_cast<items::CategoriesScreen*>(app.page());
    // The dialog's "1 items" counts only the live Milk, although the category is also cleared from
    // the deleted Curd.
    screen->remove(QStringLiteral("Dairy"), 1);
    ui::Overlay* ask = top();
    ASSERT_NE(ask, nullptr);
    EXPECT_EQ(ask->findChild<QLabel*>(QStringLiteral("dialog_message"))->text(),
              QStringLiteral("1 items will have no category. The items are not deleted."));
    clickIn(ask, QStringLiteral("dialog_ok"));
    // No deleted_at condition, so deleted items are checked too.
    EXPECT_EQ(app.db->scalar(QStringLiteral("SELECT COUNT(*) FROM items WHERE category IS NOT NULL")).toInt(), 0);
    EXPECT_TRUE(app.repo->itemCategories(biz).isEmpty());
    EXPECT_EQ(toast(), QStringLiteral("Category deleted"));
    // The items without a category: no category rows left, so the empty state.
    EXPECT_NE(app.find<EmptyState>(QStringLiteral("categories_empty")), nullptr);
}

TEST_F(ItemsScreenTest, AddingADuplicateCategoryInOtherCaseIsRefused)
{
    app.repo->addCategory(biz, QStringLiteral("Grocery"));
    add({.name = QStringLiteral("Pen"), .category = QStringLiteral("Stationery")});
    app.open(900, QStringLiteral("/items/categories"));
    auto* screen = dynamic_cast<items::CategoriesScreen*>(app.page());
    // Duplicates are found regardless of case, both against a stored row (Grocery) and against a
    // name carried only by an item (Stationery).
    for (const char* name : {"grocery", "STATIONERY"}) {
        screen->add();
        prompt(QString::fromLatin1(name));
        EXPECT_EQ(toast(), QStringLiteral("This category already exists")) << name;
    }
    screen->add();
    prompt(QStringLiteral("  Dairy "));
    EXPECT_EQ(toast(), QStringLiteral("Category added"));
    // The listed categories include Stationery, which has no row of its own, sorted by name.
    EXPECT_EQ(app.repo->itemCategories(biz), (QStringList{"Dairy", "Grocery", "Stationery"}));
}

} // namespace
