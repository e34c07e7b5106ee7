/*
 * Seeds a business with three items and opens the labels route on them, then photographs the
 * screen in each look. The first test builds a fresh application for every language, theme and
 * width. It shoots the settings, the preview tab on narrow windows, the roll layout and the route
 * with no ids. The second test picks each of the five layouts in turn and shares the sheet through
 * the fake file panels. It then renders each saved PDF to an image with pdftoppm.
 */
#include "features/appfixture.h"

#include "features/items/labels_screen.h"
#include "services/pdf_test_tools.h"
#include "ui/controls/choicefield.h"
#include "ui/controls/pdfpages.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

// Pictures of the label sheet with three items (one of them batch-tracked) at three widths, light and
// dark, English and Hindi, and of the PDFs it prints on an A4 sheet and on a roll. With
// KESTRUNE_SCREENSHOTS set to a folder they are written there as PNG files; otherwise only drawn.
namespace {

// Polls up to 300 times at 20 ms, so about six seconds. It then settles whether or not the preview
// is still busy, with no check that the drawing finished.
void waitForPreview(items::LabelsScreen* screen)
{
    for (int i = 0; i < 300 && screen->preview()->busy(); ++i)
        QTest::qWait(20);
    AppFixture::settle();
}

// Qt emits activated only when a user picks an entry, so after setting the index the helper emits
// it itself, as a real pick would.
void chooseLayout(AppFixture& app, int index)
{
    QComboBox* combo = app.find<ChoiceField>(QStringLiteral("labels_layout"))->combo();
    combo->setCurrentIndex(index);
    Q_EMIT combo->activated(index);
    AppFixture::settle();
}

// Settles first so that pending layout and painting are done before the window is captured; the
// picture name is printed if the capture fails.
void shoot(AppFixture& app, const QString& name)
{
    AppFixture::settle();
    EXPECT_TRUE(testenv::screenshot(app.window.get(), name)) << name.toStdString();
}

// Returns the ids in the order rice, syrup, soap. The syrup is batch-tracked and opens with stock
// in a named batch with an expiry, so its row shows a batch. Rice opens with 12.7, which tests a
// fractional stock.
QStringList seed(AppFixture& app)
{
    const QString biz = app.addBusiness(QStringLiteral("Sharma General Store"), QStringLiteral("27AAPFU0939F1ZV"));
    QStringList ids;
    Item rice{.businessId = biz, .name = QStringLiteral("India Gate Basmati Rice Classic 5kg"), .barcode = QStringLiteral("8901234567890"),
              .salePrice = 649, .mrp = 720, .taxRate = 5};
    ids << app.repo->saveItem(rice, {.openingStock = 12.7});
    Item syrup{.businessId = biz, .name = QStringLiteral("Cough syrup 100ml"), .code = QStringLiteral("ITM-0002"), .salePrice = 95,
               .mrp = 110, .taxRate = 12, .trackBatch = true};
    syrup.id = app.repo->saveItem(syrup, {.openingStock = 6, .batchNo = QStringLiteral("B2407"), .expiry = QStringLiteral("2026-07-31")});
    ids << syrup.id;
    Item soap{.businessId = biz, .name = QStringLiteral("Neem soap"), .barcode = QStringLiteral("2000000000015"), .salePrice = 38,
              .mrp = 40, .taxRate = 18};
    ids << app.repo->saveItem(soap, {.openingStock = 3});
    return ids;
}

TEST(LabelsPictures, SheetAtThreeWidthsInBothThemesAndLanguages)
{
    // 2 languages × 2 themes × 3 widths give 12 looks, each in a new AppFixture so no state
    // carries from one look to the next.
    for (const char* lang : {"en", "hi"}) {
        for (int themeMode : {1, 2}) {
            for (int width : {500, 900, 1200}) {
                // themeMode 1 is named light and 2 dark, giving names such as "500-light-en".
                const QString look = QStringLiteral("%1-%2-%3").arg(width).arg(themeMode == 1 ? "light" : "dark").arg(lang);
                SCOPED_TRACE(look.toStdString());
                AppFixture app({.themeMode = themeMode, .lang = QString::fromLatin1(lang)});
                const QStringList ids = seed(app);
                app.open(width, QStringLiteral("/items/labels?ids=") + ids.join(u','), 860);
                auto* screen = dynamic_cast<items::LabelsScreen*>(app.page());
                ASSERT_NE(screen, nullptr);
                waitForPreview(screen);
                shoot(app, QStringLiteral("labels-") + look);
                // The tab bar is visible only on narrow windows. There the preview sits on the
                // second tab and needs its own shot, and the first tab is restored afterwards.
                if (auto* tabs = app.find<QTabBar>(QStringLiteral("labels_tabs")); tabs && tabs->isVisible()) {
                    tabs->setCurrentIndex(1);
                    shoot(app, QStringLiteral("labels-preview-") + look);
                    tabs->setCurrentIndex(0);
                }
                // Index 3 is a roll layout, so the next shots show the roll preview, on its tab
                // when tabs are showing.
                chooseLayout(app, 3);
                waitForPreview(screen);
                if (auto* tabs = app.find<QTabBar>(QStringLiteral("labels_tabs")); tabs && tabs->isVisible())
                    tabs->setCurrentIndex(1);
                shoot(app, QStringLiteral("labels-roll-") + look);

                // The route without ids opens the sheet with no rows.
                app.router->go(QStringLiteral("/items/labels"));
                shoot(app, QStringLiteral("labels-empty-") + look);
            }
        }
    }
}

TEST(LabelsPictures, ThePdfsOnASheetAndOnARoll)
{
    if (!pdftools::has(QStringLiteral("pdftoppm")))
        GTEST_SKIP() << "pdftoppm is not installed";
    AppFixture app;
    const QStringList ids = seed(app);
    app.open(1200, QStringLiteral("/items/labels?ids=") + ids.join(u','));
    auto* screen = dynamic_cast<items::LabelsScreen*>(app.page());
    ASSERT_NE(screen, nullptr);
    const QString folder = qEnvironmentVariable("KESTRUNE_SCREENSHOTS");
    // The fixture's file service is the fake, so the test can choose where the next save lands.
    auto& panels = static_cast<platform::fakes::FakeFilePanels&>(*app.services.files);
    for (int layout = 0; layout < 5; ++layout) {
        chooseLayout(app, layout);
        const QString key = screen->sheet().layout();
        // Each PDF is named after its layout key, so the five saves do not overwrite one another.
        panels.nextSavePath = app.dir.path() + QStringLiteral("/") + key + QStringLiteral(".pdf");
        screen->share();
        QFile file(panels.nextSavePath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << key.toStdString();
        // Roll pages are a single small label, so they are rendered at 300 dpi, while the whole A4
        // sheet is rendered at 80.
        const QImage page = pdftools::render(file.readAll(), key.startsWith(u"roll") ? 300 : 80);
        ASSERT_FALSE(page.isNull());
        // Images are written only when the environment names a folder, which is created if
        // missing; otherwise each render is only checked to be non-null.
        if (!folder.isEmpty()) {
            QDir().mkpath(folder);
            EXPECT_TRUE(page.save(folder + QStringLiteral("/labels-pdf-") + key + QStringLiteral(".png")));
        }
    }
}

} // namespace
