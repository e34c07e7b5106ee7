/*
 * Checks the payment-reminder sheet and the "Remind all" walk-through through the `PartiesApp`
 * fixture. The fixture's URL opener records every URL it is asked to open. Its `answer` flag
 * decides whether opening succeeds. A reminder is logged, and the sheet closes, only when opening
 * succeeds.
 */
#include "parties_fixture.h"

#include "core/calc.h"
#include "ui/controls/appfield.h"
#include "ui/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// A customer who owes 1,250 on an opening balance dated 1 March 2024.
class ReminderSheet : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The phone is stored with a space; the WhatsApp test shows it sent as digits with a 91
        // prefix.
        id = app.repo.saveParty(Party{.businessId = app.bizId, .name = QStringLiteral("Ravi"), .phone = QStringLiteral("98765 43210"),
                                      .openingBalance = 1250, .openingDate = QStringLiteral("2024-03-01")});
    }
    // The optional channel picks which send button gets focus when the sheet opens.
    ui::Overlay* open(const std::optional<QString>& channel = {})
    {
        return app.actions->showReminderSheet(app.window.get(), app.partyNow(id), channel);
    }
    // Reads back the reminders logged for this party, which is how each test tells whether a send
    // was recorded.
    [[nodiscard]] Rows reminders() { return parties::partyReminders(app.repo, app.bizId, id); }
    // Looks fields up by object name, so these names must match those the sheet gives its widgets.
    static AppField* field(QWidget* sheet, const char* name) { return sheet->findChild<AppField*>(QString::fromLatin1(name)); }

    PartiesApp app;
    QString id;
};

TEST_F(ReminderSheet, OpensWithTheAmountMessageAndTip)
{
    ui::Overlay* sheet = open(QStringLiteral("whatsapp"));
    EXPECT_EQ(field(sheet, "reminder_amount")->text(), QStringLiteral("1250.00"));
    const QString message = field(sheet, "reminder_message")->text();
    // The due date comes from the opening-balance date, shown as day, short month and year.
    EXPECT_TRUE(message.contains(QStringLiteral("Due since 01 Mar 2024.")));
    EXPECT_FALSE(message.contains(QStringLiteral("upi://")));
    EXPECT_NE(sheet->findChild<QLabel*>(QStringLiteral("reminder_tip")), nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("reminder_oldest"))->text(), QStringLiteral("Oldest due: 01 Mar 2024"));
    // Opening with "whatsapp" puts focus on the WhatsApp button.
    EXPECT_EQ(QApplication::focusWidget(), sheet->findChild<QWidget*>(QStringLiteral("reminder_whatsapp")));
}

TEST_F(ReminderSheet, SentWhenTheAppOpensLoggedOnceAndClosed)
{
    ui::Overlay* sheet = open();
    // One click opens the URL, logs one reminder with channel and amount, shows a success toast
    // and closes the sheet.
    app.click(sheet, QStringLiteral("reminder_whatsapp"));
    const Rows rows = reminders();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][u"channel"].toString(), QStringLiteral("whatsapp"));
    EXPECT_EQ(rows[0][u"amount"].toDouble(), 1250);
    EXPECT_EQ(app.toastText(), QStringLiteral("Reminder sent and logged"));
    EXPECT_FALSE(app.toastIsError());
    EXPECT_EQ(app.topOverlay(), nullptr);
    ASSERT_EQ(app.urls().opened.size(), 1);
    // "98765 43210" becomes 919876543210 in the wa.me link, with the message in the text
    // parameter.
    EXPECT_TRUE(app.urls().opened[0].toString().startsWith(QStringLiteral("https://wa.me/919876543210?text=")));
}

TEST_F(ReminderSheet, NothingLoggedWhenTheAppDoesNotOpen)
{
    // Makes every open fail. Neither channel then logs anything, an error toast appears and the
    // sheet stays on top for another try.
    app.urls().answer = false;
    ui::Overlay* sheet = open();
    app.click(sheet, QStringLiteral("reminder_whatsapp"));
    app.click(sheet, QStringLiteral("reminder_sms"));
    EXPECT_TRUE(reminders().isEmpty());
    EXPECT_EQ(app.toastText(), QStringLiteral("Could not open the app"));
    EXPECT_TRUE(app.toastIsError());
    EXPECT_EQ(app.topOverlay(), sheet);
}

TEST_F(ReminderSheet, TypedAmountRewritesTheMessageAndIsLogged)
{
    ui::Overlay* sheet = open();
    AppField* amount = field(sheet, "reminder_amount");
    // The field is cleared first so the typed digits replace 1250.00 rather than add to it.
    amount->lineEdit()->clear();
    QTest::keyClicks(amount->lineEdit(), QStringLiteral("1500"));
    // Typing rewrites the message at once, with the amount grouped as ₹1,500.00.
    EXPECT_TRUE(field(sheet, "reminder_message")->text().contains(QStringLiteral("A payment of ₹1,500.00 is pending")));
    app.click(sheet, QStringLiteral("reminder_sms"));
    const Rows rows = reminders();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0][u"channel"].toString(), QStringLiteral("sms"));
    EXPECT_EQ(rows[0][u"amount"].toDouble(), 1500);
    const QUrl sms = app.urls().opened.last();
    EXPECT_EQ(sms.scheme(), QStringLiteral("sms"));
    // The SMS URL carries the message in its body query item.
    EXPECT_TRUE(QUrlQuery(sms).queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded).contains(QStringLiteral("₹1,500.00")));
}

TEST_F(ReminderSheet, PartyWithoutPhoneOrDuesAndTheCopyButton)
{
    Party p = app.partyNow(id);
    p.phone.reset();
    // A negative balance means nothing is owed, so the amount field starts empty and the message
    // says ₹0.00.
    p.balance = -20;
    ui::Overlay* sheet = app.actions->showReminderSheet(app.window.get(), p);
    // Without a phone SMS is disabled, but WhatsApp still opens a wa.me link with no number.
    EXPECT_FALSE(sheet->findChild<QAbstractButton*>(QStringLiteral("reminder_sms"))->isEnabled());
    EXPECT_EQ(field(sheet, "reminder_amount")->text(), QString());
    EXPECT_TRUE(field(sheet, "reminder_message")->text().contains(QStringLiteral("A payment of ₹0.00")));
    app.click(sheet, QStringLiteral("reminder_copy"));
    // Copy puts the whole message on the clipboard and shows a "Copied" toast.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), field(sheet, "reminder_message")->text());
    EXPECT_EQ(app.toastText(), QStringLiteral("Copied"));
    app.click(sheet, QStringLiteral("reminder_whatsapp"));
    ASSERT_EQ(app.urls().opened.size(), 1);
    EXPECT_TRUE(app.urls().opened[0].toString().startsWith(QStringLiteral("https://wa.me/?text=")));
}

// --- remind all -----------------------------------------------------------------------------------

class RemindAll : public ::testing::Test {
protected:
    // Each party owes through its opening balance alone; `phone` may be empty to test skipping.
    QString owing(const QString& name, double amount, std::optional<QString> phone)
    {
        return app.repo.saveParty(Party{.businessId = app.bizId, .name = name, .phone = phone, .openingBalance = amount});
    }
    [[nodiscard]] QString title() const
    {
        return app.topOverlay()->findChild<QLabel*>(QStringLiteral("remind_title"))->text();
    }
    PartiesApp app;
};

TEST_F(RemindAll, StepsThroughPartiesWithAPhone)
{
    owing(QStringLiteral("Big"), 900, QStringLiteral("9000000001"));
    owing(QStringLiteral("No phone"), 800, std::nullopt);
    owing(QStringLiteral("Small"), 100, QStringLiteral("9000000002"));
    // `dueBook` lists all three owing parties, the one without a phone too.
    const QList<parties::DueRow> rows = parties::dueBook(app.repo, app.bizId, true);
    ASSERT_EQ(rows.size(), 3);

    ASSERT_NE(app.actions->remindAll(app.window.get(), rows), nullptr);
    // The count shows 2 because the party without a phone is left out of the walk.
    EXPECT_EQ(title(), QStringLiteral("Remind all · 1/2"));
    // A tap outside does not close it.
    QTest::mouseClick(app.topOverlay(), Qt::LeftButton, {}, QPoint(2, 2));
    ASSERT_NE(app.topOverlay(), nullptr);

    app.click(app.topOverlay(), QStringLiteral("remind_whatsapp"));
    // After a successful open the panel shows an "opened" label and logs a reminder for the first
    // row's party.
    EXPECT_NE(app.topOverlay()->findChild<QLabel*>(QStringLiteral("remind_opened")), nullptr);
    EXPECT_EQ(parties::partyReminders(app.repo, app.bizId, rows[0].party.id).size(), 1);
    app.click(app.topOverlay(), QStringLiteral("remind_next"));
    EXPECT_EQ(title(), QStringLiteral("Remind all · 2/2"));
    EXPECT_EQ(app.topOverlay()->findChild<QLabel*>(QStringLiteral("remind_name"))->text(), QStringLiteral("Small"));

    // Skip on the last party leads straight to the summary with the reminders actually opened.
    app.click(app.topOverlay(), QStringLiteral("remind_skip"));
    EXPECT_EQ(title(), QStringLiteral("Reminders done"));
    EXPECT_EQ(app.topOverlay()->findChild<QLabel*>(QStringLiteral("remind_summary"))->text(), QStringLiteral("1 reminders sent."));
    app.click(app.topOverlay(), QStringLiteral("remind_done"));
    EXPECT_EQ(app.topOverlay(), nullptr);
}

TEST_F(RemindAll, FailedOpenStaysOnThePartyAndNobodyWithAPhoneIsSaid)
{
    owing(QStringLiteral("Big"), 900, QStringLiteral("9000000001"));
    app.urls().answer = false;
    app.actions->remindAll(app.window.get(), parties::dueBook(app.repo, app.bizId, true));
    app.click(app.topOverlay(), QStringLiteral("remind_whatsapp"));
    // A failed open keeps the same step, shows no "opened" label and logs nothing.
    EXPECT_EQ(title(), QStringLiteral("Remind all · 1/1"));
    EXPECT_EQ(app.topOverlay()->findChild<QLabel*>(QStringLiteral("remind_opened")), nullptr);
    EXPECT_TRUE(parties::partyReminders(app.repo, app.bizId, parties::dueBook(app.repo, app.bizId, true)[0].party.id).isEmpty());
    app.click(app.topOverlay(), QStringLiteral("remind_stop"));
    EXPECT_EQ(app.topOverlay(), nullptr);

    const QString quiet = owing(QStringLiteral("Quiet"), 50, std::nullopt);
    QList<parties::DueRow> rows;
    for (const parties::DueRow& row : parties::dueBook(app.repo, app.bizId, true))
        if (row.party.id == quiet)
            rows.append(row);
    // When no listed party has a phone, `remindAll` opens nothing, returns null and explains why
    // in a toast.
    EXPECT_EQ(app.actions->remindAll(app.window.get(), rows), nullptr);
    EXPECT_EQ(app.toastText(), QStringLiteral("No party with dues has a phone number"));
}

} // namespace
