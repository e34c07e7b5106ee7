// The cheques tab and the status change flow: the figures and chips, which statuses the sheet offers,
// the closed cheques, clearing with and without accounts, and "ready to deposit".
#include "payment_screens_fixture.h"

#include "features/money/cheques_tab.h"
#include "ui/controls/choicefield.h"
#include "ui/controls/kpicard.h"

#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

using money::ChequesTab;

// Adds cheque helpers to the payment-screen fixture. `tab` stays null until open() is called, and
// tile() and offered() need it.
struct ChequeApp : PaymentApp {
    // Records an unallocated payment in cheque mode, drawn on SBI, with the given cheque number
    // and direction ("in" unless told otherwise).
    Payment cheque(double amount, const QString& number, const QString& direction = QStringLiteral("in"))
    {
        return pay(amount, Allocations{}, direction, QStringLiteral("cheque"), std::nullopt,
                   money::ChequeInfo{.number = number, .bank = QStringLiteral("SBI")});
    }
    ChequesTab* open()
    {
        // Opens the app on the money route at width 900. The tab is then built on that page and
        // sized 900 by 800, so its layout is fixed before the tests count tiles.
        app.open(900, QStringLiteral("/money"));
        tab = new ChequesTab(ctx(), app.page());
        tab->resize(900, 800);
        tab->show();
        AppFixture::settle();
        return tab;
    }
    // Linear search of the shown tiles by cheque number. Returns null when the current filter
    // hides that cheque.
    [[nodiscard]] money::ChequeTile* tile(const QString& number) const
    {
        for (money::ChequeTile* t : tab->tiles())
            if (t->cheque().number == number)
                return t;
        return nullptr;
    }
    // The statuses the open sheet offers, in order.
    [[nodiscard]] QStringList offered() const
    {
        // Empty when no overlay is open, so a test can tell a skipped sheet from a sheet with no
        // choices.
        QStringList out;
        if (overlays().isEmpty())
            return out;
        // Every status button's object name starts with "cheque_status_", like the sheet and its
        // heading, which are skipped. mid(14) drops that 14-character prefix and leaves the bare
        // status.
        for (QWidget* w : overlays().back()->findChildren<QWidget*>())
            if (w->objectName().startsWith(QStringLiteral("cheque_status_")) && w->objectName() != u"cheque_status_sheet"
                && w->objectName() != u"cheque_status_heading")
                out << w->objectName().mid(14);
        return out;
    }
    // Closes the top overlay as if that status had been picked, then settles so the follow-up
    // (confirm, dialog or toast) has run.
    void choose(const QString& status) const { overlays().back()->finish(status); AppFixture::settle(); }
    [[nodiscard]] QString status(const Payment& p) const
    {
        // Reads the stored status straight from the database. The payment must carry a cheque id,
        // since it is dereferenced.
        return app.repo->db().scalar(QStringLiteral("SELECT status FROM cheques WHERE id = ?"), {*p.chequeId}).toString();
    }
    [[nodiscard]] qint64 clearings() const
    {
        // Counts every clearing entry, with no deleted_at filter.
        return app.repo->db().scalar(QStringLiteral("SELECT COUNT(*) FROM account_txns WHERE kind = 'cheque_clear'")).toLongLong();
    }
    ChequesTab* tab = nullptr;
};

TEST(ChequeRules, StatusChoicesAndReadyToDeposit)
{
    // The sheet offers the four statuses other than the current one, always in the order pending,
    // deposited, cleared, bounced, cancelled.
    EXPECT_EQ(money::chequeStatusChoices(QStringLiteral("pending")),
              (QStringList{"deposited", "cleared", "bounced", "cancelled"}));
    EXPECT_EQ(money::chequeStatusChoices(QStringLiteral("cleared")),
              (QStringList{"pending", "deposited", "bounced", "cancelled"}));

    // A fixed today so the date cases below do not depend on the clock.
    const QDate today(2025, 3, 5);
    struct Case {
        const char* name;
        QString status;
        std::optional<QString> date;
        bool ready;
    };
    // Ready means pending and dated today or earlier. A deposited cheque or an undated one is
    // never ready.
    const std::vector<Case> cases{
        {"pending, dated today", "pending", "2025-03-05", true},
        {"pending, dated earlier", "pending", "2025-02-28", true},
        {"pending, dated tomorrow", "pending", "2025-03-06", false},
        {"deposited, dated today", "deposited", "2025-03-05", false},
        {"pending, no date", "pending", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Cheque cheque{.date = c.date, .status = c.status};
        EXPECT_EQ(money::readyToDeposit(cheque, today), c.ready);
        // The subtitle ends in "ready to deposit" exactly when readyToDeposit is true.
        EXPECT_EQ(money::chequeSubtitle(cheque, today).endsWith(QStringLiteral("ready to deposit")), c.ready);
    }
    const Cheque full{.number = QStringLiteral("004512"), .bank = QStringLiteral("SBI"), .date = QStringLiteral("2025-03-06")};
    // Subtitle parts are number with "#", bank and date as "dd Mon yyyy", joined by " · ". With no
    // parts the subtitle is empty.
    EXPECT_EQ(money::chequeSubtitle(full, today), QStringLiteral("#004512 · SBI · 06 Mar 2025"));
    EXPECT_EQ(money::chequeSubtitle(Cheque{}, today), QString());
}

TEST(ChequesTab, FiguresChipsAndTheStatusFilter)
{
    ChequeApp s;
    // Four received cheques end up pending 1000, deposited 500, bounced 300 and cleared 200.
    const Payment a = s.cheque(1000, QStringLiteral("1001"));
    const Payment b = s.cheque(500, QStringLiteral("1002"));
    const Payment c = s.cheque(300, QStringLiteral("1003"));
    const Payment d = s.cheque(200, QStringLiteral("1004"));
    // An issued cheque, which must not show in any received figure or chip count.
    s.cheque(999, QStringLiteral("9001"), QStringLiteral("out"));
    s.q().setChequeStatus(*s.q().cheque(b.chequeId), QStringLiteral("deposited"), std::nullopt, QDate::currentDate());
    s.q().setChequeStatus(*s.q().cheque(c.chequeId), QStringLiteral("bounced"), std::nullopt, QDate::currentDate());
    s.q().setChequeStatus(*s.q().cheque(d.chequeId), QStringLiteral("cleared"), std::nullopt, QDate::currentDate());
    s.open();
    const auto kpi = [&](const char* name, const char* part) {
        return s.tab->findChild<KpiCard*>(QString::fromLatin1(name))->findChild<QWidget*>(QString::fromLatin1(part));
    };
    // Waiting counts pending and deposited: 1000 + 500 = 1500 over 2 cheques. Bounced holds 300
    // from 1.
    EXPECT_EQ(s.tab->findChild<KpiCard*>(QStringLiteral("cheques_waiting"))->value(), QStringLiteral("₹1,500.00"));
    EXPECT_EQ(static_cast<QLabel*>(kpi("cheques_waiting", "kpi_caption"))->text(), QStringLiteral("2 cheques"));
    EXPECT_EQ(s.tab->findChild<KpiCard*>(QStringLiteral("cheques_bounced"))->value(), QStringLiteral("₹300.00"));
    EXPECT_EQ(static_cast<QLabel*>(kpi("cheques_bounced", "kpi_caption"))->text(), QStringLiteral("1 cheques"));
    // The all chip counts only the four received cheques, and the cancelled chip still shows when
    // its count is 0.
    EXPECT_EQ(s.tab->findChild<QPushButton*>(QStringLiteral("cheques_chip_all"))->text(), QStringLiteral("All (4)"));
    EXPECT_EQ(s.tab->findChild<QPushButton*>(QStringLiteral("cheques_chip_cancelled"))->text(), QStringLiteral("Cancelled (0)"));
    EXPECT_EQ(s.tab->tiles().size(), 4);
    EXPECT_NE(s.tile(QStringLiteral("1001")), nullptr);
    (void)a;

    // A filter narrows the list, not the figures; one that matches nothing shows the empty state.
    s.tab->findChild<QPushButton*>(QStringLiteral("cheques_chip_cleared"))->click();
    AppFixture::settle();
    // Only d is cleared, so the cleared filter leaves its one tile.
    ASSERT_EQ(s.tab->tiles().size(), 1);
    EXPECT_EQ(s.tab->tiles().front()->cheque().number, QStringLiteral("1004"));
    s.tab->findChild<QPushButton*>(QStringLiteral("cheques_chip_cancelled"))->click();
    AppFixture::settle();
    // The cancelled filter matches nothing: the empty state shows, yet the waiting figure stays
    // 1500.
    EXPECT_EQ(s.tab->tiles().size(), 0);
    EXPECT_TRUE(s.tab->findChild<QWidget*>(QStringLiteral("cheques_empty"))->isVisibleTo(s.tab));
    EXPECT_EQ(s.tab->findChild<QLabel*>(QStringLiteral("empty_title"))->text(), QStringLiteral("No cheques received"));
    EXPECT_EQ(s.tab->findChild<KpiCard*>(QStringLiteral("cheques_waiting"))->value(), QStringLiteral("₹1,500.00"));

    // Issued cheques: their own figures and title; the empty state's button adds one of that side.
    s.tab->setStatus(std::nullopt);
    s.tab->setDirection(QStringLiteral("out"));
    AppFixture::settle();
    EXPECT_EQ(s.tab->findChild<KpiCard*>(QStringLiteral("cheques_waiting"))->findChild<QLabel*>(QStringLiteral("kpi_label"))->text(),
              QStringLiteral("Yet to clear"));
    ASSERT_EQ(s.tab->tiles().size(), 1);
    // Issued cheques have no bounced one, so the empty state appears, worded for the issued side.
    s.tab->setStatus(QStringLiteral("bounced"));
    EXPECT_EQ(s.tab->findChild<QLabel*>(QStringLiteral("empty_title"))->text(), QStringLiteral("No cheques issued"));
    s.tab->findChild<QPushButton*>(QStringLiteral("empty_action"))->click();
    AppFixture::settle();
    // The empty state's button opens a new payment preset to the issued side and cheque mode.
    EXPECT_EQ(s.app.router->location(), QStringLiteral("/money/payment/new?dir=out&mode=cheque"));
}

TEST(ChequesTab, APendingChequesSheetOffersTheOtherFourAndBouncingAsksFirst)
{
    ChequeApp s;
    // No allocations given, so the cheque starts pending.
    const Payment p = s.pay(850, std::nullopt, QStringLiteral("in"), QStringLiteral("cheque"), std::nullopt,
                            money::ChequeInfo{.number = QStringLiteral("1001")});
    s.open();
    // The tile's status button opens the sheet of choices.
    s.tile(QStringLiteral("1001"))->findChild<QToolButton*>(QStringLiteral("cheque_tile_status"))->click();
    AppFixture::settle();
    EXPECT_EQ(s.offered(), (QStringList{"deposited", "cleared", "bounced", "cancelled"}));
    // The heading pairs the cheque number with its amount.
    EXPECT_EQ(s.overlays().back()->findChild<QLabel*>(QStringLiteral("cheque_status_heading"))->text(),
              QStringLiteral("Cheque 1001 · ₹850.00"));
    s.choose(QStringLiteral("deposited"));
    EXPECT_EQ(s.status(p), QStringLiteral("deposited"));
    EXPECT_EQ(s.toastText(), QStringLiteral("Cheque: Deposited"));

    // Bouncing asks; saying no changes nothing, yes removes the payment and reopens the bills.
    s.tile(QStringLiteral("1001"))->findChild<QToolButton*>(QStringLiteral("cheque_tile_status"))->click();
    AppFixture::settle();
    // Once deposited, the sheet offers pending in place of deposited.
    EXPECT_EQ(s.offered(), (QStringList{"pending", "cleared", "bounced", "cancelled"}));
    s.choose(QStringLiteral("bounced"));
    // Bouncing does not apply at once: a single confirm overlay replaces the sheet.
    ASSERT_EQ(s.overlays().size(), 1);
    // Declining leaves the cheque deposited.
    s.overlays().back()->finish(false);
    AppFixture::settle();
    EXPECT_EQ(s.status(p), QStringLiteral("deposited"));
    s.tile(QStringLiteral("1001"))->findChild<QToolButton*>(QStringLiteral("cheque_tile_status"))->click();
    AppFixture::settle();
    s.choose(QStringLiteral("bounced"));
    s.overlays().back()->finish(true);
    AppFixture::settle();
    EXPECT_EQ(s.status(p), QStringLiteral("bounced"));
    // After the confirmed bounce, no document keeps any paid amount.
    EXPECT_EQ(s.app.repo->db().scalar(QStringLiteral("SELECT SUM(paid) FROM documents")).toDouble(), 0.0);

    // A bounced cheque is closed: only the toast, no sheet.
    s.tile(QStringLiteral("1001"))->findChild<QToolButton*>(QStringLiteral("cheque_tile_status"))->click();
    AppFixture::settle();
    // Tapping a bounced cheque opens no sheet, only the toast below.
    EXPECT_TRUE(s.overlays().isEmpty());
    EXPECT_EQ(s.toastText(), QStringLiteral("This cheque is closed. Record a new payment if it is presented again."));
    EXPECT_EQ(s.status(p), QStringLiteral("bounced"));
}

TEST(ChequesTab, ClearingAsksForTheAccountOnlyWhenTheBusinessHasOne)
{
    ChequeApp s;
    const Payment p = s.cheque(850, QStringLiteral("1001"));
    s.open();
    s.tile(QStringLiteral("1001"))->findChild<QToolButton*>(QStringLiteral("cheque_tile_status"))->click();
    AppFixture::settle();
    // Clearing opens a dialog asking for the account, preset to the fixture's cash account.
    s.choose(QStringLiteral("cleared"));
    ASSERT_EQ(s.overlays().size(), 1);
    auto* dialog = s.overlays().back();
    EXPECT_EQ(dialog->findChild<ChoiceField*>(QStringLiteral("cheque_clear_account"))->value(), s.cash);
    dialog->findChild<QPushButton*>(QStringLiteral("cheque_clear_save"))->click();
    AppFixture::settle();
    EXPECT_EQ(s.status(p), QStringLiteral("cleared"));
    // Saving the dialog marks the cheque cleared and posts exactly one clearing entry.
    EXPECT_EQ(s.clearings(), 1);

    // Without any account: no dialog, only the status moves.
    ChequeApp bare;
    // Soft-deletes every account of the second business, so it has none to clear into.
    for (const Account& a : bare.app.repo->accounts(bare.biz))
        bare.app.repo->db().softDelete(QStringLiteral("accounts"), a.id);
    const Payment q = bare.cheque(400, QStringLiteral("2002"));
    bare.open();
    bare.tile(QStringLiteral("2002"))->findChild<QToolButton*>(QStringLiteral("cheque_tile_status"))->click();
    AppFixture::settle();
    bare.choose(QStringLiteral("cleared"));
    // With no accounts there is no dialog: the status changes, no entry is posted, and the usual
    // toast shows.
    EXPECT_TRUE(bare.overlays().isEmpty());
    EXPECT_EQ(bare.status(q), QStringLiteral("cleared"));
    EXPECT_EQ(bare.clearings(), 0);
    EXPECT_EQ(bare.toastText(), QStringLiteral("Cheque: Cleared"));
}

} // namespace
