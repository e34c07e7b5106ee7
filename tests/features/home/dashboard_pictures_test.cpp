// Pictures of the dashboard: a new shop, the demo shop, a large shop and the demo with profit hidden,
// at 500, 900 and 1200 px, light and dark, English and Hindi. With KESTRUNE_SCREENSHOTS set to a folder
// they are written there as PNG files (the whole page, scrolled through); otherwise only drawn.
#include "features/appfixture.h"
#include "features/home/dashboard_screen.h"
#include "features/home/refused_bill.h"

#include "core/calc.h"
#include "data/demo.h"
#include "support/testenv.h"
#include "ui/controls/apppage.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A shop of many years: big figures, long names, every alert.
void fillLargeShop(Repo& repo, Db& db, const QString& biz)
{
    // Every date is counted back from today, so the documents fall inside whatever period the
    // dashboard shows.
    const QDate today = QDate::currentDate();
    const QString party = repo.saveParty(Party{.businessId = biz, .name = QStringLiteral("Maheshwari Wholesale Traders and Distributors Pvt Ltd"),
                                               .type = QStringLiteral("both")});
    // Thirty sales, one per day over the last 30 days, run from INV/2025-26/10000 to 10029. Each
    // total is 18% above its taxable value (1180 for every 1000), and each is due 7 days after its
    // date, so the older ones are overdue.
    for (int i = 0; i < 30; ++i) {
        const QDate day = today.addDays(-i);
        const QString id = db.insert(QStringLiteral("documents"),
                                     {{QStringLiteral("business_id"), biz}, {QStringLiteral("type"), QStringLiteral("sale")},
                                      {QStringLiteral("number"), QStringLiteral("INV/2025-26/%1").arg(10000 + i)},
                                      {QStringLiteral("date"), calc::ymd(day)}, {QStringLiteral("due_date"), calc::ymd(day.addDays(7))},
                                      {QStringLiteral("party_id"), party},
                                      {QStringLiteral("party_name"), QStringLiteral("Maheshwari Wholesale Traders and Distributors Pvt Ltd")},
                                      {QStringLiteral("taxable"), 845000.0 + i * 1000}, {QStringLiteral("total"), 997100.0 + i * 1180},
                                      {QStringLiteral("cost_total"), 700000.0}, {QStringLiteral("status"), QStringLiteral("open")}});
        // Each sale gets one line, and the line names cycle through seven variants via i % 7.
        db.insert(QStringLiteral("document_lines"), {{QStringLiteral("document_id"), id},
                                                     {QStringLiteral("name"), QStringLiteral("Basmati rice premium long grain 25 kg bag %1").arg(i % 7)},
                                                     {QStringLiteral("qty"), 120.0}, {QStringLiteral("total"), 997100.0 + i * 1180}});
    }
    // A sales return of 25,00,000 is dated 12 days ago.
    db.insert(QStringLiteral("documents"), {{QStringLiteral("business_id"), biz}, {QStringLiteral("type"), QStringLiteral("sale_return")},
                                            {QStringLiteral("number"), QStringLiteral("CN-77")},
                                            {QStringLiteral("date"), calc::ymd(today.addDays(-12))},
                                            {QStringLiteral("total"), 2500000.0}, {QStringLiteral("status"), QStringLiteral("open")}});
    // This purchase is dated today but falls due 40 days ago, so it shows as overdue.
    db.insert(QStringLiteral("documents"), {{QStringLiteral("business_id"), biz}, {QStringLiteral("type"), QStringLiteral("purchase")},
                                            {QStringLiteral("number"), QStringLiteral("PUR-9")}, {QStringLiteral("date"), calc::ymd(today)},
                                            {QStringLiteral("due_date"), calc::ymd(today.addDays(-40))}, {QStringLiteral("party_id"), party},
                                            {QStringLiteral("total"), 4523000.0}, {QStringLiteral("status"), QStringLiteral("open")}});
    db.insert(QStringLiteral("cheques"), {{QStringLiteral("business_id"), biz}, {QStringLiteral("direction"), QStringLiteral("in")},
                                          {QStringLiteral("amount"), 150000.0}, {QStringLiteral("status"), QStringLiteral("pending")}});
    // A bill is held under the name "Counter 2" with empty content.
    repo.holdBill(biz, QStringLiteral("Counter 2"), JsonMap{});
    // A tracked item has a low-stock level of 50 and is given one stock adjustment with a quantity
    // of 3.
    const QString item = repo.saveItem(Item{.businessId = biz, .name = QStringLiteral("Sugar 1 kg"), .lowStock = 50, .trackStock = true});
    repo.adjustStock(biz, item, std::nullopt, today, std::nullopt, 3, QString());
}

void shootWholePage(AppFixture& app, const QString& name)
{
    // Settling first lets layout and painting finish before the first picture.
    AppFixture::settle();
    EXPECT_TRUE(testenv::screenshot(app.window.get(), name)) << name.toStdString();
    // The rest of the page, a window's height at a time.
    auto* page = app.page()->findChild<AppPage*>();
    QScrollBar* bar = page ? page->scrollArea()->verticalScrollBar() : nullptr;
    // The loop scrolls one page step at a time until the bar reaches its maximum, and suffixes
    // each further picture -1, -2 and so on.
    for (int part = 1; bar && bar->value() < bar->maximum(); ++part) {
        bar->setValue(bar->value() + bar->pageStep());
        AppFixture::settle();
        EXPECT_TRUE(testenv::screenshot(app.window.get(), name + QStringLiteral("-%1").arg(part))) << name.toStdString();
    }
}

TEST(DashboardPictures, ShopsAtThreeWidths)
{
    // This makes 2 languages × 2 modes × 4 shops × 3 widths = 48 openings of the dashboard.
    for (const char* lang : {"en", "hi"}) {
        // Mode 1 is named light and mode 2 dark in the picture names.
        for (int mode : {1, 2}) {
            for (const char* shop : {"new", "demo", "large", "hidden"}) {
                const QString tag = QStringLiteral("%1-%2-%3").arg(QLatin1StringView(shop), mode == 1 ? "light" : "dark", QLatin1StringView(lang));
                // The hidden shop is the demo shop with the hide_profit preference set, so it
                // shares the else branch below.
                const bool hidden = QLatin1StringView(shop) == QLatin1StringView("hidden");
                // Each shop gets a fresh fixture, so no data carries over from the shop before.
                AppFixture app({.themeMode = mode, .lang = QString::fromLatin1(lang),
                                .prefs = {{QStringLiteral("hide_profit"), hidden}}});
                if (QLatin1StringView(shop) == QLatin1StringView("new")) {
                    app.addBusiness(QStringLiteral("Sharma General Store"));
                } else if (QLatin1StringView(shop) == QLatin1StringView("large")) {
                    const QString biz = app.addBusiness(QStringLiteral("Shree Balaji Wholesale Grocery and Provision Mart"));
                    fillLargeShop(*app.repo, *app.db, biz);
                } else {
                    // Both the demo and hidden shops select a newly created demo business.
                    app.state->businessId().select(demo::createDemoBusiness(*app.repo));
                }
                for (int width : {500, 900, 1200}) {
                    SCOPED_TRACE(tag.toStdString() + " " + std::to_string(width));
                    // The window opens at the given width on the "/" route, with 860 as the other
                    // size argument.
                    app.open(width, QStringLiteral("/"), 860);
                    auto* screen = app.find<home::DashboardScreen>(QStringLiteral("dashboard_screen"));
                    ASSERT_NE(screen, nullptr);
                    // The test waits up to 10 seconds for loading to finish, so no picture shows a
                    // half-loaded dashboard.
                    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->loading(); }, 10000));
                    shootWholePage(app, QStringLiteral("dashboard-%1-%2").arg(width).arg(tag));
                }
            }
        }
    }
}

// The notice of a repeating bill whose copy was refused, above the figures of the demo shop.
TEST(DashboardPictures, RefusedRepeatingBill)
{
    // This makes 2 languages × 2 modes × 2 widths = 8 pictures, each of the first screen only.
    for (const char* lang : {"en", "hi"}) {
        for (int mode : {1, 2}) {
            AppFixture app({.themeMode = mode, .lang = QString::fromLatin1(lang)});
            const QString biz = demo::createDemoBusiness(*app.repo);
            app.state->businessId().select(biz);
            // The refused repeating bill is added after the demo data, on the same business.
            addRefusedRepeatingBill(*app.repo, *app.db, biz);
            for (int width : {500, 1200}) {
                const QString tag = QStringLiteral("%1-%2-%3").arg(width).arg(mode == 1 ? "light" : "dark", QLatin1StringView(lang));
                SCOPED_TRACE(tag.toStdString());
                app.open(width, QStringLiteral("/"), 860);
                auto* screen = app.find<home::DashboardScreen>(QStringLiteral("dashboard_screen"));
                ASSERT_NE(screen, nullptr);
                ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->loading(); }, 10000));
                // The settle lets the card lay out before its visibility is checked and the
                // picture is taken.
                AppFixture::settle();
                EXPECT_TRUE(app.find<QWidget>(QStringLiteral("refused_copies_card"))->isVisible());
                EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("dashboard-refused-") + tag));
            }
        }
    }
}

} // namespace
