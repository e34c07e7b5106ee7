// Short messages as the owner sees them, in the whole application: a toast never lies over the control
// the keyboard is on nor over the page's own action buttons, and it goes with the page it was raised on.
#include "features/appfixture.h"

#include "features/docs/doc_editor_screen.h"
#include "ui/guard.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Shows every message as a toast in the window (the fixture collects the action guard's instead).
struct ToastsShown {
    ToastsShown() : collect(ui::setMessageSink({})) {}
    ~ToastsShown() { ui::setMessageSink(collect); }
    ui::MessageSink collect;
};

QRect inWindow(const QWidget* w)
{
    return {w->mapTo(w->window(), QPoint(0, 0)), w->size()};
}

QWidget* shownToast(const AppFixture& app)
{
    auto* toast = app.find<QWidget>(QStringLiteral("toast"));
    return toast && toast->isVisible() ? toast : nullptr;
}

QString toastText(const AppFixture& app)
{
    const QWidget* toast = shownToast(app);
    const auto* text = toast ? toast->findChild<QLabel*>(QStringLiteral("toast_text")) : nullptr;
    return text ? text->text() : QString();
}

std::string where(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// A shop with Charger 20W sold 5 to Corner Stores and taken back 3 on CN-1 and 2 on CN-2.
struct ChargerShop {
    AppFixture app;
    QString biz;
    QString sale;

    explicit ChargerShop(const AppFixture::Options& options = {}) : app(options)
    {
        biz = app.addBusiness(QStringLiteral("Lakeside Traders"), QStringLiteral("27AAPFU0939F1ZV"));
        const QString customer = app.repo->saveParty(Party{.businessId = biz, .name = QStringLiteral("Corner Stores"),
                                                           .stateCode = QStringLiteral("27")});
        const QString charger = app.repo->saveItem(Item{.businessId = biz, .name = QStringLiteral("Charger 20W"),
                                                        .salePrice = 500, .purchasePrice = 350},
                                                   OpeningStock{.openingStock = 20});
        Doc doc = app.repo->newDoc(biz, DocType::sale);
        doc.partyId = customer;
        doc.partyName = QStringLiteral("Corner Stores");
        doc.lines = {DocLine{.itemId = charger, .name = QStringLiteral("Charger 20W"), .qty = 5,
                             .unit = QStringLiteral("PCS"), .rate = 500}};
        sale = app.repo->saveDoc(doc);
        for (const double qty : {3.0, 2.0}) {
            Doc note = app.repo->deriveDoc(sale, QStringLiteral("return"));
            note.lines[0].qty = qty;
            app.repo->saveDoc(note);
        }
        AppFixture::settle();
    }

    // The bill opened in its editor at the width, lowered to 4 and saved with Ctrl+S: refused. Null when
    // the editor did not open.
    docs::DocEditorScreen* refusedEdit(int width)
    {
        app.open(width, QStringLiteral("/doc/") + sale + QStringLiteral("/edit"), 700);
        auto* editor = dynamic_cast<docs::DocEditorScreen*>(app.page());
        if (!editor)
            return nullptr;
        editor->model().setLineQty(0, 4);
        AppFixture::settle();
        press(app, Qt::Key_S, Qt::ControlModifier);
        return editor;
    }
};

// The bill of 5 edited to 4 and saved with Ctrl+S is refused: the card keeps the reason with each
// return's "Open" a Tab away, and the refusal's toast shows meanwhile. With the keyboard on the card,
// on "Open Credit Note CN-1" and on "Open Credit Note CN-2", neither button lies under the toast, nor
// does the control the keyboard is on; the editor's bar of actions stays free too.
TEST(Toast, ARefusedSavesMessageLeavesTheCardsButtonsFree)
{
    for (const int width : {500, 1200}) {
        SCOPED_TRACE(width);
        ChargerShop shop;
        AppFixture& app = shop.app;
        const ToastsShown shown;
        docs::DocEditorScreen* editor = shop.refusedEdit(width);
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(toastText(app).startsWith(QStringLiteral("Could not save: This bill would keep 4 of Charger 20W")))
            << toastText(app).toStdString();
        auto* card = editor->findChild<QWidget*>(QStringLiteral("doc_editor_refusal"));
        ASSERT_NE(card, nullptr);
        const QList<QPushButton*> opens = card->findChildren<QPushButton*>(QStringLiteral("refusal_open"));
        ASSERT_EQ(opens.size(), 2);
        for (const int step : {0, 1, 2}) {
            SCOPED_TRACE(step == 0 ? "the keyboard on the card" : step == 1 ? "on CN-1" : "on CN-2");
            if (step > 0) {
                press(app, Qt::Key_Tab);
                ASSERT_EQ(app.window->focusWidget(), opens[step - 1]);
            }
            QWidget* toast = shownToast(app);
            ASSERT_NE(toast, nullptr);
            const QRect message = inWindow(toast);
            EXPECT_TRUE(app.window->rect().contains(message)) << where(message);
            for (QPushButton* open : opens) {
                EXPECT_FALSE(message.intersects(inWindow(open)))
                    << open->text().toStdString() << " at " << where(inWindow(open)) << ", toast at " << where(message);
            }
            // The window's own: the offscreen platform may have let the window go inactive since the last key.
            QWidget* focus = app.window->focusWidget();
            ASSERT_NE(focus, nullptr);
            EXPECT_FALSE(message.intersects(inWindow(focus))) << focusPath();
            for (const char* bar : {"doc_editor_bottom_bar", "app_bar"}) {
                auto* w = editor->findChild<QWidget*>(QString::fromLatin1(bar));
                if (w && w->isVisible()) {
                    EXPECT_FALSE(message.intersects(inWindow(w))) << bar;
                }
            }
        }
        editor->model().setDirty(false);
    }
}

// A message goes with the page it was raised on. An action that leaves its page (a save that opens
// what it saved, a save that closes the form) leaves it with the page it opened; once the owner moves
// on from there, it goes. Then, on the counter, F9 on an empty bill says "Add items first" away from
// "Save sale (F9)" and from the keyboard's control.
TEST(Toast, AMessageGoesWithItsPageAndLeavesTheCountersSaveFree)
{
    struct Case {
        const char* name;
        const char* from;       // the page below the form
        const char* form;
        const char* field;      // typed into before the save; none: saved as it is
        const char* message;
        bool leaves;            // the save leaves the form
        const char* to;
    };
    const Case cases[] = {
        {"item saved, then the counter", "/items", "/items/new", "item_form_name", "Item saved", true, "/pos"},
        {"a refused expense, then a new bill", "/money", "/money/expense/new", nullptr, "Choose a category", false,
         "/doc/new?type=sale"},
    };
    for (const int width : {500, 1200}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width));
            AppFixture app;
            app.addBusiness(QStringLiteral("Lakeside Traders"));
            app.open(width, QString::fromLatin1(c.from), 800);
            app.router->push(QString::fromLatin1(c.form));
            AppFixture::settle();
            QWidget* form = app.page();
            if (c.field) {
                auto* name = app.find<QWidget>(QString::fromLatin1(c.field))->findChild<QLineEdit*>();
                ASSERT_NE(name, nullptr);
                name->setFocus(Qt::TabFocusReason);
                QTest::keyClicks(name, QStringLiteral("Pencil"));
            }
            press(app, Qt::Key_S, Qt::ControlModifier);
            EXPECT_EQ(toastText(app), QString::fromLatin1(c.message));
            EXPECT_EQ(app.page() != form, c.leaves);

            app.router->push(QString::fromLatin1(c.to));
            AppFixture::settle();
            EXPECT_EQ(shownToast(app), nullptr) << toastText(app).toStdString();
            EXPECT_EQ(app.find<QWidget>(QStringLiteral("toast")), nullptr);
            if (QByteArray(c.to) != "/pos")
                continue;

            // On the counter.
            auto* save = app.page()->findChild<QWidget*>(QStringLiteral("pos_complete"));
            ASSERT_NE(save, nullptr);
            press(app, Qt::Key_F9);
            EXPECT_EQ(toastText(app), QStringLiteral("Add items first"));
            QWidget* toast = shownToast(app);
            ASSERT_NE(toast, nullptr);
            const QRect message = inWindow(toast);
            // A control with the keyboard stays free (the counter itself may hold it, under everything).
            QWidget* focus = app.window->focusWidget();
            if (focus && focus != app.page()) {
                EXPECT_FALSE(message.intersects(inWindow(focus))) << focusPath();
            }
            for (const char* name : {"pos_complete", "pos_cart_bar"}) {
                auto* w = app.page()->findChild<QWidget*>(QString::fromLatin1(name));
                if (w && w->isVisible()) {
                    EXPECT_FALSE(message.intersects(inWindow(w)))
                        << name << " at " << where(inWindow(w)) << ", toast at " << where(message);
                }
            }
        }
    }
}

// Pictures of a toast beside the keyboard: the refused edit with the keyboard on "Open Credit Note
// CN-2", and the counter's "Add items first", at three widths, light and dark, in English and Hindi.
// Drawn only for a person to look at (KESTRUNE_SCREENSHOTS set).
TEST(ToastScreenshots, BesideTheKeyboardAtThreeWidths)
{
    if (qEnvironmentVariableIsEmpty("KESTRUNE_SCREENSHOTS"))
        GTEST_SKIP() << "pictures only";
    for (const QString& lang : {QStringLiteral("en"), QStringLiteral("hi")}) {
        const QString tail = lang == u"en" ? QString() : u'-' + lang;
        for (const int mode : {1, 2}) {
            const QString look = (mode == 1 ? QStringLiteral("light") : QStringLiteral("dark")) + tail;
            for (const int width : {500, 900, 1200}) {
                SCOPED_TRACE(width);
                {
                    ChargerShop shop(AppFixture::Options{.themeMode = mode, .lang = lang});
                    AppFixture& app = shop.app;
                    const ToastsShown shown;
                    docs::DocEditorScreen* editor = shop.refusedEdit(width);
                    ASSERT_NE(editor, nullptr);
                    press(app, Qt::Key_Tab);
                    press(app, Qt::Key_Tab);
                    EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("toast-refusal-%1-%2").arg(width).arg(look)));
                    editor->model().setDirty(false);
                }
                AppFixture app(AppFixture::Options{.themeMode = mode, .lang = lang});
                app.addBusiness(QStringLiteral("Lakeside Traders"));
                app.open(width, QStringLiteral("/pos"), 700);
                press(app, Qt::Key_F9);
                EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("toast-counter-%1-%2").arg(width).arg(look)));
            }
        }
    }
}

} // namespace
