#include "screenfixture.h"

#include "features/pos/pos_panes.h"
#include "features/pos/pos_tiles.h"
#include "ui/controls/appfield.h"
#include "ui/dialogs.h"
#include "ui/theme.h"

#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

// The counter screen driven as a cashier does: a window of some width, the search field, a keyboard
// or a barcode scanner (which types the code and Enter), the tiles and the bill.
namespace {

class PosScreenBehaviour : public PosScreenTest {
protected:
    [[nodiscard]] const pos::Cart& cart() { return screen()->controller().cart(); }
    [[nodiscard]] QWidget* named(const char* name) const { return app.find<QWidget>(QString::fromLatin1(name)); }
    [[nodiscard]] int tiles() const
    {
        return screen()->findChild<pos::ItemGrid*>(QStringLiteral("pos_items"))->model()->rowCount();
    }
    // Removes whatever message shows, so the next one can be told apart.
    void clearToasts()
    {
        for (QFrame* f : app.window->findChildren<QFrame*>(QStringLiteral("toast")))
            f->setObjectName(QString());
    }
};

TEST_F(PosScreenBehaviour, LayoutFollowsTheWindowWidthAtEachBreakpoint)
{
    struct Case {
        int width;
        pos::PosScreen::Layout layout;
        int cartWidth; // 0: no cart column
        bool checkout;
    };
    const Case cases[] = {
        {500, pos::PosScreen::Layout::narrow, 0, false},
        {839, pos::PosScreen::Layout::narrow, 0, false},
        {840, pos::PosScreen::Layout::wide, 400, false},
        {1279, pos::PosScreen::Layout::wide, 400, false},
        {1280, pos::PosScreen::Layout::threePane, 420, true},
        {1400, pos::PosScreen::Layout::threePane, 420, true},
    };
    stocked(Item{.name = QStringLiteral("Soap"), .salePrice = 40}, 10);
    open(900);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        app.resize(c.width);
        settle(10);
        EXPECT_EQ(screen()->layout(), c.layout);
        QWidget* cartColumn = named("pos_cart_column");
        QWidget* checkoutColumn = named("pos_checkout_column");
        EXPECT_EQ(cartColumn->isVisible(), c.cartWidth > 0);
        if (c.cartWidth > 0) {
            EXPECT_EQ(named("pos_cart_pane")->width(), c.cartWidth);
        }
        EXPECT_EQ(checkoutColumn->isVisible(), c.checkout);
        if (c.checkout) {
            EXPECT_EQ(named("pos_checkout_pane")->width(), 380);
        }
        // One pane with the cart bar below the wide layouts; the tab strip always shows when wide.
        EXPECT_EQ(named("pos_cart_bar")->isVisible(), c.cartWidth == 0);
        EXPECT_EQ(named("pos_tabs")->isVisible(), c.cartWidth > 0);
        // From 1280 the cart column keeps the totals and the checkout column takes payment and saving.
        EXPECT_EQ(named("pos_cart_pane")->findChild<QWidget*>(QStringLiteral("pos_complete_box"))->isVisible(),
                  c.cartWidth > 0 && !c.checkout);
    }
}

TEST_F(PosScreenBehaviour, ShowsAtMostTheTileLimit)
{
    app.db->tx([&] {
        for (int i = 0; i < pos::PosScreen::tileLimit + 1; ++i)
            app.db->insert(QStringLiteral("items"), {{QStringLiteral("business_id"), bizId},
                                                     {QStringLiteral("name"), QStringLiteral("Pen %1").arg(i, 3, 10, QLatin1Char('0'))},
                                                     {QStringLiteral("sale_price"), 10.0}});
    });
    open(1200);
    EXPECT_EQ(tiles(), pos::PosScreen::tileLimit);
    type(QStringLiteral("Pen 40"));
    settle();
    EXPECT_EQ(tiles(), 1);
}

TEST_F(PosScreenBehaviour, EnterAddsTheOnlyItemANameMatches)
{
    stocked(Item{.name = QStringLiteral("Green tea"), .salePrice = 120}, 10);
    stocked(Item{.name = QStringLiteral("Ginger tea"), .salePrice = 110}, 10);
    open(1200);

    type(QStringLiteral("green"), true);
    settle();
    ASSERT_EQ(cart().lines.size(), 1);
    EXPECT_EQ(cart().lines[0].item.name, QStringLiteral("Green tea"));
    EXPECT_TRUE(screen()->searchText().isEmpty());
    EXPECT_EQ(tiles(), 2); // the search cleared: every item again

    type(QStringLiteral("tea"), true);
    settle();
    EXPECT_EQ(cart().lines.size(), 1);
    EXPECT_EQ(toastText(), QStringLiteral("No item with code \"tea\""));
    QLineEdit* edit = screen()->searchEdit();
    EXPECT_EQ(edit->text(), QStringLiteral("tea"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("tea"));
    EXPECT_TRUE(edit->hasFocus());
    // The next scan replaces the selected text.
    type(QStringLiteral("zzz"));
    EXPECT_EQ(edit->text(), QStringLiteral("zzz"));
}

TEST_F(PosScreenBehaviour, ScannerBurstAddsOnceAndNothingIsLost)
{
    stocked(Item{.name = QStringLiteral("Shampoo"), .barcode = QStringLiteral("8901030865278"), .salePrice = 199}, 50);
    stocked(Item{.name = QStringLiteral("Shampoo sachet"), .code = QStringLiteral("SH-01"), .salePrice = 2}, 500);
    struct Case {
        int width;
        const char* name;
    };
    for (const Case c : {Case{1200, "wide"}, Case{500, "narrow"}}) {
        SCOPED_TRACE(c.name);
        pos::PosScreen* s = open(c.width);
        s->controller().closeCart(0);
        // Narrow windows never put the keys into the search field by themselves.
        EXPECT_EQ(s->searchEdit()->hasFocus(), c.width >= 840);
        // The scanner types into whatever holds the keys: the search field on wide windows, the screen
        // itself on narrow ones.
        QWidget* target = c.width >= 840 ? static_cast<QWidget*>(s->searchEdit()) : s;
        QTest::keyClicks(target, QStringLiteral("8901030865278"));
        QTest::keyClick(s->searchEdit(), Qt::Key_Return);
        ASSERT_EQ(cart().lines.size(), 1);
        EXPECT_EQ(cart().lines[0].qty, 1);
        EXPECT_TRUE(s->searchText().isEmpty());
        // A second burst at once, and a code with a minus sign: each adds exactly once.
        QTest::keyClicks(s->searchEdit(), QStringLiteral("8901030865278"));
        QTest::keyClick(s->searchEdit(), Qt::Key_Return);
        QTest::keyClicks(s->searchEdit(), QStringLiteral("SH-01"));
        QTest::keyClick(s->searchEdit(), Qt::Key_Return);
        // A stray Enter on the emptied field adds nothing.
        QTest::keyClick(s->searchEdit(), Qt::Key_Return);
        settle();
        // An unknown code stays for the cashier to see; the next scan replaces it.
        QTest::keyClicks(target, QStringLiteral("777"));
        QTest::keyClick(s->searchEdit(), Qt::Key_Return);
        settle();
        EXPECT_EQ(s->searchText(), QStringLiteral("777"));
        QWidget* next = c.width >= 840 ? static_cast<QWidget*>(s->searchEdit()) : s;
        QTest::keyClicks(next, QStringLiteral("SH-01"));
        QTest::keyClick(s->searchEdit(), Qt::Key_Return);
        settle();
        ASSERT_EQ(cart().lines.size(), 2);
        EXPECT_EQ(cart().lines[0].qty, 2);
        EXPECT_EQ(cart().lines[1].item.name, QStringLiteral("Shampoo sachet"));
        EXPECT_EQ(cart().lines[1].qty, 2);
        EXPECT_TRUE(s->searchText().isEmpty());
        s->controller().closeCart(0);
    }
}

TEST_F(PosScreenBehaviour, SerialTrackedItemsByBarcodeAndBySerial)
{
    setSettings({{"enable_serial", true}});
    const Item phone = stocked(Item{.name = QStringLiteral("Phone X"), .barcode = QStringLiteral("4006381333931"),
                                    .salePrice = 9999, .trackStock = false, .trackSerial = true});
    for (const char* serial : {"IMEI-001", "IMEI-002"})
        app.db->insert(QStringLiteral("serials"), {{QStringLiteral("business_id"), bizId}, {QStringLiteral("item_id"), phone.id},
                                                   {QStringLiteral("serial"), QString::fromLatin1(serial)},
                                                   {QStringLiteral("status"), QStringLiteral("in_stock")}});
    open(1200);

    // The item's barcode opens the serial picker; nothing is added until serials are chosen.
    type(QStringLiteral("4006381333931"), true);
    settle();
    ui::Overlay* picker = top();
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->objectName(), QStringLiteral("serial_picker"));
    EXPECT_TRUE(cart().lines.isEmpty());
    picker->dismiss();
    settle();
    EXPECT_TRUE(cart().lines.isEmpty());
    // The window may not be active once a dialog went; the field is the one to get the keys back.
    EXPECT_EQ(app.window->focusWidget(), screen()->searchEdit());

    // One of its serials in stock adds it with that serial, without the picker.
    type(QStringLiteral("IMEI-002"), true);
    settle();
    EXPECT_EQ(top(), nullptr);
    ASSERT_EQ(cart().lines.size(), 1);
    EXPECT_EQ(cart().lines[0].serials, QStringList{QStringLiteral("IMEI-002")});
    EXPECT_EQ(cart().lines[0].qty, 1);

    // The same serial again is refused.
    clearToasts();
    type(QStringLiteral("IMEI-002"), true);
    settle();
    EXPECT_EQ(toastText(), QStringLiteral("Already in this bill"));
    EXPECT_EQ(cart().lines[0].serials, QStringList{QStringLiteral("IMEI-002")});
    EXPECT_EQ(cart().lines[0].qty, 1);

    // The other serial joins the same line.
    type(QStringLiteral("IMEI-001"), true);
    settle();
    ASSERT_EQ(cart().lines.size(), 1);
    EXPECT_EQ(cart().lines[0].qty, 2);
}

TEST_F(PosScreenBehaviour, NegativeStockWarnsOncePerBillAndItem)
{
    const Item oil = stocked(Item{.name = QStringLiteral("Oil"), .salePrice = 150}, 1);
    const Item salt = stocked(Item{.name = QStringLiteral("Salt"), .salePrice = 20}, 0);
    pos::PosScreen* s = open(1200);
    const QString warning = QStringLiteral("Oil: stock will go negative");

    s->addItem(oil);
    EXPECT_TRUE(toastText().isEmpty()); // within stock
    s->addItem(oil);
    EXPECT_EQ(toastText(), warning);
    clearToasts();
    s->addItem(oil);
    s->bump(0, 1);
    EXPECT_TRUE(toastText().isEmpty()); // once per bill and item
    EXPECT_EQ(cart().lines[0].qty, 4);
    s->addItem(salt);
    EXPECT_EQ(toastText(), QStringLiteral("Salt: stock will go negative")); // another item warns
    clearToasts();

    s->newCart();
    s->addItem(oil);
    s->addItem(oil);
    EXPECT_EQ(toastText(), warning); // another bill warns again
    clearToasts();

    // Without negative stock the add is refused each time, with the stock left.
    setSettings({{"allow_negative_stock", false}});
    s->addItem(oil);
    EXPECT_EQ(toastText(), QStringLiteral("Oil: only 1 PCS in stock"));
    clearToasts();
    s->addItem(oil);
    EXPECT_EQ(toastText(), QStringLiteral("Oil: only 1 PCS in stock"));
    EXPECT_EQ(cart().lines[0].qty, 2);
    clearToasts();

    // An item already below zero says so, rather than "only -2 PCS in stock".
    const Item ghee = stocked(Item{.name = QStringLiteral("Ghee"), .salePrice = 600}, 0);
    app.repo->adjustStock(bizId, ghee.id, std::nullopt, QDate::currentDate(), std::nullopt, -2, QStringLiteral("spilt"));
    settle();
    s->addItem(*app.repo->item(ghee.id));
    EXPECT_EQ(toastText(), QStringLiteral("Ghee: stock is already below zero (\u22122 PCS)"));
}

TEST_F(PosScreenBehaviour, StockWrittenElsewhereRefreshesTheBillInPlace)
{
    const Item rice = stocked(Item{.name = QStringLiteral("Rice"), .unit = QStringLiteral("BAG"), .salePrice = 300}, 10);
    const Item dal = stocked(Item{.name = QStringLiteral("Dal"), .salePrice = 120}, 10);
    pos::PosScreen* s = open(1200);
    s->addItem(rice);
    s->addItem(dal);
    s->controller().setQty(0, 3);
    s->controller().select(0);
    settle();
    pos::CartPane* pane = s->findChild<pos::CartPane*>(QStringLiteral("pos_cart_pane"));
    const QList<pos::LineTile*> tilesBefore = pane->lineTiles();
    type(QStringLiteral("ri"));
    settle();
    QSignalSpy resets(s->findChild<pos::ItemGrid*>(QStringLiteral("pos_items"))->model(), &QAbstractItemModel::modelReset);

    app.repo->adjustStock(bizId, rice.id, std::nullopt, QDate::currentDate(), std::nullopt, -8, QStringLiteral("Damaged"));
    settle();

    ASSERT_EQ(cart().lines.size(), 2);
    EXPECT_EQ(cart().lines[0].item.stock, 2);
    EXPECT_EQ(cart().lines[0].qty, 3);
    EXPECT_EQ(cart().selected, 0);
    EXPECT_EQ(s->searchText(), QStringLiteral("ri"));
    EXPECT_TRUE(s->searchEdit()->hasFocus());
    EXPECT_EQ(pane->lineTiles(), tilesBefore); // the same tiles, re-filled
    EXPECT_EQ(resets.count(), 0);              // the same item tiles too: the grid keeps its scroll
    // The line now wants more than there is.
    EXPECT_TRUE(tilesBefore[0]->findChild<QLabel*>(QStringLiteral("line_detail"))->text().contains(QStringLiteral("Low stock")));
    // The tile shows what is left after the bill: 2 − 3.
    ASSERT_EQ(tiles(), 1);
    EXPECT_EQ(pos::display::tileLook(s->items().first(), cart().qtyInCart(rice.id)).stock, pos::display::TileStock::out);
}

TEST_F(PosScreenBehaviour, TilesAddOnTapAndEditOnLongPress)
{
    stocked(Item{.name = QStringLiteral("Biscuits"), .salePrice = 30}, 20);
    pos::PosScreen* s = open(1200);
    auto* grid = s->findChild<pos::ItemGrid*>(QStringLiteral("pos_items"));
    const QPoint at = grid->visualRect(grid->model()->index(0, 0)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(cart().lines.size(), 1);
    EXPECT_TRUE(s->searchEdit()->hasFocus());

    QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::qWait(650);
    QTest::mouseRelease(grid->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(cart().lines[0].qty, 2);
    ASSERT_NE(top(), nullptr);
    EXPECT_EQ(top()->objectName(), QStringLiteral("line_editor"));
}

TEST_F(PosScreenBehaviour, AddItemFromTheNotFoundMessageKeepsTheScannedCode)
{
    pos::PosScreen* s = open(1200);
    type(QStringLiteral("8901234567890"), true);
    settle();
    auto* add = app.find<QPushButton>(QStringLiteral("pos_not_found_add"));
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(add, Qt::LeftButton);
    settle();
    ui::Overlay* dialog = top();
    ASSERT_NE(dialog, nullptr);
    dialog->findChild<AppField*>(QStringLiteral("quick_name"))->setText(QStringLiteral("Hair oil"));
    dialog->findChild<AppField*>(QStringLiteral("quick_sale"))->setText(QStringLiteral("85"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("dialog_ok")), Qt::LeftButton);
    settle();
    ASSERT_EQ(cart().lines.size(), 1);
    EXPECT_EQ(cart().lines[0].item.name, QStringLiteral("Hair oil"));
    EXPECT_EQ(cart().lines[0].item.barcode, QStringLiteral("8901234567890"));
    EXPECT_EQ(app.repo->itemByCode(bizId, QStringLiteral("8901234567890"))->name, QStringLiteral("Hair oil"));
    EXPECT_TRUE(s->searchText().isEmpty());
}

TEST_F(PosScreenBehaviour, CartSheetShowsTheBillAndGoesWithTheScreen)
{
    const Item soap = stocked(Item{.name = QStringLiteral("Soap"), .salePrice = 40}, 10);
    pos::PosScreen* s = open(500);
    s->addItem(soap);
    QTest::mouseClick(qobject_cast<QPushButton*>(named("pos_cart_bar")), Qt::LeftButton);
    settle();
    ASSERT_NE(s->cartSheet(), nullptr);
    auto* sheetPane = app.find<pos::CartPane>(QStringLiteral("pos_sheet_cart"));
    ASSERT_NE(sheetPane, nullptr);
    ASSERT_EQ(sheetPane->lineTiles().size(), 1);
    // Its steppers act on the bill, and the sheet follows.
    QTest::mouseClick(sheetPane->lineTiles()[0]->findChild<QToolButton*>(QStringLiteral("line_plus")), Qt::LeftButton);
    EXPECT_EQ(cart().lines[0].qty, 2);
    EXPECT_EQ(sheetPane->lineTiles()[0]->quantity(), 2);

    // Leaving takes the sheet along; nothing left over the window acts on the gone bill.
    app.router->go(QStringLiteral("/"));
    settle();
    EXPECT_EQ(top(), nullptr);
    theme::applyMode(theme::Mode::dark);
    theme::applyMode(theme::Mode::light);
}

// A phone-wide counter with the cart sheet open: the scanner's keys still reach the search and add the
// item; no field of the sheet catches them (a code typed into "Cash received" would be a wild amount).
// The cash field still takes what the cashier types into it on purpose.
TEST_F(PosScreenBehaviour, ScanWithTheCartSheetOpenAddsTheItem)
{
    const Item soap = stocked(Item{.name = QStringLiteral("Soap"), .salePrice = 40}, 10);
    stocked(Item{.name = QStringLiteral("Tea"), .barcode = QStringLiteral("8901234567890"), .salePrice = 120}, 10);
    pos::PosScreen* s = open(500);
    s->addItem(soap);
    QTest::mouseClick(qobject_cast<QPushButton*>(named("pos_cart_bar")), Qt::LeftButton);
    settle();
    ASSERT_NE(s->cartSheet(), nullptr);
    auto* cash = app.find<AppField>(QStringLiteral("cash_received"));
    ASSERT_NE(cash, nullptr);
    QWidget* keys = app.window->focusWidget();
    ASSERT_NE(keys, nullptr);
    EXPECT_FALSE(qobject_cast<QLineEdit*>(keys)) << keys->objectName().toStdString();

    for (int scan = 1; scan <= 2; ++scan) {
        SCOPED_TRACE(scan);
        keys = app.window->focusWidget();
        ASSERT_NE(keys, nullptr);
        QTest::keyClicks(keys, QStringLiteral("8901234567890"));
        QTest::keyClick(keys, Qt::Key_Return);
        settle(20);
        ASSERT_EQ(cart().lines.size(), 2);
        EXPECT_EQ(cart().lines[1].item.name, QStringLiteral("Tea"));
        EXPECT_EQ(cart().lines[1].qty, scan);
        EXPECT_EQ(cart().cashReceived, 0);
        EXPECT_TRUE(s->searchText().isEmpty());
        EXPECT_NE(s->cartSheet(), nullptr);
    }

    QTest::mouseClick(cash->lineEdit(), Qt::LeftButton);
    QTest::keyClicks(cash->lineEdit(), QStringLiteral("500"));
    EXPECT_EQ(cart().cashReceived, 500);
    EXPECT_EQ(cart().lines.size(), 2);
}

TEST_F(PosScreenBehaviour, CompleteButtonsNeedLinesAndNoSaveRunning)
{
    const Item soap = stocked(Item{.name = QStringLiteral("Soap"), .salePrice = 40, .purchasePrice = 30}, 10);
    pos::PosScreen* s = open(1280);
    auto* checkout = app.find<QWidget>(QStringLiteral("pos_checkout_pane"));
    auto* complete = checkout->findChild<QPushButton*>(QStringLiteral("pos_complete"));
    auto* cashFull = checkout->findChild<QPushButton*>(QStringLiteral("pos_cash_full"));
    auto* totals = app.find<QWidget>(QStringLiteral("pos_totals"));
    EXPECT_FALSE(complete->isEnabled());
    EXPECT_FALSE(cashFull->isEnabled());
    EXPECT_FALSE(checkout->findChild<QWidget*>(QStringLiteral("payment_panel"))->isVisible());
    EXPECT_TRUE(checkout->findChild<QWidget*>(QStringLiteral("pos_checkout_placeholder"))->isVisible());
    EXPECT_EQ(totals->findChild<QLabel*>(QStringLiteral("pos_total_count"))->text(), QStringLiteral("0 items"));
    EXPECT_FALSE(totals->findChild<QWidget*>(QStringLiteral("pos_discount"))->isVisible());
    EXPECT_FALSE(totals->findChild<QWidget*>(QStringLiteral("pos_profit"))->isVisible());

    s->addItem(soap);
    EXPECT_TRUE(complete->isEnabled());
    EXPECT_TRUE(cashFull->isEnabled());
    EXPECT_TRUE(checkout->findChild<QWidget*>(QStringLiteral("payment_panel"))->isVisible());
    EXPECT_EQ(totals->findChild<QLabel*>(QStringLiteral("pos_total_count"))->text(), QStringLiteral("1 item"));
    EXPECT_TRUE(totals->findChild<QWidget*>(QStringLiteral("pos_discount"))->isVisible());
    EXPECT_TRUE(totals->findChild<QWidget*>(QStringLiteral("pos_profit"))->isVisible());

    s->setSaving(true);
    EXPECT_FALSE(complete->isEnabled());
    EXPECT_FALSE(cashFull->isEnabled());
    auto* pane = app.find<pos::CartPane>(QStringLiteral("pos_cart_pane"));
    EXPECT_TRUE(pane->lineTiles()[0]->findChild<QToolButton*>(QStringLiteral("line_plus"))->isEnabled());
    s->setSaving(false);
    EXPECT_TRUE(complete->isEnabled());
}

TEST_F(PosScreenBehaviour, AddedLineScrollsIntoView)
{
    QList<Item> items;
    for (int i = 0; i < 14; ++i)
        items << stocked(Item{.name = QStringLiteral("Item %1").arg(i, 2, 10, QLatin1Char('0')), .salePrice = 10}, 100);
    pos::PosScreen* s = open(1000, 700);
    auto* pane = app.find<pos::CartPane>(QStringLiteral("pos_cart_pane"));
    for (const Item& item : items)
        s->addItem(item);
    settle(300);
    QScrollArea* lines = pane->lineScroll();
    ASSERT_GT(lines->verticalScrollBar()->maximum(), 0);
    const QRect last = pane->lineTiles().last()->geometry().translated(0, -lines->verticalScrollBar()->value());
    EXPECT_GE(last.top(), 0);
    EXPECT_LE(last.bottom(), lines->viewport()->height());
    EXPECT_EQ(cart().selected, 13);
}

// On a phone-wide window several bills and held bills do not fit: each chip keeps its whole label and
// the strip scrolls to the bill being worked on instead of squeezing every chip.
TEST_F(PosScreenBehaviour, BillChipsKeepTheirLabelsWhenTheStripOverflows)
{
    const Item soap = stocked(Item{.name = QStringLiteral("Soap"), .salePrice = 40}, 10);
    JsonMap data;
    data.insert(QStringLiteral("lines"), QVariantList{});
    app.repo->holdBill(bizId, QStringLiteral("Table 4 \u00b7 Sharma ji"), data);
    app.repo->holdBill(bizId, QStringLiteral("A very long customer label that would fill the whole strip by itself"), data);
    pos::PosScreen* s = open(500);
    pos::PosController& c = s->controller();
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            c.newCart();
        c.add(soap);
    }
    settle(50);
    auto* scroll = app.find<QScrollArea>(QStringLiteral("pos_tabs_scroll"));
    ASSERT_NE(scroll, nullptr);
    EXPECT_GT(scroll->widget()->width(), scroll->viewport()->width());
    auto fits = [](const QAbstractButton* b) {
        return b->contentsRect().width() >= QFontMetrics(b->font()).horizontalAdvance(b->text());
    };
    for (int i = 0; i < c.count(); ++i) {
        SCOPED_TRACE(i);
        const auto* label = named(QStringLiteral("pos_tab_%1").arg(i).toLatin1().constData())->findChild<QPushButton*>(QStringLiteral("label"));
        EXPECT_TRUE(label->text().startsWith(QStringLiteral("Bill %1").arg(i + 1)));
        EXPECT_TRUE(fits(label)) << label->text().toStdString() << " in " << label->width();
    }
    for (const char* name : {"pos_held_0", "pos_held_1"}) {
        SCOPED_TRACE(name);
        const auto* chip = qobject_cast<QPushButton*>(named(name));
        ASSERT_NE(chip, nullptr);
        EXPECT_TRUE(fits(chip)) << chip->text().toStdString() << " in " << chip->width();
        EXPECT_LE(chip->width(), 300); // a long label is cut short, whole in its tooltip
    }
    const auto* longChip = qobject_cast<QPushButton*>(named("pos_held_1"));
    EXPECT_TRUE(longChip->text().endsWith(QChar(0x2026)));
    EXPECT_TRUE(longChip->toolTip().startsWith(QStringLiteral("A very long customer label that would fill the whole strip by itself")));

    // The current bill is scrolled into view, the first one too when the cashier goes back to it.
    auto inView = [&](int tab) {
        const QWidget* chip = named(QStringLiteral("pos_tab_%1").arg(tab).toLatin1().constData());
        const QRect r(chip->mapTo(scroll->viewport(), QPoint(0, 0)), chip->size());
        return scroll->viewport()->rect().contains(r);
    };
    EXPECT_TRUE(inView(3));
    EXPECT_FALSE(inView(0));
    c.switchTo(0);
    settle(20);
    EXPECT_TRUE(inView(0));
}

TEST_F(PosScreenBehaviour, BillTabsAndPartyBarActOnTheBill)
{
    const Item soap = stocked(Item{.name = QStringLiteral("Soap"), .salePrice = 40}, 10);
    pos::PosScreen* s = open(1200);
    auto closeMark = [&](int tab) {
        return named(QStringLiteral("pos_tab_%1").arg(tab).toLatin1().constData())->findChild<QWidget*>(QStringLiteral("close"));
    };
    EXPECT_FALSE(closeMark(0)->isVisible()); // a single empty bill cannot be closed
    s->addItem(soap);
    EXPECT_TRUE(closeMark(0)->isVisible());
    QTest::mouseClick(qobject_cast<QToolButton*>(named("pos_new_cart")), Qt::LeftButton);
    settle(10);
    EXPECT_EQ(s->controller().count(), 2);
    EXPECT_EQ(s->controller().current(), 1);
    EXPECT_TRUE(closeMark(1)->isVisible());
    QTest::mouseClick(named("pos_tab_0")->findChild<QPushButton*>(QStringLiteral("label")), Qt::LeftButton);
    EXPECT_EQ(s->controller().current(), 0);
    EXPECT_TRUE(s->searchEdit()->hasFocus());

    // A customer with points: the redeem switch and "Back to cash sale" change the bill directly.
    s->controller().setParty(Party{.id = QStringLiteral("p"), .name = QStringLiteral("Asha"), .loyaltyPoints = 120});
    settle(10);
    ASSERT_TRUE(named("pos_points")->isVisible());
    QTest::mouseClick(qobject_cast<QAbstractButton*>(named("pos_redeem")), Qt::LeftButton);
    EXPECT_TRUE(cart().redeem);
    QTest::mouseClick(qobject_cast<QAbstractButton*>(named("pos_party_clear")), Qt::LeftButton);
    EXPECT_FALSE(cart().party.has_value());
    EXPECT_FALSE(cart().redeem);
    EXPECT_FALSE(named("pos_party_clear")->isVisible());
}

TEST_F(PosScreenBehaviour, CategoryChipsFilterAndNoMatchOffersToAdd)
{
    stocked(Item{.name = QStringLiteral("Apple"), .category = QStringLiteral("Fruit"), .salePrice = 30}, 20);
    stocked(Item{.name = QStringLiteral("Broom"), .category = QStringLiteral("Home"), .salePrice = 80}, 20);
    pos::PosScreen* s = open(1200);
    EXPECT_EQ(tiles(), 2);
    QTest::mouseClick(qobject_cast<QPushButton*>(named("pos_category_1")), Qt::LeftButton);
    settle();
    EXPECT_EQ(tiles(), 1);
    EXPECT_EQ(s->items().first().name, QStringLiteral("Apple"));
    EXPECT_TRUE(s->searchEdit()->hasFocus());

    type(QStringLiteral("zebra"));
    settle();
    EXPECT_EQ(tiles(), 0);
    ASSERT_NE(named("pos_items_empty"), nullptr);
    EXPECT_TRUE(named("pos_items_empty")->isVisible());
}

} // namespace
