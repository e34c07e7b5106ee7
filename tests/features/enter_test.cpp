// Enter in the whole application, pressed where the keyboard is: on a button reached by Tab it does what
// the button does, and in a field of a small form what the form's main button does; once.
#include "features/appfixture.h"

#include "features/docs/doc_editor_screen.h"
#include "features/items/item_import_dialog.h"
#include "ui/controls/appfield.h"
#include "ui/dialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void type(AppFixture& app, const QString& text)
{
    QApplication::setActiveWindow(app.window.get());
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr) << "nothing has the keyboard";
    QTest::keyClicks(focus, text);
    AppFixture::settle();
}

bool hasKeyboard(const QWidget* w)
{
    QWidget* focus = QApplication::focusWidget();
    return w && focus && (w == focus || w->isAncestorOf(focus));
}

// Tabs from where the keyboard is until it is on (or inside) the widget of that name under `root`;
// false when a whole round of the ring never gets there.
bool tabTo(AppFixture& app, QWidget* root, const QString& name)
{
    for (int i = 0; i < 250; ++i) {
        if (hasKeyboard(root->findChild<QWidget*>(name)))
            return true;
        press(app, Qt::Key_Tab);
    }
    return false;
}

// A shop with a customer and an item in stock.
struct Shop {
    explicit Shop(AppFixture& app) : app(app)
    {
        bizId = app.addBusiness(QStringLiteral("Lakeside Traders"), QStringLiteral("27AAPFU0939F1ZV"), QStringLiteral("9822012345"));
        customerId = app.repo->saveParty(Party{.businessId = bizId, .name = QStringLiteral("Corner Stores"),
                                               .stateCode = QStringLiteral("27")});
        oilId = app.repo->saveItem(Item{.businessId = bizId, .name = QStringLiteral("Sunflower Oil 1L"), .unit = QStringLiteral("BTL"),
                                        .salePrice = 160, .purchasePrice = 130, .taxRate = 5},
                                   OpeningStock{.openingStock = 50});
        AppFixture::settle();
    }
    AppFixture& app;
    QString bizId, customerId, oilId;
};

qint64 documents(const AppFixture& app)
{
    return app.db->scalar(QStringLiteral("SELECT COUNT(*) FROM documents")).toLongLong();
}

// The editor's Save, reached by Tab in either layout, saves the bill once and opens it.
TEST(EnterInTheBillEditor, SaveReachedByTabSavesOnce)
{
    AppFixture app;
    Shop shop(app);
    struct Case {
        const char* name;
        int width;
        const char* save;
    };
    const Case cases[] = {
        {"two columns, the top bar's Save", 1200, "bar_save"},
        {"two columns, the Save under the total", 1200, "save_main"},
        {"one column, the bottom bar's Save", 800, "bottom_save"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app.open(c.width, QStringLiteral("/doc/new?type=sale&party=") + shop.customerId);
        auto* editor = dynamic_cast<docs::DocEditorScreen*>(app.page());
        ASSERT_NE(editor, nullptr);
        editor->model().addItem(*app.repo->item(shop.oilId));
        AppFixture::settle();
        const qint64 before = documents(app);
        ASSERT_TRUE(tabTo(app, editor, QLatin1String(c.save)));
        press(app, Qt::Key_Return);
        EXPECT_EQ(documents(app), before + 1);
        const QString id = app.db->scalar(QStringLiteral("SELECT id FROM documents ORDER BY rowid DESC LIMIT 1")).toString();
        EXPECT_EQ(app.router->location(), QStringLiteral("/doc/") + id);
    }
}

// The line editor commits on Enter in the quantity just typed and on Enter on its "Done" reached by Tab:
// an item's line takes the new quantity, a line made without an item is added once.
TEST(EnterInTheBillEditor, TheLineEditorCommitsOnEnterInTheQuantityOrOnDone)
{
    AppFixture app;
    Shop shop(app);
    app.open(1200, QStringLiteral("/doc/new?type=sale&party=") + shop.customerId);
    auto* editor = dynamic_cast<docs::DocEditorScreen*>(app.page());
    ASSERT_NE(editor, nullptr);

    // The item's line, opened from the keyboard.
    editor->model().addItem(*app.repo->item(shop.oilId));
    AppFixture::settle();
    ASSERT_TRUE(tabTo(app, editor, QStringLiteral("line_item_cell")));
    press(app, Qt::Key_Return);
    ui::Overlay* sheet = topOverlay(app);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(tabTo(app, sheet, QStringLiteral("le_qty")));
    type(app, QStringLiteral("7"));
    press(app, Qt::Key_Return);
    EXPECT_EQ(topOverlay(app), nullptr);
    ASSERT_EQ(editor->model().doc().lines.size(), 1);
    EXPECT_EQ(editor->model().doc().lines[0].qty, 7);

    struct Case {
        const char* name;
        const char* enterOn;
        double qty;
    };
    const Case cases[] = {{"Enter in the quantity", "le_qty", 3}, {"Enter on Done", "le_done", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto lines = editor->model().doc().lines.size();
        auto* addCustom = editor->findChild<QAction*>(QStringLiteral("items_add_custom"));
        ASSERT_NE(addCustom, nullptr);
        addCustom->trigger();
        AppFixture::settle();
        sheet = topOverlay(app);
        ASSERT_NE(sheet, nullptr);
        ASSERT_TRUE(tabTo(app, sheet, QStringLiteral("le_name")));
        press(app, Qt::Key_A, Qt::ControlModifier);
        type(app, QStringLiteral("Packing charge"));
        ASSERT_TRUE(tabTo(app, sheet, QStringLiteral("le_qty")));
        if (c.qty != 1)
            type(app, QString::number(c.qty));
        ASSERT_TRUE(tabTo(app, sheet, QLatin1String(c.enterOn)));
        const QPointer<ui::Overlay> open(sheet);
        press(app, Qt::Key_Return);
        EXPECT_TRUE(!open || open->isFinished());
        ASSERT_EQ(editor->model().doc().lines.size(), lines + 1);
        EXPECT_EQ(editor->model().doc().lines.last().name, QStringLiteral("Packing charge"));
        EXPECT_EQ(editor->model().doc().lines.last().qty, c.qty);
    }
}

// The import's result: Enter on OK, or in the list of rows it opens on, closes it; Enter on Copy copies.
TEST(EnterOnTheImportResult, OkAndTheListCloseAndCopyCopies)
{
    AppFixture app;
    Shop shop(app);
    app.open(1200, QStringLiteral("/items"));
    const items::ImportCounts counts{.added = 2, .noName = 1, .leftOut = {{.row = 4, .name = QString(), .reason = QStringLiteral("no name")}}, .unreadFields = {}};
    struct Case {
        const char* name;
        const char* enterOn;
        bool closes;
    };
    const Case cases[] = {
        {"OK reached by Tab", "import_result_ok", true},
        {"the list it opens on", "import_result_rows", true},
        {"Copy reached by Tab", "import_result_copy", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QGuiApplication::clipboard()->clear();
        const QPointer<ui::Overlay> result = items::showImportResult(app.page(), counts);
        AppFixture::settle();
        ASSERT_NE(result, nullptr);
        ASSERT_TRUE(hasKeyboard(result->findChild<QWidget*>(QStringLiteral("import_result_rows"))));
        ASSERT_TRUE(tabTo(app, result, QLatin1String(c.enterOn)));
        press(app, Qt::Key_Return);
        EXPECT_EQ(!result || result->isFinished(), c.closes);
        EXPECT_EQ(QGuiApplication::clipboard()->text().isEmpty(), c.closes);
        if (result && !result->isFinished())
            press(app, Qt::Key_Escape);
        EXPECT_EQ(topOverlay(app), nullptr);
    }
}

} // namespace
