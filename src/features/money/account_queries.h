#pragma once

#include "core/db.h"
#include "core/money_records.h"
#include "ui/date_range.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class Repo;

namespace money {

// One account transaction as the account's page lists it, with the balance just after it.
struct AccountTxn {
    QString id{};
    QDate date{};
    double amount = 0;   // signed from the account's side: positive is money in
    QString kind{};
    QString refId{};     // empty for adjustments
    QString note{};
    double balance = 0;
};

// An account's figures over a period: rows before its start fold into the opening, rows after its end
// are left out. Money in sums the positive amounts, money out the negative ones negated.
struct AccountFigures {
    double opening = 0;
    double moneyIn = 0;
    double moneyOut = 0;
    double closing = 0;
    int count = 0;       // transactions inside the period
};

// The typed fields of the account form; what the chosen kind hides is dropped on saving.
struct AccountInput {
    QString kind = QStringLiteral("bank");
    QString name{};
    QString opening{};
    QString bankName{};
    QString accountNo{};
    QString ifsc{};
    QString upi{};
    bool isDefault = false;
};

// The form's fields for an account being edited (a new account: empty fields, kind bank).
[[nodiscard]] AccountInput accountInput(const Account& account);
// The opening balance as the form shows it: two decimals, no grouping, empty for 0.
[[nodiscard]] QString openingText(double opening);
// The account the form saves, or none when the name is empty (the form says "Required"). Fields the
// kind does not use are absent, blank ones too; the IFSC is kept in capitals.
[[nodiscard]] std::optional<Account> accountFromInput(const AccountInput& input, const QString& id,
                                                      const QString& businessId);

// An amount typed into the adjustment or transfer dialog, rounded to paise; none unless above zero.
[[nodiscard]] std::optional<double> typedAmount(const QString& text);
// The note a transfer carries when none was typed: "Source → Target".
[[nodiscard]] QString transferNote(const QString& typed, const QString& from, const QString& to);
// "••5678": the last four characters of an account number; a number of four or fewer as it is.
[[nodiscard]] QString maskAccountNo(const QString& number);

// "Cash in hand" sums the cash accounts, "Bank & UPI" every other kind.
struct AccountTotals {
    double cash = 0;
    double bank = 0;
};
[[nodiscard]] AccountTotals accountTotals(const QList<Account>& accounts);

// The statement of a period: the six headers and one row per transaction, oldest first.
[[nodiscard]] QStringList statementHeaders();
[[nodiscard]] QList<QStringList> statementRows(const QList<AccountTxn>& newestFirst);

// The account screens' reads and writes for one business: an account's period figures and its
// transactions a page at a time, adjustments, transfers and deletion, each write with its audit line.
// Keeps no state.
class AccountQueries {
public:
    AccountQueries(Repo& repo, QString businessId);

    // The live account of this business with its balance; none otherwise.
    [[nodiscard]] std::optional<Account> account(const QString& id);
    // The period's figures from one aggregate read.
    [[nodiscard]] AccountFigures figures(const QString& accountId, const DateRange& period);
    // The period's transactions newest first (by date, then creation), from position offset, at most
    // limit of them, each with its running balance worked back from the closing balance in figures.
    [[nodiscard]] QList<AccountTxn> page(const QString& accountId, const DateRange& period,
                                         const AccountFigures& figures, int offset, int limit);

    // Adds (positive) or takes out (negative) money with the reason, "Adjustment" when none.
    void adjust(const QString& accountId, const QDate& date, const std::optional<QString>& reason, double amount);
    // Moves the amount between two accounts of this business.
    void transfer(const QString& fromId, const QString& toId, const QDate& date, const QString& note, double amount);
    // Why the account cannot be deleted, in the language on screen: it has a live transaction, a
    // cheque into or out of it still to clear (pending or deposited), or entries in the recycle bin
    // that would put money on it when restored. Empty when it can.
    [[nodiscard]] QString deleteRefusal(const QString& accountId);
    // Marks an unused account deleted. Throws ValidationError with deleteRefusal's reason, read inside
    // the write, when it has one.
    void deleteAccount(const QString& accountId);

private:
    [[nodiscard]] Account own(const QString& id);

    Repo& repo_;
    Db& db_;
    QString biz_;
};

} // namespace money
