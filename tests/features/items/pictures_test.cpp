/*
 * Builds a shop with godowns, a batch-tracked syrup whose stock is split across batches and rooms,
 * and a gift kit made of other items. The test photographs the adjust, transfer and assemble
 * dialogs and a page of item display controls. It runs through both languages, both themes and
 * three widths in one window, and the language and theme are global, so the test sets them back to
 * English and light at the end. Each dialog is filled in, shot, and closed with its deferred
 * deletion flushed before the next opens.
 */
#include "items_fixture.h"

#include "core/i18n.h"
#include "features/items/item_widgets.h"
#include "features/items/stock_dialogs.h"
#include "ui/controls/appfield.h"
#include "ui/dialogs.h"
#include "ui/theme.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

// Pictures of the stock dialogs and the item display controls, at 500, 900 and 1200 pixels, light and dark,
// in English and Hindi. With KESTRUNE_SCREENSHOTS set to a folder they are written there as PNG files.
namespace {

struct Shop : ItemsApp {
    Shop()
    {
        // Godowns and batches are switched on so the dialogs show godown and batch choices.
        setSetting("enable_godowns", true);
        setSetting("enable_batch", true);
        // The business's default godown is taken as the main room; the optional is dereferenced
        // without a check.
        main = *repo.defaultGodownId(bizId);
        back = addGodown(QStringLiteral("Back room (first floor)"));
        addGodown(QStringLiteral("Counter"));
        syrup = addItem(QStringLiteral("Cough syrup 100 ml (sugar free, orange flavour)"), 0, 62, QStringLiteral("BTL"));
        // The syrup is saved first and only then marked batch-tracked, by reading it back and
        // saving it again.
        Item s = itemNow(syrup);
        s.trackBatch = true;
        repo.saveItem(s);
        const QString b1 = repo.ensureBatch(bizId, syrup, QStringLiteral("CS2401"), QStringLiteral("2025-03-31"), 110, 95);
        repo.ensureBatch(bizId, syrup, QStringLiteral("CS2409"), QStringLiteral("2031-09-30"), 110, 95);
        // The syrup holds 24 in an early-expiring batch in the main room and 6 without a batch in
        // the back room, 30 in all.
        repo.adjustStock(bizId, syrup, b1, QDate(2024, 5, 1), main, 24, QStringLiteral("Correction"));
        repo.adjustStock(bizId, syrup, std::nullopt, QDate(2024, 5, 1), back, 6, QStringLiteral("Correction"));

        const QString ribbon = addItem(QStringLiteral("Satin ribbon"), 3, 10, QStringLiteral("MTR"));
        const QString box = addItem(QStringLiteral("Kraft gift box, large"), 40, 18);
        // The greeting card does not track stock.
        const QString card = repo.saveItem(Item{.businessId = bizId, .name = QStringLiteral("Greeting card"), .trackStock = false});
        // Components are ribbon 0.75, box 1, card 1, and 2 of an id that names no item, so the
        // assemble dialog shows a missing component.
        kit = repo.saveItem(Item{.businessId = bizId, .name = QStringLiteral("Diwali gift hamper"),
                                 .components = QStringLiteral(R"([{"item_id":"%1","qty":0.75},{"item_id":"%2","qty":1},)"
                                                              R"({"item_id":"%3","qty":1},{"item_id":"gone","qty":2}])")
                                                   .arg(ribbon, box, card)});
    }
    QString main, back, syrup, kit;
};

void shoot(Shop& app, const QString& name)
{
    QCoreApplication::processEvents();
    EXPECT_TRUE(testenv::screenshot(app.window.get(), name)) << name.toStdString();
}

// The dismissed overlay is deleted later, so deferred deletions are flushed now; otherwise the old
// dialog would still be present when the next one opens.
void closeTop(Shop& app)
{
    if (ui::Overlay* o = app.top())
        o->dismiss();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The display controls side by side on a plain page.
QWidget* controlsPage(const Item& product, const Item& service, const QDate& today)
{
    // The page has no parent; the caller gives it one and deletes it.
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    auto* grid = new QGridLayout(page);
    grid->setContentsMargins(24, 24, 24, 24);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(12);
    int col = 0;
    // Three avatar sizes, product in row 0 and service in row 1; col ends at 3, the next free
    // column.
    for (double size : {44.0, 64.0, 76.0}) {
        grid->addWidget(new items::ItemAvatar(product, size), 0, col);
        grid->addWidget(new items::ItemAvatar(service, size), 1, col++);
    }
    QFont base = theme::current().font(12.5);
    // A copy of the product holds 2 against a low-stock level of 5, so it shows as low next to the
    // normal product and the service.
    Item low = product;
    low.stock = 2;
    low.lowStock = 5;
    grid->addWidget(new items::StockText(product, base), 0, col);
    grid->addWidget(new items::StockText(low, base), 1, col);
    grid->addWidget(new items::StockText(service, base), 2, col);
    int row = 3;
    // Against today of 15 Feb 2025, the chips show an expiry today, one in twelve days, one months
    // ahead, one already past, and one that is not a date.
    for (const char* d : {"2025-02-15", "2025-02-27", "2025-04-30", "2025-02-01", "soon"})
        grid->addWidget(new items::ExpiryChip(QString::fromLatin1(d), today), row++, 0, 1, 4, Qt::AlignLeft);
    grid->addWidget(new items::StatBlock(i18n::tr(QStringLiteral("Stock")), QStringLiteral("24 BTL"), {}, true), row, 0, 1, 2);
    grid->addWidget(new items::StatBlock(i18n::tr(QStringLiteral("Stock value")), QStringLiteral("₹1,488"),
                                         theme::argb(theme::fixed::green)), row, 2, 1, 2);
    // The stretch row and column after the last used ones push everything to the top left.
    grid->setRowStretch(row + 1, 1);
    grid->setColumnStretch(col + 1, 1);
    return page;
}

TEST(ItemsPictures, StockDialogsAndControls)
{
    Shop app;
    for (const char* lang : {"en", "hi"}) {
        // The language and theme are global settings, so every look changes them for the whole
        // app.
        i18n::setCurrentLang(QString::fromLatin1(lang));
        for (theme::Mode mode : {theme::Mode::light, theme::Mode::dark}) {
            theme::applyMode(mode);
            const QString look = mode == theme::Mode::light ? QStringLiteral("light") : QStringLiteral("dark");
            for (int width : {500, 900, 1200}) {
                SCOPED_TRACE(width);
                app.window->resize(width, 820);
                const QString tag = QStringLiteral("%1-%2-%3").arg(width).arg(look, QString::fromLatin1(lang));

                ui::Overlay* d = items::showAdjustStockDialog(app.window.get(), *app.state, app.itemNow(app.syrup), {});
                app.choose(d, QStringLiteral("adjust_reason"), QStringLiteral("Damaged")); // turns the switch to reduce
                // 32 is more than the 30 the syrup holds in all.
                app.type(d, QStringLiteral("adjust_qty"), QStringLiteral("32"));
                app.type(d, QStringLiteral("adjust_note"), QStringLiteral("Carton fell from the shelf"));
                shoot(app, QStringLiteral("items-adjust-") + tag);
                closeTop(app);

                d = items::showTransferDialog(app.window.get(), *app.state, app.itemNow(app.syrup), {});
                // 30 is the whole of the syrup's stock across both rooms.
                app.type(d, QStringLiteral("transfer_qty"), QStringLiteral("30"));
                shoot(app, QStringLiteral("items-transfer-") + tag);
                closeTop(app);

                d = items::showAssembleDialog(app.window.get(), *app.state, app.itemNow(app.kit), {});
                QTest::qWait(20); // the quantity takes the focus and selects its "1"
                shoot(app, QStringLiteral("items-assemble-opening-") + tag);
                app.type(d, QStringLiteral("assemble_qty"), QStringLiteral("5"));
                shoot(app, QStringLiteral("items-assemble-") + tag);
                closeTop(app);

                // The page covers the window for its shot and is deleted straight after, before
                // the next look.
                auto* page = controlsPage(app.itemNow(app.syrup),
                                          Item{.name = QStringLiteral("Home delivery"), .type = QStringLiteral("service")},
                                          QDate(2025, 2, 15));
                page->setParent(app.window.get());
                page->setGeometry(app.window->rect());
                page->show();
                shoot(app, QStringLiteral("items-controls-") + tag);
                delete page;
            }
        }
    }
    // Puts the global language and theme back for any test that runs after this one.
    i18n::setCurrentLang(QStringLiteral("en"));
    theme::applyMode(theme::Mode::light);
}

} // namespace
