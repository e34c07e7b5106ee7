// Money accounts: what the account form stores, adjustments and transfers with their audit lines, and
// an account's period figures read a page at a time.
#include "money_fixture.h"

#include "core/calc.h"
#include "core/errors.h"
#include "core/i18n.h"
#include "core/i18n_messages.h"
#include "features/money/account_queries.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using money::AccountQueries;
using money::AccountTxn;
using moneyfix::MoneyShop;

// Adds account queries to MoneyShop's shop. aq is built from the base's repo and bizId, which the
// base constructs first. The helpers below write and read the database by SQL, apart from the
// queries under test.
struct AccountShop : MoneyShop {
    AccountQueries aq{repo, bizId};

    // An account transaction with exactly the date and creation stamp given.
    void txn(const QString& account, const QString& date, double amount, const QString& created,
             const QString& kind = QStringLiteral("adjust"))
    {
        // A raw insert lets a test choose the date and created_at freely. The id is 16 random
        // bytes in lower-case hex, and the note is "n " followed by the amount.
        db->exec(QStringLiteral("INSERT INTO account_txns (id, created_at, updated_at, business_id, account_id, date, "
                                "amount, kind, note) VALUES (lower(hex(randomblob(16))), ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {created, created, bizId, account, date, amount, kind, QStringLiteral("n %1").arg(amount)});
    }
    [[nodiscard]] Row accountRow(const QString& id) const
    {
        // Dereferences without a check, so only call it for an existing id. It has no deleted_at
        // filter, so soft-deleted accounts are found too.
        return *db->one(QStringLiteral("SELECT * FROM accounts WHERE id = ?"), {id});
    }
    [[nodiscard]] QString lastAudit(const QString& column) const
    {
        // The column name is pasted into the SQL text, so pass only audit_log column names. rowid
        // DESC picks the newest audit row for an account.
        return db->scalar(QStringLiteral("SELECT %1 FROM audit_log WHERE entity = 'account' ORDER BY rowid DESC LIMIT 1")
                              .arg(column)).toString();
    }
};

TEST(AccountForm, TheKindDecidesWhichFieldsAreStored)
{
    AccountShop s;
    // Name and IFSC carry spaces, and the IFSC is lower case, to show that input is trimmed and
    // the IFSC is upper-cased.
    money::AccountInput typed{.kind = QStringLiteral("bank"), .name = QStringLiteral("  Counter  "),
                              .opening = QStringLiteral("-300"), .bankName = QStringLiteral("SBI"),
                              .accountNo = QStringLiteral("0012345678"), .ifsc = QStringLiteral(" abcd0123456 "),
                              .upi = QStringLiteral("shop@upi")};
    const Account asBank = *money::accountFromInput(typed, {}, s.bizId);
    EXPECT_EQ(asBank.ifsc, QStringLiteral("ABCD0123456"));
    EXPECT_EQ(asBank.name, QStringLiteral("Counter"));
    // The text -300 becomes a negative opening balance, which is accepted.
    EXPECT_EQ(asBank.openingBalance, -300);

    // Switching to cash after typing the bank fields drops every one of them, in the stored row too.
    typed.kind = QStringLiteral("cash");
    // The cash account is saved through the queries and read back as a raw row, so the check
    // covers the stored columns and not only the struct.
    const QString id = s.q.saveAccount(*money::accountFromInput(typed, {}, s.bizId));
    const Row row = s.accountRow(id);
    for (const char* column : {"bank_name", "account_no", "ifsc", "upi_id"})
        EXPECT_TRUE(row[QString::fromLatin1(column)].isNull()) << column;

    // UPI and wallet keep the bank name and UPI id only; blanks are stored as nothing.
    typed.kind = QStringLiteral("upi");
    // Three spaces count as blank, so bankName stays empty even though UPI keeps a bank name.
    typed.bankName = QStringLiteral("   ");
    const Account upi = *money::accountFromInput(typed, {}, s.bizId);
    EXPECT_FALSE(upi.bankName);
    EXPECT_FALSE(upi.accountNo);
    EXPECT_FALSE(upi.ifsc);
    EXPECT_EQ(upi.upiId, QStringLiteral("shop@upi"));

    typed.name = QStringLiteral("   ");
    // With a blank name after trimming, accountFromInput gives no account at all.
    EXPECT_FALSE(money::accountFromInput(typed, {}, s.bizId)) << "a blank name is required";
}

TEST(AccountForm, OpeningBalanceShowsWithTwoDecimalsAndNoGrouping)
{
    // Each amount is paired with its expected field text; zero shows as an empty field, not 0.00.
    const std::pair<double, const char*> cases[] = {{12500.5, "12500.50"}, {-300, "-300.00"}, {0, ""},
                                                    {1234567.25, "1234567.25"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(money::openingText(value), QString::fromUtf8(text)) << value;
    // An account with no opening balance saved unchanged keeps 0.
    EXPECT_EQ(money::accountFromInput({.name = QStringLiteral("X"), .opening = money::openingText(0)}, {}, {})->openingBalance,
              0);
}

TEST(AccountForm, ASecondDefaultClearsTheFirst)
{
    AccountShop s;
    Account cash = *s.aq.account(s.cash);
    cash.isDefault = true;
    // The cash account and then the bank account are each saved as default. The later save must
    // clear the earlier one, leaving one default, and accounts() lists the default first.
    s.q.saveAccount(cash);
    Account bank = *s.aq.account(s.bank);
    bank.isDefault = true;
    s.q.saveAccount(bank);
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE is_default = 1 AND business_id = ?"), {s.bizId}), 1);
    EXPECT_EQ(s.repo.accounts(s.bizId).front().id, s.bank);
}

TEST(AccountForm, DeleteIsRefusedWhileTheAccountHasALiveTransaction)
{
    AccountShop s;
    // This +50 adjustment is the live transaction that blocks the delete.
    s.aq.adjust(s.bank, QDate(2025, 3, 1), std::nullopt, 50);
    // Compared after the refused delete, which must leave every count as it was.
    const auto before = s.rowCounts();
    try {
        s.aq.deleteAccount(s.bank);
        FAIL() << "deleted an account with a transaction";
    } catch (const ValidationError& e) {
        // The refusal text is checked in English, as the exception carries it.
        EXPECT_STREQ(e.what(), "This account has transactions and cannot be deleted.");
    }
    EXPECT_EQ(s.rowCounts(), before);
    EXPECT_TRUE(s.accountRow(s.bank)[u"deleted_at"].isNull());

    // A deleted transaction no longer counts; the opening balance is no transaction.
    s.db->exec(QStringLiteral("UPDATE account_txns SET deleted_at = '2025-03-02' WHERE account_id = ?"), {s.bank});
    Account bank = *s.aq.account(s.bank);
    bank.openingBalance = 900;
    s.q.saveAccount(bank);
    s.aq.deleteAccount(s.bank);
    EXPECT_FALSE(s.accountRow(s.bank)[u"deleted_at"].isNull());
    EXPECT_EQ(s.lastAudit(QStringLiteral("action")), QStringLiteral("delete"));
    // The delete's audit summary is the account's name, taken from the fixture's bank account.
    EXPECT_EQ(s.lastAudit(QStringLiteral("summary")), QStringLiteral("HDFC"));
    // The deleted account no longer appears in accounts().
    for (const Account& a : s.repo.accounts(s.bizId))
        EXPECT_NE(a.id, s.bank);
}

// Money that sits in the recycle bin on one account, ICICI, beside the shop's HDFC: a ₹1,000 bank
// receipt, a ₹1,000 cheque that was cleared into ICICI (the payment itself names HDFC, the first bank
// account), and a ₹1,000 bank expense. Each leaves ICICI with no live entry.
struct BinnedMoney {
    const char* name;
    std::function<std::pair<QString, QString>(AccountShop&, const QString&)> binned; // table and id in the bin
    double restored; // what the entry puts into ICICI when it comes back
};

// Three cases used by both delete tests below. Each lambda leaves the extra bank account at 0,
// with its entry in the bin, and returns the table and id needed to find that entry.
const BinnedMoney binnedMoney[] = {
    {"a bank receipt",
     [](AccountShop& s, const QString& icici) {
         Payment p = s.payment(1000, QStringLiteral("bank"));
         // Pointing the receipt at the extra account, instead of the account the payment helper
         // chose, puts the money there.
         p.accountId = icici;
         s.q.savePayment(p, std::nullopt);
         s.q.deletePayment(p);
         return std::pair{QStringLiteral("payments"), p.id};
     },
     1000},
    {"a cleared cheque",
     [](AccountShop& s, const QString& icici) {
         Payment p = s.payment(1000, QStringLiteral("cheque"));
         // The cheque is saved pending, then cleared into the extra account on 5 March, so its
         // money reaches that account through the clearing. Deleting the payment then sends it to
         // the bin.
         s.q.savePayment(p, std::nullopt, money::ChequeInfo{.number = QStringLiteral("004512")});
         s.q.setChequeStatus(*s.q.cheque(p.chequeId), QStringLiteral("cleared"), icici, QDate(2025, 3, 5));
         s.q.deletePayment(p);
         return std::pair{QStringLiteral("payments"), p.id};
     },
     1000},
    {"a bank expense",
     [](AccountShop& s, const QString& icici) {
         Expense e{.businessId = s.bizId, .date = QDate(2025, 3, 1).startOfDay(), .category = QStringLiteral("Rent"),
                   .amount = 1000, .mode = QStringLiteral("bank"), .accountId = icici};
         s.repo.saveExpense(e);
         s.repo.deleteExpense(e.id);
         return std::pair{QStringLiteral("expenses"), e.id};
     },
     -1000},
};

// The books hold together: every live entry sits on a live account, and the balances of the live
// accounts add up to their openings and those entries.
void expectEveryRupeeCounted(AccountShop& s)
{
    // No live entry may sit on a soft-deleted account.
    EXPECT_EQ(s.count(QStringLiteral("SELECT COUNT(*) FROM account_txns t JOIN accounts a ON a.id = t.account_id "
                                     "WHERE t.deleted_at IS NULL AND a.deleted_at IS NOT NULL")),
              0);
    // Sums the balances that accounts() reports and compares them with a raw SQL total. TOTAL
    // gives 0.0 where there are no rows, whereas SUM would give NULL.
    double balances = 0;
    for (const Account& a : s.repo.accounts(s.bizId))
        balances += a.balance;
    EXPECT_DOUBLE_EQ(balances, s.db->scalar(QStringLiteral("SELECT (SELECT TOTAL(opening_balance) FROM accounts WHERE "
                                                           "deleted_at IS NULL) + TOTAL(t.amount) FROM account_txns t "
                                                           "JOIN accounts a ON a.id = t.account_id WHERE "
                                                           "t.deleted_at IS NULL AND a.deleted_at IS NULL"))
                                   .toDouble());
}

TEST(AccountDelete, AnAccountWithMoneyInTheBinStaysUntilTheEntriesAreDealtWith)
{
    for (const BinnedMoney& c : binnedMoney) {
        SCOPED_TRACE(c.name);
        AccountShop s;
        const QString icici = s.repo.saveAccount(
            Account{.businessId = s.bizId, .name = QStringLiteral("ICICI"), .kind = QStringLiteral("bank")});
        // The returned table and id are kept for the restore and for the final deletion from the
        // bin.
        const auto [table, id] = c.binned(s, icici);
        // With the entry in the bin the live balance is 0, so only the binned entry can explain a
        // refusal.
        ASSERT_EQ(s.balance(icici), 0);

        const QString why = QStringLiteral(
            "This account has entries in the recycle bin and cannot be deleted. Restore them or delete them forever first.");
        // deleteRefusal reports the reason without attempting anything. deleteAccount must throw
        // the same English text.
        EXPECT_EQ(s.aq.deleteRefusal(icici), why);
        const auto before = s.rowCounts();
        try {
            s.aq.deleteAccount(icici);
            // ADD_FAILURE, unlike FAIL, does not return from the test, so the other cases still
            // run.
            ADD_FAILURE() << "deleted an account whose money sits in the bin";
        } catch (const ValidationError& e) {
            EXPECT_EQ(e.message(), why);
        }
        EXPECT_EQ(s.rowCounts(), before);
        ASSERT_TRUE(s.aq.account(icici));

        // Restored, the money is on a live account and counted.
        s.repo.restoreFromBin(table, id);
        // c.restored is +1000 for the two receipts and -1000 for the expense.
        EXPECT_EQ(s.balance(icici), c.restored);
        expectEveryRupeeCounted(s);

        // Deleted again and then for good, nothing can come back onto the account: it may go.
        if (table == u"payments")
            s.q.deletePayment(*s.repo.payment(id));
        else
            s.repo.deleteExpense(id);
        // Once deleteFromBin removes the entry for good, deleteRefusal returns an empty string and
        // the delete goes through.
        s.repo.deleteFromBin(table, id);
        EXPECT_EQ(s.aq.deleteRefusal(icici), QString());
        s.aq.deleteAccount(icici);
        EXPECT_FALSE(s.aq.account(icici));
        expectEveryRupeeCounted(s);
    }
}

// A file made before deleting was refused can hold a deleted account with entries in the bin: those
// entries say why they cannot come back, and a restore is refused with nothing written, in the
// language on screen.
TEST(AccountDelete, MoneyIsNeverRestoredOntoADeletedAccount)
{
    for (const char* language : {"en", "hi"}) {
        // The language is set for the whole process and put back to en after both loops.
        i18n::setCurrentLang(QString::fromLatin1(language));
        for (const BinnedMoney& c : binnedMoney) {
            SCOPED_TRACE(std::string(c.name) + " " + language);
            AccountShop s;
            const QString icici = s.repo.saveAccount(
                Account{.businessId = s.bizId, .name = QStringLiteral("ICICI"), .kind = QStringLiteral("bank")});
            const auto [table, id] = c.binned(s, icici);
            // Deleting the account by SQL, instead of through deleteAccount, produces an account
            // that is gone while its money is still in the bin. deleteAccount refuses to produce
            // that state.
            s.db->exec(QStringLiteral("UPDATE accounts SET deleted_at = '2025-03-10T10:00:00.000' WHERE id = ?"), {icici});

            // trMessage turns the English reason into the language on screen; in Hindi the wording
            // is also checked literally.
            const QString why = i18n::trMessage(QStringLiteral(
                "Account ICICI was deleted, so no balance would count this entry. Record it again on another account."));
            if (QLatin1StringView(language) == u"hi") {
                EXPECT_EQ(why, QStringLiteral("अकाउंट ICICI हटाया जा चुका है, इसलिए कोई बैलेंस इस एंट्री को नहीं गिनेगा। "
                                              "इसे किसी दूसरे अकाउंट में फिर से दर्ज करें।"));
            }
            const Rows bin = s.repo.recycleBin(s.bizId);
            ASSERT_EQ(bin.size(), 1);
            EXPECT_EQ(i18n::trMessage(bin[0].value(u"blocked").toString()), why) << "kept in English, shown in the language on screen";

            const auto before = s.rowCounts();
            // Reset before the restore attempt, so the check below covers only the refused
            // restore.
            s.changes = 0;
            try {
                s.repo.restoreFromBin(table, id);
                ADD_FAILURE() << "restored onto a deleted account";
            } catch (const ValidationError& e) {
                // The exception carries English text; it is translated here as the screen would
                // show it.
                EXPECT_EQ(i18n::trMessage(e.message()), why);
            }
            EXPECT_EQ(s.rowCounts(), before);
            EXPECT_EQ(s.changes, 0);
            EXPECT_EQ(s.repo.recycleBin(s.bizId).size(), 1) << "the entry stays in the bin";
            expectEveryRupeeCounted(s);
        }
    }
    i18n::setCurrentLang(QStringLiteral("en"));
}

// A ₹2,800 cheque received into GPay (or issued from it) is pending: GPay has no entry yet, but the
// money lands there when the cheque clears.
struct ChequeOnGpay {
    // Creates a UPI account and a 2800 cheque payment in the given direction aimed at it. The
    // cheque starts pending, so the account has no entry until the cheque clears.
    explicit ChequeOnGpay(AccountShop& s, const QString& direction = QStringLiteral("in"))
    {
        gpay = s.repo.saveAccount(Account{.businessId = s.bizId, .name = QStringLiteral("GPay"), .kind = QStringLiteral("upi")});
        Payment p = s.payment(2800, QStringLiteral("cheque"), direction);
        p.accountId = gpay;
        s.q.savePayment(p, std::nullopt, money::ChequeInfo{.number = QStringLiteral("004512")});
        // Dereferenced without a check: saving with ChequeInfo must have filled in chequeId.
        chequeId = *p.chequeId;
    }
    QString gpay;
    QString chequeId;
};

TEST(AccountDelete, AnAccountAwaitingAChequeStaysUntilTheChequeIsDealtWith)
{
    const QString why = QStringLiteral("This account awaits a pending cheque and cannot be deleted. "
                                       "Clear, bounce or cancel the cheque first.");
    for (const char* direction : {"in", "out"}) {
        SCOPED_TRACE(direction);
        AccountShop s;
        const ChequeOnGpay c(s, QString::fromLatin1(direction));
        ASSERT_EQ(s.balance(c.gpay), 0);
        // The same refusal holds for pending and deposited. Status only moves forward here: the
        // first pass keeps pending and the second sets deposited on 4 March.
        for (const char* status : {"pending", "deposited"}) {
            SCOPED_TRACE(status);
            if (QLatin1StringView(status) != u"pending")
                s.q.setChequeStatus(*s.q.cheque(c.chequeId), QString::fromLatin1(status), std::nullopt, QDate(2025, 3, 4));
            EXPECT_EQ(s.aq.deleteRefusal(c.gpay), why);
            const auto before = s.rowCounts();
            s.changes = 0;
            try {
                s.aq.deleteAccount(c.gpay);
                ADD_FAILURE() << "deleted an account a cheque is still to clear into";
            } catch (const ValidationError& e) {
                EXPECT_EQ(e.message(), why);
            }
            EXPECT_EQ(s.rowCounts(), before);
            EXPECT_EQ(s.changes, 0);
            ASSERT_TRUE(s.aq.account(c.gpay));
        }
        // Hindi is used only for this one refusal, then English again, so the rest of the test
        // runs in English.
        i18n::setCurrentLang(QStringLiteral("hi"));
        EXPECT_EQ(s.aq.deleteRefusal(c.gpay), QStringLiteral("इस अकाउंट का एक पेंडिंग चेक अभी क्लियर नहीं हुआ है, इसलिए इसे "
                                                             "हटाया नहीं जा सकता। पहले चेक को क्लियर, बाउंस या रद्द करें।"));
        i18n::setCurrentLang(QStringLiteral("en"));

        // Bounced, the cheque brings no money: the account may go.
        s.q.setChequeStatus(*s.q.cheque(c.chequeId), QStringLiteral("bounced"), std::nullopt, QDate(2025, 3, 9));
        EXPECT_EQ(s.aq.deleteRefusal(c.gpay), QString());
        s.aq.deleteAccount(c.gpay);
        EXPECT_FALSE(s.aq.account(c.gpay));
        expectEveryRupeeCounted(s);
    }
}

// However the deleted account is reached (the cheque's own, deleted in a file from before the refusal,
// or the one picked in a clearing dialog drawn before another window deleted it), the cheque does not
// clear into it: refused with nothing written, in the language on screen, and it clears elsewhere.
TEST(ChequeClearing, AChequeNeverClearsIntoADeletedAccount)
{
    struct Case {
        const char* name;
        bool chooseIcici;  // false: none chosen, the cheque's own account
        const char* account;
    };
    // Two ways to reach a deleted account. The cheque's own UPI account can be deleted by SQL. Or
    // a second bank account can be deleted and then chosen when clearing; k.account is the name
    // the message shows.
    const Case cases[] = {{"its own account deleted", false, "GPay"}, {"the chosen account deleted", true, "ICICI"}};
    for (const char* language : {"en", "hi"}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + " " + language);
            AccountShop s;
            const ChequeOnGpay c(s);
            const QString icici = s.repo.saveAccount(
                Account{.businessId = s.bizId, .name = QStringLiteral("ICICI"), .kind = QStringLiteral("bank")});
            // The new account has no entries, so deleteAccount accepts it. The cheque's own
            // account has to be deleted by SQL, because its pending cheque makes deleteAccount
            // refuse.
            if (k.chooseIcici)
                s.aq.deleteAccount(icici);
            else
                s.db->exec(QStringLiteral("UPDATE accounts SET deleted_at = '2025-03-10T10:00:00.000' WHERE id = ?"),
                           {c.gpay});

            // Set after the setup, so only the message depends on the language.
            i18n::setCurrentLang(QString::fromLatin1(language));
            const QString why = i18n::trMessage(QStringLiteral("Account %1 was deleted, so no balance would count this "
                                                               "cheque. Clear it into another account.")
                                                    .arg(QString::fromLatin1(k.account)));
            if (QLatin1StringView(language) == u"hi") {
                EXPECT_EQ(why, QStringLiteral("अकाउंट %1 हटाया जा चुका है, इसलिए कोई बैलेंस इस चेक को नहीं गिनेगा। "
                                              "इसे किसी दूसरे अकाउंट में क्लियर करें।")
                                   .arg(QString::fromLatin1(k.account)));
            }
            const auto before = s.rowCounts();
            s.changes = 0;
            try {
                s.q.setChequeStatus(*s.q.cheque(c.chequeId), QStringLiteral("cleared"),
                                    k.chooseIcici ? std::optional(icici) : std::nullopt, QDate(2025, 3, 12));
                ADD_FAILURE() << "cleared into a deleted account";
            } catch (const ValidationError& e) {
                EXPECT_EQ(i18n::trMessage(e.message()), why);
            }
            i18n::setCurrentLang(QStringLiteral("en"));
            EXPECT_EQ(s.rowCounts(), before);
            EXPECT_EQ(s.changes, 0);
            // After the refusal the cheque is still pending.
            EXPECT_EQ(s.q.cheque(c.chequeId)->status, QStringLiteral("pending"));
            expectEveryRupeeCounted(s);

            // Clearing into the fixture's live bank account then works and puts the 2800 on it.
            s.q.setChequeStatus(*s.q.cheque(c.chequeId), QStringLiteral("cleared"), s.bank, QDate(2025, 3, 12));
            EXPECT_EQ(s.balance(s.bank), 2800);
            expectEveryRupeeCounted(s);
        }
    }
}

// Only money that would land on the deleted account is held back: an expense on credit moves no money
// and comes back, and an entry on another account is listed and restored as before.
TEST(AccountDelete, EntriesThatPutNoMoneyOnADeletedAccountComeBack)
{
    AccountShop s;
    const QString icici = s.repo.saveAccount(
        Account{.businessId = s.bizId, .name = QStringLiteral("ICICI"), .kind = QStringLiteral("bank")});
    // On credit the expense names the extra account but moves no money, so it does not block
    // deleting that account.
    Expense onCredit{.businessId = s.bizId, .category = QStringLiteral("Rent"), .amount = 1000,
                     .mode = QStringLiteral("credit"), .accountId = icici};
    s.repo.saveExpense(onCredit);
    s.repo.deleteExpense(onCredit.id);
    EXPECT_EQ(s.aq.deleteRefusal(icici), QString());
    Payment elsewhere = s.payment(1000, QStringLiteral("bank"));
    elsewhere.accountId = s.bank;
    s.q.savePayment(elsewhere, std::nullopt);
    s.q.deletePayment(elsewhere);
    // The account is deleted while both entries are still in the bin.
    s.aq.deleteAccount(icici);

    // Neither bin entry carries a blocked reason, so both are restored; the receipt adds 1000 to
    // the fixture's bank account.
    for (const Row& entry : s.repo.recycleBin(s.bizId)) {
        EXPECT_FALSE(entry.contains(QStringLiteral("blocked")));
        s.repo.restoreFromBin(entry.value(u"table").toString(), entry.value(u"id").toString());
    }
    EXPECT_TRUE(s.repo.recycleBin(s.bizId).isEmpty());
    EXPECT_EQ(s.balance(s.bank), 1000);
    expectEveryRupeeCounted(s);
}

TEST(AccountAdjust, TypedAmountsAreRoundedToPaiseAndMustBeAboveZero)
{
    // Each text is paired with the amount it should give, or nullopt when it is refused. Texts
    // that are empty, non-numeric, zero or negative are refused, and so is 0.004, which rounds to
    // 0. 0.005 rounds up to 0.01 and 12.345 rounds to 12.35.
    const std::pair<const char*, std::optional<double>> cases[] = {
        {"0.004", std::nullopt}, {"-20", std::nullopt}, {"", std::nullopt}, {"abc", std::nullopt},
        {"0", std::nullopt},     {"0.005", 0.01},       {"500", 500.0},     {"12.345", 12.35}};
    for (const auto& [text, amount] : cases)
        EXPECT_EQ(money::typedAmount(QString::fromLatin1(text)), amount) << text;
}

TEST(AccountAdjust, ReducingBelowZeroStoresTheSignedAmountWithItsAuditLine)
{
    AccountShop s;
    // +200 and then -500 leave cash at -300: an adjustment may take the balance below zero.
    s.aq.adjust(s.cash, QDate(2025, 3, 1), QStringLiteral("till"), 200);
    s.aq.adjust(s.cash, QDate(2025, 3, 2), std::nullopt, -500);
    // The newest row by rowid is the -500 one. With no note given it is stored as Adjustment, with
    // no ref_id.
    const Row row = *s.db->one(QStringLiteral("SELECT * FROM account_txns WHERE account_id = ? ORDER BY rowid DESC"), {s.cash});
    EXPECT_EQ(row[u"amount"].toDouble(), -500);
    EXPECT_EQ(row[u"note"].toString(), QStringLiteral("Adjustment"));
    EXPECT_EQ(row[u"kind"].toString(), QStringLiteral("adjust"));
    EXPECT_TRUE(row[u"ref_id"].isNull());
    EXPECT_EQ(row[u"date"].toString(), QStringLiteral("2025-03-02"));
    EXPECT_DOUBLE_EQ(s.balance(s.cash), -300);
    EXPECT_EQ(s.lastAudit(QStringLiteral("action")), QStringLiteral("adjust"));
    // The audit summary is the signed amount in rupees and a space, with nothing after it because
    // no note was typed.
    EXPECT_EQ(s.lastAudit(QStringLiteral("summary")), QStringLiteral("-₹500.00 "));
}

TEST(AccountTransfer, TwoRowsShareOneReferenceAndDateAndSumToZero)
{
    AccountShop s;
    // transferNote keeps a typed note once trimmed; a blank note becomes the two account names
    // joined by an arrow.
    const QString note = money::transferNote(QStringLiteral("  "), QStringLiteral("Cash"), QStringLiteral("HDFC"));
    EXPECT_EQ(note, QStringLiteral("Cash → HDFC"));
    EXPECT_EQ(money::transferNote(QStringLiteral(" rent "), {}, {}), QStringLiteral("rent"));
    s.aq.transfer(s.cash, s.bank, QDate(2025, 3, 5), note, 750);
    // ORDER BY amount puts the negative row first, so rows[0] is the account the money left.
    const Rows rows = s.db->query(QStringLiteral("SELECT * FROM account_txns WHERE kind = 'transfer' ORDER BY amount"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0][u"account_id"].toString(), s.cash);
    EXPECT_EQ(rows[0][u"amount"].toDouble() + rows[1][u"amount"].toDouble(), 0);
    EXPECT_EQ(rows[0][u"ref_id"], rows[1][u"ref_id"]);
    EXPECT_FALSE(rows[0][u"ref_id"].toString().isEmpty());
    for (const Row& r : rows) {
        EXPECT_EQ(r[u"date"].toString(), QStringLiteral("2025-03-05"));
        EXPECT_EQ(r[u"note"].toString(), note);
    }
    EXPECT_EQ(s.lastAudit(QStringLiteral("action")), QStringLiteral("transfer"));
    // The summary is the amount, a space, then the from and to account names joined by an arrow.
    EXPECT_EQ(s.lastAudit(QStringLiteral("summary")), QStringLiteral("₹750.00 ") + s.aq.account(s.cash)->name + QStringLiteral(" → HDFC"));
    // More than the balance is accepted; one account on both sides is not, and writes nothing.
    EXPECT_DOUBLE_EQ(s.balance(s.cash), -750);
    const auto before = s.rowCounts();
    // A transfer with the same account on both sides throws and adds no rows.
    EXPECT_THROW(s.aq.transfer(s.cash, s.cash, QDate(2025, 3, 5), note, 1), ValidationError);
    EXPECT_EQ(s.rowCounts(), before);
}

TEST(AccountTransfer, AnotherBusinessesAccountIsNotFound)
{
    AccountShop s;
    // Queries scoped to another business id must not see the shop's cash account: it is not found,
    // the adjustment is refused and the figures count no rows.
    AccountQueries other(s.repo, QStringLiteral("another-business"));
    EXPECT_FALSE(other.account(s.cash));
    EXPECT_THROW(other.adjust(s.cash, QDate(2025, 3, 1), std::nullopt, 5), ValidationError);
    EXPECT_EQ(other.figures(s.cash, DateRange::presets(QStringLiteral("all"))).count, 0);
}

// Opening 1000. Before March: +100. In March: two rows on 10 Mar created in reverse insertion order, a
// zero row, an outflow. After March: +5000 (left out).
struct Period : AccountShop {
    // Sets the bank opening to 1000 through the queries, then writes 34 rows by SQL: one in
    // February, four hand-picked plus 28 daily rows in March, and one in April.
    Period()
    {
        Account bank = *aq.account(this->bank);
        bank.openingBalance = 1000;
        q.saveAccount(bank);
        txn(this->bank, QStringLiteral("2025-02-20"), 100, QStringLiteral("2025-02-20T10:00:00"));
        txn(this->bank, QStringLiteral("2025-03-10"), 30, QStringLiteral("2025-03-10T12:00:00")); // later
        txn(this->bank, QStringLiteral("2025-03-10"), 20, QStringLiteral("2025-03-10T09:00:00")); // earlier
        txn(this->bank, QStringLiteral("2025-03-12"), 0, QStringLiteral("2025-03-12T09:00:00"));
        txn(this->bank, QStringLiteral("2025-03-15"), -45.5, QStringLiteral("2025-03-15T09:00:00"));
        // The daily rows fall on 1 to 28 March at 08:00 and carry day × 1.01, for example 3.03 on
        // the 3rd. Together they add 1.01 × 406 = 410.06.
        for (int day = 1; day <= 28; ++day)
            txn(this->bank, QStringLiteral("2025-03-%1").arg(day, 2, 10, QLatin1Char('0')), day * 1.01,
                QStringLiteral("2025-03-%1T08:00:00").arg(day, 2, 10, QLatin1Char('0')));
        txn(this->bank, QStringLiteral("2025-04-02"), 5000, QStringLiteral("2025-04-02T09:00:00"));
    }
    DateRange march = DateRange::custom(QDate(2025, 3, 1), QDate(2025, 3, 31));
};

TEST(AccountDetail, PeriodFiguresFoldEarlierRowsAndLeaveLaterOnesOut)
{
    Period s;
    const money::AccountFigures f = s.aq.figures(s.bank, s.march);
    // Starts at 50 for the 30 and 20 rows. The zero row adds nothing, and the -45.5 row counts as
    // money out.
    double monthIn = 50;
    for (int day = 1; day <= 28; ++day)
        monthIn += day * 1.01;
    // March opens at the 1000 opening plus February's 100; April's 5000 falls after the period.
    EXPECT_DOUBLE_EQ(f.opening, 1100);
    EXPECT_NEAR(f.moneyIn, monthIn, 1e-9);
    EXPECT_DOUBLE_EQ(f.moneyOut, 45.5);
    // 32 rows: the four hand-picked ones, the zero row among them, and the 28 daily ones.
    EXPECT_EQ(f.count, 32);
    // Closing is 1100 + 460.06 − 45.5 = 1514.56, allowing for floating-point drift.
    EXPECT_NEAR(f.closing, 1100 + monthIn - 45.5, 0.001);

    // page lists the newest row first, so the first row's balance is the closing and the last
    // row's is the opening plus its own amount.
    const QList<AccountTxn> all = s.aq.page(s.bank, s.march, f, 0, 1000);
    ASSERT_EQ(all.size(), 32);
    EXPECT_DOUBLE_EQ(all.front().balance, f.closing);
    EXPECT_DOUBLE_EQ(all.back().balance, calc::round2(f.opening + all.back().amount)) << "worked back to the opening";
    // Same date: the later-created row is applied later, so it is listed above the other.
    qsizetype at30 = -1, at20 = -1;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i].amount == 30) at30 = i;
        if (all[i].amount == 20) at20 = i;
    }
    EXPECT_LT(at30, at20);
    // The running balance of the later 30 row is the 20 row's balance plus 30.
    EXPECT_DOUBLE_EQ(all[at20].balance + 30, all[at30].balance);

    // All time starts from the opening balance and lists everything; an empty period has equal ends.
    const auto ever = s.aq.figures(s.bank, DateRange::presets(QStringLiteral("all")));
    // All time opens at the bare 1000 opening and counts all 34 rows, April's included.
    EXPECT_DOUBLE_EQ(ever.opening, 1000);
    EXPECT_EQ(ever.count, 34);
    // January has no rows, so nothing comes in or goes out and the period opens and closes on the
    // same figure.
    const auto quiet = s.aq.figures(s.bank, DateRange::custom(QDate(2025, 1, 1), QDate(2025, 1, 31)));
    EXPECT_EQ(quiet.count, 0);
    EXPECT_EQ(quiet.opening, quiet.closing);
    EXPECT_EQ(quiet.moneyIn + quiet.moneyOut, 0);
}

TEST(AccountDetail, PagedAndWholeReadsAgree)
{
    Period s;
    const auto f = s.aq.figures(s.bank, s.march);
    // Pages of 1, 7 and 50 must give the same ids and running balances as one read of all f.count
    // rows. 32 is not a multiple of 7 or 50, so a short last page is covered.
    const QList<AccountTxn> whole = s.aq.page(s.bank, s.march, f, 0, f.count);
    for (int size : {1, 7, 50}) {
        QList<AccountTxn> paged;
        for (int offset = 0; offset < f.count; offset += size)
            paged += s.aq.page(s.bank, s.march, f, offset, size);
        ASSERT_EQ(paged.size(), whole.size()) << size;
        for (qsizetype i = 0; i < whole.size(); ++i) {
            EXPECT_EQ(paged[i].id, whole[i].id) << size << " row " << i;
            EXPECT_DOUBLE_EQ(paged[i].balance, whole[i].balance) << size << " row " << i;
        }
    }
}

TEST(AccountDetail, StatementRowsRunOldestFirstWithInAndOutApart)
{
    const QList<AccountTxn> newestFirst{
        {.date = QDate(2025, 3, 3), .amount = -40, .kind = QStringLiteral("payment_out"), .note = QStringLiteral("Rao"), .balance = 60},
        {.date = QDate(2025, 3, 2), .amount = 0, .kind = QStringLiteral("adjust"), .balance = 100},
        {.date = QDate(2025, 3, 1), .amount = 1500, .kind = QStringLiteral("payment_in"), .note = QStringLiteral("Mehta"), .balance = 100}};
    // statementRows turns newest-first input into oldest-first rows. Dates are shown as dd/MM/yyyy
    // and a positive amount goes under In with grouping. A negative amount goes under Out without
    // its sign, and a zero amount leaves both blank.
    const QList<QStringList> rows = money::statementRows(newestFirst);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (QStringList{"01/03/2025", "Payment in", "Mehta", "1,500.00", "", "100.00"}));
    EXPECT_EQ(rows[1], (QStringList{"02/03/2025", "Adjustment", "", "", "", "100.00"}));
    EXPECT_EQ(rows[2], (QStringList{"03/03/2025", "Payment out", "Rao", "", "40.00", "60.00"}));
    EXPECT_EQ(money::statementHeaders(), (QStringList{"Date", "Type", "Details", "In", "Out", "Balance"}));
}

TEST(AccountsTab, WalletAndUpiCountUnderBankAndNumbersAreMasked)
{
    const QList<Account> accounts{{.kind = QStringLiteral("cash"), .balance = -50},
                                  {.kind = QStringLiteral("bank"), .balance = 100},
                                  {.kind = QStringLiteral("upi"), .balance = 20},
                                  {.kind = QStringLiteral("wallet"), .balance = 5}};
    // UPI and wallet balances count toward bank (100 + 20 + 5 = 125), while cash keeps its -50.
    const auto t = money::accountTotals(accounts);
    EXPECT_EQ(t.cash, -50);
    EXPECT_EQ(t.bank, 125);
    // A ten-digit number shows two dots and its last four digits. 12 and 1234 show whole, and an
    // empty number stays empty.
    const std::pair<const char*, const char*> masks[] = {{"0012345678", "••5678"}, {"12", "12"}, {"1234", "1234"}, {"", ""}};
    for (const auto& [number, shown] : masks)
        EXPECT_EQ(money::maskAccountNo(QString::fromUtf8(number)), QString::fromUtf8(shown)) << number;
}

} // namespace
