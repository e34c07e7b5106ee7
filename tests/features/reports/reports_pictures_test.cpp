// Pictures of the reports hub and four reports (the sales register, profit and loss locked and open, the
// stock summary) at 500, 900 and 1200 px, light and dark, English and Hindi. With KESTRUNE_SCREENSHOTS
// set to a folder they are written there as PNG files; otherwise only drawn.
#include "features/appfixture.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "features/reports/report_screen.h"
#include "features/reports/reports_hub.h"
#include "support/fixtures.h"
#include "support/testenv.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Waits for a report screen to finish loading before drawing. Other pages, such as the hub, are
// drawn right after settling.
void shoot(AppFixture& app, const QString& name)
{
    if (auto* screen = dynamic_cast<reports::ReportScreen*>(app.page())) {
        // Up to 20 seconds are allowed. On a timeout the expectation fails, but the picture is
        // still taken.
        EXPECT_TRUE(QTest::qWaitFor([screen] { return !screen->loading(); }, 20000));
    }
    // Settling comes after the wait, so the drawn frame includes whatever the finished load
    // changed.
    AppFixture::settle();
    // The name is streamed into the failure message to tell which of the many shots failed.
    EXPECT_TRUE(testenv::screenshot(app.window.get(), name)) << name.toStdString();
}

// The shown report's PDF, written beside the pictures to look at (pdftoppm -r 80 -png).
void writePdf(AppFixture& app, const QString& name)
{
    const QString folder = qEnvironmentVariable("KESTRUNE_SCREENSHOTS");
    auto* screen = dynamic_cast<reports::ReportScreen*>(app.page());
    // Does nothing unless a screenshots folder is set and the page is a report screen. Plain runs,
    // and calls made on other pages, write no file.
    if (folder.isEmpty() || !screen)
        return;
    // The name carries no width, so each width in the loop rewrites the same file for a given
    // language and theme.
    QFile file(QDir(folder).filePath(name + QStringLiteral(".pdf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The PDF is built from the result the screen is showing, with its translated title and a
    // fixed period caption.
    file.write(reports::reportPdf(*app.state->biz(), screen->shownResult(), i18n::tr(screen->def()->title),
                                  QStringLiteral("This month")));
}

// Fills the business with 40 bills and 12 items in one transaction, so the reports have varied
// rows to draw.
void fill(AppFixture& app, const QString& biz)
{
    // Bill dates are counted back from today, zero to nine days, so the data stays recent whenever
    // the test runs.
    const QDate today = QDate::currentDate();
    const QStringList parties{QStringLiteral("Asha Stores"), QStringLiteral("Shree Ganesh Kirana & General Merchants"),
                              QStringLiteral("Ravi Kumar")};
    app.db->tx([&] {
        for (int i = 0; i < 40; ++i) {
            // A new party is saved for every bill, so the three names repeat across many separate
            // party records.
            const QString party = app.repo->saveParty(Party{.businessId = biz, .name = parties[i % 3]});
            // Figures grow with i so rows differ in size. For i = 2: total 1180 + 2 × 2315.5 =
            // 5811, taxable 1000 + 2 × 1962.3 = 4924.6, and number INV-0003 from the four-digit
            // zero-padded arg.
            const QString doc = fixtures::insertDoc(*app.db, biz,
                                {.date = calc::ymd(today.addDays(-(i % 10))), .partyId = party,
                                 .number = QStringLiteral("INV-%1").arg(i + 1, 4, 10, QLatin1Char('0')),
                                 .total = 1180.0 + i * 2315.5, .taxable = 1000.0 + i * 1962.3, .costTotal = 700.0 + i * 1500});
            // Sets what insertDoc leaves out: the party name and tax as total minus taxable. Bills
            // with i = 0, 4, 8, … are fully paid with their own total; the rest stay unpaid.
            app.db->exec(QStringLiteral("UPDATE documents SET party_name = ?, tax_total = total - taxable, paid = ? WHERE id = ?"),
                         {parties[i % 3], i % 4 == 0 ? 1180.0 + i * 2315.5 : 0.0, doc});
        }
        // Index 3 gets a long name and the others are numbered. Odd indexes are Grocery. Opening
        // stock is i × 7 mod 23, so i = 3 gives 21 and i = 4 gives 28 mod 23 = 5, equal to
        // lowStock.
        for (int i = 0; i < 12; ++i)
            app.repo->saveItem(Item{.businessId = biz,
                                    .name = i == 3 ? QStringLiteral("Fortune Kachi Ghani Mustard Oil 1 L pouch") : QStringLiteral("Item %1").arg(i + 1),
                                    .category = i % 2 ? QStringLiteral("Grocery") : QStringLiteral("Personal care"),
                                    .salePrice = 40.0 + i * 35,
                                    .purchasePrice = 30.0 + i * 25,
                                    .lowStock = 5},
                               {.openingStock = double(i * 7 % 23)});
    });
}

TEST(ReportsPictures, HubAndFourReportsAtThreeWidths)
{
    for (const char* lang : {"en", "hi"}) {
        // Mode 1 is tagged light and mode 2 dark. Each language and mode pair builds its own
        // fixture and data, four in all.
        for (int mode : {1, 2}) {
            const QString tag = QStringLiteral("%1-%2").arg(mode == 1 ? "light" : "dark", lang);
            AppFixture app({.themeMode = mode, .lang = QString::fromLatin1(lang)});
            const QString biz = app.addBusiness(QStringLiteral("Sharma General Store"), QStringLiteral("27ABCDE1234F1Z5"));
            fill(app, biz);
            for (int width : {500, 900, 1200}) {
                SCOPED_TRACE(width);
                // The look puts the width before the tag, as in 900-dark-hi, so every picture name
                // differs across the loops.
                const QString look = QStringLiteral("%1-%2").arg(width).arg(tag);
                app.open(width, QStringLiteral("/reports"), 860);
                shoot(app, QStringLiteral("reports-hub-") + look);
                app.open(width, QStringLiteral("/reports/sales_register"), 860);
                shoot(app, QStringLiteral("report-register-") + look);
                writePdf(app, QStringLiteral("report-register-") + tag);
                // The stock summary is opened twice, once with the category option in its query
                // string and once without.
                app.open(width, QStringLiteral("/reports/stock_summary?opt=category"), 860);
                shoot(app, QStringLiteral("report-stock-category-") + look);
                writePdf(app, QStringLiteral("report-stock-category-") + tag);
                app.open(width, QStringLiteral("/reports/profit_loss"), 860);
                shoot(app, QStringLiteral("report-profit-") + look);
                app.open(width, QStringLiteral("/reports/stock_summary"), 860);
                shoot(app, QStringLiteral("report-stock-") + look);

                // Turns profit hiding on through the app preferences, then takes the profit report
                // and a hub search again to show their locked look.
                AppPrefs prefs = app.state->prefs().value();
                prefs.hideProfit = true;
                app.state->prefs().update(prefs);
                app.open(width, QStringLiteral("/reports/profit_loss"), 860);
                shoot(app, QStringLiteral("report-profit-locked-") + look);
                app.open(width, QStringLiteral("/reports"), 860);
                // If the page is not a hub, the picture is taken without the search.
                if (auto* hub = dynamic_cast<reports::ReportsHub*>(app.page()))
                    hub->setSearch(QStringLiteral("profit"));
                shoot(app, QStringLiteral("reports-hub-locked-") + look);
                // Switched back at the end of each width, so the next width's first shots are
                // taken unlocked.
                prefs.hideProfit = false;
                app.state->prefs().update(prefs);
            }
        }
    }
}

} // namespace
