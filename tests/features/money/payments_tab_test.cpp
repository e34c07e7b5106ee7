// The payments tab: its filters (direction, period, mode, search) and figures, the rows it reads a page
// at a time, and where a tap leads on narrow and wide windows.
#include "payment_screens_fixture.h"

#include "features/money/payment_detail.h"
#include "features/money/payments_tab.h"
#include "ui/controls/moneytext.h"
#include "ui/controls/searchbox.h"

#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using money::PaymentsTab;

struct TabApp : PaymentApp {
    // Opens the money screen at the given width and lays a new PaymentsTab, 800 high, over its
    // page. The tab is kept in tab for the helpers below.
    PaymentsTab* open(int width)
    {
        app.open(width, QStringLiteral("/money"));
        tab = new PaymentsTab(ctx(), app.page());
        tab->resize(width, 800);
        tab->show();
        AppFixture::settle();
        return tab;
    }
    // The numbers of the rows read so far, in list order.
    [[nodiscard]] QStringList numbers() const
    {
        QStringList out;
        // Only the rows the model has read so far, which may be fewer than the payments the count
        // label gives.
        for (int i = 0; i < tab->model()->rowCount(); ++i)
            out << tab->model()->at(i).number.value_or(QString());
        return out;
    }
    [[nodiscard]] QString label(const char* name) const
    {
        return tab->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    [[nodiscard]] bool visible(const char* name) const
    {
        auto* w = tab->findChild<QWidget*>(QString::fromLatin1(name));
        // Visible relative to the tab, so the result does not depend on whether the window itself
        // is shown.
        return w && w->isVisibleTo(tab);
    }
    PaymentsTab* tab = nullptr;
};

TEST(PaymentsTab, SearchFindsTheAmountAsWrittenAndCombinesWithTheModeChip)
{
    TabApp s;
    // Payments in are numbered RCPT-1, RCPT-2, RCPT-3 in the order they are saved.
    s.pay(1500, Allocations{});                                                           // RCPT-1
    s.pay(1500, Allocations{}, QStringLiteral("in"), QStringLiteral("upi"), QStringLiteral("UTR77")); // RCPT-2
    s.pay(700, Allocations{});                                                            // RCPT-3
    s.open(900);
    EXPECT_EQ(s.numbers(), (QStringList{"RCPT-3", "RCPT-2", "RCPT-1"}));
    EXPECT_EQ(s.label("payments_count"), QStringLiteral("3 payments"));

    // A keystroke reads after the short pause.
    s.tab->findChild<SearchBox*>(QStringLiteral("payments_search"))->setText(QStringLiteral("1,500"));
    // Waits past the pause that follows a keystroke before the tab reads again.
    QTest::qWait(320);
    AppFixture::settle();
    EXPECT_EQ(s.numbers(), (QStringList{"RCPT-2", "RCPT-1"}));
    // The two 1500 receipts match "1,500", so the total is 3000.
    EXPECT_EQ(s.tab->totals().total, 3000);

    // The mode chip and the search together; the totals show that mode alone.
    s.tab->findChild<QPushButton*>(QStringLiteral("payments_chip_upi"))->click();
    AppFixture::settle();
    EXPECT_EQ(s.numbers(), QStringList{"RCPT-2"});
    // With the UPI chip on, the mode line shows only UPI: RCPT-2's 1500.
    EXPECT_EQ(s.label("payments_mode_totals"), QStringLiteral("UPI  ₹1,500.00"));
    EXPECT_EQ(s.label("payments_count"), QStringLiteral("1 payment"));
    EXPECT_TRUE(s.tab->findChild<QPushButton*>(QStringLiteral("payments_chip_upi"))->isChecked());
    EXPECT_FALSE(s.tab->findChild<QPushButton*>(QStringLiteral("payments_chip_all"))->isChecked());

    // Unticking the chip shows every mode again; "1500" without the comma matches no amount.
    s.tab->findChild<QPushButton*>(QStringLiteral("payments_chip_upi"))->click();
    AppFixture::settle();
    // A second click on the same chip clears the mode rather than leaving UPI chosen.
    EXPECT_EQ(s.tab->filter().mode, std::nullopt);
    // setSearch changes the list at once, without the keystroke pause.
    s.tab->setSearch(QStringLiteral("1500"));
    EXPECT_EQ(s.numbers(), QStringList());
    EXPECT_EQ(s.label("payments_count"), QStringLiteral("0 payments"));
    // With no rows, the empty view takes the list's place.
    EXPECT_TRUE(s.visible("payments_empty"));
    EXPECT_FALSE(s.visible("payments_list"));
}

TEST(PaymentsTab, ShowsTheFirstFourModesOfTheList)
{
    TabApp s;
    // Oldest first, so the list (newest first) meets wallet, bank, card, upi, then cash.
    const QDate today = QDate::currentDate();
    const QStringList modes{"cash", "upi", "card", "bank", "wallet"};
    // Amounts run from 500 (cash, four days ago) down to 100 (wallet, today). Newest first, the
    // list meets wallet 100, bank 200, card 300, upi 400 and cash 500.
    for (int i = 0; i < modes.size(); ++i)
        s.pay(100 * (modes.size() - i), Allocations{}, QStringLiteral("in"), modes[i], std::nullopt, std::nullopt,
              today.addDays(i - 4));
    s.open(900);
    // The period is set to all so that every one of the five days is counted.
    s.tab->setPeriod(DateRange::presets(QStringLiteral("all")));
    EXPECT_EQ(s.tab->totals().byMode.size(), 5);
    const QStringList lines = s.label("payments_mode_totals").split(u'\n');
    // All five modes are in the totals, but the label shows only the first four lines; cash, met
    // last, is left out.
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines, (QStringList{"Wallet  ₹100.00", "Bank transfer  ₹200.00", "Card  ₹300.00", "UPI  ₹400.00"}));
    EXPECT_EQ(s.tab->totals().total, 1500);
}

TEST(PaymentsTab, PaymentsOutAreRedAndDropTheSelection)
{
    TabApp s;
    // The receipt is saved with no allocations at all, and the payment out with an empty list of
    // them.
    const Payment in = s.pay(600, std::nullopt);
    s.pay(300, Allocations{}, QStringLiteral("out"));
    s.open(1200);
    EXPECT_EQ(s.label("payments_total_label"), QStringLiteral("Total received"));
    // Money received shows its total in green; after the switch to payments out, it shows in red.
    EXPECT_EQ(s.tab->findChild<MoneyText*>(QStringLiteral("payments_total"))->shownColor(),
              theme::argb(theme::fixed::green));
    EXPECT_TRUE(s.visible("payments_select"));
    // At 1200 px a tap opens the payment in the detail pane beside the list instead of on its own
    // page.
    s.tab->tap(in.id);
    AppFixture::settle();
    ASSERT_NE(s.tab->detail(), nullptr);
    EXPECT_EQ(s.tab->detail()->paymentId(), in.id);
    EXPECT_TRUE(s.tab->detail()->findChild<QLabel*>(QStringLiteral("payment_number"))->isVisibleTo(s.tab));

    s.tab->setDirection(QStringLiteral("out"));
    AppFixture::settle();
    EXPECT_EQ(s.label("payments_total_label"), QStringLiteral("Total paid"));
    EXPECT_EQ(s.tab->findChild<MoneyText*>(QStringLiteral("payments_total"))->shownColor(), theme::argb(theme::fixed::red));
    EXPECT_EQ(s.numbers(), QStringList{"PAY-1"});
    // Changing the direction drops the selection, so the detail pane is empty.
    EXPECT_EQ(s.tab->detail(), nullptr);
    EXPECT_TRUE(s.visible("payments_select"));

    // An empty list offers the form for the direction shown.
    s.tab->setSearch(QStringLiteral("nobody"));
    // The empty view's title and button follow the direction shown, here payments out.
    EXPECT_EQ(s.tab->findChild<QLabel*>(QStringLiteral("empty_title"))->text(), QStringLiteral("No payments made"));
    s.tab->findChild<QPushButton*>(QStringLiteral("empty_action"))->click();
    AppFixture::settle();
    EXPECT_EQ(s.app.router->location(), QStringLiteral("/money/payment/new?dir=out"));
}

TEST(PaymentsTab, NarrowWindowsOpenThePaymentsPageAndRowsArriveAPageAtATime)
{
    TabApp s;
    // Sixty receipts, more than the 50 rows the tab reads at first.
    for (int i = 0; i < 60; ++i)
        s.pay(10 + i, Allocations{});
    s.open(500);
    EXPECT_EQ(s.tab->model()->rowCount(), 50);
    EXPECT_EQ(s.label("payments_count"), QStringLiteral("60 payments"));
    EXPECT_FALSE(s.visible("payments_detail_pane"));
    // Scrolling the list pane to its end reads the next page, bringing the model to all 60 rows.
    s.tab->findChild<QScrollArea*>(QStringLiteral("payments_list_pane"))->verticalScrollBar()->setValue(
        s.tab->findChild<QScrollArea*>(QStringLiteral("payments_list_pane"))->verticalScrollBar()->maximum());
    AppFixture::settle();
    EXPECT_EQ(s.tab->model()->rowCount(), 60);

    auto* list = s.tab->findChild<QListView*>(QStringLiteral("payments_list"));
    const QModelIndex first = s.tab->model()->index(0);
    // At 500 px, clicking the first row opens the payment's own page rather than a pane.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(first).center());
    AppFixture::settle();
    auto* page = dynamic_cast<money::PaymentDetailScreen*>(s.app.page());
    ASSERT_NE(page, nullptr);
    // The page opened must be the one for the clicked row, the model's row 0.
    EXPECT_EQ(page->body()->paymentId(), s.tab->model()->at(0).id);
}

} // namespace
