// The money hub on its route and the day close page as a shop owner drives them.
#include "payment_screens_fixture.h"

#include "features/money/accounts_tab.h"
#include "features/money/cheques_tab.h"
#include "features/money/day_close.h"
#include "features/money/money_screen.h"
#include "features/money/payments_tab.h"
#include "services/pdf_test_tools.h"
#include "ui/controls/appfield.h"
#include "ui/controls/kv.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using money::DayCloseScreen;
using money::MoneyScreen;

// Returns null whenever the shown page is not a money hub, so the tests can check which screen a
// route opened.
MoneyScreen* hub(const AppFixture& app)
{
    return dynamic_cast<MoneyScreen*>(app.page());
}

TEST(MoneyHub, TheTabComesFromTheAddressAndTheAddButtonFollowsIt)
{
    PaymentApp s;
    // The first argument is the window width; the tab query picks index 3, the cheques tab.
    s.app.open(900, QStringLiteral("/money?tab=cheques"));
    MoneyScreen* screen = hub(s.app);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->currentTab(), 3);
    EXPECT_NE(qobject_cast<money::ChequesTab*>(screen->tabPage(3)), nullptr);
    EXPECT_EQ(screen->addButton()->text(), QStringLiteral("Add cheque"));
    // On the cheques tab the add button starts a new incoming payment already in cheque mode.
    screen->addButton()->click();
    AppFixture::settle();
    EXPECT_EQ(s.app.router->location(), QStringLiteral("/money/payment/new?dir=in&mode=cheque"));

    // With no tab, or a tab name the hub does not know, the hub falls back to tab 0, whose button
    // adds an account.
    for (const char* location : {"/money", "/money?tab=wallets"}) {
        SCOPED_TRACE(location);
        s.app.open(900, QStringLiteral("/")); // a fresh hub, not the one shown
        s.app.open(900, QString::fromLatin1(location));
        ASSERT_NE(hub(s.app), nullptr);
        EXPECT_EQ(hub(s.app)->currentTab(), 0);
        EXPECT_EQ(hub(s.app)->addButton()->text(), QStringLiteral("Add account"));
    }

    // The same hub follows a later address: to another tab with `tab`, staying put without it.
    s.app.open(900, QStringLiteral("/"));
    s.app.open(900, QStringLiteral("/money?tab=payments"));
    screen = hub(s.app);
    EXPECT_EQ(screen->addButton()->text(), QStringLiteral("Record payment"));
    s.app.router->go(QStringLiteral("/money?tab=expenses"));
    AppFixture::settle();
    // The same pointer shows the router kept the shown hub and only moved its tab.
    EXPECT_EQ(hub(s.app), screen);
    EXPECT_EQ(screen->currentTab(), 2);
    EXPECT_EQ(screen->addButton()->text(), QStringLiteral("Add expense"));
    s.app.router->go(QStringLiteral("/money"));
    AppFixture::settle();
    EXPECT_EQ(hub(s.app), screen);
    // An address without tab leaves the hub on the tab it already shows.
    EXPECT_EQ(screen->currentTab(), 2);

    // Choosing a tab moves the button; the payment chooser opens a form only when answered.
    screen->findChild<QTabBar*>(QStringLiteral("money_tabs"))->setCurrentIndex(1);
    EXPECT_EQ(screen->addButton()->text(), QStringLiteral("Record payment"));
    screen->addButton()->click();
    // On the payments tab the button opens a direction chooser as an overlay instead of
    // navigating; dismissing it leaves the address at /money.
    ASSERT_EQ(s.overlays().size(), 1);
    s.overlays().front()->dismiss();
    AppFixture::settle();
    EXPECT_EQ(s.app.router->location(), QStringLiteral("/money"));
    // Answering "out" routes to a new outgoing payment with no mode preset.
    screen->chooseDirection()->finish(QStringLiteral("out"));
    AppFixture::settle();
    EXPECT_EQ(s.app.router->location(), QStringLiteral("/money/payment/new?dir=out"));

    // Day close from the bar.
    s.app.open(900, QStringLiteral("/money"));
    // The bar's day close button replaces the hub with the day close page.
    hub(s.app)->findChild<QPushButton*>(QStringLiteral("money_day_close"))->click();
    AppFixture::settle();
    EXPECT_NE(dynamic_cast<DayCloseScreen*>(s.app.page()), nullptr);
}

// Helpers for the day close page; type and label read the screen stored by open, so open must be
// called first.
struct DayCloseApp : PaymentApp {
    DayCloseScreen* open()
    {
        // Opens at width 900; the stored pointer is null if the route showed some other page.
        app.open(900, QStringLiteral("/money/dayclose"), 860);
        screen = dynamic_cast<DayCloseScreen*>(app.page());
        return screen;
    }
    void type(int note, const QString& count) const
    {
        auto* field = screen->findChild<QLineEdit*>(QStringLiteral("day_close_count_%1").arg(note));
        // Cleared first so the typed count replaces any earlier one instead of being appended to
        // it.
        field->clear();
        QTest::keyClicks(field, count);
    }
    [[nodiscard]] QString label(const char* name) const
    {
        return screen->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    DayCloseScreen* screen = nullptr;
};

// The books hold 1000 in cash; counting 1×500 + 3×100 + 1×50 = 850 leaves the drawer 150 short,
// and saving with adjust ticked books that as a −150 adjustment, after which the books match the
// count.
TEST(DayClosePage, AShortDrawerAdjustedMatchesAfterSaving)
{
    DayCloseApp s;
    // Dated yesterday so the 1000 is part of today's opening balance, which the page takes from
    // the books.
    s.app.repo->accountAdjust(s.biz, s.cash, QDate::currentDate().addDays(-1), std::nullopt, 1000);
    ASSERT_NE(s.open(), nullptr);
    EXPECT_EQ(s.screen->form().openingUsed(), 1000);
    // The page opens on today, where the next-day button is disabled.
    EXPECT_FALSE(s.screen->findChild<QToolButton*>(QStringLiteral("day_close_next"))->isEnabled());
    EXPECT_EQ(s.label("day_close_source"), QStringLiteral("From books (cash balance at start of day): ₹1,000.00"));
    s.type(500, QStringLiteral("1"));
    s.type(100, QStringLiteral("3"));
    // The plus button raises the empty 50 count to 1.
    QTest::mouseClick(s.screen->findChild<QToolButton*>(QStringLiteral("day_close_plus_50")), Qt::LeftButton);
    EXPECT_EQ(s.screen->findChild<QLineEdit*>(QStringLiteral("day_close_count_50"))->text(), QStringLiteral("1"));
    EXPECT_EQ(s.label("day_close_status_text"), QStringLiteral("Cash short"));
    EXPECT_EQ(s.label("day_close_status_amount"), QStringLiteral("₹150.00"));
    auto* adjust = s.screen->findChild<QCheckBox*>(QStringLiteral("day_close_adjust"));
    ASSERT_TRUE(adjust->isVisibleTo(s.screen));
    adjust->setChecked(true);
    s.screen->findChild<QPushButton*>(QStringLiteral("day_close_save"))->click();
    AppFixture::settle();

    EXPECT_EQ(s.toastText(), QStringLiteral("Day close saved"));
    // The adjustment is stored as a negative amount with the note "Day close short".
    EXPECT_EQ(s.app.repo->db().scalar(QStringLiteral("SELECT amount FROM account_txns WHERE kind = 'adjust' AND note = 'Day close short'"))
                  .toDouble(),
              -150);
    EXPECT_EQ(s.label("day_close_status_text"), QStringLiteral("Cash matches"));
    // The adjust box does not stay ticked after a save.
    EXPECT_FALSE(adjust->isChecked());
    // Saving marks the day closed: the save button turns to updating and a banner appears.
    EXPECT_TRUE(s.screen->closed());
    EXPECT_EQ(s.screen->findChild<QPushButton*>(QStringLiteral("day_close_save"))->text(), QStringLiteral("Update day close"));
    EXPECT_TRUE(s.screen->findChild<QWidget*>(QStringLiteral("day_close_banner"))->isVisibleTo(s.screen));

    // Saving again asks first; the history row opens its day.
    s.screen->findChild<QPushButton*>(QStringLiteral("day_close_save"))->click();
    // A second save of a closed day first asks through an overlay; dismissing it saves nothing.
    ASSERT_EQ(s.overlays().size(), 1);
    s.overlays().front()->dismiss();
    AppFixture::settle();
    // The previous day has no close yet, so its counts are empty.
    s.screen->findChild<QToolButton*>(QStringLiteral("day_close_previous"))->click();
    AppFixture::settle();
    EXPECT_FALSE(s.screen->closed());
    EXPECT_EQ(s.screen->findChild<QLineEdit*>(QStringLiteral("day_close_count_500"))->text(), QString());
    // Return on the focused history row opens its day, today, with the saved counts loaded back.
    s.screen->findChild<QWidget*>(QStringLiteral("day_close_history_row"))->setFocus();
    QTest::keyClick(s.screen->findChild<QWidget*>(QStringLiteral("day_close_history_row")), Qt::Key_Return);
    AppFixture::settle();
    EXPECT_EQ(s.screen->day(), QDate::currentDate());
    EXPECT_EQ(s.screen->findChild<QLineEdit*>(QStringLiteral("day_close_count_500"))->text(), QStringLiteral("1"));
}

// Builds the page at a narrow and a wide width, tears the whole app down, then lists every widget
// created in between that still exists, by class and object name.
TEST(DayClosePage, EveryPartOfThePageGoesWithItAtEveryWidth)
{
    // Its column holders used to hang outside any window when the page was only ever one column wide.
    for (const int width : {500, 1200}) {
        SCOPED_TRACE(width);
        // Snapshot of the widgets that existed before, so only those made in this pass are
        // counted.
        const QWidgetList before = QApplication::allWidgets();
        {
            DayCloseApp s;
            s.app.open(width, QStringLiteral("/money/dayclose"));
            ASSERT_NE(dynamic_cast<DayCloseScreen*>(s.app.page()), nullptr);
        }
        // Settling after the app is gone lets widgets scheduled for later deletion go before the
        // list is taken.
        AppFixture::settle();
        QStringList left;
        for (QWidget* w : QApplication::allWidgets())
            if (!before.contains(w))
                left << QString::fromLatin1(w->metaObject()->className()) + u' ' + w->objectName();
        EXPECT_TRUE(left.isEmpty()) << left.join(QStringLiteral(", ")).toStdString();
    }
}

TEST(DayClosePage, ThePdfOfADayIsNamedByItsDateAndAFailedSaveSaysWhy)
{
    DayCloseApp s;
    s.open();
    // Sets the day to 1 Mar 2025; the suggested file name is built from it as "Day close
    // 2025-03-01.pdf".
    s.screen->setDay(QDate(2025, 3, 1));
    s.type(200, QStringLiteral("2"));
    const QString path = QDir(s.app.dir.path()).filePath(QStringLiteral("close.pdf"));
    // The fake save panel answers with this path and records the name the page suggested.
    s.panels().nextSavePath = path;
    s.screen->findChild<QToolButton*>(QStringLiteral("day_close_share"))->click();
    // Polls for up to 10 seconds until the PDF appears on disk.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path); }, 10000));
    EXPECT_EQ(s.panels().lastSuggestedName, QStringLiteral("Day close 2025-03-01.pdf"));
    // The text checks run only where the pdftotext tool is present; otherwise only the file and
    // its name are checked.
    if (pdftools::has(QStringLiteral("pdftotext"))) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QString text = pdftools::text(f.readAll());
        EXPECT_TRUE(text.contains(QStringLiteral("₹200"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("₹2000"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Coins"))) << text.toStdString();
    }

    // A temporary trigger makes every insert into day_closes abort with "disk is full"; the page
    // must show that message after "Could not save: ", stay open and store no row.
    s.app.repo->db().exec(QStringLiteral("CREATE TEMP TRIGGER forced BEFORE INSERT ON main.day_closes "
                                         "BEGIN SELECT RAISE(ABORT, 'disk is full'); END"));
    s.screen->findChild<QPushButton*>(QStringLiteral("day_close_save"))->click();
    AppFixture::settle();
    ASSERT_FALSE(s.app.messages.isEmpty());
    EXPECT_EQ(s.app.messages.back(), QStringLiteral("Could not save: disk is full"));
    EXPECT_FALSE(s.screen->closed());
    EXPECT_EQ(s.app.repo->db().scalar(QStringLiteral("SELECT COUNT(*) FROM day_closes")).toLongLong(), 0);
}

} // namespace
