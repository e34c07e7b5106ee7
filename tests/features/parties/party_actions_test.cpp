/*
 * Tests the parties feature's actions and their helpers. It covers settle direction and balance
 * text, and party statements: rows, running balance, totals, carrying a balance into a later
 * period, Hindi labels, PDF output, and saving or printing through the fake panels and printer. It
 * also covers deleting a party through the confirm overlay, calling and e-mailing through the fake
 * URL opener, and the quick-actions sheet. Statement tests use a plain fixtures::Shop with one
 * party, invoice and payment. The rest build a PartiesApp so overlays, toasts and routing can be
 * observed.
 */
#include "parties_fixture.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "services/pdf_test_tools.h"
#include "ui/dialogs.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLabel>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

using parties::PartyActions;

TEST(PartyActions, SettleDirection)
{
    struct Case {
        double balance;
        const char* type;
        const char* dir;
    };
    // Balances within ±0.009 count as zero, and the direction then follows the type: supplier
    // gives "out", customer or both "in". Beyond that the sign decides regardless of type, e.g. a
    // supplier owing 0.01 is "in".
    for (const Case& c : {Case{0.01, "supplier", "in"}, Case{-0.01, "customer", "out"}, Case{0, "supplier", "out"},
                          Case{0, "both", "in"}, Case{0, "customer", "in"}, Case{0.009, "supplier", "out"},
                          Case{-0.009, "customer", "in"}}) {
        SCOPED_TRACE(c.balance);
        SCOPED_TRACE(c.type);
        EXPECT_EQ(parties::settleDir(Party{.type = QString::fromLatin1(c.type), .balance = c.balance}), QString::fromLatin1(c.dir));
    }
}

TEST(PartyActions, BalanceLineAndPaymentAddress)
{
    // Under half a paisa reads as settled; otherwise the sign picks collect or pay, and the amount
    // is shown unsigned with two decimals.
    EXPECT_EQ(parties::balanceLine(0.005), QStringLiteral("Settled"));
    EXPECT_EQ(parties::balanceLine(0.01), QStringLiteral("To collect ₹0.01"));
    EXPECT_EQ(parties::balanceLine(-250), QStringLiteral("To pay ₹250.00"));
    // The query carries dir before party.
    EXPECT_EQ(parties::paymentPath(Party{.id = QStringLiteral("p-1")}, QStringLiteral("out")),
              QStringLiteral("/money/payment/new?dir=out&party=p-1"));
}

// --- statement ----------------------------------------------------------------------------------

class Statement : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The Devanagari name with a slash exercises Unicode in the PDF and the file-name handling
        // checked later.
        id = shop.repo.saveParty(Party{.businessId = shop.bizId, .name = QStringLiteral("रमेश / Sons"),
                                       .phone = QStringLiteral("9812345678"), .gstin = QStringLiteral("27AAPFU0939F1ZV"),
                                       .openingBalance = 500, .openingDate = QStringLiteral("2024-01-01")});
        // Opening 500 on 1 Jan, invoice 1000 on 1 Feb, then a 700 receipt on 1 Mar gives running
        // balances of 500, 1,500 and 800 Dr.
        fixtures::insertDoc(*shop.db, shop.bizId, {.date = QStringLiteral("2024-02-01"), .partyId = id, .number = QStringLiteral("INV-7"), .total = 1000});
        fixtures::insertPayment(*shop.db, shop.bizId, {.date = QStringLiteral("2024-03-01"), .partyId = id,
                                                       .number = QStringLiteral("RCPT-1"), .amount = 700,
                                                       .mode = QStringLiteral("upi"), .reference = QStringLiteral("UTR9")});
    }
    fixtures::Shop shop;
    QString id;
};

TEST_F(Statement, WholeHistoryRowsTotalsAndSummary)
{
    const parties::Statement s = parties::partyStatement(shop.repo, *shop.repo.party(id), DateRange::presets(QStringLiteral("all")),
                                                         QDate(2024, 6, 1));
    EXPECT_EQ(s.headers, (QStringList{QStringLiteral("Date"), QStringLiteral("Particulars"), QStringLiteral("Debit (₹)"),
                                      QStringLiteral("Credit (₹)"), QStringLiteral("Balance")}));
    ASSERT_EQ(s.rows.size(), 3);
    // The opening balance sits in the Debit column, but the footer totals below count only the
    // period's entries: 1,000 debit and 700 credit.
    EXPECT_EQ(s.rows[0], (QStringList{QStringLiteral("01/01/2024"), QStringLiteral("Opening balance"), QStringLiteral("500.00"),
                                      QString(), QStringLiteral("₹500.00 Dr")}));
    EXPECT_EQ(s.rows[1], (QStringList{QStringLiteral("01/02/2024"), QStringLiteral("Sales Invoice · INV-7"),
                                      QStringLiteral("1,000.00"), QString(), QStringLiteral("₹1,500.00 Dr")}));
    // Particulars join the payment number, the mode in capitals and the reference with " · ".
    EXPECT_EQ(s.rows[2], (QStringList{QStringLiteral("01/03/2024"), QStringLiteral("Payment received · RCPT-1 · UPI · UTR9"),
                                      QString(), QStringLiteral("700.00"), QStringLiteral("₹800.00 Dr")}));
    EXPECT_EQ(s.footer, (QStringList{QString(), QStringLiteral("Total"), QStringLiteral("1,000.00"), QStringLiteral("700.00"),
                                     QStringLiteral("₹800.00 Dr")}));
    EXPECT_EQ(s.summary.last(), (QPair<QString, QString>(QStringLiteral("Closing balance (to collect)"), QStringLiteral("₹800.00"))));
    EXPECT_EQ(s.subtitle, QStringLiteral("रमेश / Sons · 9812345678 · GSTIN 27AAPFU0939F1ZV · All time"));
}

TEST_F(Statement, PeriodAfterTheLastEntryPrintsOneCarriedRow)
{
    const DateRange april = DateRange::custom(QDate(2024, 4, 1), QDate(2024, 4, 30));
    const parties::Statement s = parties::partyStatement(shop.repo, *shop.repo.party(id), april);
    // April lies after every entry, so only the carried opening row remains, dated at the period
    // start and holding the 800 Dr closing of March.
    ASSERT_EQ(s.rows.size(), 1);
    EXPECT_EQ(s.rows[0][0], QStringLiteral("01/04/2024"));
    EXPECT_EQ(s.rows[0][1], QStringLiteral("Opening balance"));
    EXPECT_EQ(s.footer, (QStringList{QString(), QStringLiteral("Total"), QStringLiteral("0.00"), QStringLiteral("0.00"),
                                     QStringLiteral("₹800.00 Dr")}));
    EXPECT_EQ(s.opening, s.closing);
    EXPECT_EQ(s.summary[0], (QPair<QString, QString>(QStringLiteral("Opening balance"), QStringLiteral("₹800.00 Dr"))));
    EXPECT_TRUE(s.subtitle.endsWith(QStringLiteral("01 Apr 2024 \u2013 30 Apr 2024")));

    const QByteArray pdf = parties::statementPdf(*shop.repo.business(shop.bizId), s);
    // Only the text checks are skipped without pdftotext; the PDF itself has already been produced
    // above.
    if (!pdftools::has(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "poppler-utils not installed";
    const QString info = pdftools::info(pdf);
    EXPECT_TRUE(info.contains(QStringLiteral("595.28 x 841.89 pts (A4)"))) << info.toStdString();
    const QString text = pdftools::text(pdf);
    for (const char* expected : {"Party statement", "Opening balance", "01/04/2024", "Total debit", "Closing balance (to collect)",
                                 "Particulars", "Debit (₹)", "₹800.00 Dr", "रमेश / Sons", "Test Traders"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
}

TEST_F(Statement, ClosingLabelAroundZero)
{
    // The 800 Dr of the history, settled by a last payment of each amount.
    struct Case {
        double paid;
        const char* label;
        const char* amount;
        const char* footer;
    };
    // Against the 800 Dr: exactly 800 leaves ₹0.00 and the footer shows no Dr or Cr suffix. 799.99
    // leaves 0.01 still to collect, and 800.01 flips the label to "to pay" with 0.01 Cr.
    const Case cases[] = {
        {800, "Closing balance (to collect)", "₹0.00", "₹0.00"},
        {799.99, "Closing balance (to collect)", "₹0.01", "₹0.01 Dr"},
        {800.01, "Closing balance (to pay)", "₹0.01", "₹0.01 Cr"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paid);
        const QString payment = fixtures::insertPayment(*shop.db, shop.bizId, {.date = QStringLiteral("2024-03-05"),
                                                                               .partyId = id, .amount = c.paid});
        const parties::Statement s = parties::partyStatement(shop.repo, *shop.repo.party(id),
                                                             DateRange::presets(QStringLiteral("all")), QDate(2024, 6, 1));
        EXPECT_EQ(s.summary.last(), (QPair<QString, QString>(QString::fromUtf8(c.label), QString::fromUtf8(c.amount))));
        EXPECT_EQ(s.footer.last(), QString::fromUtf8(c.footer));
        // Soft-deleting the case's payment returns the history to 800 Dr before the next case.
        shop.db->softDelete(QStringLiteral("payments"), payment);
    }
}

TEST_F(Statement, HindiLabelsAndSavedUnderASafeName)
{
    // The language is global state: the Hindi strings are captured while it is set and it is
    // switched back at once, so the app part below and later tests run in English.
    i18n::setCurrentLang(QStringLiteral("hi"));
    const parties::Statement s = parties::partyStatement(shop.repo, *shop.repo.party(id), DateRange::presets(QStringLiteral("all")));
    const QString hindiDate = i18n::tr(QStringLiteral("Date"));
    const QString hindiTitle = i18n::tr(QStringLiteral("Party statement"));
    i18n::setCurrentLang(QStringLiteral("en"));
    EXPECT_NE(hindiDate, QStringLiteral("Date"));
    EXPECT_EQ(s.headers[0], hindiDate);
    // Labels change, but the rupee suffix, the amounts and the dd/MM/yyyy dates keep their form.
    EXPECT_TRUE(s.headers[2].endsWith(QStringLiteral(" (₹)")));
    EXPECT_NE(s.headers[1], QStringLiteral("Particulars"));
    EXPECT_NE(s.rows[0][1], QStringLiteral("Opening balance"));
    EXPECT_EQ(s.rows[0][2], QStringLiteral("500.00"));
    EXPECT_EQ(s.rows[0][0], QStringLiteral("01/01/2024"));

    PartiesApp app;
    // The fake save panel hands back this path as the user's choice.
    app.panels().nextSavePath = app.dir.file(QStringLiteral("statement.pdf"));
    app.actions->shareStatement(app.window.get(), *app.repo.party(app.customerId), DateRange::presets(QStringLiteral("all")));
    // The suggested name is "Statement ", the party's name, today's ymd date and ".pdf"; Asha
    // Stores is the fixture's customer.
    EXPECT_EQ(app.panels().lastSuggestedName,
              QStringLiteral("Statement Asha Stores ") + calc::ymd(QDate::currentDate()) + QStringLiteral(".pdf"));
    EXPECT_TRUE(app.toastText().startsWith(QStringLiteral("Saved to ")));

    const QString slashed = app.repo.saveParty(Party{.businessId = app.bizId, .name = QStringLiteral("A/B Traders")});
    // The trailing true sends the statement to the printer, which offers A4, instead of the save
    // panel.
    app.actions->shareStatement(app.window.get(), *app.repo.party(slashed), DateRange::presets(QStringLiteral("all")), true);
    ASSERT_EQ(app.printer().jobs.size(), 1);
    EXPECT_TRUE(app.printer().jobs[0].offerA4);
    app.actions->shareStatement(app.window.get(), *app.repo.party(slashed), DateRange::presets(QStringLiteral("all")));
    // The slash in "A/B Traders" becomes an underscore in the suggested file name.
    EXPECT_TRUE(app.panels().lastSuggestedName.startsWith(QStringLiteral("Statement A_B Traders ")));
}

// --- delete, call, e-mail -------------------------------------------------------------------------

TEST(DeleteParty, SoftDeletesWithItsAuditLineInOneCommit)
{
    PartiesApp app;
    const QString doc = fixtures::insertDoc(*app.db, app.bizId, {.date = QStringLiteral("2024-02-01"), .partyId = app.customerId, .total = 100});
    const QString pay = fixtures::insertPayment(*app.db, app.bizId, {.date = QStringLiteral("2024-02-02"), .partyId = app.customerId, .amount = 40});
    const Party asha = app.partyNow(app.customerId);

    int notified = 0;
    qint64 auditAtNotice = -1;
    // Records the audit count at the moment of notice: 1 there proves the audit line was written
    // in the same commit as the delete, before listeners heard of it.
    app.db->onChange = [&] {
        ++notified;
        auditAtNotice = app.db->scalar(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE entity = 'party' AND action = 'delete'")).toLongLong();
    };
    std::optional<bool> answer;
    app.actions->deletePartyFlow(app.window.get(), asha, [&](bool deleted) { answer = deleted; });
    ui::Overlay* dialog = app.topOverlay();
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->findChild<QLabel*>(), nullptr);

    // Cancel changes nothing.
    dialog->dismiss();
    QCoreApplication::processEvents();
    // Dismissing the confirm reports false and leaves the database untouched, so no change notice
    // fires.
    EXPECT_EQ(answer, false);
    EXPECT_EQ(notified, 0);

    app.actions->deletePartyFlow(app.window.get(), asha, [&](bool deleted) { answer = deleted; });
    // Finishing the overlay with true acts as confirming the delete.
    app.topOverlay()->finish(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(answer, true);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(auditAtNotice, 1);
    EXPECT_EQ(app.toastText(), QStringLiteral("Party moved to recycle bin"));
    EXPECT_FALSE(app.db->scalar(QStringLiteral("SELECT deleted_at FROM parties WHERE id = ?"), {app.customerId}).isNull());
    // Only the party is soft-deleted; its bill and payment keep a null deleted_at.
    EXPECT_TRUE(app.db->scalar(QStringLiteral("SELECT deleted_at FROM documents WHERE id = ?"), {doc}).isNull());
    EXPECT_TRUE(app.db->scalar(QStringLiteral("SELECT deleted_at FROM payments WHERE id = ?"), {pay}).isNull());
    const Row audit = *app.db->one(QStringLiteral("SELECT * FROM audit_log WHERE entity = 'party'"));
    EXPECT_EQ(audit[u"entity_id"].toString(), app.customerId);
    EXPECT_EQ(audit[u"summary"].toString(), QStringLiteral("Asha Stores"));
}

TEST(ContactParty, MailtoKeepsTheWholeStoredAddressAsTheRecipient)
{
    PartiesApp app;
    Party p = app.partyNow(app.customerId);
    // An address holding ?, =, & and an escape must not inject cc or body fields into the mail
    // link.
    p.email = QStringLiteral("a@b.c?cc=x@y&body=pay%20here");
    app.actions->emailParty(app.window.get(), p);
    ASSERT_EQ(app.urls().opened.size(), 1);
    const QUrl url = app.urls().opened[0];
    EXPECT_EQ(url.scheme(), QStringLiteral("mailto"));
    const QByteArray wire = url.toEncoded();
    // Each of those characters is percent-encoded in the path, % itself as %25, so the encoded URL
    // has no query or fragment.
    EXPECT_TRUE(wire.startsWith("mailto:a@b.c%3Fcc%3Dx@y%26body%3Dpay%2520here")) << wire.toStdString();
    const QUrl back = QUrl::fromEncoded(wire);
    EXPECT_FALSE(back.hasQuery());
    EXPECT_FALSE(back.hasFragment());
    EXPECT_EQ(back.path(QUrl::FullyDecoded), QStringLiteral("a@b.c?cc=x@y&body=pay%20here"));

    p.email = QStringLiteral("first@shop.in,second@shop.in");
    app.actions->emailParty(app.window.get(), p);
    // The comma is encoded as %2C, keeping the whole stored string one recipient.
    EXPECT_TRUE(app.urls().opened.last().toEncoded().contains("%2C"));
}

TEST(ContactParty, MissingPhoneOrEmailIsSaidAndNothingOpens)
{
    PartiesApp app;
    Party p = app.partyNow(app.customerId);
    // Spaces and hyphens are dropped from the tel: link; the leading + stays.
    p.phone = QStringLiteral("+91 98765-43210");
    app.actions->callParty(app.window.get(), p);
    ASSERT_EQ(app.urls().opened.size(), 1);
    EXPECT_EQ(app.urls().opened[0].toEncoded(), QByteArray("tel:+919876543210"));

    // A blank phone counts as missing: an error toast shows and the opener's count stays at 1.
    p.phone = QStringLiteral("  ");
    app.actions->callParty(app.window.get(), p);
    EXPECT_EQ(app.toastText(), QStringLiteral("No phone number saved"));
    EXPECT_TRUE(app.toastIsError());
    p.email.reset();
    app.actions->emailParty(app.window.get(), p);
    EXPECT_EQ(app.toastText(), QStringLiteral("No email saved"));
    EXPECT_EQ(app.urls().opened.size(), 1);
}

// --- quick actions --------------------------------------------------------------------------------

QStringList lines(QWidget* sheet)
{
    // Collects each button named "quick_…" with the six-character prefix cut off, in findChildren
    // order.
    QStringList out;
    for (auto* b : sheet->findChildren<QAbstractButton*>())
        if (b->objectName().startsWith(QStringLiteral("quick_")))
            out.append(b->objectName().mid(6));
    return out;
}

TEST(QuickActions, LinesFollowPhoneAndBalance)
{
    PartiesApp app;
    Party p = app.partyNow(app.customerId);
    struct Case {
        double balance;
        bool phone;
        const char* balanceLine;
        QStringList lines;
    };
    const QStringList withRemind{"open", "call", "remind", "pay_in", "pay_out", "edit", "delete"};
    const QStringList withCall{"open", "call", "pay_in", "pay_out", "edit", "delete"};
    const QStringList bare{"open", "pay_in", "pay_out", "edit", "delete"};
    // The reminder line appears only with an amount to collect and a phone. Call needs a phone.
    // 0.005 reads as settled, and 500 without a phone leaves the bare set.
    for (const Case& c : {Case{0.005, true, "Settled", withCall}, Case{0.01, true, "To collect ₹0.01", withRemind},
                          Case{-250, true, "To pay ₹250.00", withCall}, Case{500, false, "To collect ₹500.00", bare}}) {
        SCOPED_TRACE(c.balance);
        p.balance = c.balance;
        p.phone = c.phone ? std::optional<QString>(QStringLiteral("9876543210")) : std::nullopt;
        ui::Overlay* sheet = app.actions->showQuickActions(app.window.get(), p, {});
        EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("quick_balance"))->text(), QString::fromUtf8(c.balanceLine));
        EXPECT_EQ(lines(sheet), c.lines);
        // Processing events after the dismiss lets the sheet close before the next case opens
        // another.
        sheet->dismiss();
        QCoreApplication::processEvents();
    }
}

TEST(QuickActions, ChosenLineRunsAfterTheSheetCloses)
{
    PartiesApp app;
    const Party p = app.partyNow(app.customerId);
    int opened = 0;
    // The callback runs for the "open" line.
    app.actions->showQuickActions(app.window.get(), p, [&] { ++opened; });
    app.click(app.topOverlay(), QStringLiteral("quick_open"));
    EXPECT_EQ(opened, 1);
    // No overlay remains, so the sheet closed when its line was chosen.
    EXPECT_EQ(app.topOverlay(), nullptr);

    app.actions->showQuickActions(app.window.get(), p, {});
    app.click(app.topOverlay(), QStringLiteral("quick_pay_out"));
    // "Pay out" navigates to the payment form with dir=out; popping returns to "/" for the next
    // step.
    EXPECT_EQ(app.router->location(), QStringLiteral("/money/payment/new?dir=out&party=") + p.id);
    app.router->pop();

    app.actions->showQuickActions(app.window.get(), p, {});
    app.click(app.topOverlay(), QStringLiteral("quick_edit"));
    EXPECT_EQ(app.router->location(), QStringLiteral("/parties/") + p.id + QStringLiteral("/edit"));
    app.router->pop();

    // Dismissed: nothing runs.
    app.actions->showQuickActions(app.window.get(), p, [&] { ++opened; });
    app.topOverlay()->dismiss();
    QCoreApplication::processEvents();
    EXPECT_EQ(opened, 1);
    // The router stays on its start page, so the dismissed sheet navigated nowhere.
    EXPECT_EQ(app.router->location(), QStringLiteral("/"));
}

} // namespace
