// Pictures of the payment's page, the payments tab and the cheques tab (with its status sheet) at 500,
// 900 and 1200 px, light and dark, English and Hindi. With KESTRUNE_SCREENSHOTS set to a folder they
// are written there as PNG files; otherwise only drawn.
#include "payment_screens_fixture.h"

#include "features/money/cheques_tab.h"
#include "features/money/payments_tab.h"
#include "support/testenv.h"

#include <QToolButton>

#include <gtest/gtest.h>

namespace {

void shoot(QWidget* widget, const QString& name)
{
    AppFixture::settle();
    EXPECT_TRUE(testenv::screenshot(widget, name)) << name.toStdString();
}

void closeOverlays(AppFixture& app)
{
    for (ui::Overlay* o : ui::openOverlays(app.window.get()))
        o->dismiss();
    AppFixture::settle();
}

// A tab in place of the page's body, as the money screen holds it.
template <class Tab>
Tab* showTab(PaymentApp& s)
{
    auto* tab = new Tab(s.ctx(), s.app.page());
    tab->setGeometry(s.app.page()->rect());
    tab->setAutoFillBackground(true);
    tab->show();
    AppFixture::settle();
    return tab;
}

TEST(PaymentPictures, DetailTabAndChequesAtThreeWidths)
{
    for (const char* lang : {"en", "hi"}) {
        for (int mode : {1, 2}) {
            const QString tag = QStringLiteral("%1-%2").arg(mode == 1 ? "light" : "dark", lang);
            PaymentApp s({.themeMode = mode, .lang = QString::fromLatin1(lang)});
            s.app.repo->saveAccount(Account{.businessId = s.biz, .name = QStringLiteral("State Bank of India"),
                                            .kind = QStringLiteral("bank")});
            const Payment upi = s.pay(1000, Allocations{{s.bill1, 600}}, QStringLiteral("in"), QStringLiteral("upi"),
                                      QStringLiteral("UTR 4402 1187 3321"));
            s.pay(250, std::nullopt, QStringLiteral("in"), QStringLiteral("cheque"), std::nullopt,
                  money::ChequeInfo{.number = QStringLiteral("004512"), .bank = QStringLiteral("HDFC Bank")});
            s.pay(12500, Allocations{}, QStringLiteral("out"), QStringLiteral("bank"));
            s.pay(75000, Allocations{}, QStringLiteral("out"), QStringLiteral("cheque"), std::nullopt,
                  money::ChequeInfo{.number = QStringLiteral("118822"), .bank = QStringLiteral("State Bank of India, Main Branch")});
            Payment walkIn{.businessId = s.biz, .direction = QStringLiteral("in"), .amount = 120, .mode = QStringLiteral("card")};
            s.q().savePayment(walkIn, Allocations{});
            for (int width : {500, 900, 1200}) {
                SCOPED_TRACE(width);
                s.app.open(width, QStringLiteral("/money/payment/") + upi.id, 860);
                shoot(s.app.window.get(), QStringLiteral("payment-detail-%1-%2").arg(width).arg(tag));

                s.app.open(width, QStringLiteral("/money"), 860);
                auto* payments = showTab<money::PaymentsTab>(s);
                if (width >= 1200)
                    payments->tap(upi.id); // beside the list; narrower, a tap would open the page
                shoot(s.app.window.get(), QStringLiteral("payments-tab-%1-%2").arg(width).arg(tag));
                delete payments;

                auto* cheques = showTab<money::ChequesTab>(s);
                shoot(s.app.window.get(), QStringLiteral("cheques-tab-%1-%2").arg(width).arg(tag));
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

} // namespace
