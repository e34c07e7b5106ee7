// Pictures of the payment form: receiving in cash with an advance and paying by cheque, at 500, 900 and
// 1200 px, light and dark, English and Hindi. With KESTRUNE_SCREENSHOTS set to a folder they are
// written there as PNG files; otherwise only drawn.
#include "features/appfixture.h"

#include "data/repo.h"
#include "support/fixtures.h"
#include "support/testenv.h"
#include "ui/controls/appfield.h"

#include <QApplication>
#include <QScrollArea>
#include <QTableView>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

void shoot(AppFixture& app, const QString& name)
{
    // Settling first lets pending layout and painting finish, so the picture shows the final
    // state.
    AppFixture::settle();
    EXPECT_TRUE(testenv::screenshot(app.window.get(), name)) << name.toStdString();
    // Only pages with a scroll area named "app_page_scroll" get a second picture, taken after
    // scrolling to the bottom and saved with "-end" after the name.
    if (auto* scroll = app.page()->findChild<QScrollArea*>(QStringLiteral("app_page_scroll"))) {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        AppFixture::settle();
        EXPECT_TRUE(testenv::screenshot(app.window.get(), name + QStringLiteral("-end"))) << name.toStdString();
    }
}

// The shop the pictures show and its customer: (business, party).
std::pair<QString, QString> shopWithCustomer(AppFixture& app)
{
    const QString biz = app.addBusiness(QStringLiteral("Sharma General Store"));
    // The party id returned by saveParty is paired with the business id, so callers unpack both
    // with one structured binding.
    return {biz, app.repo->saveParty(Party{.businessId = biz, .name = QStringLiteral("Asha Stores"),
                                           .type = QStringLiteral("customer"), .phone = QStringLiteral("9812345678")})};
}

TEST(PaymentFormPictures, ReceiveAndPayAtThreeWidths)
{
    // Two languages times two theme modes gives four runs. Each run builds a fresh AppFixture
    // because theme and language are given at construction.
    for (const char* lang : {"en", "hi"}) {
        for (int mode : {1, 2}) {
            // Mode 1 is tagged light and mode 2 dark, followed by the language: mode 2 with "hi"
            // gives "dark-hi".
            const QString tag = QStringLiteral("%1-%2").arg(mode == 1 ? "light" : "dark", lang);
            AppFixture app({.themeMode = mode, .lang = QString::fromLatin1(lang)});
            const auto [biz, customer] = shopWithCustomer(app);
            const QString supplier = app.repo->saveParty(Party{.businessId = biz,
                                                               .name = QStringLiteral("Bharat Wholesale Suppliers Private Limited"),
                                                               .type = QStringLiteral("supplier")});
            int day = 1;
            // Four customer bills totalling 600 + 300 + 500 + 1250.5 = 2650.5, on zero-padded
            // January days 01 to 04.
            for (double total : {600.0, 300.0, 500.0, 1250.5})
                fixtures::insertDoc(*app.db, biz, {.date = QStringLiteral("2025-01-%1").arg(day++, 2, 10, QLatin1Char('0')),
                                                   .partyId = customer, .number = QStringLiteral("INV-%1").arg(day),
                                                   .total = total});
            // A single purchase bill for the supplier gives the outgoing cheque form a bill to
            // offer.
            fixtures::insertDoc(*app.db, biz, {.type = QStringLiteral("purchase"), .date = QStringLiteral("2025-02-03"),
                                               .partyId = supplier, .number = QStringLiteral("PB-77"), .total = 18500});
            for (int width : {500, 900, 1200}) {
                SCOPED_TRACE(width);
                app.open(width, QStringLiteral("/money/payment/new?dir=in&party=") + customer, 860);
                // An amount of 3500 exceeds the 2650.5 owed, so 849.5 is left unallocated in the
                // first picture.
                app.find<AppField>(QStringLiteral("pay_amount"))->setText(QStringLiteral("3500"));
                shoot(app, QStringLiteral("payment-form-in-cash-%1-%2").arg(width).arg(tag));
                // A bill typed beyond its balance and more settled than paid.
                QAbstractItemModel* bills = app.find<QTableView>(QStringLiteral("pay_bills"))->model();
                // The first bill's second column is set to 700, beyond its 600 balance. The amount
                // is then lowered to 2000 so that more is settled than paid.
                bills->setData(bills->index(0, 1), QStringLiteral("700"), Qt::EditRole);
                app.find<AppField>(QStringLiteral("pay_amount"))->setText(QStringLiteral("2000"));
                shoot(app, QStringLiteral("payment-form-over-%1-%2").arg(width).arg(tag));
                // The same width is reused for the outgoing cheque form for the supplier and then
                // for a UPI form with no party.
                app.open(width, QStringLiteral("/money/payment/new?dir=out&mode=cheque&party=") + supplier, 860);
                shoot(app, QStringLiteral("payment-form-out-cheque-%1-%2").arg(width).arg(tag));
                app.open(width, QStringLiteral("/money/payment/new?dir=in&mode=upi"), 860);
                shoot(app, QStringLiteral("payment-form-empty-upi-%1-%2").arg(width).arg(tag));
            }
        }
    }
}

// The keyboard in "Settle bills": on the first bill after Tab from "Auto (oldest first)", typing the
// second bill's amount in its cell, and on Save after Tab from that cell.
TEST(PaymentFormPictures, TheKeyboardInSettleBills)
{
    for (const char* lang : {"en", "hi"}) {
        for (int mode : {1, 2}) {
            const QString tag = QStringLiteral("%1-%2").arg(mode == 1 ? "light" : "dark", lang);
            AppFixture app({.themeMode = mode, .lang = QString::fromLatin1(lang)});
            const auto [biz, customer] = shopWithCustomer(app);
            const QString first = fixtures::insertDoc(*app.db, biz, {.date = QStringLiteral("2025-01-04"), .partyId = customer,
                                                                     .number = QStringLiteral("INV-4"), .total = 600});
            fixtures::insertDoc(*app.db, biz, {.date = QStringLiteral("2025-01-09"), .partyId = customer,
                                               .number = QStringLiteral("INV-9"), .total = 300});
            for (int width : {500, 900, 1200}) {
                SCOPED_TRACE(width);
                // Opening with ?doc= starts the form from the first bill, with the keyboard placed
                // by the form itself.
                app.open(width, QStringLiteral("/money/payment/new?doc=") + first, 860);
                // Clicks the key on whichever widget has focus and then settles, so each step sees
                // the result of the one before.
                const auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
                    QTest::keyClick(QApplication::focusWidget(), k, m);
                    AppFixture::settle();
                };
                auto* table = app.find<QTableView>(QStringLiteral("pay_bills"));
                // At most 30 Tabs are pressed to reach the bills table. The ASSERT stops the run
                // if the table is never reached.
                for (int i = 0; i < 30 && QApplication::focusWidget() != table; ++i)
                    key(Qt::Key_Tab);
                ASSERT_EQ(QApplication::focusWidget(), table);
                EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("payment-form-keys-table-%1-%2").arg(width).arg(tag)));
                // Down moves to the second bill and Right onto its amount cell. The digits typed
                // there go to whatever widget then holds focus.
                key(Qt::Key_Down);
                key(Qt::Key_Right);
                QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("125"));
                AppFixture::settle();
                EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("payment-form-keys-typing-%1-%2").arg(width).arg(tag)));
                key(Qt::Key_Tab);
                // Tab from the typing cell must land on Save; the untyped find returns a plain
                // widget for the comparison.
                EXPECT_EQ(QApplication::focusWidget(), app.find(QStringLiteral("pay_save")));
                EXPECT_TRUE(testenv::screenshot(app.window.get(), QStringLiteral("payment-form-keys-save-%1-%2").arg(width).arg(tag)));
            }
        }
    }
}

} // namespace
