#include "data/shopsetup.h"
#include "features/appfixture.h"
#include "features/settings/invoicesection.h"

#include <QTest>

#include <gtest/gtest.h>

// Pictures of the invoice settings with their sample bill, the feature switches, the godowns and the
// categories. With KESTRUNE_SCREENSHOTS set to a folder they are written there as PNG files.
namespace {

void shoot(QWidget* window, const QString& name)
{
    AppFixture::settle();
    EXPECT_TRUE(testenv::screenshot(window, name)) << name.toStdString();
}

TEST(ShopSettingsScreenshots, InvoiceFeaturesGodownsAndCategories)
{
    for (const char* lang : {"en", "hi"}) {
        for (int mode : {1, 2}) {
            const QString tag = QStringLiteral("%1-%2").arg(mode == 1 ? "light" : "dark", lang);
            AppFixture app({.themeMode = mode, .lang = QString::fromLatin1(lang)});
            const QString biz = app.addBusiness(QStringLiteral("Sharma General Store"), QStringLiteral("27AAPFU0939F1ZV"),
                                                QStringLiteral("98765 43210"));
            app.repo->saveGodown(Godown{.businessId = biz, .name = QStringLiteral("Back room"),
                                        .address = QStringLiteral("Behind the shop, Station Road")});
            shopsetup::addCategory(app.repo->db(), biz, shopsetup::CategoryKind::items, QStringLiteral("Dairy"));
            shopsetup::addCategory(app.repo->db(), biz, shopsetup::CategoryKind::items, QStringLiteral("Biscuits"));
            app.repo->saveItem(Item{.businessId = biz, .name = "Milk", .category = QStringLiteral("Dairy")});
            // A sales prefix whose numbers outgrow the 16 characters of a GST invoice number, so the note shows.
            JsonMap prefix;
            prefix.insert(QStringLiteral("prefix_sale"), QStringLiteral("SHARMA/24-25"));
            app.repo->updateSettings(biz, prefix);
            for (int width : {500, 900, 1200}) {
                SCOPED_TRACE(width);
                app.open(width, QStringLiteral("/settings/invoice"), 1400);
                auto* section = app.find<settings::InvoiceSection>(QStringLiteral("invoice_section"));
                ASSERT_NE(section, nullptr);
                EXPECT_TRUE(QTest::qWaitFor([section] { return !section->previewView()->busy(); }, 20000));
                shoot(app.window.get(), QStringLiteral("invoice-settings-%1-%2").arg(width).arg(tag));
            }
            app.open(500, QStringLiteral("/settings/invoice"), 3200); // the whole form down to "Save"
            shoot(app.window.get(), QStringLiteral("invoice-settings-500-tall-%1").arg(tag));
            for (const char* key : {"features", "godowns", "categories"}) {
                for (int width : {500, 1200}) {
                    app.open(width, QStringLiteral("/settings/") + QString::fromLatin1(key), 900);
                    shoot(app.window.get(), QStringLiteral("%1-%2-%3").arg(QString::fromLatin1(key)).arg(width).arg(tag));
                }
            }
        }
    }
}

} // namespace
