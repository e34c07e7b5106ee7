// The account screens on their routes: the form and the two dialogs as a shop owner drives them, the
// account page with its figures and statement files, and the accounts tab's totals and rows.
#include "features/appfixture.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "features/money/account_detail.h"
#include "features/money/account_dialogs.h"
#include "features/money/accounts_tab.h"
#include "features/money/money_queries.h"
#include "platform/fakes.h"
#include "services/files.h"
#include "services/pdf_test_tools.h"
#include "ui/controls/appfield.h"
#include "ui/controls/kpicard.h"
#include "ui/controls/kv.h"
#include "ui/controls/moneytext.h"
#include "ui/controls/segmentedbutton.h"
#include "ui/dialogs.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using money::AccountDetailScreen;

// A shop with its cash account (balance 200 after an adjustment) and an SBI account.
struct AccountApp {
    // Sets up each test's starting data: a new business, the account the repo lists first for it
    // (taken as cash), a new SBI bank account, and an adjustment of 200 on cash so that the cash
    // balance is 200 before any test step runs.
    AccountApp()
    {
        biz = app.addBusiness(QStringLiteral("Shop"));
        // The business already has an account as soon as it is added; the first one listed is the
        // one the tests treat as cash, and the later tab checks expect it to count under the cash
        // total.
        cash = app.repo->accounts(biz).front().id;
        // saveAccount returns the new id. The account number's last four digits are what the
        // accounts tab shows masked as "••5678".
        bank = app.repo->saveAccount(Account{.businessId = biz, .name = QStringLiteral("SBI"), .kind = QStringLiteral("bank"),
                                             .accountNo = QStringLiteral("0012345678")});
        // This adjustment is a transaction on cash. That is why deleting cash is refused, why the
        // adjust dialog shows ₹200.00 as current, and why the tab's cash total is ₹200.00.
        app.repo->accountAdjust(biz, cash, QDate::currentDate(), std::nullopt, 200);
    }
    // Tests count overlays to tell what is open: one means the form panel alone, two means the
    // form with its confirmation question on top, and zero means everything closed.
    [[nodiscard]] QList<ui::Overlay*> overlays() const { return ui::openOverlays(app.window.get()); }
    // Returns an empty string when there is no toast bar or label, so a missing toast fails the
    // comparison instead of dereferencing null.
    [[nodiscard]] QString toastText() const
    {
        const auto* bar = app.window->findChild<QWidget*>(QStringLiteral("toast"));
        const auto* text = bar ? bar->findChild<QLabel*>(QStringLiteral("toast_text")) : nullptr;
        return text ? text->text() : QString();
    }
    // Reads the account list from the repo on every call, so it sees writes made since setup; -1
    // comes back when the id is not among this business's accounts, including soft-deleted ones
    // the list leaves out.
    [[nodiscard]] double balance(const QString& id) const
    {
        for (const Account& a : app.repo->accounts(biz))
            if (a.id == id)
                return a.balance;
        return -1;
    }
    // The ASSERT only leaves this helper, not the calling test. The settle afterwards lets queued
    // events run, so dialogs opened or closed by the click exist, or are gone, before the next
    // check.
    void click(const QString& name)
    {
        QPushButton* b = app.find<QPushButton>(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        b->click();
        AppFixture::settle();
    }
    // Sets the text directly rather than typing keys, then settles so live recalculation, such as
    // the adjust dialog's new balance, has run before the caller reads it.
    void type(const QString& field, const QString& text)
    {
        app.find<AppField>(field)->setText(text);
        AppFixture::settle();
    }
    // Used for before-and-after row counts; the query must return a single value.
    [[nodiscard]] qint64 count(const QString& sql) const { return app.db->scalar(sql).toLongLong(); }

    AppFixture app;
    QString biz;
    QString cash;
    QString bank;
};

// Fills bank fields first and then switches the kind to cash, proving that values typed while the
// kind was bank are dropped on save.
TEST(AccountFormPanel, ANewBankAccountTurnedCashSavesNoBankFields)
{
    AccountApp s;
    s.app.open(900, QStringLiteral("/money/account/") + s.bank);
    // Called without an account, showAccountForm opens a blank form for a new account; the checks
    // below show that it starts as a bank account.
    money::showAccountForm(s.app.page(), *s.app.state);
    AppFixture::settle();
    auto* form = s.app.find<money::AccountForm>(QStringLiteral("account_form"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->input().kind, QStringLiteral("bank"));
    EXPECT_FALSE(s.app.find<QCheckBox>(QStringLiteral("account_form_default"))->isChecked());
    // Focus lands on an inner editor of the AppField, so the check asks whether the field contains
    // the focus widget rather than comparing the two directly.
    EXPECT_TRUE(s.app.find<AppField>(QStringLiteral("account_form_name"))->isAncestorOf(s.app.window->focusWidget()));
    EXPECT_TRUE(s.app.find<AppField>(QStringLiteral("account_form_ifsc"))->isVisible());

    // Save without a name: "Required", nothing written, the panel stays.
    s.click(QStringLiteral("account_form_save"));
    // A missing name puts the error on the field itself; one overlay still open means the panel
    // was not closed.
    EXPECT_EQ(s.app.find<AppField>(QStringLiteral("account_form_name"))->error(), QStringLiteral("Required"));
    EXPECT_EQ(s.overlays().size(), 1);

    s.type(QStringLiteral("account_form_bank_name"), QStringLiteral("HDFC"));
    s.type(QStringLiteral("account_form_account_no"), QStringLiteral("998877"));
    s.type(QStringLiteral("account_form_upi"), QStringLiteral("shop@hdfc"));
    // Switching the segment to cash hides the bank-only fields, as the next check shows.
    s.app.find<QPushButton>(QStringLiteral("segment_cash"))->click();
    AppFixture::settle();
    EXPECT_FALSE(s.app.find<AppField>(QStringLiteral("account_form_bank_name"))->isVisible());
    s.type(QStringLiteral("account_form_name"), QStringLiteral("Drawer 2"));
    // A negative opening balance is accepted and stored as is.
    s.type(QStringLiteral("account_form_opening"), QStringLiteral("-300"));
    s.click(QStringLiteral("account_form_save"));
    // A successful save closes the panel, leaving no overlays.
    EXPECT_TRUE(s.overlays().isEmpty());
    EXPECT_EQ(s.toastText(), QStringLiteral("Account saved"));
    const Row row = *s.app.db->one(QStringLiteral("SELECT * FROM accounts WHERE name = 'Drawer 2'"));
    EXPECT_EQ(row[u"kind"].toString(), QStringLiteral("cash"));
    EXPECT_EQ(row[u"opening_balance"].toDouble(), -300);
    // All four bank columns are null even though three of them had text typed in while the kind
    // was bank.
    for (const char* column : {"bank_name", "account_no", "ifsc", "upi_id"})
        EXPECT_TRUE(row[QString::fromLatin1(column)].isNull()) << column;
    // Exactly one create entry: the refused first save wrote no audit row.
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE entity = 'account' AND action = 'create'")), 1);
}

TEST(AccountFormPanel, DeleteIsRefusedWithTransactionsAndAskedOtherwise)
{
    AccountApp s;
    // Cash carries the setup adjustment, so its delete must be refused before any question is
    // asked.
    s.app.open(900, QStringLiteral("/money/account/") + s.cash);
    money::showAccountForm(s.app.page(), *s.app.state, *money::MoneyQueries(*s.app.repo, s.biz).account(s.cash));
    AppFixture::settle();
    s.app.find<QAbstractButton>(QStringLiteral("account_form_delete"))->click();
    AppFixture::settle();
    EXPECT_EQ(s.toastText(), QStringLiteral("This account has transactions and cannot be deleted."));
    EXPECT_EQ(s.overlays().size(), 1) << "no question asked, the form stays open";
    // The form is closed here so that the next form opens on a clean overlay stack, and the count
    // of two later means form plus question.
    s.overlays().front()->dismiss();
    AppFixture::settle();

    // The unused account: asked, then deleted and the panel closes.
    money::showAccountForm(s.app.page(), *s.app.state, *money::MoneyQueries(*s.app.repo, s.biz).account(s.bank));
    AppFixture::settle();
    s.app.find<QAbstractButton>(QStringLiteral("account_form_delete"))->click();
    AppFixture::settle();
    ASSERT_EQ(s.overlays().size(), 2);
    // Confirming closes both the question and the form.
    s.click(QStringLiteral("dialog_ok"));
    EXPECT_TRUE(s.overlays().isEmpty());
    // The delete is soft: the row stays and only deleted_at is filled in.
    EXPECT_FALSE(s.app.db->scalar(QStringLiteral("SELECT deleted_at FROM accounts WHERE id = ?"), {s.bank}).isNull());
    // The page's route is the cash account, which still exists, so the not-found view stays
    // hidden.
    EXPECT_FALSE(s.app.find<QWidget>(QStringLiteral("account_not_found"))->isVisible()) << "the page shows the cash account";
}

// An account whose ₹1,000 bank receipt sits in the recycle bin stays: pressing Delete says why, in the
// language on screen, without asking; a receipt binned while the question was open is refused at the
// delete itself.
TEST(AccountFormPanel, AnAccountWithMoneyInTheBinSaysWhyItStays)
{
    // Kept in English; the expected toast is passed through i18n::tr, and the Hindi run checks
    // that it really differs.
    const QString why = QStringLiteral(
        "This account has entries in the recycle bin and cannot be deleted. Restore them or delete them forever first.");
    // Records a ₹1,000 bank receipt on the account and deletes it again, which leaves the receipt
    // in the recycle bin.
    const auto binReceipt = [](AccountApp& s, const QString& account) {
        Payment receipt{.businessId = s.biz, .direction = QStringLiteral("in"), .amount = 1000,
                        .mode = QStringLiteral("bank"), .accountId = account};
        s.app.repo->recordPayment(receipt);
        s.app.repo->deletePayment(receipt.id);
    };
    // Uses a real mouse click on the button. The ASSERT returns only from the lambda, so a missing
    // button also fails the following checks.
    const auto pressDelete = [](AccountApp& s) {
        auto* button = s.app.find<QAbstractButton>(QStringLiteral("account_form_delete"));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        AppFixture::settle();
    };
    // Each language gets a fresh AccountApp, so the second run does not see the first run's binned
    // receipt.
    for (const char* language : {"en", "hi"}) {
        SCOPED_TRACE(language);
        AccountApp s;
        // The language is set before the page is opened, so the screen and its toast are built in
        // that language.
        i18n::setCurrentLang(QString::fromLatin1(language));
        binReceipt(s, s.bank);
        s.app.open(900, QStringLiteral("/money/account/") + s.bank);
        money::showAccountForm(s.app.page(), *s.app.state, *money::MoneyQueries(*s.app.repo, s.biz).account(s.bank));
        AppFixture::settle();
        pressDelete(s);
        EXPECT_EQ(s.toastText(), i18n::tr(why));
        // Without this check, a missing translation would make tr return the English text and the
        // comparison above would pass trivially.
        if (QLatin1StringView(language) == u"hi") {
            EXPECT_NE(s.toastText(), why);
        }
        EXPECT_EQ(s.overlays().size(), 1) << "no question asked, the form stays open";
        EXPECT_TRUE(s.app.db->scalar(QStringLiteral("SELECT deleted_at FROM accounts WHERE id = ?"), {s.bank}).isNull());
    }
    // Restores English so later tests compare against English strings.
    i18n::setCurrentLang(QStringLiteral("en"));

    // The question is open when another window bins a receipt on the account: Delete is refused.
    AccountApp s;
    s.app.open(900, QStringLiteral("/money/account/") + s.bank);
    money::showAccountForm(s.app.page(), *s.app.state, *money::MoneyQueries(*s.app.repo, s.biz).account(s.bank));
    AppFixture::settle();
    // The account has nothing in the bin yet, so the question opens on top of the form.
    pressDelete(s);
    ASSERT_EQ(s.overlays().size(), 2);
    // Bins a receipt while the question is still open, so the refusal can only come from the check
    // made at the delete itself.
    binReceipt(s, s.bank);
    // Taken just before confirming, to show afterwards that the refused delete wrote no audit row.
    const qint64 audits = s.count(QStringLiteral("SELECT COUNT(*) FROM audit_log"));
    s.click(QStringLiteral("dialog_ok"));
    // This refusal arrives as an app message with a prefix and the English text, not as a toast.
    EXPECT_EQ(s.app.messages, QStringList{QStringLiteral("Could not delete: ") + why});
    EXPECT_EQ(s.overlays().size(), 1) << "the form stays open";
    EXPECT_TRUE(s.app.db->scalar(QStringLiteral("SELECT deleted_at FROM accounts WHERE id = ?"), {s.bank}).isNull());
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM audit_log")), audits);
}

// Shows the new balance following amount and direction live, and that refused amounts close the
// dialog without writing a transaction.
TEST(AdjustDialogFlow, NewBalanceFollowsAndRefusedAmountsWriteNothing)
{
    AccountApp s;
    s.app.open(900, QStringLiteral("/money/account/") + s.cash);
    s.click(QStringLiteral("account_adjust"));
    auto* dialog = s.app.find<money::AdjustDialog>(QStringLiteral("adjust_dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->accountId(), s.cash);
    EXPECT_EQ(s.app.find<KV>(QStringLiteral("adjust_current"))->valueLabel()->text(), QStringLiteral("₹200.00"));
    // The dialog starts in the adding direction: 200 + 50 gives ₹250.00.
    s.type(QStringLiteral("adjust_amount"), QStringLiteral("50"));
    EXPECT_EQ(dialog->newBalanceText(), QStringLiteral("₹250.00"));
    // Reducing the same 50 gives 200 − 50 = ₹150.00.
    s.app.find<QPushButton>(QStringLiteral("segment_reduce"))->click();
    AppFixture::settle();
    EXPECT_EQ(dialog->newBalanceText(), QStringLiteral("₹150.00"));

    const qint64 before = s.count(QStringLiteral("SELECT COUNT(*) FROM account_txns"));
    // Each refused save closes the dialog with a toast, so every pass reopens it and selects
    // reduce again before the next amount.
    for (const char* refused : {"0.004", "-20"}) {
        s.type(QStringLiteral("adjust_amount"), QString::fromLatin1(refused));
        s.click(QStringLiteral("adjust_save"));
        EXPECT_TRUE(s.overlays().isEmpty());
        EXPECT_EQ(s.toastText(), QStringLiteral("Enter an amount")) << refused;
        EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM account_txns")), before);
        s.click(QStringLiteral("account_adjust"));
        // No settle is needed after this click, because the next type call settles.
        s.app.find<QPushButton>(QStringLiteral("segment_reduce"))->click();
    }
    // Reducing 500 from 200 gives −300, so a balance may go below zero.
    s.type(QStringLiteral("adjust_amount"), QStringLiteral("500"));
    s.click(QStringLiteral("adjust_save"));
    EXPECT_EQ(s.toastText(), QStringLiteral("Balance adjusted"));
    EXPECT_DOUBLE_EQ(s.balance(s.cash), -300);
    // With no note entered, the newest transaction's note is "Adjustment".
    EXPECT_EQ(s.app.db->scalar(QStringLiteral("SELECT note FROM account_txns ORDER BY rowid DESC LIMIT 1")).toString(),
              QStringLiteral("Adjustment"));
    // The open page re-reads: the balance is red.
    EXPECT_EQ(s.app.find<MoneyText>(QStringLiteral("account_balance"))->amount(), -300);

    // The tab shows it red as well, and counts it under cash.
    money::AccountsTab tab(AppContext{*s.app.state, s.app.services, *s.app.files, *s.app.router});
    AppFixture::settle();
    // The cash total shows the sign before the rupee symbol.
    EXPECT_EQ(tab.findChild<KpiCard*>(QStringLiteral("accounts_cash_total"))->value(), QStringLiteral("-₹300.00"));
    const auto* tile = tab.findChild<QWidget*>(QStringLiteral("account_tile_") + s.cash);
    ASSERT_NE(tile, nullptr);
    // Red is checked through the colour in the tile's style sheet.
    EXPECT_TRUE(tile->findChild<MoneyText*>(QStringLiteral("account_tile_balance"))->styleSheet().contains(QStringLiteral("#e5484d")));
}

TEST(TransferDialogFlow, SourceAndTargetNeverMeetAndAnEmptyNoteNamesBoth)
{
    AccountApp s;
    // A third account, so the target can be moved and still differ from the source.
    const QString upi = s.app.repo->saveAccount(Account{.businessId = s.biz, .name = QStringLiteral("PhonePe"), .kind = QStringLiteral("upi")});
    s.app.open(900, QStringLiteral("/money/account/") + s.bank);
    s.click(QStringLiteral("account_transfer"));
    auto* dialog = s.app.find<money::TransferDialog>(QStringLiteral("transfer_dialog"));
    ASSERT_NE(dialog, nullptr);
    const QList<Account> order = s.app.repo->accounts(s.biz);
    EXPECT_EQ(dialog->fromId(), s.bank);
    // The default target is the first listed account that is not the source.
    EXPECT_EQ(dialog->toId(), order[0].id == s.bank ? order[1].id : order[0].id);
    // Choosing the current target as the source moves the target to the first other account.
    const QString target = dialog->toId();
    // Picking the current target as source must not leave source and target equal.
    dialog->chooseFrom(target);
    EXPECT_EQ(dialog->fromId(), target);
    EXPECT_NE(dialog->toId(), target);
    // Resets to SBI → PhonePe so that the note can be checked.
    dialog->chooseFrom(s.bank);
    dialog->chooseTo(upi);
    s.type(QStringLiteral("transfer_amount"), QStringLiteral("1000"));
    s.click(QStringLiteral("transfer_save"));
    EXPECT_EQ(s.toastText(), QStringLiteral("Transfer saved"));
    // A transfer writes two rows, one per account. With the note left empty, both rows get the
    // generated "source → target" text.
    const Rows rows = s.app.db->query(QStringLiteral("SELECT * FROM account_txns WHERE kind = 'transfer'"));
    ASSERT_EQ(rows.size(), 2);
    for (const Row& r : rows)
        EXPECT_EQ(r[u"note"].toString(), QStringLiteral("SBI → PhonePe"));
    // SBI started at 0, so sending 1000 leaves it at −1000.
    EXPECT_DOUBLE_EQ(s.balance(s.bank), -1000) << "more than the balance is accepted";

    // With one account there is nothing to transfer between.
    AccountApp lone;
    // Soft-deleting the bank account leaves cash as the only listed account.
    lone.app.repo->db().softDelete(QStringLiteral("accounts"), lone.bank);
    lone.app.open(900, QStringLiteral("/money/account/") + lone.cash);
    lone.click(QStringLiteral("account_transfer"));
    // No dialog opens; only the toast explains why.
    EXPECT_TRUE(lone.overlays().isEmpty());
    EXPECT_EQ(lone.toastText(), QStringLiteral("Add at least two accounts to transfer money."));
}

TEST(AccountPage, AnotherBusinessesAccountIsNotFound)
{
    AccountApp s;
    // The test expects the newly added business to become the current one, so cash belongs to a
    // different business than the page's.
    const QString other = s.app.addBusiness(QStringLiteral("Other"));
    (void)other;
    s.app.open(900, QStringLiteral("/money/account/") + s.cash);
    auto* page = dynamic_cast<AccountDetailScreen*>(s.app.page());
    ASSERT_NE(page, nullptr);
    // The screen holds no account for a route outside the current business, and shows the
    // not-found view without an edit button.
    EXPECT_FALSE(page->body()->account());
    EXPECT_TRUE(s.app.find<QWidget>(QStringLiteral("account_not_found"))->isVisible());
    EXPECT_FALSE(s.app.find<QWidget>(QStringLiteral("account_edit"))->isVisible());
}

// What /usr/bin/python3 reads from the file: the rows of the CSV, or of the workbook's first sheet.
QJsonArray readBack(const QString& path, bool excel)
{
    // Reads the workbook with values_only, and default=str turns dates into text. Reading the CSV
    // as utf-8-sig strips the byte-order mark.
    const QString script = excel ? QStringLiteral("import json, sys, openpyxl\n"
                                                  "ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]\n"
                                                  "print(json.dumps([[c for c in r] for r in ws.iter_rows(values_only=True)], default=str))\n")
                                 : QStringLiteral("import csv, json, sys\n"
                                                  "with open(sys.argv[1], newline='', encoding='utf-8-sig') as f:\n"
                                                  "    print(json.dumps(list(csv.reader(f))))\n");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    // Waits up to 30 s. If Python fails, stdout is empty, the parse yields an empty array, and the
    // callers' row-count assertions fail.
    p.waitForFinished(30000);
    return QJsonDocument::fromJson(p.readAllStandardOutput()).array();
}

TEST(AccountPage, StatementFilesReadBack)
{
    AccountApp s;
    money::AccountQueries q(*s.app.repo, s.biz);
    const QDate today = QDate::currentDate();
    // Subtracting one more day than today's day of month lands on the last day of the previous
    // month; on the 15th, −16 days does this. The 1000 therefore falls before this month and
    // becomes the opening balance.
    q.adjust(s.bank, today.addDays(-1 - today.day()), QStringLiteral("before"), 1000); // last month: the opening
    // Moves 150 from cash into the bank account today, so the bank account gets an In row.
    q.transfer(s.cash, s.bank, today, QStringLiteral("float"), 150);
    q.adjust(s.bank, today, std::nullopt, -40);
    s.app.open(900, QStringLiteral("/money/account/") + s.bank);
    auto* page = dynamic_cast<AccountDetailScreen*>(s.app.page());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(s.app.find<KV>(QStringLiteral("account_opening"))->valueLabel()->text(), QStringLiteral("₹1,000.00"));
    // Closing = 1000 opening + 150 in − 40 out = 1110.
    EXPECT_EQ(s.app.find<KV>(QStringLiteral("account_closing"))->valueLabel()->text(), QStringLiteral("₹1,110.00"));

    // The file service is the fake panel, and nextSavePath answers the save dialog without a real
    // picker.
    auto& panels = static_cast<platform::fakes::FakeFilePanels&>(*s.app.services.files);
    const QString csvPath = QDir(s.app.dir.path()).filePath(QStringLiteral("s.csv"));
    panels.nextSavePath = csvPath;
    // Opens the format choice as an overlay; finish passes the chosen format's value.
    page->body()->exportStatement(QStringLiteral("table"));
    ASSERT_FALSE(s.overlays().isEmpty());
    s.overlays().back()->finish(int(files::TableFormat::csv));
    // The file is written after the overlay returns, so the test waits up to 10 s for it to
    // appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(csvPath); }, 10000));
    QFile csv(csvPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QByteArray bytes = csv.readAll();
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    // Headers first, then the rows oldest first, CRLF between records.
    const QList<QByteArray> lines = bytes.mid(3).split('\n');
    ASSERT_EQ(lines.size(), 3) << bytes.toStdString();
    EXPECT_TRUE(lines[0].endsWith('\r')) << "CRLF";
    EXPECT_EQ(lines[0].trimmed(), QByteArray("Date,Type,Details,In,Out,Balance"));
    // 1,150.00 is quoted because its thousands separator is a comma; the empty Out field sits
    // between the two commas.
    EXPECT_TRUE(lines[1].contains("Transfer,float,150.00,,\"1,150.00\"")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains("Adjustment,Adjustment,,40.00,\"1,110.00\"")) << lines[2].toStdString();

    QProcess probe;
    probe.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import openpyxl")});
    // The workbook is only checked where openpyxl can be imported; otherwise this part is silently
    // passed over.
    if (probe.waitForFinished(30000) && probe.exitCode() == 0) {
        const QString xlsxPath = QDir(s.app.dir.path()).filePath(QStringLiteral("s.xlsx"));
        panels.nextSavePath = xlsxPath;
        page->body()->exportStatement(QStringLiteral("table"));
        s.overlays().back()->finish(int(files::TableFormat::excel));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(xlsxPath); }, 10000));
        const QJsonArray rows = readBack(xlsxPath, true);
        // Title at index 0, column headers at 2, and the two entries at 3 and 4.
        ASSERT_EQ(rows.size(), 5);
        EXPECT_EQ(rows[0].toArray()[0].toString(), QStringLiteral("SBI statement"));
        EXPECT_EQ(rows[2].toArray()[0].toString(), QStringLiteral("Date"));
        EXPECT_EQ(rows[4].toArray()[1].toString(), QStringLiteral("Adjustment"));
    }

    // The PDF is built before the skip, so it is produced even on machines without pdftotext.
    const QByteArray pdf = page->body()->statementPdf();
    if (!pdftools::has(QStringLiteral("pdftotext")))
        GTEST_SKIP() << "poppler-utils not installed";
    const QString text = pdftools::text(pdf);
    // Opening must be found and must come before Closing in the extracted text.
    const qsizetype opening = text.indexOf(QStringLiteral("Opening balance"));
    const qsizetype closing = text.indexOf(QStringLiteral("Closing balance"));
    EXPECT_GE(opening, 0) << text.toStdString();
    EXPECT_GT(closing, opening) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Total"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("1,110.00"))) << text.toStdString();
}

TEST(AccountsTabScreen, TotalsMaskedNumbersAndTheWideSelection)
{
    AccountApp s;
    s.app.repo->saveAccount(Account{.businessId = s.biz, .name = QStringLiteral("Paytm"), .kind = QStringLiteral("wallet"), .openingBalance = 70});
    s.app.repo->saveAccount(Account{.businessId = s.biz, .name = QStringLiteral("GPay"), .kind = QStringLiteral("upi"), .openingBalance = 30});
    s.app.open(1200, QStringLiteral("/money/account/") + s.cash);
    // Parented to the page, so the tab is freed with it. At a width of 1200 it uses the wide
    // layout with the detail beside the list.
    auto* tab = new money::AccountsTab(AppContext{*s.app.state, s.app.services, *s.app.files, *s.app.router}, s.app.page());
    tab->resize(1200, 700);
    tab->show();
    AppFixture::settle();
    EXPECT_EQ(tab->findChild<KpiCard*>(QStringLiteral("accounts_cash_total"))->value(), QStringLiteral("₹200.00"));
    // SBI 0 + Paytm 70 + GPay 30 = ₹100.00: wallet and UPI accounts count under bank, and cash 200
    // brings the total to ₹300.00.
    EXPECT_EQ(tab->findChild<KpiCard*>(QStringLiteral("accounts_bank_total"))->value(), QStringLiteral("₹100.00"));
    EXPECT_EQ(tab->findChild<QLabel*>(QStringLiteral("accounts_total"))->text(), QStringLiteral("₹300.00"));
    const auto* sbi = tab->findChild<QWidget*>(QStringLiteral("account_tile_") + s.bank);
    ASSERT_NE(sbi, nullptr);
    // The account number shows only its last four digits.
    EXPECT_EQ(sbi->findChild<QLabel*>(QStringLiteral("account_tile_subtitle"))->text(), QStringLiteral("Bank account · ••5678"));
    // Wide: the first account is chosen and shown beside the list.
    EXPECT_EQ(tab->selected(), s.app.repo->accounts(s.biz).front().id);
    ASSERT_NE(tab->detail(), nullptr);
    // Tapping switches the detail shown beside the list.
    tab->tap(s.bank);
    AppFixture::settle();
    EXPECT_EQ(tab->detail()->account()->id, s.bank);

    // A second default moves to the top with the badge.
    Account sbiAccount = *money::MoneyQueries(*s.app.repo, s.biz).account(s.bank);
    sbiAccount.isDefault = true;
    money::MoneyQueries(*s.app.repo, s.biz).saveAccount(sbiAccount);
    AppFixture::settle();
    EXPECT_EQ(tab->accounts().front().id, s.bank);
    EXPECT_EQ(tab->findChildren<QLabel*>(QStringLiteral("account_tile_default")).size(), 1);
}

} // namespace
