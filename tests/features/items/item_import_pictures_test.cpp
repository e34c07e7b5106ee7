/*
 * Takes pictures of the item-import dialogs for every language, theme and width. Each combination
 * builds a fresh AppFixture with its own theme and language and opens it with a business present.
 * It then shows the dialogs one after another: the "Import items" dialog, the mapping dialog at
 * its top and, when it scrolls, at its end, a work dialog with its bar part way, and a result with
 * many rows left out. Each picture goes to testenv::screenshot, which must report success.
 * closeAll between pictures leaves one dialog on screen at a time.
 */
#include "features/appfixture.h"
#include "support/testenv.h"

#include "core/i18n.h"
#include "core/i18n_messages.h"
#include "features/items/item_import_dialog.h"
#include "ui/backgroundwrite.h"
#include "ui/dialogs.h"
#include "ui/theme.h"

#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

// Pictures of the "Import items" dialog, the column-matching dialog, the dialog the import runs under and
// the result that lists the rows left out, at three widths, light and dark,
// English and Hindi. With KESTRUNE_SCREENSHOTS set to a folder they are written there as PNG files.
namespace {

void closeAll(QWidget* window)
{
    // Dismisses every open overlay, then settles so the dismissals have taken effect before the
    // next dialog is shown.
    for (ui::Overlay* overlay : ui::openOverlays(window))
        overlay->dismiss();
    AppFixture::settle();
}

TEST(ItemImportPictures, ImportAndMatchColumnsDialogs)
{
    for (const char* lang : {"en", "hi"}) {
        for (int themeMode : {1, 2}) {
            for (int width : {500, 900, 1200}) {
                // Names each picture by width, theme and language, for example "500-light-en", so
                // the 12 combinations never overwrite each other.
                const QString name = QStringLiteral("%1-%2-%3").arg(width).arg(themeMode == 1 ? "light" : "dark").arg(lang);
                SCOPED_TRACE(name.toStdString());
                AppFixture app({.themeMode = themeMode, .lang = QString::fromLatin1(lang)});
                app.addBusiness(QStringLiteral("Test Traders"));
                app.open(width, QStringLiteral("/"), 860);
                items::importItemsFlow(app.window.get(), *app.state, *app.files);
                AppFixture::settle();
                EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("item-import-") + name));
                closeAll(app.window.get());

                // The headings include an empty one and a long one, and the sample has one cell
                // fewer than the headings, so the last column shows without a sample. The empty
                // callback means nothing reads the answer.
                items::showItemMapping(app.window.get(),
                                       {"Item Name", "SKU", "", "Selling Price", "Purchase Rate With A Long Heading", "MRP",
                                        "GST %", "Opening Stock", "Unit"},
                                       {"Tata Salt Iodised 1 kg pouch", "TS-1", "2501", "28", "24", "28", "0.05", "50"},
                                       {});
                AppFixture::settle();
                EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("item-mapping-") + name));
                // The picture of the end is taken only when the mapping dialog has its scroll
                // area; scrolling to the maximum shows the last fields.
                if (auto* scroll = app.window->findChild<QScrollArea*>(QStringLiteral("mapping_scroll"))) {
                    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                    AppFixture::settle();
                    EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("item-mapping-end-") + name));
                }
                closeAll(app.window.get());

                ui::Overlay* work = ui::showWorkDialog(app.window.get(), i18n::tr(QStringLiteral("Importing items…")));
                auto* bar = work->findChild<QProgressBar*>(QStringLiteral("work_progress"));
                ASSERT_NE(bar, nullptr);
                // A range of 0 to 1000 with value 400 draws the bar 40 % full.
                bar->setRange(0, 1000);
                bar->setValue(400);
                AppFixture::settle();
                EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("item-import-progress-") + name));
                closeAll(app.window.get());

                // More rows left out than the list shows at once, one with a long name.
                items::ImportCounts counts{.added = 41, .updated = 3, .skipped = 2, .noName = 1, .refused = 11, .unreadFields = {}};
                // The row without a name has an empty name; the other 11 rows sit at rows 7, 10
                // and so on up to 37. Odd i gets the "7% is not a GST rate" reason and even i the
                // "not a number" one, and i == 1 carries the long name.
                counts.leftOut.append({.row = 4, .name = QString(), .reason = i18n::trMessage(QStringLiteral("No name"))});
                for (int i = 0; i < 11; ++i)
                    counts.leftOut.append(
                        {.row = 7 + 3 * i,
                         .name = i == 1 ? QStringLiteral("Kashmiri Mongra Saffron Premium Grade A 1 g…")
                                        : QStringLiteral("Toor dal loose %1").arg(i + 1),
                         .reason = i18n::trMessage(i % 2 ? QStringLiteral("7% is not a GST rate")
                                                         : QStringLiteral("GST % is not a number"))});
                items::showImportResult(app.window.get(), counts);
                AppFixture::settle();
                EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("item-import-result-") + name));
                closeAll(app.window.get());
            }
        }
    }
}

} // namespace
