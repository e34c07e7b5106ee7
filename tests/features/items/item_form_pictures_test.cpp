#include "features/appfixture.h"

#include "features/items/item_form_screen.h"
#include "ui/controls/appfield.h"
#include "ui/controls/apppage.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

// Pictures of the item form: a new product with every section open and its margin, a service, a
// batch-tracked item and a kit being edited, at three widths, light and dark, English and Hindi. The
// window is tall enough to show the whole form. With KESTRUNE_SCREENSHOTS set to a folder they are
// written there as PNG files; otherwise only drawn.
namespace {

void shoot(AppFixture& app, const QString& name)
{
    AppFixture::settle();
    EXPECT_TRUE(testenv::screenshot(app.window.get(), name)) << name.toStdString();
}

void type(AppFixture& app, const char* field, const QString& text)
{
    if (auto* f = app.page()->findChild<AppField*>(QString::fromLatin1(field)))
        f->setText(text);
}

void click(AppFixture& app, const char* name)
{
    if (auto* b = app.page()->findChild<QAbstractButton*>(QString::fromLatin1(name)))
        b->click();
    AppFixture::settle();
}

TEST(ItemFormPictures, ProductServiceBatchAndKit)
{
    for (const char* lang : {"en", "hi"}) {
        for (int themeMode : {1, 2}) {
            for (int width : {500, 900, 1200}) {
                const QString look = QStringLiteral("%1-%2-%3").arg(width).arg(themeMode == 1 ? "light" : "dark").arg(lang);
                SCOPED_TRACE(look.toStdString());
                AppFixture app({.themeMode = themeMode, .lang = QString::fromLatin1(lang)});
                const QString biz = app.addBusiness(QStringLiteral("Kirana Mart"), QStringLiteral("27AAPFU0939F1ZV"));
                Business b = *app.repo->business(biz);
                b.settings.insert(QStringLiteral("enable_batch"), true);
                b.settings.insert(QStringLiteral("enable_serial"), true);
                app.repo->saveBusiness(b);
                app.state->businessId().select(biz);
                const QString sugar = app.repo->saveItem(Item{.businessId = biz, .name = QStringLiteral("Sugar 1kg"),
                                                              .unit = QStringLiteral("KGS"), .salePrice = 48});
                const QString tea = app.repo->saveItem(Item{.businessId = biz, .name = QStringLiteral("Assam tea 250g"),
                                                            .salePrice = 120});
                const QString kit = app.repo->saveItem(
                    Item{.businessId = biz, .name = QStringLiteral("Diwali gift hamper"), .code = QStringLiteral("HAMPER"),
                         .salePrice = 499, .purchasePrice = 380,
                         .components = QStringLiteral("[{\"item_id\":\"%1\",\"qty\":2},{\"item_id\":\"%2\",\"qty\":1}]")
                                           .arg(sugar, tea)},
                    {.openingStock = 6});

                // Tall enough for the whole form: one column below 600.
                const int tall = width < 600 ? 3600 : 2600;
                app.open(width, QStringLiteral("/items/new"), tall);
                type(app, "item_form_name", QStringLiteral("Basmati rice 5kg"));
                type(app, "item_form_sale", QStringLiteral("118"));
                type(app, "item_form_purchase", QStringLiteral("80"));
                type(app, "item_form_mrp", QStringLiteral("120"));
                type(app, "item_form_opening", QStringLiteral("10"));
                click(app, "item_form_more_toggle");
                shoot(app, QStringLiteral("item-form-product-") + look);

                click(app, "segment_service");
                shoot(app, QStringLiteral("item-form-service-") + look);

                app.router->go(QStringLiteral("/items/new?name=Cough%20syrup"));
                AppFixture::settle();
                click(app, "item_form_track_batch");
                type(app, "item_form_batch_no", QStringLiteral("B1"));
                type(app, "item_form_sale", QStringLiteral("100"));
                type(app, "item_form_purchase", QStringLiteral("97"));
                shoot(app, QStringLiteral("item-form-batch-") + look);

                app.router->go(QStringLiteral("/items/") + kit + QStringLiteral("/edit"));
                AppFixture::settle();
                shoot(app, QStringLiteral("item-form-kit-") + look);
                // The end of the form in an ordinary window: the kit parts and the save buttons.
                app.resize(width, 860);
                if (auto* page = app.page()->findChild<AppPage*>())
                    page->scrollArea()->verticalScrollBar()->setValue(page->scrollArea()->verticalScrollBar()->maximum());
                shoot(app, QStringLiteral("item-form-kit-end-") + look);

                app.router->go(QStringLiteral("/items/new"));
                shoot(app, QStringLiteral("item-form-window-") + look);
            }
        }
    }
}

// Pictures of the new item form after Page Down from its name, in a window 700 high, at three widths,
// light and dark, in English and Hindi: the page the key turns to and the field the keyboard lands on.
TEST(ItemFormPictures, AfterPageDown)
{
    for (const char* lang : {"en", "hi"}) {
        for (int themeMode : {1, 2}) {
            for (int width : {500, 900, 1200}) {
                const QString look = QStringLiteral("%1-%2-%3").arg(width).arg(themeMode == 1 ? "light" : "dark").arg(lang);
                SCOPED_TRACE(look.toStdString());
                AppFixture app({.themeMode = themeMode, .lang = QString::fromLatin1(lang)});
                app.addBusiness(QStringLiteral("Kirana Mart"), QStringLiteral("27AAPFU0939F1ZV"));
                app.open(width, QStringLiteral("/items/new"), 700);
                type(app, "item_form_name", QStringLiteral("Basmati rice 5kg"));
                if (auto* name = app.page()->findChild<AppField*>(QStringLiteral("item_form_name")))
                    if (auto* line = name->findChild<QLineEdit*>())
                        line->setFocus(Qt::TabFocusReason);
                AppFixture::settle();
                press(app, Qt::Key_PageDown);
                shoot(app, QStringLiteral("item-form-page-down-") + look);
                press(app, Qt::Key_PageDown);
                shoot(app, QStringLiteral("item-form-page-down-2-") + look);
            }
        }
    }
}

} // namespace
