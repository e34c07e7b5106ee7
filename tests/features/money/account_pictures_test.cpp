// Pictures of the account screens: the accounts tab, the account page, the form and both dialogs, at
// 500, 900 and 1200 px, light and dark, English and Hindi. With KESTRUNE_SCREENSHOTS set to a folder
// they are written there as PNG files; otherwise only drawn.
#include "features/appfixture.h"

#include "core/calc.h"
#include "data/repo.h"
#include "features/money/account_dialogs.h"
#include "features/money/account_queries.h"
#include "features/money/accounts_tab.h"
#include "features/money/money_queries.h"
#include "support/testenv.h"
#include "ui/controls/appfield.h"
#include "ui/dialogs.h"
#include "ui/windowgeometry.h"

#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace {

// Settles pending events first, so the picture shows the widget after layout. EXPECT rather than
// ASSERT reports a failed write with the picture's name and lets the loops go on.
void shoot(QWidget* widget, const QString& name)
{
    AppFixture::settle();
    EXPECT_TRUE(testenv::screenshot(widget, name)) << name.toStdString();
}

// Dismisses every open overlay and then settles, so the next dialog in the loop opens on the bare
// page instead of on top of the last one.
void closeOverlays(AppFixture& app)
{
    for (ui::Overlay* o : ui::openOverlays(app.window.get()))
        o->dismiss();
    AppFixture::settle();
}

TEST(AccountPictures, TabPageFormAndDialogsAtThreeWidths)
{
    // Four fixtures per test: English and Hindi, each in theme mode 1 (tagged light) and mode 2
    // (tagged dark). The tag, for example light-hi, ends every picture name.
    for (const char* lang : {"en", "hi"}) {
        for (int mode : {1, 2}) {
            const QString tag = QStringLiteral("%1-%2").arg(mode == 1 ? "light" : "dark", lang);
            AppFixture app({.themeMode = mode, .lang = QString::fromLatin1(lang)});
            const QString biz = app.addBusiness(QStringLiteral("Sharma General Store"));
            // Takes the id of the first account the new business lists, which is used below as the
            // cash account.
            const QString cash = app.repo->accounts(biz).front().id;
            // Saved through MoneyQueries with isDefault set and full bank details. The second
            // account is saved straight through the repository and has only a UPI id.
            const QString bank = money::MoneyQueries(*app.repo, biz).saveAccount(Account{.businessId = biz, .name = QStringLiteral("State Bank of India Current Account"),
                                                               .kind = QStringLiteral("bank"), .openingBalance = 25000,
                                                               .bankName = QStringLiteral("SBI"), .accountNo = QStringLiteral("0012345678"),
                                                               .ifsc = QStringLiteral("SBIN0001234"), .upiId = QStringLiteral("sharma@sbi"),
                                                               .isDefault = true});
            app.repo->saveAccount(Account{.businessId = biz, .name = QStringLiteral("PhonePe"), .kind = QStringLiteral("upi"),
                                          .upiId = QStringLiteral("sharmastore@ybl")});
            money::AccountQueries q(*app.repo, biz);
            const QDate today = QDate::currentDate();
            // Cash goes down by 300, 2000 moves from bank to cash (the first argument is the side
            // the money leaves), and the bank is charged 118. This gives the page several kinds of
            // line to draw.
            q.adjust(cash, today, std::nullopt, -300);
            q.transfer(bank, cash, today, QStringLiteral("Float for the drawer"), 2000);
            q.adjust(bank, today, QStringLiteral("Bank charges"), -118);
            // A payment_in row is inserted straight into account_txns with its own ref_id and
            // note, rather than recorded as a payment, so the page also shows a received payment.
            app.repo->db().insert(QStringLiteral("account_txns"),
                                  {{QStringLiteral("business_id"), biz}, {QStringLiteral("account_id"), bank},
                                   {QStringLiteral("date"), calc::ymd(today)}, {QStringLiteral("amount"), 12500.0},
                                   {QStringLiteral("kind"), QStringLiteral("payment_in")},
                                   {QStringLiteral("ref_id"), QStringLiteral("p1")},
                                   {QStringLiteral("note"), QStringLiteral("Asha Stores")}});
            // Each width reopens the account page 860 px high. It then takes six pictures: the
            // page, the adjust and transfer dialogs, the edit and new account forms, and the tab.
            for (int width : {500, 900, 1200}) {
                SCOPED_TRACE(width);
                app.open(width, QStringLiteral("/money/account/") + bank, 860);
                shoot(app.window.get(), QStringLiteral("account-page-%1-%2").arg(width).arg(tag));

                app.find<QPushButton>(QStringLiteral("account_adjust"))->click();
                // Typing 500 shows the adjust dialog filled in rather than empty.
                app.find<AppField>(QStringLiteral("adjust_amount"))->setText(QStringLiteral("500"));
                shoot(app.window.get(), QStringLiteral("account-adjust-%1-%2").arg(width).arg(tag));
                closeOverlays(app);

                app.find<QPushButton>(QStringLiteral("account_transfer"))->click();
                shoot(app.window.get(), QStringLiteral("account-transfer-%1-%2").arg(width).arg(tag));
                closeOverlays(app);

                // Given an account, the form is pictured as an edit; called without one, it is
                // pictured as a new account.
                money::showAccountForm(app.page(), *app.state, *q.account(bank));
                shoot(app.window.get(), QStringLiteral("account-form-edit-%1-%2").arg(width).arg(tag));
                closeOverlays(app);
                money::showAccountForm(app.page(), *app.state);
                shoot(app.window.get(), QStringLiteral("account-form-new-%1-%2").arg(width).arg(tag));
                closeOverlays(app);

                // The tab in place of the page's body, as the money screen will hold it.
                auto* tab = new money::AccountsTab(AppContext{*app.state, app.services, *app.files, *app.router}, app.page());
                tab->setGeometry(app.page()->rect());
                tab->setAutoFillBackground(true);
                tab->show();
                shoot(app.window.get(), QStringLiteral("accounts-tab-%1-%2").arg(width).arg(tag));
                // Deleted at the end of each round so the next width draws a fresh tab, not a
                // second one over the first.
                delete tab;
            }
        }
    }
}

// The account form refusing to delete an account whose bank receipt sits in the recycle bin: the
// error toast says why and what to do.
TEST(AccountScreenshots, DeleteRefusedForMoneyInTheBinAtTwoWidthsInBothThemesAndLanguages)
{
    for (const char* lang : {"en", "hi"}) {
        for (int mode : {1, 2}) {
            const QString tag = QStringLiteral("%1-%2").arg(mode == 1 ? "light" : "dark", lang);
            AppFixture app({.themeMode = mode, .lang = QString::fromLatin1(lang)});
            const QString biz = app.addBusiness(QStringLiteral("Sharma General Store"));
            const QString bank = app.repo->saveAccount(Account{.businessId = biz, .name = QStringLiteral("ICICI Current"),
                                                               .kind = QStringLiteral("bank"), .bankName = QStringLiteral("ICICI")});
            Payment receipt{.businessId = biz, .direction = QStringLiteral("in"), .partyName = QStringLiteral("Asha Stores"),
                            .amount = 1000, .mode = QStringLiteral("bank"), .accountId = bank};
            // Recording the receipt and then deleting it leaves it in the recycle bin on the bank
            // account. That is the state in which the form's delete is refused.
            app.repo->recordPayment(receipt);
            app.repo->deletePayment(receipt.id);
            for (int width : {500, 1200}) {
                SCOPED_TRACE(width);
                app.open(width, QStringLiteral("/money/account/") + bank, 860);
                money::showAccountForm(app.page(), *app.state, *money::AccountQueries(*app.repo, biz).account(bank));
                AppFixture::settle();
                // The click makes the refusal toast appear; shoot settles events before taking the
                // picture.
                app.find<QAbstractButton>(QStringLiteral("account_form_delete"))->click();
                shoot(app.window.get(), QStringLiteral("account-delete-refused-%1-%2").arg(width).arg(tag));
                closeOverlays(app);
            }
        }
    }
}

// The Money page on its accounts tab at three widths of a window 800 high, and in the program's window
// on a 1,366 × 768 laptop, a shop with one account and no transactions: the account beside the list
// scrolls to its end, "Add account" floats inside the window.
TEST(AccountScreenshots, MoneyPageAtThreeWidthsAndOnALaptopInBothThemesAndLanguages)
{
    for (const char* lang : {"en", "hi"}) {
        for (int mode : {1, 2}) {
            const QString tag = QStringLiteral("%1-%2").arg(mode == 1 ? "light" : "dark", lang);
            AppFixture app({.themeMode = mode, .lang = QString::fromLatin1(lang)});
            app.addBusiness(QStringLiteral("Sharma General Store"));
            for (int width : {500, 900, 1200}) {
                SCOPED_TRACE(width);
                app.open(width, QStringLiteral("/money?tab=accounts"), 800);
                // Confirms the window took the asked size, so each picture is as wide as its name
                // says.
                EXPECT_EQ(app.window->size(), QSize(width, 800));
                shoot(app.window.get(), QStringLiteral("money-accounts-%1-%2").arg(width).arg(tag));
                // The pane is scrolled to its maximum and pictured again only when it exists and
                // is visible. At a width where it is missing or hidden, no end picture is taken.
                if (auto* detail = app.find<QScrollArea>(QStringLiteral("accounts_detail_pane")); detail && detail->isVisible()) {
                    detail->verticalScrollBar()->setValue(detail->verticalScrollBar()->maximum());
                    shoot(app.window.get(), QStringLiteral("money-accounts-%1-end-%2").arg(width).arg(tag));
                }
            }
            QMainWindow host;
            // The host gets the geometry mainWindowRect chooses for a 1366 × 728 area, and the
            // program's minimum size.
            host.setGeometry(ui::mainWindowRect(QRectF(0, 0, 1366, 728)).toRect());
            host.setMinimumSize(ui::kMinWindowSize.toSize());
            // Making the fixture's window the host's central widget reparents it. The route is
            // then set again so the page is drawn in its new size.
            host.setCentralWidget(app.window.get());
            app.router->go(QStringLiteral("/money?tab=accounts"));
            host.show();
            shoot(&host, QStringLiteral("money-accounts-laptop-%1").arg(tag));
            // takeCentralWidget hands the window back and setParent(nullptr) detaches it. host is
            // destroyed before app, and without this it would delete the window that app.window
            // still holds.
            host.takeCentralWidget();
            app.window->setParent(nullptr);
        }
    }
}

} // namespace
