// The whole application from the keyboard, as a new shop owner meets it: where the keyboard goes after a
// chooser closes, when a screen opens and when its tables and forms are reached, and what a list keeps
// when it is opened again from the menu.
#include "features/appfixture.h"

#include "data/demo.h"
#include "ui/dialogs.h"
#include "ui/shell.h"
#include "core/business.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <iostream>

namespace {

ui::Overlay* topOverlay(const AppFixture& app)
{
    const QList<ui::Overlay*> open = ui::openOverlays(app.window.get());
    return open.isEmpty() ? nullptr : open.back();
}

// The application's window is the active one, as on the owner's screen.
void activate()
{
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->inherits("KestruneApp") && top->isVisible())
            QApplication::setActiveWindow(top);
}

// A key pressed where the keyboard focus is, as the user would.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    activate();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "nothing has the keyboard";
    QTest::keyClick(focus, key, modifiers);
    AppFixture::settle();
}

void type(const QString& text)
{
    activate();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "nothing has the keyboard";
    QTest::keyClicks(focus, text);
    AppFixture::settle();
}

// The name of the focused control and of the named ancestors it sits in, for messages.
std::string focusPath()
{
    QStringList names;
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (!w->objectName().isEmpty())
            names << w->objectName();
    return names.isEmpty() ? std::string("nothing") : names.join(QStringLiteral(" < ")).toStdString();
}

bool focusIn(const AppFixture& app, const QString& name)
{
    QWidget* w = app.find(name);
    QWidget* focus = QApplication::focusWidget();
    return w && focus && (w == focus || w->isAncestorOf(focus));
}

// A shop with a customer, a supplier and two items in stock.
struct Shop {
    explicit Shop(AppFixture& app) : app(app)
    {
        bizId = app.addBusiness(QStringLiteral("Lakeside Traders"), QStringLiteral("27AAPFU0939F1ZV"), QStringLiteral("9822012345"));
        app.repo->saveParty(Party{.businessId = bizId, .name = QStringLiteral("Corner Stores"), .phone = QStringLiteral("9876543210"),
                                  .stateCode = QStringLiteral("27")});
        app.repo->saveParty(Party{.businessId = bizId, .name = QStringLiteral("Bharat Wholesale"), .type = QStringLiteral("supplier"),
                                  .stateCode = QStringLiteral("27")});
        for (const char* name : {"Neem Soap", "Colgate Toothpaste"})
            app.repo->saveItem(Item{.businessId = bizId, .name = QString::fromLatin1(name), .unit = QStringLiteral("PCS"),
                                    .salePrice = 40, .purchasePrice = 30, .taxRate = 18},
                               OpeningStock{.openingStock = 50});
        AppFixture::settle();
    }
    AppFixture& app;
    QString bizId;
};

// Chooses the row of the open chooser that the text finds, from the keyboard.
void chooseInPicker(const AppFixture& app, const QString& text)
{
    activate();
    ui::Overlay* picker = topOverlay(app);
    ASSERT_NE(picker, nullptr) << "no chooser open";
    ASSERT_TRUE(picker->isAncestorOf(QApplication::focusWidget())) << focusPath();
    type(text);
    press(Qt::Key_Down);
    press(Qt::Key_Return);
    EXPECT_EQ(topOverlay(app), nullptr) << "the chooser stayed open";
}

// After a party is chosen (the card that held "Select customer" is drawn again around it) the keyboard
// is on the item search, so that typing, Ctrl+I and Ctrl+S work at once; after an item, it is back there
// or in the line's own editor. In every kind of document.
TEST(KeyboardAfterAPick, TheDocumentEditorGoesOnToTheItemSearch)
{
    AppFixture app;
    Shop shop(app);
    for (const char* type : {"sale", "sale_return", "quotation", "proforma", "sale_order", "delivery_challan", "purchase",
                             "purchase_return", "purchase_order"}) {
        SCOPED_TRACE(type);
        const bool purchase = QByteArray(type).startsWith("purchase");
        app.open(1200, QStringLiteral("/doc/new?type=") + QLatin1String(type));
        press(Qt::Key_Tab);
        ASSERT_TRUE(focusIn(app, QStringLiteral("party_select"))) << focusPath();
        press(Qt::Key_Space);
        chooseInPicker(app, purchase ? QStringLiteral("Bharat") : QStringLiteral("Corner"));
        EXPECT_TRUE(focusIn(app, QStringLiteral("items_search"))) << focusPath();

        // Ctrl+I from there opens the item chooser; the item chosen, the keyboard is on the page still.
        press(Qt::Key_I, Qt::ControlModifier);
        chooseInPicker(app, QStringLiteral("Neem"));
        if (ui::Overlay* editor = topOverlay(app)) {
            EXPECT_TRUE(editor->isAncestorOf(QApplication::focusWidget())) << focusPath();
            press(Qt::Key_Escape);
        }
        EXPECT_TRUE(focusIn(app, QStringLiteral("items_search"))) << focusPath();
        press(Qt::Key_I, Qt::ControlModifier);
        ASSERT_NE(topOverlay(app), nullptr) << "Ctrl+I did nothing";
        press(Qt::Key_Escape);
        EXPECT_TRUE(focusIn(app, QStringLiteral("items_search"))) << focusPath();
    }
}

// At the counter the keyboard goes back to the item search after the customer chooser and after the
// customer's phone and name.
TEST(KeyboardAfterAPick, TheCounterGoesBackToItsSearch)
{
    AppFixture app;
    Shop shop(app);
    app.open(1200, QStringLiteral("/pos"));
    ASSERT_TRUE(focusIn(app, QStringLiteral("pos_search"))) << focusPath();
    press(Qt::Key_F3);
    chooseInPicker(app, QStringLiteral("Corner"));
    EXPECT_TRUE(focusIn(app, QStringLiteral("pos_search"))) << focusPath();

    auto* dial = app.find<QAbstractButton>(QStringLiteral("pos_quick_customer"));
    ASSERT_NE(dial, nullptr);
    dial->click();
    AppFixture::settle();
    ASSERT_NE(topOverlay(app), nullptr);
    type(QStringLiteral("9812345678"));
    auto* done = topOverlay(app)->findChild<QAbstractButton*>(QStringLiteral("customer_done"));
    ASSERT_NE(done, nullptr);
    done->click();
    AppFixture::settle();
    EXPECT_EQ(topOverlay(app), nullptr);
    EXPECT_TRUE(focusIn(app, QStringLiteral("pos_search"))) << focusPath();
}

// Every screen of the menu opens with the keyboard on its own first control (its search, first card or
// first tab), not on the menu; Shift+Tab from there reaches the menu.
TEST(KeyboardOnOpening, EveryScreenOfTheMenuTakesTheKeyboardAndShiftTabReachesTheMenu)
{
    AppFixture app;
    app.state->businessId().select(demo::createDemoBusiness(*app.repo));
    AppFixture::settle();
    for (int width : {1200, 800}) {
        for (const char* location : {"/", "/sales", "/purchases", "/parties", "/items", "/money", "/reports", "/gst", "/settings",
                                     "/more"}) {
            SCOPED_TRACE(std::to_string(width) + " " + location);
            app.open(width, QStringLiteral("/settings/business"));
            auto* shell = dynamic_cast<AppShell*>(app.router->shell());
            // Through the menu, as the owner goes there.
            app.router->go(QString::fromLatin1(location));
            AppFixture::settle();
            QWidget* page = app.page();
            ASSERT_NE(page, nullptr);
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            EXPECT_TRUE(page->isAncestorOf(focus)) << focusPath();
            // A list with a search opens in it: typing finds at once.
            const QByteArray path(location);
            if (path == "/sales" || path == "/purchases" || path == "/parties" || path == "/items")
                EXPECT_NE(qobject_cast<QLineEdit*>(focus), nullptr) << focusPath();
            // Every list and table of the screen takes the keyboard.
            for (QAbstractItemView* v : page->findChildren<QAbstractItemView*>())
                if (!qobject_cast<QHeaderView*>(v) && v->isVisible())
                    EXPECT_TRUE(v->focusPolicy() & Qt::TabFocus) << v->objectName().toStdString();
            // Back through the page to the menu.
            shell = dynamic_cast<AppShell*>(app.router->shell());
            ASSERT_NE(shell, nullptr);
            bool menu = false;
            for (int i = 0; i < 60 && !menu; ++i) {
                press(Qt::Key_Backtab, Qt::ShiftModifier);
                QWidget* now = QApplication::focusWidget();
                ASSERT_NE(now, nullptr);
                menu = shell->isAncestorOf(now) && !page->isAncestorOf(now);
            }
            EXPECT_TRUE(menu) << "Shift+Tab never reached the menu";
        }
    }
}

// The tables of the GST screens take the keyboard: Tab reaches them, leaves them again, and the arrow
// keys move through their rows with the page scrolling along.
TEST(KeyboardInTables, GstTablesAreReachedByTabAndScrollWithTheArrows)
{
    AppFixture app;
    app.state->businessId().select(demo::createDemoBusiness(*app.repo));
    AppFixture::settle();
    for (const char* location : {"/gst/gstr1", "/gst/gstr3b", "/gst/gstr2"}) {
        SCOPED_TRACE(location);
        app.open(1200, QString::fromLatin1(location), 700);
        QWidget* page = app.page();
        ASSERT_NE(page, nullptr);
        QList<QAbstractItemView*> views;
        const auto shownViews = [&] {
            views.clear();
            for (QAbstractItemView* v : page->findChildren<QAbstractItemView*>())
                if (!qobject_cast<QHeaderView*>(v) && v->isVisible() && v->model() && v->model()->rowCount() > 0)
                    views << v;
        };
        QTest::qWaitFor([&] { shownViews(); return !views.isEmpty(); }, 3000);
        // The first table of the return may be empty for the period: the next one with rows.
        for (int chip = 0; views.isEmpty(); ++chip) {
            auto* next = app.find<QAbstractButton>(QStringLiteral("gst_chip_%1").arg(chip));
            if (!next)
                break;
            next->click();
            AppFixture::settle();
            shownViews();
        }
        ASSERT_FALSE(views.isEmpty()) << "no table shown";
        for (QAbstractItemView* v : views)
            EXPECT_TRUE(v->focusPolicy() & Qt::TabFocus) << v->metaObject()->className() << " " << v->objectName().toStdString()
                                                         << " in " << v->parentWidget()->objectName().toStdString();

        page->setFocus();
        QAbstractItemView* reached = nullptr;
        for (int i = 0; i < 80 && !reached; ++i) {
            press(Qt::Key_Tab);
            for (QAbstractItemView* v : views)
                if (QApplication::focusWidget() == v)
                    reached = v;
        }
        ASSERT_NE(reached, nullptr) << "Tab never reached a table";
        const int row = reached->currentIndex().row();
        press(Qt::Key_Down);
        if (reached->model()->rowCount() > 1) {
            EXPECT_EQ(reached->currentIndex().row(), std::max(row, 0) + 1);
        }
        EXPECT_EQ(QApplication::focusWidget(), reached);
        // Tab leaves the table rather than walking its cells.
        press(Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), reached);
    }
}

// Escape leaves every form at once while nothing was typed, and asks first when something was.
TEST(KeyboardInForms, EscapeLeavesAFormAskingFirstWhenSomethingWasTyped)
{
    AppFixture app;
    Shop shop(app);
    for (const char* location : {"/money/expense/new", "/money/payment/new?dir=in", "/parties/new", "/items/new"}) {
        SCOPED_TRACE(location);
        app.open(1200, QStringLiteral("/money"));
        app.router->push(QString::fromLatin1(location));
        AppFixture::settle();
        ASSERT_NE(app.page(), nullptr);
        // Wherever the form puts the keyboard when it opens.
        press(Qt::Key_Escape);
        EXPECT_EQ(app.router->location(), QStringLiteral("/money")) << "Escape did not leave";

        app.router->push(QString::fromLatin1(location));
        AppFixture::settle();
        QLineEdit* field = nullptr;
        for (QLineEdit* e : app.page()->findChildren<QLineEdit*>())
            if (e->isVisible() && e->isEnabled() && !e->isReadOnly()) {
                field = e;
                break;
            }
        ASSERT_NE(field, nullptr);
        field->setFocus();
        type(QStringLiteral("12"));
        press(Qt::Key_Escape);
        ui::Overlay* ask = topOverlay(app);
        ASSERT_NE(ask, nullptr) << "typed text was dropped without asking";
        EXPECT_NE(app.router->location(), QStringLiteral("/money"));
        auto* discard = ask->findChild<QAbstractButton*>(QStringLiteral("dialog_ok"));
        ASSERT_NE(discard, nullptr);
        discard->click();
        AppFixture::settle();
        EXPECT_EQ(app.router->location(), QStringLiteral("/money"));
    }
}

// In the cheques tab Tab takes the status chips before the list or its empty state's "Add cheque".
TEST(KeyboardOrder, ChequeChipsComeBeforeTheEmptyStatesAction)
{
    AppFixture app;
    Shop shop(app);
    app.open(1200, QStringLiteral("/money?tab=cheques"));
    QWidget* chips = app.find(QStringLiteral("cheques_chips"));
    QWidget* empty = app.find(QStringLiteral("cheques_empty"));
    ASSERT_NE(chips, nullptr);
    ASSERT_NE(empty, nullptr);
    ASSERT_TRUE(empty->isVisible());
    app.find(QStringLiteral("cheques_direction"))->setFocus();
    bool chipFirst = false, emptyFirst = false;
    for (int i = 0; i < 30 && !chipFirst && !emptyFirst; ++i) {
        press(Qt::Key_Tab);
        chipFirst = focusIn(app, QStringLiteral("cheques_chips"));
        emptyFirst = focusIn(app, QStringLiteral("cheques_empty"));
    }
    EXPECT_TRUE(chipFirst) << focusPath();
}

// The items list opened again from the menu starts afresh: no filter, search or sheet of the last visit.
// An address with a filter still opens with it.
TEST(ListsFromTheMenu, TheItemsListStartsWithoutTheLastFiltersSearchAndSheets)
{
    AppFixture app;
    Shop shop(app);
    JsonMap batches;
    batches.insert(QStringLiteral("enable_batch"), true);
    app.repo->updateSettings(shop.bizId, batches);
    AppFixture::settle();
    app.open(1200, QStringLiteral("/items"));
    auto* low = app.find<QAbstractButton>(QStringLiteral("items_filter_low"));
    ASSERT_NE(low, nullptr);
    low->click();
    AppFixture::settle();
    QWidget* expiring = app.find(QStringLiteral("items_card_expiring"));
    ASSERT_NE(expiring, nullptr);
    ASSERT_TRUE(expiring->isVisible());
    QTest::mouseClick(expiring, Qt::LeftButton);
    AppFixture::settle();
    ASSERT_NE(topOverlay(app), nullptr);

    // The menu's "Items".
    app.router->go(QStringLiteral("/items"));
    AppFixture::settle();
    EXPECT_EQ(topOverlay(app), nullptr);
    EXPECT_FALSE(app.find<QAbstractButton>(QStringLiteral("items_filter_low"))->property("selected").toBool());
    QWidget* searchBox = app.find(QStringLiteral("items_search"));
    ASSERT_NE(searchBox, nullptr);
    auto* search = searchBox->findChild<QLineEdit*>();
    ASSERT_NE(search, nullptr);
    EXPECT_EQ(search->text(), QString());
    search->setFocus();
    type(QStringLiteral("Colgate"));
    QTest::qWait(400);
    AppFixture::settle();
    auto* list = app.find<QAbstractItemView>(QStringLiteral("items_list"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->model()->rowCount(), 1);

    app.router->go(QStringLiteral("/items?filter=low"));
    AppFixture::settle();
    EXPECT_TRUE(app.find<QAbstractButton>(QStringLiteral("items_filter_low"))->property("selected").toBool());
}

} // namespace
