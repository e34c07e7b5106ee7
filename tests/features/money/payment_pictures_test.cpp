// Pictures of the payment's page, the payments tab and the cheques tab (with its status sheet) at 500,
// 900 and 1200 px, light and dark, English and Hindi. With KESTRUNE_SCREENSHOTS set to a folder they
// are written there as PNG files; otherwise only drawn.
#include "payment_screens_fixture.h"

#include "features/money/cheques_tab.h"
#include "features/money/day_close.h"
#include "features/money/money_screen.h"
#include "features/money/payment_detail.h"
#include "features/money/payments_tab.h"
#include "support/testenv.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Settles pending events first, so the picture is taken after layout and painting have finished. A
// failed shot is reported with its name.
void shoot(QWidget* widget, const QString& name)
{
    AppFixture::settle();
    EXPECT_TRUE(testenv::screenshot(widget, name)) << name.toStdString();
}

void closeOverlays(AppFixture& app)
{
    // Dismisses every overlay still open on the window, such as the cheque status sheet, so that
    // it does not cover the next picture.
    for (ui::Overlay* o : ui::openOverlays(app.window.get()))
        o->dismiss();
    AppFixture::settle();
}

// A tab in place of the page's body, as the money screen holds it.
template <class Tab>
Tab* showTab(PaymentApp& s)
{
    // Parented to the current page, so the tab is drawn over the page's body; the caller deletes
    // it.
    auto* tab = new Tab(s.ctx(), s.app.page());
    tab->setGeometry(s.app.page()->rect());
    // Fills its own background, so the page beneath does not show through the tab in the picture.
    tab->setAutoFillBackground(true);
    tab->show();
    AppFixture::settle();
    return tab;
}

TEST(PaymentPictures, DetailTabAndChequesAtThreeWidths)
{
    for (const char* lang : {"en", "hi"}) {
        for (int mode : {1, 2}) {
            // A tag such as "light-en" or "dark-hi"; theme mode 1 is named light and any other is
            // named dark.
            const QString tag = QStringLiteral("%1-%2").arg(mode == 1 ? "light" : "dark", lang);
            // A fresh app for each language and theme, so the records below are made once per
            // combination.
            PaymentApp s({.themeMode = mode, .lang = QString::fromLatin1(lang)});
            s.app.repo->saveAccount(Account{.businessId = s.biz, .name = QStringLiteral("State Bank of India"),
                                            .kind = QStringLiteral("bank")});
            // 600 of the 1000 goes to INV-1, so the detail page shows a payment that is only
            // partly allocated.
            const Payment upi = s.pay(1000, Allocations{{s.bill1, 600}}, QStringLiteral("in"), QStringLiteral("upi"),
                                      QStringLiteral("UTR 4402 1187 3321"));
            s.pay(250, std::nullopt, QStringLiteral("in"), QStringLiteral("cheque"), std::nullopt,
                  money::ChequeInfo{.number = QStringLiteral("004512"), .bank = QStringLiteral("HDFC Bank")});
            s.pay(12500, Allocations{}, QStringLiteral("out"), QStringLiteral("bank"));
            s.pay(75000, Allocations{}, QStringLiteral("out"), QStringLiteral("cheque"), std::nullopt,
                  money::ChequeInfo{.number = QStringLiteral("118822"), .bank = QStringLiteral("State Bank of India, Main Branch")});
            // A payment with no party and no cheque, saved directly through the money queries
            // rather than through pay().
            Payment walkIn{.businessId = s.biz, .direction = QStringLiteral("in"), .amount = 120, .mode = QStringLiteral("card")};
            s.q().savePayment(walkIn, Allocations{});
            for (int width : {500, 900, 1200}) {
                SCOPED_TRACE(width);
                // The window is 860 high at every width; the detail page opens on the UPI
                // payment's route.
                s.app.open(width, QStringLiteral("/money/payment/") + upi.id, 860);
                shoot(s.app.window.get(), QStringLiteral("payment-detail-%1-%2").arg(width).arg(tag));
                // The receipt PDF is made only at width 500 and only when the screenshot folder is
                // set. It is written only if the file opens.
                if (width == 500 && qEnvironmentVariableIsSet("KESTRUNE_SCREENSHOTS")) {
                    auto* page = dynamic_cast<money::PaymentDetailScreen*>(s.app.page());
                    ASSERT_NE(page, nullptr);
                    QFile out(QDir(qEnvironmentVariable("KESTRUNE_SCREENSHOTS")).filePath(QStringLiteral("receipt-%1.pdf").arg(tag)));
                    if (out.open(QIODevice::WriteOnly))
                        out.write(page->body()->receiptPdf());
                }

                s.app.open(width, QStringLiteral("/money"), 860);
                auto* payments = showTab<money::PaymentsTab>(s);
                // At 1200 px the tapped payment opens in the pane beside the list, so this picture
                // shows both.
                if (width >= 1200)
                    payments->tap(upi.id); // beside the list; narrower, a tap would open the page
                shoot(s.app.window.get(), QStringLiteral("payments-tab-%1-%2").arg(width).arg(tag));
                // Deleted before the cheques tab is shown, so the two tabs never overlap in a
                // picture.
                delete payments;

                auto* cheques = showTab<money::ChequesTab>(s);
                shoot(s.app.window.get(), QStringLiteral("cheques-tab-%1-%2").arg(width).arg(tag));
                // The status sheet is opened from the first cheque tile's status button, and only
                // when there are tiles.
                if (!cheques->tiles().isEmpty()) {
                    cheques->tiles().front()->findChild<QToolButton*>(QStringLiteral("cheque_tile_status"))->click();
                    shoot(s.app.window.get(), QStringLiteral("cheque-status-%1-%2").arg(width).arg(tag));
                    closeOverlays(s.app);
                }
                delete cheques;
            }
        }
    }
}

TEST(MoneyPictures, HubTabsAndDayCloseAtThreeWidths)
{
    for (const char* lang : {"en", "hi"}) {
        for (int mode : {1, 2}) {
            const QString tag = QStringLiteral("%1-%2").arg(mode == 1 ? "light" : "dark", lang);
            PaymentApp s({.themeMode = mode, .lang = QString::fromLatin1(lang)});
            const QDate today = QDate::currentDate();
            // Gives the cash account an adjustment dated yesterday, ahead of today's payments and
            // expense.
            s.app.repo->accountAdjust(s.biz, s.cash, today.addDays(-1), std::nullopt, 4800);
            s.pay(1000, Allocations{{s.bill1, 600}}, QStringLiteral("in"), QStringLiteral("cash"));
            s.pay(250, std::nullopt, QStringLiteral("in"), QStringLiteral("upi"), QStringLiteral("UTR 4402"));
            s.pay(300, Allocations{}, QStringLiteral("out"), QStringLiteral("cash"));
            s.pay(75000, Allocations{}, QStringLiteral("in"), QStringLiteral("cheque"), std::nullopt,
                  money::ChequeInfo{.number = QStringLiteral("118822"), .bank = QStringLiteral("State Bank of India")});
            Expense tea{.businessId = s.biz, .date = today.startOfDay(), .category = QStringLiteral("Tea & snacks"),
                        .amount = 120, .mode = QStringLiteral("cash"), .accountId = s.cash};
            s.app.repo->saveExpense(tea);
            money::MoneyQueries q = s.q();
            // Two earlier day closes, for yesterday and the day before; the older one has a first
            // figure that differs from the other two.
            q.saveDayClose(today.addDays(-1), std::nullopt, QStringLiteral("{}"), 4800, 4800, 4800);
            q.saveDayClose(today.addDays(-2), std::nullopt, QStringLiteral("{}"), 4650, 4800, 4800);
            for (int width : {500, 900, 1200}) {
                SCOPED_TRACE(width);
                for (const char* key : {"accounts", "payments", "expenses", "cheques"}) {
                    // Going to the home page first means every tab key is reached by a new
                    // navigation to the money screen.
                    s.app.open(width, QStringLiteral("/"), 860);
                    s.app.open(width, QStringLiteral("/money?tab=") + QString::fromLatin1(key), 860);
                    shoot(s.app.window.get(), QStringLiteral("money-%1-%2-%3").arg(QString::fromLatin1(key)).arg(width).arg(tag));
                }
                s.app.open(width, QStringLiteral("/money/dayclose"), 860);
                auto* screen = dynamic_cast<money::DayCloseScreen*>(s.app.page());
                ASSERT_NE(screen, nullptr);
                // Types 9, 6 and 3 into the count fields named for 500, 100 and 10.
                for (const auto& [note, count] : {std::pair{500, "9"}, std::pair{100, "6"}, std::pair{10, "3"}})
                    QTest::keyClicks(screen->findChild<QLineEdit*>(QStringLiteral("day_close_count_%1").arg(note)),
                                     QString::fromLatin1(count));
                // The adjust box is ticked only when the screen shows it.
                if (auto* adjust = screen->findChild<QCheckBox*>(QStringLiteral("day_close_adjust")))
                    adjust->setChecked(true);
                shoot(s.app.window.get(), QStringLiteral("day-close-%1-%2").arg(width).arg(tag));
                // The day-close PDF is made once per language, at 1200 px in the light theme. It
                // must never be empty, whether or not it is written.
                if (width == 1200 && mode == 1) {
                    const QByteArray pdf = screen->pdf();
                    // The folder falls back to the temp path, but the file is written only when
                    // the screenshot variable is set.
                    QFile out(QDir(qEnvironmentVariable("KESTRUNE_SCREENSHOTS", QDir::tempPath())).filePath(
                        QStringLiteral("day-close-%1.pdf").arg(tag)));
                    if (qEnvironmentVariableIsSet("KESTRUNE_SCREENSHOTS") && out.open(QIODevice::WriteOnly))
                        out.write(pdf);
                    EXPECT_FALSE(pdf.isEmpty());
                }
            }
        }
    }
}

} // namespace
