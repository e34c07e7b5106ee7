/*
 * Tests the party screens by driving the real window through AppFixture. Each test opens a route
 * at a window width (and sometimes a height), then calls settle to let events, navigation and
 * re-reads finish. The tests cover the party form, the party detail with its ledger, bills and
 * payments tabs, the parties list with its search, tabs, chips, sort, cards and export, and
 * screenshot runs across themes, languages and widths. DetailShop and ListShop seed the data, and
 * the helpers type, click and onlyParty find widgets by object name or look up saved parties by
 * name.
 */
#include "support/testenv.h"
#include "features/appfixture.h"

#include "core/calc.h"
#include "features/parties/party_detail.h"
#include "features/parties/party_form_screen.h"
#include "features/parties/party_ledger.h"
#include "features/parties/parties_screen.h"
#include "features/parties/party_import_dialog.h"
#include "data/demo.h"
#include "core/i18n.h"
#include "features/parties/party_tile.h"
#include "platform/fakes.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/kpicard.h"
#include "ui/controls/searchbox.h"
#include "support/fixtures.h"
#include "ui/controls/appfield.h"
#include "ui/controls/choicefield.h"
#include "ui/dialogs.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

using parties::PartyDetailScreen;
using parties::PartyFormScreen;

// Sets the field's text directly and processes events, so handlers tied to text changes run before
// the next step. A missing field fails the test and returns from this helper only.
void type(AppFixture& app, const QString& field, const QString& text)
{
    auto* f = app.find<AppField>(field);
    ASSERT_NE(f, nullptr) << field.toStdString();
    f->setText(text);
    QCoreApplication::processEvents();
}

// Clicks a named button, then settles so that any save, navigation or dialog it starts has
// finished before the test checks anything.
void click(AppFixture& app, const QString& name)
{
    auto* b = app.find<QAbstractButton>(name);
    ASSERT_NE(b, nullptr) << name.toStdString();
    b->click();
    AppFixture::settle();
}

// Scans the current business's parties by name and returns the first match's id, or an empty
// string if none matches. The tests use the empty string to prove that nothing was written.
QString onlyParty(AppFixture& app, const QString& name)
{
    for (const Party& p : app.repo->parties(app.state->bizId()))
        if (p.name == name)
            return p.id;
    return {};
}

// Opening the form by address with type=customer starts it as a customer.
TEST(PartyFormScreen, SavesTheOpeningBalanceWithItsDirection)
{
    AppFixture app;
    app.addBusiness(QStringLiteral("Shop"));
    app.open(900, QStringLiteral("/parties/new?type=customer"));
    ASSERT_NE(dynamic_cast<PartyFormScreen*>(app.page()), nullptr);
    type(app, QStringLiteral("party_form_name"), QStringLiteral("Asha"));
    // The balance is typed as −500.
    type(app, QStringLiteral("party_form_opening"), QStringLiteral("-500"));
    click(app, QStringLiteral("party_form_save"));
    const QString id = onlyParty(app, QStringLiteral("Asha"));
    ASSERT_FALSE(id.isEmpty());
    // The typed −500 is stored as 500, not as a negative number.
    EXPECT_EQ(app.repo->party(id)->openingBalance, 500);
    // The form that cannot go back lands on the list with the party chosen.
    EXPECT_EQ(app.router->location(), QStringLiteral("/parties?id=") + id);

    // A failing check writes nothing and says so.
    app.open(900, QStringLiteral("/parties/new"));
    type(app, QStringLiteral("party_form_name"), QStringLiteral("Bina"));
    // A five-digit phone fails the form's check, so the save is refused.
    type(app, QStringLiteral("party_form_phone"), QStringLiteral("12345"));
    click(app, QStringLiteral("party_form_save"));
    EXPECT_TRUE(onlyParty(app, QStringLiteral("Bina")).isEmpty());
    EXPECT_EQ(app.find<AppField>(QStringLiteral("party_form_phone"))->error(), QStringLiteral("Enter a valid phone number"));
}

// A new party reusing an existing phone raises a confirmation overlay. Cancelling writes nothing,
// and saving again then confirming writes the party.
TEST(PartyFormScreen, ADuplicatePhoneAsksAndDecliningWritesNothing)
{
    AppFixture app;
    const QString biz = app.addBusiness(QStringLiteral("Shop"));
    const QString first = app.repo->saveParty(Party{.businessId = biz, .name = QStringLiteral("Ramesh"),
                                                    .phone = QStringLiteral("9812345678")});
    // Editing the party itself with its own phone asks nothing.
    app.open(900, QStringLiteral("/parties/") + first + QStringLiteral("/edit"));
    type(app, QStringLiteral("party_form_city"), QStringLiteral("Pune"));
    click(app, QStringLiteral("party_form_save"));
    EXPECT_EQ(app.repo->party(first)->city, QStringLiteral("Pune"));

    app.open(900, QStringLiteral("/parties/new"));
    type(app, QStringLiteral("party_form_name"), QStringLiteral("Suresh"));
    type(app, QStringLiteral("party_form_phone"), QStringLiteral("9812345678"));
    click(app, QStringLiteral("party_form_save"));
    // The newest overlay is the last in the list, and the dialog is read through it.
    const QList<ui::Overlay*> open = ui::openOverlays(app.window.get());
    ASSERT_FALSE(open.isEmpty());
    EXPECT_EQ(open.back()->findChild<QLabel*>(QStringLiteral("dialog_title"))->text(), QStringLiteral("Phone already used"));
    EXPECT_EQ(open.back()->findChild<QLabel*>(QStringLiteral("dialog_message"))->text(),
              QStringLiteral("Ramesh has the same phone number. Save anyway?"));
    open.back()->findChild<QAbstractButton*>(QStringLiteral("dialog_cancel"))->click();
    AppFixture::settle();
    EXPECT_TRUE(onlyParty(app, QStringLiteral("Suresh")).isEmpty());
    // Only Ramesh remains, which shows the cancel left the table untouched.
    EXPECT_EQ(app.repo->parties(biz).size(), 1);

    // Saving anyway writes it.
    click(app, QStringLiteral("party_form_save"));
    ui::openOverlays(app.window.get()).back()->findChild<QAbstractButton*>(QStringLiteral("dialog_ok"))->click();
    AppFixture::settle();
    EXPECT_FALSE(onlyParty(app, QStringLiteral("Suresh")).isEmpty());
}

// The business is given a GSTIN, and the party's GSTIN is typed into the form.
TEST(PartyFormScreen, GstinFillsStateAndPanOnScreen)
{
    AppFixture app;
    app.addBusiness(QStringLiteral("Shop"), QStringLiteral("09AAPFU0939F1ZV"));
    app.open(900, QStringLiteral("/parties/new"));
    auto* gstin = app.find<AppField>(QStringLiteral("party_form_gstin"));
    ASSERT_NE(gstin, nullptr);
    ASSERT_TRUE(gstin->isVisible());
    // Typing only the first two characters already sets the state choice to "27".
    QTest::keyClicks(gstin->lineEdit(), QStringLiteral("27"));
    EXPECT_EQ(app.find<ChoiceField>(QStringLiteral("party_form_state"))->value(), QStringLiteral("27"));
    // The rest is typed in lower case. The PAN field receives the ten characters after the state
    // code, in upper case.
    QTest::keyClicks(gstin->lineEdit(), QStringLiteral("aapfu0939f1zv"));
    EXPECT_EQ(app.find<AppField>(QStringLiteral("party_form_pan"))->text(), QStringLiteral("AAPFU0939F"));
    // The note appears once a state is chosen that differs from the first two digits of the
    // business's GSTIN.
    EXPECT_TRUE(app.find<QLabel>(QStringLiteral("party_form_state_note"))->isVisible());
}

// A customer with opening 500, an invoice of 1,000, a quotation and a payment of 700.
struct DetailShop {
    // Balance: 500 + 1,000 − 700 = 800. The 3,000 quotation does not change it, as the 8,000 check
    // below bears out.
    explicit DetailShop(AppFixture& app)
    {
        biz = app.addBusiness(QStringLiteral("Shop"));
        id = app.repo->saveParty(Party{.businessId = biz, .name = QStringLiteral("Ramesh"), .openingBalance = 500,
                                       .openingDate = QStringLiteral("2024-01-01"), .creditLimit = 10000});
        fixtures::insertDoc(*app.db, biz, {.date = QStringLiteral("2024-02-01"), .partyId = id,
                                           .number = QStringLiteral("INV-7"), .total = 1000});
        fixtures::insertDoc(*app.db, biz, {.type = QStringLiteral("quotation"), .date = QStringLiteral("2024-02-02"),
                                           .partyId = id, .number = QStringLiteral("QT-1"), .total = 3000});
        paymentId = fixtures::insertPayment(*app.db, biz, {.date = QStringLiteral("2024-03-01"), .partyId = id,
                                                           .number = QStringLiteral("RCPT-1"), .amount = 700,
                                                           .mode = QStringLiteral("upi")});
    }
    QString biz, id, paymentId;
};

TEST(PartyDetail, CreditBarLedgerRowsAndUnpaidBills)
{
    AppFixture app;
    DetailShop s(app);
    app.open(1200, QStringLiteral("/parties/") + s.id);
    auto* screen = dynamic_cast<PartyDetailScreen*>(app.page());
    ASSERT_NE(screen, nullptr);
    parties::PartyDetailView* view = screen->view();

    // Balance 800 of 10,000: green; at 8,000 the bar turns amber at 80 %.
    fixtures::insertDoc(*app.db, s.biz, {.date = QStringLiteral("2024-03-05"), .partyId = s.id, .total = 7200});
    app.repo->saveParty(*app.repo->party(s.id)); // a committed write: the view re-reads
    AppFixture::settle();
    EXPECT_EQ(app.find<QLabel>(QStringLiteral("party_balance"))->text(), QStringLiteral("₹8,000.00"));
    // fill = 8,000 / 10,000 = 0.8, the point where the colour turns amber.
    const parties::CreditUse use = parties::creditUse(*view->party());
    EXPECT_DOUBLE_EQ(use.fill, 0.8);
    EXPECT_EQ(use.color, theme::argb(theme::fixed::amber));
    EXPECT_EQ(app.find<QLabel>(QStringLiteral("party_credit_text"))->text(),
              QStringLiteral("Credit limit: ₹8,000.00 / ₹10,000.00"));

    // The ledger: newest first, closing 8,000 Dr.
    EXPECT_EQ(view->ledger()->rowCount(), 4);
    // The fourth stat is the closing balance.
    EXPECT_EQ(app.find<QLabel>(QStringLiteral("ledger_stat_3"))->text(), QStringLiteral("₹8,000.00 Dr"));
    EXPECT_TRUE(app.find(QStringLiteral("ledger_head"))->isVisible());

    // A payment row opens the payment at its money address.
    int paymentRow = -1;
    for (int r = 0; r < view->ledger()->rowCount(); ++r)
        if (view->ledger()->entry(r).id == s.paymentId)
            paymentRow = r;
    ASSERT_GE(paymentRow, 0);
    view->openLedgerRow(paymentRow);
    AppFixture::settle();
    EXPECT_EQ(app.router->location(), QStringLiteral("/money/payment/") + s.paymentId);
    // Going back returns to the detail before the bill filter is tried.
    app.router->pop();
    AppFixture::settle();

    // Unpaid bills never list the quotation.
    view->setBillFilter(QStringLiteral("unpaid"));
    auto* bills = app.find<QListView>(QStringLiteral("bills_list"));
    ASSERT_NE(bills, nullptr);
    QStringList titles;
    for (int r = 0; r < bills->model()->rowCount(); ++r)
        titles << bills->model()->index(r, 0).data().toString();
    EXPECT_EQ(titles.size(), 2);
    for (const QString& t : titles)
        EXPECT_FALSE(t.startsWith(QStringLiteral("Quotation"))) << t.toStdString();
    view->setBillFilter(QStringLiteral("all"));
    // The "all" filter brings back three documents: both invoices and the quotation.
    EXPECT_EQ(bills->model()->rowCount(), 3);
}

TEST(PartyDetail, CreditCases)
{
    struct Case {
        double balance;
        double fill;
        QRgb colour;
        bool crossed;
    };
    // With a limit of 10,000: 8,000 is amber at 0.8, while 7,999 stays green at 0.7999. At 10,000
    // or more the bar is red, crossed and fill is capped at 1, as 15,000 shows. A negative balance
    // gives fill 0 and green.
    for (const Case& c : {Case{8000, 0.8, theme::fixed::amber, false}, Case{10000, 1, theme::fixed::red, true},
                          Case{15000, 1, theme::fixed::red, true}, Case{-500, 0, theme::fixed::green, false},
                          Case{7999, 0.7999, theme::fixed::green, false}}) {
        SCOPED_TRACE(c.balance);
        const parties::CreditUse use = parties::creditUse(Party{.creditLimit = 10000, .creditDays = 30, .balance = c.balance});
        EXPECT_DOUBLE_EQ(use.fill, c.fill);
        EXPECT_EQ(use.color, theme::argb(c.colour));
        EXPECT_EQ(use.crossed, c.crossed);
        EXPECT_EQ(use.text.contains(QStringLiteral("Limit crossed")), c.crossed);
        // Every case ends its text with the credit days, whatever the balance.
        EXPECT_TRUE(use.text.endsWith(QStringLiteral("30 days credit")));
    }
}

// Turns the wheel once over a widget: down (-120) or up (+120), or sideways with `sideways`; `phase`
// starts a new trackpad gesture.
void wheel(QWidget* w, int delta, bool sideways = false, Qt::ScrollPhase phase = Qt::NoScrollPhase)
{
    // The event is aimed at the widget's centre, so it lands on that widget and not on a
    // neighbour.
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    // The delta is passed as the angle delta with no pixel delta, on the y axis or, for sideways,
    // the x axis. The phase lets the receiver tell a new gesture from its continuation.
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), sideways ? QPoint(delta, 0) : QPoint(0, delta), Qt::NoButton,
                  Qt::NoModifier, phase, false);
    // sendEvent delivers the event at once, and processEvents then runs any scrolling it queued.
    QCoreApplication::sendEvent(w, &e);
    QCoreApplication::processEvents();
}

TEST(PartyDetail, HeaderScrollsAwayAboveThePinnedTabsAndSwipesChangeTabs)
{
    AppFixture app;
    DetailShop s(app);
    // Sixty more payments make the ledger longer than the viewport, so both the outer area and the
    // list can scroll.
    for (int i = 0; i < 60; ++i)
        fixtures::insertPayment(*app.db, s.biz, {.date = QDate(2024, 4, 1).addDays(i).toString(Qt::ISODate),
                                                 .partyId = s.id, .amount = 10.0 + i});
    // A height of 700 keeps the header and the list from fitting together.
    app.open(900, QStringLiteral("/parties/") + s.id, 700);
    auto* scroll = app.find<QScrollArea>(QStringLiteral("party_scroll"));
    auto* tabs = app.find<QTabBar>(QStringLiteral("party_tabs"));
    auto* ledger = app.find<QListView>(QStringLiteral("ledger_list"));
    ASSERT_TRUE(scroll && tabs && ledger);
    QScrollBar* outer = scroll->verticalScrollBar();
    ASSERT_GT(outer->maximum(), 0);

    // Down: the header goes first while the list stays at its top, then the list scrolls under the strip.
    wheel(ledger->viewport(), -120);
    EXPECT_GT(outer->value(), 0);
    EXPECT_EQ(ledger->verticalScrollBar()->value(), 0);
    // The loop is capped at 40 turns so that it ends even if scrolling stalls.
    for (int i = 0; i < 40 && outer->value() < outer->maximum(); ++i)
        wheel(ledger->viewport(), -120);
    EXPECT_EQ(outer->value(), outer->maximum());
    EXPECT_EQ(tabs->mapTo(scroll->viewport(), QPoint(0, 0)).y(), 0); // the strip is pinned at the top
    const int shownBottom = ledger->mapTo(scroll->viewport(), QPoint(0, ledger->height())).y();
    EXPECT_LE(shownBottom, scroll->viewport()->height()); // the whole list is in view under it
    // Once the header is fully gone, further turns scroll the list itself.
    wheel(ledger->viewport(), -120);
    EXPECT_GT(ledger->verticalScrollBar()->value(), 0);
    EXPECT_EQ(outer->value(), outer->maximum());

    // Up: the list returns to its top before the header comes back.
    for (int i = 0; i < 40 && ledger->verticalScrollBar()->value() > 0; ++i)
        wheel(ledger->viewport(), 120);
    EXPECT_EQ(ledger->verticalScrollBar()->value(), 0);
    EXPECT_EQ(outer->value(), outer->maximum());
    for (int i = 0; i < 40 && outer->value() > 0; ++i)
        wheel(ledger->viewport(), 120);
    EXPECT_EQ(outer->value(), 0);

    // A sideways swipe moves one tab per gesture; the tab keeps its own list and scroll position.
    wheel(ledger->viewport(), -120, true, Qt::ScrollBegin);
    EXPECT_EQ(tabs->currentIndex(), 1);
    wheel(ledger->viewport(), -120, true, Qt::ScrollUpdate); // the same gesture: no second step
    EXPECT_EQ(tabs->currentIndex(), 1);
    // A positive delta over the bills list moves back to the first tab.
    wheel(app.find<QListView>(QStringLiteral("bills_list"))->viewport(), 120, true, Qt::ScrollBegin);
    EXPECT_EQ(tabs->currentIndex(), 0);
    wheel(ledger->viewport(), 120, true, Qt::ScrollBegin); // nothing before the first tab
    EXPECT_EQ(tabs->currentIndex(), 0);
}

TEST(PartyDetail, PaymentsAreReadAPageAtATimeAsTheListScrolls)
{
    AppFixture app;
    DetailShop s(app);
    // With DetailShop's own payment, this makes 130 payments.
    for (int i = 0; i < 129; ++i)
        fixtures::insertPayment(*app.db, s.biz, {.date = QDate(2024, 4, 1).addDays(i).toString(Qt::ISODate),
                                                 .partyId = s.id, .amount = 1});
    app.open(900, QStringLiteral("/parties/") + s.id, 700);
    app.find<QTabBar>(QStringLiteral("party_tabs"))->setCurrentIndex(2);
    AppFixture::settle();
    auto* list = app.find<QListView>(QStringLiteral("payments_list"));
    ASSERT_NE(list, nullptr);
    // Only the first page of 100 rows is loaded.
    EXPECT_EQ(list->model()->rowCount(), 100);
    // Totals cover every payment, not just the loaded rows: 700 + 129 × 1 = 829.
    EXPECT_EQ(app.find<QLabel>(QStringLiteral("payments_totals"))->text(), QStringLiteral("Received ₹829.00 · Paid ₹0.00"));
    // Scrolling to the bottom loads the remaining 30 rows.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    AppFixture::settle();
    EXPECT_EQ(list->model()->rowCount(), 130);
    // A write elsewhere re-reads as many rows as are shown, and every list stays where it was.
    const int at = list->verticalScrollBar()->value();
    ASSERT_GT(at, 0);
    auto* ledger = app.find<QListView>(QStringLiteral("ledger_list"));
    // The ledger is also scrolled to its end, so that the re-read can be checked for keeping its
    // position too.
    ledger->verticalScrollBar()->setValue(ledger->verticalScrollBar()->maximum());
    AppFixture::settle();
    const int ledgerRows = ledger->model()->rowCount();
    const int ledgerAt = ledger->verticalScrollBar()->value();
    ASSERT_GT(ledgerAt, 0);
    // Saving the party unchanged is a committed write, and the view re-reads after it.
    app.repo->saveParty(*app.repo->party(s.id));
    AppFixture::settle();
    EXPECT_EQ(list->model()->rowCount(), 130);
    EXPECT_EQ(list->verticalScrollBar()->value(), at);
    EXPECT_EQ(ledger->model()->rowCount(), ledgerRows);
    EXPECT_EQ(ledger->verticalScrollBar()->value(), ledgerAt);
}

// An unknown id gives a not-found state on both the detail and the edit form.
TEST(PartyDetail, UnknownPartyShowsNotFound)
{
    AppFixture app;
    app.addBusiness(QStringLiteral("Shop"));
    app.open(900, QStringLiteral("/parties/nope"));
    EXPECT_TRUE(app.find(QStringLiteral("party_not_found"))->isVisible());
    app.open(900, QStringLiteral("/parties/nope/edit"));
    EXPECT_TRUE(app.find(QStringLiteral("party_form_not_found"))->isVisible());
}

// --- pictures -------------------------------------------------------------------------------------

void shoot(QWidget* window, const QString& name)
{
    // Settles first, so layouts and lazy loads are done before the picture is taken.
    AppFixture::settle();
    EXPECT_TRUE(testenv::screenshot(window, name)) << name.toStdString();
}

// Each width is shot in light and dark, in English and Hindi, and the look names the file.
TEST(PartyScreensScreenshots, FormDetailAndLedger)
{
    for (const auto& [mode, lang] : {std::pair{1, "en"}, std::pair{2, "en"}, std::pair{1, "hi"}, std::pair{2, "hi"}}) {
        for (int width : {500, 900, 1200}) {
            const QString look = QString::fromLatin1(mode == 1 ? "light" : "dark") +
                                 (QLatin1StringView(lang) == "hi" ? QStringLiteral("-hi") : QString());
            SCOPED_TRACE(width);
            // Each run gets a fresh app with the theme mode and language set.
            AppFixture app({.themeMode = mode, .lang = QString::fromLatin1(lang)});
            DetailShop s(app);
            // Thirty cash payments fill the payments tab and the ledger.
            for (int i = 0; i < 30; ++i)
                fixtures::insertPayment(*app.db, s.biz, {.date = QDate(2024, 4, 1).addDays(i).toString(Qt::ISODate),
                                                         .partyId = s.id, .number = QStringLiteral("RCPT-%1").arg(i + 2),
                                                         .amount = 10.0 + i, .mode = QStringLiteral("cash")});
            // Filling phone, GSTIN, state, group and credit days makes the edit form and the
            // detail show those fields.
            Party p = *app.repo->party(s.id);
            p.phone = QStringLiteral("9812345678");
            p.gstin = QStringLiteral("27AAPFU0939F1ZV");
            p.stateCode = QStringLiteral("27");
            p.groupName = QStringLiteral("Retail");
            p.creditDays = 30;
            app.repo->saveParty(p);
            app.open(width, QStringLiteral("/parties/new?type=supplier"), 900);
            shoot(app.window.get(), QStringLiteral("party-form-%1-%2").arg(width).arg(look));
            app.open(width, QStringLiteral("/parties/") + s.id + QStringLiteral("/edit"), 900);
            shoot(app.window.get(), QStringLiteral("party-form-edit-%1-%2").arg(width).arg(look));
            // The edit page is scrolled to its end for a picture of the lower fields.
            auto* scroll = app.page()->findChild<QScrollArea*>(QStringLiteral("app_page_scroll"));
            ASSERT_NE(scroll, nullptr);
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            shoot(app.window.get(), QStringLiteral("party-form-edit-end-%1-%2").arg(width).arg(look));
            app.open(width, QStringLiteral("/parties/") + s.id, 900);
            shoot(app.window.get(), QStringLiteral("party-detail-ledger-%1-%2").arg(width).arg(look));
            auto* detailScroll = app.find<QScrollArea>(QStringLiteral("party_scroll"));
            ASSERT_NE(detailScroll, nullptr);
            detailScroll->verticalScrollBar()->setValue(detailScroll->verticalScrollBar()->maximum());
            shoot(app.window.get(), QStringLiteral("party-detail-ledger-pinned-%1-%2").arg(width).arg(look));
            // The detail is scrolled back to the top before each tab is shot.
            detailScroll->verticalScrollBar()->setValue(0);
            // Index 0 is not shot in the loop, because the ledger tab was shot above.
            const char* tabNames[] = {"ledger", "bills", "payments", "reminders"};
            for (int tab = 1; tab < 4; ++tab) {
                app.find<QTabBar>(QStringLiteral("party_tabs"))->setCurrentIndex(tab);
                shoot(app.window.get(), QStringLiteral("party-detail-%1-%2-%3").arg(QLatin1StringView(tabNames[tab])).arg(width).arg(look));
            }
        }
    }
}

} // namespace

namespace {

using parties::PartiesScreen;

// A shop with: Sitaram (phone 98…, owes 600, group Retail), Kamal (owed 500), Lata (0.005, settled) and
// Vikas, a supplier owed 200.
struct ListShop {
    // Balances: Sitaram owes 600, Kamal is owed 500, Lata's 0.005 counts as settled, and Vikas is
    // a supplier owed 200.
    explicit ListShop(AppFixture& app)
    {
        biz = app.addBusiness(QStringLiteral("Shop"));
        sitaram = app.repo->saveParty(Party{.businessId = biz, .name = QStringLiteral("Sitaram"),
                                            .phone = QStringLiteral("9812345678"), .openingBalance = 600,
                                            .groupName = QStringLiteral("Retail")});
        kamal = app.repo->saveParty(Party{.businessId = biz, .name = QStringLiteral("Kamal"), .openingBalance = -500});
        lata = app.repo->saveParty(Party{.businessId = biz, .name = QStringLiteral("Lata"), .openingBalance = 0.005});
        vikas = app.repo->saveParty(Party{.businessId = biz, .name = QStringLiteral("Vikas"), .type = QStringLiteral("supplier"),
                                          .openingBalance = -200});
        // Settles so the list screen opened next reads the saved parties.
        AppFixture::settle();
    }
    QString biz, sitaram, kamal, lata, vikas;
};

// Returns names in the model's row order, so the tests can check sort and filters.
QStringList listed(PartiesScreen* screen)
{
    QStringList out;
    for (const Party& p : screen->list()->partyModel()->rows())
        out << p.name;
    return out;
}

PartiesScreen* partiesScreen(AppFixture& app)
{
    return dynamic_cast<PartiesScreen*>(app.page());
}

// To collect is 600 (Sitaram); to pay is 500 + 200 = 700 (Kamal and Vikas). Lata's 0.005 counts
// toward neither. Search, tab, chip and sort changes never alter these cards.
TEST(PartiesScreen, SearchTabsChipsAndSortLeaveTheCardsAlone)
{
    AppFixture app;
    ListShop s(app);
    app.open(500, QStringLiteral("/parties"));
    PartiesScreen* screen = partiesScreen(app);
    ASSERT_NE(screen, nullptr);
    auto* collect = app.find<KpiCard>(QStringLiteral("parties_to_collect"));
    auto* pay = app.find<KpiCard>(QStringLiteral("parties_to_pay"));
    const auto cards = [&] { return QStringList{collect->value(), pay->value()}; };
    const QStringList before{calc::inr(600), calc::inr(700)};
    EXPECT_EQ(cards(), before);
    // The default tab lists customers only, by name, so Vikas is absent.
    EXPECT_EQ(listed(screen), QStringList({"Kamal", "Lata", "Sitaram"}));
    EXPECT_EQ(app.find<QLabel>(QStringLiteral("parties_count"))->text(), QStringLiteral("3 parties"));

    // Both words must match, one against the name and one against the phone, so only Sitaram is
    // left.
    QTest::keyClicks(app.find<SearchBox>(QStringLiteral("parties_search"))->lineEdit(), QStringLiteral("ram 98"));
    EXPECT_EQ(listed(screen), QStringList({"Sitaram"}));
    EXPECT_EQ(app.find<QLabel>(QStringLiteral("parties_count"))->text(), QStringLiteral("1 party"));
    EXPECT_EQ(cards(), before);
    app.find<QAbstractButton>(QStringLiteral("parties_search_clear"))->click();
    EXPECT_EQ(listed(screen).size(), 3);

    // Tab 2 lists every party, Vikas included.
    screen->setTab(2);
    EXPECT_EQ(listed(screen), QStringList({"Kamal", "Lata", "Sitaram", "Vikas"}));
    // Balance sort orders by size whatever the direction: 600, 500, 200, 0.005.
    screen->setSort(QStringLiteral("balance"));
    EXPECT_EQ(listed(screen), QStringList({"Sitaram", "Kamal", "Vikas", "Lata"}));
    // A card toggles its filter; the other chip then takes over; the cards never move.
    QTest::mouseClick(collect, Qt::LeftButton);
    EXPECT_EQ(listed(screen), QStringList({"Sitaram"}));
    // The payable chip replaces the card's receivable filter and keeps the balance order.
    QTest::mouseClick(app.find<QPushButton>(QStringLiteral("parties_chip_payable")), Qt::LeftButton);
    EXPECT_EQ(screen->listState().balance, QStringLiteral("payable"));
    EXPECT_EQ(listed(screen), QStringList({"Kamal", "Vikas"}));
    // Clicking the pay card turns off the payable filter it stands for, leaving no balance filter.
    QTest::mouseClick(pay, Qt::LeftButton);
    EXPECT_FALSE(screen->listState().balance);
    EXPECT_EQ(cards(), before);

    // A group chip filters; deleting the group's last party drops the filter and the chip.
    screen->setGroupChip(QStringLiteral("Retail"), true);
    EXPECT_EQ(listed(screen), QStringList({"Sitaram"}));
    // Sitaram was the group's only member, so the group chip and its filter go with him.
    app.repo->deleteParty(s.sitaram);
    AppFixture::settle();
    EXPECT_FALSE(screen->listState().group);
    EXPECT_EQ(app.find<QPushButton>(QStringLiteral("parties_chip_group")), nullptr);
    // The balance sort still holds: 500, 200, 0.005.
    EXPECT_EQ(listed(screen), QStringList({"Kamal", "Vikas", "Lata"}));

    // Nothing matches: the empty state with its add button.
    screen->setQuery(QStringLiteral("nobody"));
    ASSERT_NE(app.find<EmptyState>(QStringLiteral("parties_empty")), nullptr);
    EXPECT_FALSE(app.find<QLabel>(QStringLiteral("parties_count"))->isVisible());
}

TEST(PartiesScreen, AddressesSelectInTheSameScreenAndNewNeverOpensADetail)
{
    AppFixture app;
    ListShop s(app);
    // At 1,200 wide the detail opens beside the list on the same screen.
    app.open(1200, QStringLiteral("/parties?id=") + s.kamal);
    PartiesScreen* screen = partiesScreen(app);
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->isWideLayout());
    ASSERT_NE(screen->detailView(), nullptr);
    EXPECT_EQ(screen->detailView()->party()->name, QStringLiteral("Kamal"));
    screen->setQuery(QStringLiteral("a"));
    screen->setSort(QStringLiteral("balance"));

    // A new id only changes the selection. The screen instance, search text and sort all stay.
    app.router->go(QStringLiteral("/parties?id=") + s.lata);
    AppFixture::settle();
    EXPECT_EQ(partiesScreen(app), screen);
    EXPECT_EQ(screen->listState().selectedId, s.lata);
    EXPECT_EQ(screen->detailView()->party()->name, QStringLiteral("Lata"));
    EXPECT_EQ(screen->listState().query, QStringLiteral("a"));
    EXPECT_EQ(app.find<SearchBox>(QStringLiteral("parties_search"))->text(), QStringLiteral("a"));
    EXPECT_EQ(screen->listState().sort, QStringLiteral("balance"));

    // The dues view by address, in the same screen; a selection hidden by the search stays.
    app.router->go(QStringLiteral("/parties?view=dues&id=") + s.lata);
    AppFixture::settle();
    EXPECT_EQ(partiesScreen(app), screen);
    EXPECT_NE(screen->duesView(), nullptr);
    screen->setView(QStringLiteral("list"));
    // "sita" hides Lata from the list, but the selected detail stays open.
    screen->setQuery(QStringLiteral("sita"));
    EXPECT_EQ(screen->detailView()->party()->name, QStringLiteral("Lata"));
    // A party deleted elsewhere leaves the pane to "Select a party".
    app.repo->deleteParty(s.lata);
    AppFixture::settle();
    EXPECT_FALSE(screen->listState().selectedId);
    EXPECT_EQ(screen->detailView(), nullptr);

    // The new-party address opens the form, never a detail page.
    app.open(1200, QStringLiteral("/parties/new"));
    EXPECT_NE(dynamic_cast<parties::PartyFormScreen*>(app.page()), nullptr);
    EXPECT_EQ(dynamic_cast<parties::PartyDetailScreen*>(app.page()), nullptr);
}

TEST(PartiesScreen, TapsOpenTheDetailBesideOrAsAPageAndAddingSelects)
{
    AppFixture app;
    ListShop s(app);
    // type=all selects tab 2.
    app.open(500, QStringLiteral("/parties?type=all"));
    PartiesScreen* screen = partiesScreen(app);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->listState().tab, 2);
    EXPECT_TRUE(app.find<QPushButton>(QStringLiteral("parties_fab"))->isVisible());
    // At 500 wide there is no side pane, so opening a party navigates to its own page.
    screen->open(s.vikas);
    EXPECT_EQ(app.router->location(), QStringLiteral("/parties/") + s.vikas);
    app.router->pop();
    AppFixture::settle();

    // Adding on the All tab opens the form for a customer; on a wide window the saved party is chosen.
    app.resize(1200);
    AppFixture::settle();
    ASSERT_TRUE(screen->isWideLayout());
    // The All tab adds a customer.
    screen->add();
    EXPECT_EQ(app.router->location(), QStringLiteral("/parties/new?type=customer"));
    type(app, QStringLiteral("party_form_name"), QStringLiteral("Zoya"));
    click(app, QStringLiteral("party_form_save"));
    // After the save the same list screen is back, with the new party selected.
    EXPECT_EQ(app.page(), screen);
    ASSERT_TRUE(screen->listState().selectedId);
    EXPECT_EQ(app.repo->party(*screen->listState().selectedId)->name, QStringLiteral("Zoya"));
    screen->setTab(1);
    // On tab 1 the add address asks for a supplier.
    EXPECT_EQ(screen->listState().addLocation(), QStringLiteral("/parties/new?type=supplier"));
}

// The export follows the list's current filter and sort. The dues view exports every party,
// ordered by name.
TEST(PartiesScreen, ExportsWhatTheListShowsAndTheDuesViewExportsAll)
{
    AppFixture app;
    ListShop s(app);
    app.open(1200, QStringLiteral("/parties?type=all"));
    PartiesScreen* screen = partiesScreen(app);
    ASSERT_NE(screen, nullptr);
    screen->setSort(QStringLiteral("balance"));
    screen->toggleBalance(QStringLiteral("payable"));
    // The fixture's file services are fakes here, and nextSavePath chooses where the fake save
    // dialog writes.
    auto& panels = static_cast<platform::fakes::FakeFilePanels&>(*app.services.files);
    const auto exported = [&](const QString& name) {
        panels.nextSavePath = app.dir.file(name);
        screen->exportParties();
        const QList<ui::Overlay*> open = ui::openOverlays(app.window.get());
        EXPECT_FALSE(open.isEmpty());
        if (open.isEmpty())
            return QStringList();
        // Export first asks for a format, and the CSV button completes it.
        QTest::mouseClick(open.back()->findChild<QPushButton*>(QStringLiteral("format_csv")), Qt::LeftButton);
        AppFixture::settle();
        QFile f(app.dir.file(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QStringList names;
        // The header line is skipped, and the first CSV column of each line is taken as the name.
        for (const QByteArray& line : f.readAll().split('\n').mid(1))
            names << QString::fromUtf8(line.left(line.indexOf(',')));
        return names;
    };
    // With the payable filter and balance sort, only Kamal (500) and Vikas (200) are left, in that
    // order.
    EXPECT_EQ(exported(QStringLiteral("list.csv")), QStringList({"Kamal", "Vikas"}));
    screen->setView(QStringLiteral("dues"));
    EXPECT_EQ(exported(QStringLiteral("dues.csv")), QStringList({"Kamal", "Lata", "Sitaram", "Vikas"}));
}

} // namespace

namespace {

TEST(PartiesScreenScreenshots, ListOfTheDemoBusiness)
{
    for (const QString& lang : {QStringLiteral("en"), QStringLiteral("hi")}) {
        for (int mode : {1, 2}) {
            const QString look = mode == 1 ? QStringLiteral("light") : QStringLiteral("dark");
            for (int width : {500, 900, 1200}) {
                SCOPED_TRACE(width);
                AppFixture app({.themeMode = mode, .lang = lang});
                const QString biz = demo::createDemoBusiness(*app.repo);
                // The demo business is made current so that the parties screen shows its parties.
                app.state->businessId().select(biz);
                AppFixture::settle();
                const QString first = app.repo->parties(biz).first().id;
                // A wide window shows the first party beside the list.
                app.open(width, QStringLiteral("/parties?type=all&id=") + first, 860);
                const QString name = QStringLiteral("parties-%1-%2-%3").arg(lang).arg(width).arg(look);
                shoot(app.window.get(), name);
                // The no-match and dues pictures are taken only for English in light mode.
                if (lang == u"en" && mode == 1) {
                    partiesScreen(app)->setQuery(QStringLiteral("zzz"));
                    shoot(app.window.get(), name + QStringLiteral("-nomatch"));
                    partiesScreen(app)->setView(QStringLiteral("dues"));
                    shoot(app.window.get(), name + QStringLiteral("-dues"));
                }
            }
        }
    }
    // The language is global, and setting it back stops the Hindi runs from changing later tests.
    i18n::setCurrentLang(QStringLiteral("en"));
}

// A business with no parties shows the empty list. The import mapping dialog is then opened over
// it.
TEST(PartiesScreenScreenshots, EmptyListAndImportDialog)
{
    for (int width : {500, 1200}) {
        AppFixture app;
        app.addBusiness(QStringLiteral("Shop"));
        app.open(width, QStringLiteral("/parties"), 860);
        shoot(app.window.get(), QStringLiteral("parties-empty-%1").arg(width));
        // The headers include an empty column. The column guess runs on those same headers, with
        // customer as the type.
        parties::showImportMapping(app.window.get(), {"Party Name", "Mobile No.", "GSTIN/UIN", "Opening Balance (Rs)", "", "City"},
                                   42, {parties::guessImportColumns({"Party Name", "Mobile No.", "GSTIN/UIN",
                                                                      "Opening Balance (Rs)", "", "City"}),
                                        QStringLiteral("customer")},
                                   {});
        shoot(app.window.get(), QStringLiteral("parties-import-%1").arg(width));
    }
}

} // namespace
