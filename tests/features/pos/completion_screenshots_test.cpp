/*
 * Draws the completed-sale screen for a cash sale and a part-credit sale, the leave question and
 * the shortcut list, in English and Hindi, light and dark, at three window widths, and hands each
 * picture to shoot under a tag naming the language, width and look. The fixture builds a Files
 * service over fake file panels, printer and URL opener and a folders fake rooted in a temporary
 * directory; showSaleDone takes that service.
 */
#include "posfixture.h"

#include "support/testenv.h"

#include "core/i18n.h"
#include "features/pos/pos_held.h"
#include "features/pos/pos_shortcuts.h"
#include "features/pos/pos_success.h"
#include "platform/fakes.h"
#include "services/files.h"
#include "ui/dialogs.h"
#include "ui/theme.h"

#include <QCoreApplication>

// Pictures of the completed sale, the leave question and the shortcut list. With KESTRUNE_SCREENSHOTS
// set to a folder they are written there as PNG files; otherwise only drawn.
namespace {

using namespace platform::fakes;

class CompletionScreenshots : public PosUiTest {
protected:
    // Members are built in declared order, so dir and the fakes exist before folders and files use
    // them.
    CompletionScreenshots() : folders(dir.path()), files(panels, printer, urls, folders) {}


    testenv::TempDir dir;
    FakeFilePanels panels;
    FakePrintService printer;
    FakeUrlOpener urls;
    FakeFolders folders;
    files::Files files;
};

TEST_F(CompletionScreenshots, CompletedSaleLeaveAndShortcuts)
{
    setSettings(settingsOf({{"round_off", false}}));
    Party p = partyOf(customerId);
    // The long party name is shown on the credit sale's done screen.
    p.name = QStringLiteral("Sri Lakshmi Venkateswara General & Provision Stores");
    repo.saveParty(p);
    const Item rice = stocked(Item{.name = QStringLiteral("Basmati rice 5 kg"), .salePrice = 432.10, .taxRate = 0, .trackStock = false});
    ctl->add(rice);
    // The cash sale is saved straight through the controller, without the completer.
    const Doc cash = ctl->save(ctl->cart());
    ctl->closeCart(0);
    ctl->add(rice);
    ctl->setQty(0, 30);
    ctl->setParty(partyOf(customerId));
    // 30 bags at 432.10 make 12963; 5000 is paid in the first split and the remaining 7963 stays
    // on credit.
    ctl->startSplit(12963);
    ctl->cart().splits[0].amount = 5000;
    const Doc credit = ctl->save(ctl->cart());

    for (const char* lang : {"en", "hi"}) {
        i18n::setCurrentLang(QString::fromLatin1(lang));
        for (theme::Mode mode : {theme::Mode::light, theme::Mode::dark}) {
            const QString look = mode == theme::Mode::light ? QStringLiteral("light") : QStringLiteral("dark");
            theme::applyMode(mode);
            for (int width : {500, 900, 1200}) {
                SCOPED_TRACE(width);
                window->resize(width, 820);
                QCoreApplication::processEvents();
                const QString tag = QStringLiteral("%1-%2-%3").arg(QString::fromLatin1(lang)).arg(width).arg(look);

                // 67.90 is the change from 500 received against 432.10.
                pos::showSaleDone(window.get(), files, repo, biz, cash, 67.90);
                shoot(QStringLiteral("sale-done-cash-") + tag);
                closeTop();
                pos::showSaleDone(window.get(), files, repo, biz, credit, 0);
                shoot(QStringLiteral("sale-done-credit-") + tag);
                closeTop();

                // A line is added so leaving has an unsaved bill to ask about, and the cart is
                // closed again afterwards.
                ctl->add(rice);
                pos::confirmLeaveFlow(window.get(), *ctl, {});
                shoot(QStringLiteral("leave-") + tag);
                closeTop();
                ctl->closeCart(0);

                pos::showShortcuts(window.get());
                shoot(QStringLiteral("shortcuts-") + tag);
                closeTop();
            }
        }
    }
    // Language and theme are set back so later tests start in English and light mode.
    i18n::setCurrentLang(QStringLiteral("en"));
    theme::applyMode(theme::Mode::light);
}

} // namespace
