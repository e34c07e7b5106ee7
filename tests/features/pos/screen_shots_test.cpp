/*
 * Draws the counter at five widths around its layout breakpoints: light and dark in English, light
 * in Hindi. Each picture shows a stocked catalogue, two categories, an empty held bill and a bill
 * of several lines, one of them discounted. Settings and items are written once. Each pass opens
 * the screen, fills the bill through the controller, emits changed() so the screen redraws, and
 * captures pictures through testenv::screenshot. It then closes the bills and routes home.
 * Language and theme are set back to English and light at the end.
 */
#include "screenfixture.h"

#include "core/i18n.h"
#include "support/testenv.h"
#include "ui/theme.h"

#include <QCoreApplication>

// Pictures of the counter screen at each layout width, light and dark, English and Hindi, with a bill
// of several lines. With KESTRUNE_SCREENSHOTS set to a folder they are written there as PNG files;
// otherwise only drawn.
namespace {

class PosScreenShots : public PosScreenTest {};

TEST_F(PosScreenShots, CounterAtEachWidth)
{
    setSettings({{"enable_batch", true}, {"enable_serial", true}});
    app.repo->addCategory(bizId, QStringLiteral("Grocery"));
    app.repo->addCategory(bizId, QStringLiteral("Personal care"));
    const Item rice = stocked(Item{.name = QStringLiteral("Basmati rice 5 kg"), .category = QStringLiteral("Grocery"),
                                   .unit = QStringLiteral("BAG"), .salePrice = 640, .purchasePrice = 560, .taxRate = 5,
                                   .lowStock = 4}, 6);
    const Item soap = stocked(Item{.name = QStringLiteral("Sandal soap 125 g (pack of 4)"), .category = QStringLiteral("Personal care"),
                                   .salePrice = 180, .purchasePrice = 150, .taxRate = 18}, 40);
    const Item oil = stocked(Item{.name = QStringLiteral("Mustard oil 1 L"), .category = QStringLiteral("Grocery"),
                                  .unit = QStringLiteral("BTL"), .salePrice = 165, .purchasePrice = 140, .taxRate = 5}, 1);
    stocked(Item{.name = QStringLiteral("Tea 250 g"), .category = QStringLiteral("Grocery"), .salePrice = 120, .taxRate = 5}, 0);
    stocked(Item{.name = QStringLiteral("Home delivery"), .type = QStringLiteral("service"), .salePrice = 40, .taxRate = 18});
    // A held bill with an empty line list gives the strip one held chip.
    JsonMap held;
    held.insert(QStringLiteral("lines"), QVariantList{});
    app.repo->holdBill(bizId, QStringLiteral("Mrs Iyer"), held);
    // Fourteen notebooks priced 20 + 5i, from 25 to 90, fill the item grid.
    for (int i = 1; i <= 14; ++i)
        stocked(Item{.name = QStringLiteral("Notebook %1 pages").arg(i * 40), .salePrice = 20.0 + i * 5, .taxRate = 12}, 25);

    for (const char* lang : {"en", "hi"}) {
        i18n::setCurrentLang(QString::fromLatin1(lang));
        for (theme::Mode mode : {theme::Mode::light, theme::Mode::dark}) {
            // Hindi is drawn in light only, giving three language-and-theme passes of five widths
            // each.
            if (QString::fromLatin1(lang) == u"hi" && mode == theme::Mode::dark)
                continue;
            theme::applyMode(mode);
            const QString look = mode == theme::Mode::light ? QStringLiteral("light") : QStringLiteral("dark");
            // The widths sit either side of the 840 and 1280 layout breakpoints.
            for (int width : {500, 839, 840, 1200, 1280}) {
                SCOPED_TRACE(width);
                pos::PosScreen* s = open(width, 820);
                ASSERT_NE(s, nullptr);
                pos::PosController& c = s->controller();
                const QString tag = QStringLiteral("%1-%2-%3").arg(width).arg(look, QString::fromLatin1(lang));
                // At 840 and 1280 the empty counter is drawn first. A second bill holding soap is
                // then opened and the first made current again, so the strip shows two bills.
                if (width == 840 || width == 1280) {
                    EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("pos-empty-") + tag));
                    c.newCart();
                    c.add(soap);
                    c.switchTo(0);
                }
                c.add(rice);
                c.add(rice);
                c.add(soap);
                c.add(oil);
                c.add(oil);
                // Writing the discount straight into the cart runs no code, so changed() is
                // emitted by hand to redraw the screen.
                c.cart().lines[1].discPct = 10;
                Q_EMIT c.changed();
                settle(50);
                EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("pos-") + tag));
                if (width == 500) {
                    // An unknown code with Enter draws the not-found state before the cart sheet
                    // is drawn.
                    type(QStringLiteral("8901234567890"), true);
                    settle(50);
                    EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("pos-not-found-") + tag));
                    s->clearSearch();
                    s->openCartSheet();
                    settle(50);
                    EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("pos-sheet-") + tag));
                    s->closePopups();
                }
                // Bills close from the front until a single empty one is left.
                while (c.count() > 1 || !c.cart().isEmpty())
                    c.closeCart(0, false);
                settle(20);
                app.router->go(QStringLiteral("/"));
                settle(20);
            }
        }
    }
    // Language and theme go back to English and light for the tests that follow.
    i18n::setCurrentLang(QStringLiteral("en"));
    theme::applyMode(theme::Mode::light);
}

} // namespace
