// The whole application from the keyboard, as a new shop owner meets it: where the keyboard goes after a
// chooser closes, when a screen opens and when its tables and forms are reached, and what a list keeps
// when it is opened again from the menu.
#include "features/appfixture.h"

#include "data/demo.h"
#include "features/docs/doc_view.h"
#include "features/items/categories_screen.h"
#include "features/items/item_detail.h"
#include "features/money/account_dialogs.h"
#include "features/money/cheques_tab.h"
#include "features/money/money_queries.h"
#include "features/pos/pos_screen.h"
#include "features/settings/backupsection.h"
#include "features/settings/businessessection.h"
#include "features/settings/featuressection.h"
#include "features/settings/miscsections.h"
#include "platform/fakes.h"
#include "support/fixtures.h"
#include "ui/controls/appfield.h"
#include "ui/controls/apppage.h"
#include "ui/controls/choicefield.h"
#include "ui/controls/datefield.h"
#include "ui/dialogs.h"
#include "ui/focus.h"
#include "ui/shell.h"
#include "core/business.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <iostream>

namespace {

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
            if (path == "/sales" || path == "/purchases" || path == "/parties" || path == "/items") {
                EXPECT_NE(qobject_cast<QLineEdit*>(focus), nullptr) << focusPath();
            }
            // Every list and table of the screen takes the keyboard.
            for (QAbstractItemView* v : page->findChildren<QAbstractItemView*>())
                if (!qobject_cast<QHeaderView*>(v) && v->isVisible()) {
                    EXPECT_TRUE(v->focusPolicy() & Qt::TabFocus) << v->objectName().toStdString();
                }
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
        // No rows after the wait is answered below, by the next chip.
        (void)QTest::qWaitFor([&] { shownViews(); return !views.isEmpty(); }, 3000);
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

// What the database has been through: the rows changed since it opened.
qint64 writes(const AppFixture& app)
{
    return app.db->scalar(QStringLiteral("SELECT total_changes()")).toLongLong();
}

template <class T>
T* onPage(const AppFixture& app)
{
    T* found = app.page() ? app.page()->findChild<T*>() : nullptr;
    if (!found)
        found = dynamic_cast<T*>(app.page());
    return found;
}

// Every question whose yes throws work or records away opens with the keyboard on its safe answer,
// which is also the default; Enter and Space press that answer, and Escape means it too. Nothing is
// written and the page stays.
TEST(DangerQuestions, OpenOnTheSafeAnswerAndEnterSpaceAndEscapeKeepEverything)
{
    AppFixture app;
    Shop shop(app);
    const QString biz = shop.bizId;
    const QString customer = app.db->scalar(QStringLiteral("SELECT id FROM parties WHERE name = 'Corner Stores'")).toString();
    const QString soap = app.db->scalar(QStringLiteral("SELECT id FROM items WHERE name = 'Neem Soap'")).toString();
    const QString invoice = fixtures::insertDoc(*app.db, biz, {.date = QDate::currentDate().toString(Qt::ISODate),
                                                               .partyId = customer, .number = QStringLiteral("INV-1"),
                                                               .total = 472, .taxable = 400});
    const QString payment = fixtures::insertPayment(*app.db, biz, {.date = QDate::currentDate().toString(Qt::ISODate),
                                                                   .partyId = customer, .number = QStringLiteral("RCT-1"),
                                                                   .amount = 500, .mode = QStringLiteral("cash")});
    Expense rent{.businessId = biz, .category = QStringLiteral("Rent"), .amount = 5000};
    const QString expense = app.repo->saveExpense(rent);
    const QString accountId = app.repo->saveAccount(Account{.businessId = biz, .name = QStringLiteral("Petty cash")});
    Payment cheque{.businessId = biz, .direction = QStringLiteral("in"), .partyId = customer,
                   .partyName = QStringLiteral("Corner Stores"), .amount = 1200, .mode = QStringLiteral("cheque")};
    money::MoneyQueries(*app.repo, biz).savePayment(cheque, Allocations{},
                                                    money::ChequeInfo{.number = QStringLiteral("004512"), .date = QDate::currentDate()});
    const QString godown = app.repo->saveGodown(Godown{.businessId = biz, .name = QStringLiteral("Back room")});
    const QString gone = app.repo->saveParty(Party{.businessId = biz, .name = QStringLiteral("Old Customer")});
    app.db->softDelete(QStringLiteral("parties"), gone);
    const QString heldId = app.repo->holdBill(biz, QStringLiteral("Table 4"), JsonMap{});
    const QString other = app.repo->createBusiness(Business{.name = QStringLiteral("Second Shop")});
    AppFixture::settle();

    struct Case {
        const char* name;
        QString location;
        std::function<void()> ask; // raises the question on the open page
        const char* safe = "dialog_cancel";
        const char* dangerous = "dialog_ok";
    };
    auto click = [&app](const char* name) {
        return [&app, name] {
            auto* b = app.page()->findChild<QAbstractButton*>(QString::fromLatin1(name));
            ASSERT_NE(b, nullptr) << name;
            b->click();
        };
    };
    // The cheque's status sheet, answered with the row of that name.
    auto chequeTo = [&](const char* row) {
        return [&, row] {
            const auto c = money::MoneyQueries(*app.repo, biz).cheque(cheque.chequeId);
            ASSERT_TRUE(c.has_value());
            money::changeChequeStatus(app.page(), *app.state, *c);
            AppFixture::settle();
            QTest::mouseClick(topOverlay(app)->findChild<QWidget*>(QString::fromLatin1(row)), Qt::LeftButton);
        };
    };
    auto posWithABill = [&app, soap] {
        auto* pos = onPage<pos::PosScreen>(app);
        ASSERT_NE(pos, nullptr);
        pos->addItem(*app.repo->item(soap));
        AppFixture::settle();
    };
    const std::vector<Case> cases{
        {"a form with typed text", QStringLiteral("/parties/new"),
         [&] {
             app.page()->findChild<AppField*>(QStringLiteral("party_form_name"))->lineEdit()->setFocus();
             type(QStringLiteral("Sharma"));
             press(Qt::Key_Escape);
         }},
        {"the bill editor", QStringLiteral("/doc/new?type=sale"),
         [&] {
             app.page()->findChild<AppField*>(QStringLiteral("party_walk_name"))->lineEdit()->setFocus();
             type(QStringLiteral("Ravi"));
             press(Qt::Key_Escape);
         }},
        {"cancel a bill", QStringLiteral("/doc/") + invoice, [&] { onPage<docs::DocViewScreen>(app)->action(QStringLiteral("cancel")); }},
        {"delete a bill", QStringLiteral("/doc/") + invoice, [&] { onPage<docs::DocViewScreen>(app)->action(QStringLiteral("delete")); }},
        {"delete a payment", QStringLiteral("/money/payment/") + payment, click("payment_delete")},
        {"delete an expense", QStringLiteral("/money/expense/") + expense, click("expense_form_delete")},
        {"delete an account", QStringLiteral("/money?tab=accounts"),
         [&] {
             std::optional<Account> account;
             for (const Account& a : app.repo->accounts(biz))
                 if (a.id == accountId)
                     account = a;
             ASSERT_TRUE(account.has_value());
             money::showAccountForm(app.page(), *app.state, account);
             AppFixture::settle();
             topOverlay(app)->findChild<QAbstractButton*>(QStringLiteral("account_form_delete"))->click();
         }},
        {"bounce a cheque", QStringLiteral("/money?tab=cheques"), chequeTo("cheque_status_bounced")},
        {"cancel a cheque", QStringLiteral("/money?tab=cheques"), chequeTo("cheque_status_cancelled")},
        {"delete a party", QStringLiteral("/parties/") + customer + QStringLiteral("/edit"), click("party_form_delete_icon")},
        {"delete an item", QStringLiteral("/items/") + soap, [&] { onPage<items::ItemDetailView>(app)->act(QStringLiteral("delete")); }},
        {"delete an item category", QStringLiteral("/items/categories"),
         [&] { onPage<items::CategoriesScreen>(app)->remove(QStringLiteral("Soaps"), 0); }},
        {"remove a business", QStringLiteral("/settings/businesses"),
         [&] { onPage<settings::BusinessesSection>(app)->remove(*app.repo->business(other)); }},
        {"delete a godown", QStringLiteral("/settings/godowns"),
         [&] {
             for (const Godown& g : app.repo->godowns(biz))
                 if (g.id == godown)
                     onPage<settings::GodownsSection>(app)->remove(g);
         }},
        {"delete a category", QStringLiteral("/settings/categories"),
         [&] { onPage<settings::CategoriesSection>(app)->remove(QStringLiteral("Rent")); }},
        {"delete forever", QStringLiteral("/settings/bin"),
         [&] {
             auto* bin = onPage<settings::RecycleBinSection>(app);
             ASSERT_FALSE(bin->entries().isEmpty());
             bin->deleteForever(bin->entries().first());
         }},
        {"empty the bin", QStringLiteral("/settings/bin"), [&] { onPage<settings::RecycleBinSection>(app)->emptyBin(); }},
        {"restore a backup", QStringLiteral("/settings/backup"),
         [&] { onPage<settings::BackupSection>(app)->restorePath(app.dir.file(QStringLiteral("old.ksx")), QStringLiteral("old.ksx")); }},
        {"discard a counter bill", QStringLiteral("/pos"),
         [&] {
             posWithABill();
             onPage<pos::PosScreen>(app)->discardCart(0);
         }},
        {"delete a held bill", QStringLiteral("/pos"),
         [&] {
             const std::optional<Row> held = app.db->one(QStringLiteral("SELECT * FROM held_bills WHERE id = ?"), {heldId});
             ASSERT_TRUE(held.has_value());
             onPage<pos::PosScreen>(app)->dropHeld(*held);
         }},
        {"leave the counter with a bill", QStringLiteral("/pos"),
         [&] {
             if (!onPage<pos::PosScreen>(app)->hasOpenWork())
                 posWithABill();
             onPage<pos::PosScreen>(app)->requestLeave();
         },
         "leave_stay", "leave_discard"},
    };
    for (const Case& c : cases) {
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Escape}) {
            SCOPED_TRACE(std::string(c.name) + ", key " + std::to_string(key));
            app.open(1200, QStringLiteral("/"));
            app.router->push(c.location);
            AppFixture::settle();
            ASSERT_NE(app.page(), nullptr);
            c.ask();
            AppFixture::settle();
            activate();
            const QString location = app.router->location();
            const qint64 before = writes(app);
            ui::Overlay* question = topOverlay(app);
            ASSERT_NE(question, nullptr) << "no question";
            auto* safe = question->findChild<QPushButton*>(QString::fromLatin1(c.safe));
            auto* dangerous = question->findChild<QPushButton*>(QString::fromLatin1(c.dangerous));
            ASSERT_NE(safe, nullptr);
            ASSERT_NE(dangerous, nullptr);
            EXPECT_EQ(QApplication::focusWidget(), safe) << focusPath();
            EXPECT_TRUE(safe->isDefault());
            EXPECT_FALSE(dangerous->isDefault());
            const QPointer<ui::Overlay> asked(question);
            press(key);
            EXPECT_TRUE(!asked || asked->isFinished()) << "the question stayed open";
            EXPECT_EQ(app.router->location(), location);
            EXPECT_EQ(writes(app), before);
        }
    }
    // Nothing was lost on the way.
    EXPECT_EQ(app.db->scalar(QStringLiteral("SELECT status FROM documents WHERE id = ?"), {invoice}).toString(), QStringLiteral("open"));
    EXPECT_EQ(app.db->scalar(QStringLiteral("SELECT COUNT(*) FROM parties WHERE id = ?"), {gone}).toInt(), 1);
    EXPECT_EQ(app.db->scalar(QStringLiteral("SELECT COUNT(*) FROM held_bills WHERE id = ?"), {heldId}).toInt(), 1);
    EXPECT_EQ(app.db->scalar(QStringLiteral("SELECT deleted_at IS NULL FROM businesses WHERE id = ?"), {other}).toInt(), 1);
}

// The field of the form's AppField of that name.
QLineEdit* lineOf(const AppFixture& app, const char* field)
{
    auto* f = app.page()->findChild<AppField*>(QString::fromLatin1(field));
    return f ? f->lineEdit() : nullptr;
}

// Text put into a field by its context menu's Paste, as with the mouse.
void pasteFromMenu(QLineEdit* line, const QString& text)
{
    ASSERT_NE(line, nullptr);
    QGuiApplication::clipboard()->setText(text);
    line->setFocus();
    const std::unique_ptr<QMenu> menu(line->createStandardContextMenu());
    QAction* paste = nullptr;
    for (QAction* a : menu->actions())
        if (a->objectName() == u"edit-paste" || a->text().startsWith(QStringLiteral("&Paste")))
            paste = a;
    ASSERT_NE(paste, nullptr);
    ASSERT_TRUE(paste->isEnabled());
    paste->trigger();
    AppFixture::settle();
}

// Text committed by an input method, as Hindi is typed: no key press carries it.
void commitText(QWidget* input, const QString& text)
{
    ASSERT_NE(input, nullptr);
    input->setFocus();
    QInputMethodEvent event;
    event.setCommitString(text);
    QApplication::sendEvent(input, &event);
    AppFixture::settle();
}

// The next entry of a drop-down, chosen from the keyboard.
void chooseNext(const AppFixture& app, const char* field)
{
    auto* f = app.page()->findChild<ChoiceField*>(QString::fromLatin1(field));
    ASSERT_NE(f, nullptr) << field;
    f->combo()->setFocus();
    press(Qt::Key_Down);
}

// Three days earlier in the date field's calendar.
void pickEarlierDate(const AppFixture& app, const char* field)
{
    auto* date = app.page()->findChild<DateField*>(QString::fromLatin1(field));
    ASSERT_NE(date, nullptr) << field;
    date->setFocus();
    press(Qt::Key_Space);
    ui::Overlay* picker = topOverlay(app);
    ASSERT_NE(picker, nullptr);
    auto* calendar = picker->findChild<QCalendarWidget*>();
    calendar->setSelectedDate(calendar->selectedDate().addDays(-3));
    picker->findChild<QAbstractButton*>(QStringLiteral("dialog_ok"))->click();
    AppFixture::settle();
}

// A party chosen from the chooser that the focused card opens, from the keyboard.
void chooseParty(const AppFixture& app, const char* card, const QString& name)
{
    auto* w = app.page()->findChild<QWidget*>(QString::fromLatin1(card));
    ASSERT_NE(w, nullptr) << card;
    w->setFocus();
    press(Qt::Key_Space);
    chooseInPicker(app, name);
}

// Escape drops nothing a form would save, however it got there: pasted from a field's menu, committed
// by an input method, chosen in a list, a segment or a calendar, or filled from a chooser; a form
// whose inputs say what it opened with leaves at once, also after an edit taken back.
TEST(KeyboardInForms, EscapeAsksWheneverTheFormWouldSaveSomethingElse)
{
    AppFixture app;
    Shop shop(app);
    const QString customer = app.db->scalar(QStringLiteral("SELECT id FROM parties WHERE name = 'Corner Stores'")).toString();
    const QString soap = app.db->scalar(QStringLiteral("SELECT id FROM items WHERE name = 'Neem Soap'")).toString();
    fixtures::insertDoc(*app.db, shop.bizId, {.date = QDate::currentDate().toString(Qt::ISODate), .partyId = customer,
                                              .number = QStringLiteral("INV-7"), .total = 1180, .taxable = 1000});
    Expense rent{.businessId = shop.bizId, .category = QStringLiteral("Rent"), .amount = 5000, .note = QStringLiteral("December")};
    const QString expense = app.repo->saveExpense(rent);
    Payment received{.businessId = shop.bizId, .direction = QStringLiteral("in"), .partyId = customer,
                     .partyName = QStringLiteral("Corner Stores"), .amount = 500, .mode = QStringLiteral("upi"),
                     .reference = QStringLiteral("UTR991")};
    const QString payment = money::MoneyQueries(*app.repo, shop.bizId).savePayment(received, std::nullopt);
    auto& panels = static_cast<platform::fakes::FakeFilePanels&>(*app.services.files);
    const QString photo = app.dir.file(QStringLiteral("soap.png"));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(photo, "PNG"));
    AppFixture::settle();

    struct Case {
        const char* name;
        QString location;
        std::function<void()> input; // nothing: the form is left as it opened
    };
    const QString hindi = QStringLiteral("राम ट्रेडर्स");
    const std::vector<Case> cases{
        {"party: paste", QStringLiteral("/parties/new"), [&] { pasteFromMenu(lineOf(app, "party_form_name"), QStringLiteral("Sharma Traders")); }},
        {"party: input method", QStringLiteral("/parties/new"), [&] { commitText(lineOf(app, "party_form_name"), hindi); }},
        {"party: type chosen", QStringLiteral("/parties/new"),
         [&] { app.page()->findChild<QAbstractButton*>(QStringLiteral("segment_supplier"))->click(); }},
        {"party: date from the calendar", QStringLiteral("/parties/new"), [&] { pickEarlierDate(app, "party_form_opening_date"); }},
        {"party: unchanged", QStringLiteral("/parties/new"), {}},
        {"party: paste taken back", QStringLiteral("/parties/new"),
         [&] {
             pasteFromMenu(lineOf(app, "party_form_name"), QStringLiteral("Sharma Traders"));
             lineOf(app, "party_form_name")->selectAll();
             press(Qt::Key_Delete);
         }},
        {"stored party: unchanged", QStringLiteral("/parties/") + customer + QStringLiteral("/edit"), {}},

        {"item: paste", QStringLiteral("/items/new"), [&] { pasteFromMenu(lineOf(app, "item_form_sale"), QStringLiteral("45.50")); }},
        {"item: input method", QStringLiteral("/items/new"), [&] { commitText(lineOf(app, "item_form_name"), hindi); }},
        {"item: Service chosen", QStringLiteral("/items/new"),
         [&] { app.page()->findChild<QAbstractButton*>(QStringLiteral("segment_service"))->click(); }},
        {"item: GST rate chosen", QStringLiteral("/items/new"), [&] { chooseNext(app, "item_form_rate"); }},
        {"item: picture from the file chooser", QStringLiteral("/items/new"),
         [&] {
             panels.nextOpenPath = photo;
             app.page()->findChild<QAbstractButton*>(QStringLiteral("item_form_picture"))->click();
             AppFixture::settle();
         }},
        {"item: unchanged", QStringLiteral("/items/new"), {}},
        {"stored item: unchanged", QStringLiteral("/items/") + soap + QStringLiteral("/edit"), {}},

        {"expense: paste", QStringLiteral("/money/expense/new"), [&] { pasteFromMenu(lineOf(app, "expense_form_amount"), QStringLiteral("1180.50")); }},
        {"expense: input method", QStringLiteral("/money/expense/new"),
         [&] { commitText(app.page()->findChild<AppField*>(QStringLiteral("expense_form_note"))->input(), hindi); }},
        {"expense: category chosen", QStringLiteral("/money/expense/new"), [&] { chooseNext(app, "expense_form_category"); }},
        {"expense: date from the calendar", QStringLiteral("/money/expense/new"), [&] { pickEarlierDate(app, "expense_form_date"); }},
        {"expense: party from the chooser", QStringLiteral("/money/expense/new?income=1"),
         [&] { chooseParty(app, "expense_form_party", QStringLiteral("Corner")); }},
        {"expense: unchanged", QStringLiteral("/money/expense/new"), {}},
        {"stored expense: unchanged", QStringLiteral("/money/expense/") + expense, {}},

        {"payment: paste", QStringLiteral("/money/payment/new?dir=in"), [&] { pasteFromMenu(lineOf(app, "pay_amount"), QStringLiteral("1180.50")); }},
        {"payment: input method", QStringLiteral("/money/payment/new?dir=in"),
         [&] { commitText(app.page()->findChild<AppField*>(QStringLiteral("pay_note"))->input(), hindi); }},
        {"payment: mode chosen", QStringLiteral("/money/payment/new?dir=in"),
         [&] { app.page()->findChild<QAbstractButton*>(QStringLiteral("pay_mode_upi"))->click(); }},
        {"payment: date from the calendar", QStringLiteral("/money/payment/new?dir=in"), [&] { pickEarlierDate(app, "pay_date"); }},
        {"payment: party and amount from the chooser", QStringLiteral("/money/payment/new?dir=in"),
         [&] {
             chooseParty(app, "pay_party_card", QStringLiteral("Corner"));
             // Its due: the bill of 1,180 less the receipt of 500 already taken.
             ASSERT_EQ(lineOf(app, "pay_amount")->text(), QStringLiteral("680"));
         }},
        {"payment: unchanged", QStringLiteral("/money/payment/new?dir=in"), {}},
        {"payment for a party: unchanged", QStringLiteral("/money/payment/new?dir=in&party=") + customer, {}},
        {"stored payment: unchanged", QStringLiteral("/money/payment/") + payment + QStringLiteral("/edit"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.open(1200, QStringLiteral("/money"));
        app.router->push(c.location);
        AppFixture::settle();
        const QString form = app.router->location();
        ASSERT_NE(form, QStringLiteral("/money"));
        if (c.input)
            c.input();
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        ASSERT_EQ(topOverlay(app), nullptr);
        app.page()->setFocus();
        press(Qt::Key_Escape);
        if (!c.input || QByteArray(c.name).endsWith("taken back")) {
            EXPECT_EQ(topOverlay(app), nullptr) << "asked about an unchanged form";
            EXPECT_EQ(app.router->location(), QStringLiteral("/money")) << "Escape did not leave";
            continue;
        }
        ui::Overlay* ask = topOverlay(app);
        ASSERT_NE(ask, nullptr) << "the change was dropped without asking";
        EXPECT_EQ(ask->findChild<QWidget*>(QStringLiteral("dialog_title"))->property("text").toString(),
                  QStringLiteral("Discard changes?"));
        // A choice, a date or a picture is no typing: the question speaks of changes.
        EXPECT_EQ(ask->findChild<QWidget*>(QStringLiteral("dialog_message"))->property("text").toString(),
                  QStringLiteral("The changes on this page will be lost."));
        EXPECT_EQ(app.router->location(), form);
        // The safe answer keeps the form as it was.
        press(Qt::Key_Escape);
        EXPECT_EQ(topOverlay(app), nullptr);
        EXPECT_EQ(app.router->location(), form);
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

// A scroll area follows the keyboard to its controls and takes no Tab stop of its own, where the keyboard
// would show nowhere and the next key do nothing: Tab round reports, GST pages and lists, at 1,200 and
// 500 px, meets controls only.
TEST(KeyboardOrder, TabNeverStopsOnABareScrollArea)
{
    AppFixture app;
    app.state->businessId().select(demo::createDemoBusiness(*app.repo));
    AppFixture::settle();
    // What shows the keyboard itself (a list's current row, a text's cursor) may be a scroll area too.
    const auto bare = [](const QWidget* w) {
        return qobject_cast<const QAbstractScrollArea*>(w) && !qobject_cast<const QAbstractItemView*>(w)
               && !qobject_cast<const QTextEdit*>(w) && !qobject_cast<const QPlainTextEdit*>(w);
    };
    for (int width : {1200, 500}) {
        for (const char* location : {"/reports/sales_register", "/reports/profit_loss", "/reports/party_outstanding",
                                     "/gst/gstr3b", "/gst/gstr1", "/gst/hsn_summary", "/sales", "/parties", "/items",
                                     "/money?tab=payments", "/reports", "/gst"}) {
            SCOPED_TRACE(std::to_string(width) + " " + location);
            app.open(width, QString::fromLatin1(location), 800);
            QWidget* page = app.page();
            ASSERT_NE(page, nullptr);
            if (!QApplication::focusWidget()) {
                ASSERT_TRUE(ui::focusFirstField(page));
            }
            QWidget* start = QApplication::focusWidget();
            QStringList bareStops;
            int inPage = 0;
            for (int i = 0; i < 150; ++i) {
                press(Qt::Key_Tab);
                QWidget* now = QApplication::focusWidget();
                ASSERT_NE(now, nullptr);
                inPage += page->isAncestorOf(now) ? 1 : 0;
                if (bare(now))
                    bareStops << QString::fromLatin1(now->metaObject()->className()) + u' ' + now->objectName();
                if (now == start)
                    break;
            }
            EXPECT_GT(inPage, 0) << "Tab never reached the page";
            EXPECT_TRUE(bareStops.isEmpty()) << bareStops.join(QStringLiteral(", ")).toStdString();
        }
    }
}

// Without a stop of its own, a statement with no control in it still scrolls from the keyboard: Page Down
// and Page Up, pressed on any of the page's controls that does not take them, move the page.
TEST(KeyboardOrder, AStatementWithoutControlsScrollsByPageKeys)
{
    AppFixture app;
    app.state->businessId().select(demo::createDemoBusiness(*app.repo));
    AppFixture::settle();
    app.open(500, QStringLiteral("/reports/profit_loss"), 500);
    QWidget* page = app.page();
    ASSERT_NE(page, nullptr);
    auto* frame = qobject_cast<AppPage*>(page);
    if (!frame)
        frame = page->findChild<AppPage*>();
    ASSERT_NE(frame, nullptr);
    QScrollBar* bar = frame->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the statement fits; nothing to scroll";
    if (!QApplication::focusWidget() || !page->isAncestorOf(QApplication::focusWidget())) {
        ASSERT_TRUE(ui::focusFirstField(page));
    }
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    ASSERT_EQ(bar->value(), 0);
    press(Qt::Key_PageDown);
    EXPECT_GT(bar->value(), 0);
    EXPECT_EQ(QApplication::focusWidget(), focused);
    press(Qt::Key_PageUp);
    EXPECT_EQ(bar->value(), 0);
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

namespace {

// Whether the keyboard is on `w` or inside it (a cell's editor).
bool focusInside(const QWidget* w)
{
    QWidget* focus = QApplication::focusWidget();
    return focus && (focus == w || w->isAncestorOf(focus));
}

// The lists and tables of `within` that show rows.
QList<QAbstractItemView*> shownViews(QWidget* within)
{
    QList<QAbstractItemView*> out;
    for (QAbstractItemView* v : within->findChildren<QAbstractItemView*>())
        if (!qobject_cast<QHeaderView*>(v) && v->isVisible() && v->model() && v->model()->rowCount(v->rootIndex()) > 0)
            out << v;
    return out;
}

// One list or table from the keyboard: Tab and Shift+Tab leave it, the arrows move inside it, and Tab in
// a cell's editor (where its cells take typing) leaves it too with the editor closed.
void checkView(QAbstractItemView* v)
{
    const std::string name = std::string(v->metaObject()->className()) + " " + v->objectName().toStdString();
    SCOPED_TRACE(name);
    activate();
    v->setFocus(Qt::TabFocusReason);
    AppFixture::settle();
    ASSERT_TRUE(focusInside(v)) << focusPath();
    press(Qt::Key_Tab);
    EXPECT_FALSE(focusInside(v)) << "Tab stayed in the table: " << focusPath();

    v->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_FALSE(focusInside(v)) << "Shift+Tab stayed in the table: " << focusPath();

    QAbstractItemModel* model = v->model();
    if (model->rowCount(v->rootIndex()) > 1 || model->columnCount(v->rootIndex()) > 1) {
        v->setFocus(Qt::TabFocusReason);
        v->setCurrentIndex(model->index(0, 0, v->rootIndex()));
        AppFixture::settle();
        const QPersistentModelIndex before = v->currentIndex();
        // A grid of tiles in one line moves sideways.
        for (Qt::Key key : {Qt::Key_Down, Qt::Key_Right})
            if (v->currentIndex() == before && focusInside(v))
                press(key);
        EXPECT_NE(v->currentIndex(), before) << "the arrows did not move";
        EXPECT_TRUE(focusInside(v)) << focusPath();
    }

    for (int r = 0; r < model->rowCount(v->rootIndex()); ++r)
        for (int c = 0; c < model->columnCount(v->rootIndex()); ++c) {
            const QModelIndex index = model->index(r, c, v->rootIndex());
            if (!(model->flags(index) & Qt::ItemIsEditable))
                continue;
            v->setFocus(Qt::TabFocusReason);
            v->setCurrentIndex(index);
            AppFixture::settle();
            // A table whose cells open as the keys reach them has its editor open already.
            if (!v->viewport()->isAncestorOf(QApplication::focusWidget())) {
                v->edit(index);
                AppFixture::settle();
            }
            ASSERT_TRUE(v->viewport()->isAncestorOf(QApplication::focusWidget())) << "no editor: " << focusPath();
            press(Qt::Key_Tab);
            EXPECT_FALSE(focusInside(v)) << "Tab stayed in the table's editor: " << focusPath();
            return;
        }
}

// Every list and table that sits in a page or a chooser is one stop of the keyboard: Tab and Shift+Tab
// leave it for the next or previous control, the arrows move among its rows and cells, and Tab in a
// cell's editor leaves it as well. Each page below holds at least one with rows.
TEST(KeyboardInTables, TabAndShiftTabLeaveEveryListAndTableOfAPage)
{
    AppFixture app;
    app.state->businessId().select(demo::createDemoBusiness(*app.repo));
    AppFixture::settle();
    Db& db = app.repo->db();
    const QString bizId = app.state->bizId();
    const auto first = [&](const char* sql) { return db.scalar(QString::fromLatin1(sql), {bizId}).toString(); };
    const QString itemId = first("SELECT id FROM items WHERE business_id = ? AND deleted_at IS NULL LIMIT 1");
    const QString partyId = first("SELECT party_id FROM documents WHERE business_id = ? AND deleted_at IS NULL "
                                  "AND type = 'sale' AND party_id IS NOT NULL LIMIT 1");
    const QString accountId = first("SELECT account_id FROM account_txns WHERE business_id = ? LIMIT 1");
    const QString openBill = first("SELECT id FROM documents WHERE business_id = ? AND deleted_at IS NULL "
                                   "AND party_id IS NOT NULL AND type IN ('sale', 'purchase') AND total - paid > 1 LIMIT 1");
    ASSERT_FALSE(itemId.isEmpty() || partyId.isEmpty() || accountId.isEmpty() || openBill.isEmpty());

    const QStringList locations{"/sales", "/purchases", "/parties", "/parties?view=dues", "/parties/" + partyId,
                                "/items", "/items/" + itemId, "/money?tab=payments", "/money?tab=expenses",
                                "/money/account/" + accountId, "/pos", "/reports/sales_register",
                                "/reports/stock_summary", "/gst/gstr1", "/gst/eway_json",
                                "/money/payment/new?doc=" + openBill};
    QStringList met;
    for (int width : {1200, 500}) {
        for (const QString& location : locations) {
            SCOPED_TRACE(std::to_string(width) + " " + location.toStdString());
            app.open(width, location, 860);
            QWidget* page = app.page();
            ASSERT_NE(page, nullptr);
            QList<QAbstractItemView*> views = shownViews(page);
            (void)QTest::qWaitFor([&] { AppFixture::settle(); views = shownViews(page); return !views.isEmpty(); }, 3000);
            EXPECT_FALSE(views.isEmpty()) << "no list or table with rows";
            for (QAbstractItemView* v : views) {
                met << v->objectName();
                checkView(v);
            }
        }
    }

    // The party chooser's list, inside the chooser: Tab leaves the list but not the chooser.
    app.open(900, QStringLiteral("/money/payment/new"));
    auto* card = app.find(QStringLiteral("pay_party_card"));
    ASSERT_NE(card, nullptr);
    card->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    ui::Overlay* picker = topOverlay(app);
    ASSERT_NE(picker, nullptr);
    const QList<QAbstractItemView*> lists = shownViews(picker);
    ASSERT_FALSE(lists.isEmpty());
    for (QAbstractItemView* v : lists) {
        met << v->objectName();
        checkView(v);
        EXPECT_TRUE(picker->isAncestorOf(QApplication::focusWidget())) << focusPath();
    }

    for (const char* name : {"pay_bills", "table_view", "doc_list", "items_list", "item_tab_rows", "dues_list",
                             "payments_list", "expenses_tab_list", "account_txns", "pos_items", "gst_doc_picker_list",
                             "picker_list"})
        EXPECT_TRUE(met.contains(QString::fromLatin1(name))) << name << " was not met";
}

} // namespace
