/*
 * Draws the parties screens in light and dark themes at 500 and 1200 pixels wide. It seeds
 * customers whose invoices fall at several ages and one supplier purchase, then captures the dues
 * book and its filters, the reminder sheet, quick actions, "Remind all", the party tiles and a
 * Hindi dues book. A separate test builds a party statement PDF and saves it as an image when
 * asked to.
 */
#include "support/testenv.h"
#include "parties_fixture.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "features/parties/dues_view.h"
#include "features/parties/party_tile.h"
#include "services/pdf_test_tools.h"
#include "ui/dialogs.h"
#include "ui/theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLayout>

#include <gtest/gtest.h>

// Pictures of the dues book, the reminder panel, the quick actions, "Remind all" and the statement. With
// KESTRUNE_SCREENSHOTS set to a folder they are written there as PNG files; otherwise only drawn.
namespace {

void shoot(QWidget* window, const QString& name)
{
    // Runs pending layout and paint work so the capture shows the finished screen; a failure
    // reports the shot's name.
    QCoreApplication::processEvents();
    EXPECT_TRUE(testenv::screenshot(window, name)) << name.toStdString();
}

QString daysAgo(int days)
{
    // Dates are relative to today so the invoice ages stay the same whatever day the test runs;
    // `daysAgo(40)` is the date 40 days back.
    return calc::ymd(QDate::currentDate().addDays(-days));
}

void seed(PartiesApp& app)
{
    app.repo.saveBusiness([&] {
        Business b = *app.repo.business(app.bizId);
        b.phone = QStringLiteral("98765 43210");
        return b;
    }());
    struct Owing {
        const char* name;
        const char* phone;
        int age;
        double amount;
    };
    for (const Owing& o : {Owing{"Gupta Kirana & General Provision Store", "9811122233", 120, 48250.5},
                           Owing{"Mehta Traders", "9822233344", 75, 12000}, Owing{"रमेश किराना", "", 40, 8600},
                           Owing{"Walk-in Sharma", "9833344455", 12, 950}}) {
        const QString id = app.repo.saveParty(Party{.businessId = app.bizId, .name = QString::fromUtf8(o.name),
                                                    .phone = *o.phone ? std::optional<QString>(QString::fromLatin1(o.phone)) : std::nullopt});
        fixtures::insertDoc(*app.db, app.bizId, {.date = daysAgo(o.age), .partyId = id, .number = QStringLiteral("INV-1"), .total = o.amount});
        fixtures::insertDoc(*app.db, app.bizId, {.date = daysAgo(o.age / 3), .partyId = id, .number = QStringLiteral("INV-2"), .total = o.amount / 4});
    }
    // A purchase from the fixture's supplier gives the payable side something to show.
    fixtures::insertDoc(*app.db, app.bizId, {.type = QStringLiteral("purchase"), .date = daysAgo(33), .partyId = app.supplierId, .total = 36500});
}

TEST(PartiesScreenshots, DuesBookReminderQuickActionsAndRemindAll)
{
    for (theme::Mode mode : {theme::Mode::light, theme::Mode::dark}) {
        const QString look = mode == theme::Mode::light ? QStringLiteral("light") : QStringLiteral("dark");
        // The theme is global, so it is set back to light at the end for later tests.
        theme::applyMode(mode);
        for (int width : {500, 1200}) {
            SCOPED_TRACE(width);
            PartiesApp app(width, 860);
            seed(app);
            auto* view = new parties::DuesView(*app.state, *app.actions);
            // The router's view is hidden so the added `DuesView` fills the window.
            app.router->view()->hide();
            app.window->layout()->addWidget(view);
            QCoreApplication::processEvents();
            shoot(app.window.get(), QStringLiteral("dues-%1-%2").arg(width).arg(look));
            view->toggleBucket(3);
            shoot(app.window.get(), QStringLiteral("dues-filter-%1-%2").arg(width).arg(look));
            view->setReceivable(false);
            shoot(app.window.get(), QStringLiteral("dues-pay-%1-%2").arg(width).arg(look));
            // Switched back to receivables so `listedRows` below holds customers who owe.
            view->setReceivable(true);

            const parties::DueRow first = view->listedRows().first();
            app.actions->showReminderSheet(app.window.get(), first.party, QStringLiteral("whatsapp"));
            shoot(app.window.get(), QStringLiteral("reminder-%1-%2").arg(width).arg(look));
            // Each overlay is dismissed before the next opens so `topOverlay` is the one just
            // shown.
            app.topOverlay()->dismiss();
            app.actions->showQuickActions(app.window.get(), first.party, {});
            shoot(app.window.get(), QStringLiteral("quick-actions-%1-%2").arg(width).arg(look));
            app.topOverlay()->dismiss();
            app.actions->remindAll(app.window.get(), view->listedRows());
            shoot(app.window.get(), QStringLiteral("remind-all-%1-%2").arg(width).arg(look));
            app.topOverlay()->dismiss();
            QCoreApplication::processEvents();

            auto* tiles = new parties::PartyTileList;
            // The quick-actions button appears only in the 1200-wide runs.
            tiles->tileDelegate()->setQuickActionsButton(width >= 900);
            QList<Party> list = app.repo.parties(app.bizId);
            // Group and city are set only on this copy of the list, to show both subtitle forms;
            // the seed gives five parties, so indexes 1 and 2 exist.
            list[1].groupName = QStringLiteral("Wholesale");
            list[2].city = QStringLiteral("Kanpur");
            tiles->partyModel()->setRows(list);
            tiles->partyModel()->setSelectedId(list[1].id);
            view->hide();
            app.window->layout()->addWidget(tiles);
            shoot(app.window.get(), QStringLiteral("party-tiles-%1-%2").arg(width).arg(look));
            // Deleting the tile list takes it out of the layout before the dues view is shown
            // again.
            delete tiles;
            view->show();

            i18n::setCurrentLang(QStringLiteral("hi"));
            // The view is built after switching to Hindi so its labels take the translated texts;
            // the English view is then deleted.
            auto* hindi = new parties::DuesView(*app.state, *app.actions);
            delete view;
            app.window->layout()->addWidget(hindi);
            EXPECT_EQ(hindi->findChild<QLabel*>(QStringLiteral("dues_caption"))->text(), i18n::tr(QStringLiteral("Total to collect")));
            shoot(app.window.get(), QStringLiteral("dues-hi-%1-%2").arg(width).arg(look));
            // Restores English so the next width and theme start from the same language.
            i18n::setCurrentLang(QStringLiteral("en"));
        }
    }
    theme::applyMode(theme::Mode::light);
}

TEST(PartiesScreenshots, StatementPage)
{
    PartiesApp app;
    // Opening balance 500 on 1 January, invoice 1000 on 1 February and a 700 UPI payment with a
    // reference on 1 March.
    const QString id = app.repo.saveParty(Party{.businessId = app.bizId, .name = QStringLiteral("रमेश किराना"),
                                                .phone = QStringLiteral("9812345678"), .openingBalance = 500,
                                                .openingDate = QStringLiteral("2024-01-01")});
    fixtures::insertDoc(*app.db, app.bizId, {.date = QStringLiteral("2024-02-01"), .partyId = id, .number = QStringLiteral("INV-7"), .total = 1000});
    fixtures::insertPayment(*app.db, app.bizId, {.date = QStringLiteral("2024-03-01"), .partyId = id, .number = QStringLiteral("RCPT-1"),
                                                 .amount = 700, .mode = QStringLiteral("upi"), .reference = QStringLiteral("UTR9")});
    // The PDF is built before the folder check, so statement building runs even when nothing is
    // saved.
    const QByteArray pdf = parties::statementPdf(*app.repo.business(app.bizId),
                                                 parties::partyStatement(app.repo, *app.repo.party(id), DateRange::presets(QStringLiteral("all"))));
    const QString dir = qEnvironmentVariable("KESTRUNE_SCREENSHOTS");
    // Without a screenshots folder or the `pdftoppm` tool the image step is skipped.
    if (dir.isEmpty() || !pdftools::has(QStringLiteral("pdftoppm")))
        return;
    EXPECT_TRUE(pdftools::render(pdf, 80).save(QDir(dir).filePath(QStringLiteral("statement.png"))));
}

} // namespace
