// Pictures of the payment form: receiving in cash with an advance and paying by cheque, at 500, 900 and
// 1200 px, light and dark, English and Hindi. With KESTRUNE_SCREENSHOTS set to a folder they are
// written there as PNG files; otherwise only drawn.
#include "features/appfixture.h"

#include "data/repo.h"
#include "support/fixtures.h"
#include "support/testenv.h"
#include "ui/controls/appfield.h"

#include <QScrollArea>
#include <QTableView>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

void shoot(AppFixture& app, const QString& name)
{
    AppFixture::settle();
    EXPECT_TRUE(testenv::screenshot(app.window.get(), name)) << name.toStdString();
    if (auto* scroll = app.page()->findChild<QScrollArea*>(QStringLiteral("app_page_scroll"))) {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        AppFixture::settle();
        EXPECT_TRUE(testenv::screenshot(app.window.get(), name + QStringLiteral("-end"))) << name.toStdString();
    }
}

TEST(PaymentFormPictures, ReceiveAndPayAtThreeWidths)
{
    for (const char* lang : {"en", "hi"}) {
        for (int mode : {1, 2}) {
            const QString tag = QStringLiteral("%1-%2").arg(mode == 1 ? "light" : "dark", lang);
            AppFixture app({.themeMode = mode, .lang = QString::fromLatin1(lang)});
            const QString biz = app.addBusiness(QStringLiteral("Sharma General Store"));
            const QString customer = app.repo->saveParty(Party{.businessId = biz, .name = QStringLiteral("Asha Stores"),
                                                               .type = QStringLiteral("customer"),
                                                               .phone = QStringLiteral("9812345678")});
            const QString supplier = app.repo->saveParty(Party{.businessId = biz,
                                                               .name = QStringLiteral("Bharat Wholesale Suppliers Private Limited"),
                                                               .type = QStringLiteral("supplier")});
            int day = 1;
            for (double total : {600.0, 300.0, 500.0, 1250.5})
                fixtures::insertDoc(*app.db, biz, {.date = QStringLiteral("2025-01-%1").arg(day++, 2, 10, QLatin1Char('0')),
                                                   .partyId = customer, .number = QStringLiteral("INV-%1").arg(day),
                                                   .total = total});
            fixtures::insertDoc(*app.db, biz, {.type = QStringLiteral("purchase"), .date = QStringLiteral("2025-02-03"),
                                               .partyId = supplier, .number = QStringLiteral("PB-77"), .total = 18500});
            for (int width : {500, 900, 1200}) {
                SCOPED_TRACE(width);
                app.open(width, QStringLiteral("/money/payment/new?dir=in&party=") + customer, 860);
                app.find<AppField>(QStringLiteral("pay_amount"))->setText(QStringLiteral("3500"));
                shoot(app, QStringLiteral("payment-form-in-cash-%1-%2").arg(width).arg(tag));
                // A bill typed beyond its balance and more settled than paid.
                QAbstractItemModel* bills = app.find<QTableView>(QStringLiteral("pay_bills"))->model();
                bills->setData(bills->index(0, 1), QStringLiteral("700"), Qt::EditRole);
                app.find<AppField>(QStringLiteral("pay_amount"))->setText(QStringLiteral("2000"));
                shoot(app, QStringLiteral("payment-form-over-%1-%2").arg(width).arg(tag));
                app.open(width, QStringLiteral("/money/payment/new?dir=out&mode=cheque&party=") + supplier, 860);
                shoot(app, QStringLiteral("payment-form-out-cheque-%1-%2").arg(width).arg(tag));
                app.open(width, QStringLiteral("/money/payment/new?dir=in&mode=upi"), 860);
                shoot(app, QStringLiteral("payment-form-empty-upi-%1-%2").arg(width).arg(tag));
            }
        }
    }
}

} // namespace
