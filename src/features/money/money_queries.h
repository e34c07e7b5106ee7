#pragma once

#include "core/db.h"
#include "core/doc.h"
#include "core/money_records.h"
#include "data/repo_docs.h"
#include "features/money/bill_allocation.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

class Repo;

namespace money {

// The cheque details a cheque payment is saved with.
struct ChequeInfo {
    std::optional<QString> number{};  // trimmed; none when the field was empty
    std::optional<QString> bank{};    // trimmed; none when the field was empty
    QDate date{};                     // the payment's date when no cheque date was chosen

    friend bool operator==(const ChequeInfo&, const ChequeInfo&) = default;
};

// What the payment list shows: one direction, a period (both ends included, an absent end open), one
// mode or all, and a search text.
struct PaymentFilter {
    QString direction = QStringLiteral("in");
    std::optional<QDate> from{};
    std::optional<QDate> to{};
    std::optional<QString> mode{};
    // Kept when the party name, number, reference or note contains it (ignoring the case of Latin
    // letters) or the amount written with Indian grouping and two decimals does ("1,500" finds 1500).
    QString search{};
};

// The figures over every payment a filter keeps.
struct PaymentTotals {
    int count = 0;
    double total = 0;
    // The sum per mode, the modes in the order they first occur in the list (newest payment first).
    QList<std::pair<QString, double>> byMode{};
};

// The cheques of one direction in one status: how many and their total.
struct ChequeFigure {
    int count = 0;
    double total = 0;
};
// Per status code ("pending", "deposited", ...); a status without cheques is absent.
using ChequeFigures = QHash<QString, ChequeFigure>;

// One payment mode's figures of a day: the day's sales paid that day in the mode, and every payment
// received that day in the mode (old dues and advances included).
struct ModeFigures {
    QString mode;
    double sales = 0;
    double receipts = 0;
};

// The cash drawer's figures of one day, over the business's cash accounts (kind "cash" or none).
struct DayCloseData {
    double opening = 0;           // the previous day's counted cash when it was closed, else booksOpening
    bool hasPrevClose = false;    // the calendar day before has a stored close
    double booksOpening = 0;      // the cash accounts' book balance at the start of the day
    double received = 0;          // into cash under "payment_in"
    double otherIn = 0;           // into cash under every other kind
    double paidOut = 0;           // out of cash under "payment_out"
    double expenses = 0;          // out of cash under "expense"
    double otherOut = 0;          // out of cash under every other kind
    double salesTotal = 0;        // the day's sales invoices, not cancelled
    // cash, upi and card always, bank, cheque and wallet when either figure is not zero, then credit
    // last: the sales not paid the same day (never negative, no receipts).
    QList<ModeFigures> modes{};
    bool hasCashAccount = false;

    // The closing cash the books expect for an opening amount: opening + in − out, rounded to paise.
    [[nodiscard]] double expectedFrom(double opening) const;
};

// Whether a read by id also finds a row marked deleted.
enum class WithDeleted : bool { no, yes };

// The money screens' own reads and writes for one business, over the shared repository: payments
// saved and deleted together with their cheques, cheque status changes (the only way a cheque's money
// reaches an account), accounts under the one-default rule, and the paged and summed reads of the
// lists. Keeps no state; a screen makes one for the current business when it needs it.
//
// Records read or written by id belong to this business: another business's payment, expense,
// account or cheque is "not found", and a save never moves a record to another business.
// Every write runs in one Db::tx and notifies once at its commit; a failure rolls every row back,
// notifies nothing, leaves the record passed in as it was and reaches the caller unchanged.
class MoneyQueries {
public:
    MoneyQueries(Repo& repo, QString businessId);

    [[nodiscard]] const QString& businessId() const { return biz_; }

    // Reads by id: none for an unknown id or another business's record.

    // The payment; one marked deleted only when asked for (a deleted payment cannot be edited).
    [[nodiscard]] std::optional<Payment> payment(const QString& id, WithDeleted deleted = WithDeleted::no);
    // The expense or other income; one marked deleted only when asked for.
    [[nodiscard]] std::optional<Expense> expense(const QString& id, WithDeleted deleted = WithDeleted::no);
    // The live account with its balance.
    [[nodiscard]] std::optional<Account> account(const QString& id);
    // The cheque, also when marked deleted; none for an absent id.
    [[nodiscard]] std::optional<Cheque> cheque(const std::optional<QString>& id);

    // Lists and figures

    // The live cheques of the direction ("in" received, "out" issued): the latest cheque date first,
    // within a date the latest created first.
    [[nodiscard]] QList<Cheque> cheques(const QString& direction);
    // The live cheques of the direction in the status (all statuses when none), in the order of
    // cheques(), from position offset, at most limit of them.
    [[nodiscard]] QList<Cheque> chequesPage(const QString& direction, const std::optional<QString>& status, int offset,
                                            int limit);
    // The count and total of the live cheques of the direction, per status.
    [[nodiscard]] ChequeFigures chequeFigures(const QString& direction);
    // The day's cash figures (the time of `day` is ignored). Only reads.
    [[nodiscard]] DayCloseData dayClose(const QDate& day);
    // The stored close of the day (the newest live one), every column; none when the day is not closed.
    [[nodiscard]] std::optional<Row> dayCloseFor(const QDate& day);
    // The live closes, latest date first (then latest created), at most 90.
    [[nodiscard]] Rows dayCloses();
    // Whether the filter keeps the payment (a live payment of this business that paymentsPage would list).
    [[nodiscard]] bool paymentListed(const PaymentFilter& filter, const QString& id);
    // The live payments the filter keeps, newest first (by date, then creation), from position
    // offset (0 first), at most limit of them.
    [[nodiscard]] QList<Payment> paymentsPage(const PaymentFilter& filter, int offset, int limit);
    // The count, total and per-mode totals of the payments paymentsPage lists.
    [[nodiscard]] PaymentTotals paymentsTotals(const PaymentFilter& filter);
    // The party's bills with a balance left that a payment of the direction settles, oldest first
    // (by date, then sequence): as Repo::openDocs lists them, as the light rows a bill list shows.
    [[nodiscard]] QList<OpenBill> openBills(const QString& partyId, const QString& direction);
    // One bill by id as openBills() gives it, also when it is settled, cancelled or deleted: what an
    // edited payment settles on a bill no longer open. None for an unknown id or another business's.
    [[nodiscard]] std::optional<OpenBill> bill(const QString& id);
    // The same bills as a payment first offers them (BillRow::offered), each made once in its place:
    // what BillAllocation::loadRows takes over.
    [[nodiscard]] QList<BillRow> openBillRows(const QString& partyId, const QString& direction);
    // How many live transactions the account has; an account with any cannot be deleted.
    [[nodiscard]] int accountTxnCount(const QString& accountId);

    // Writes

    // Saves a new or edited payment with its cheque (info is used only in mode "cheque"): a cheque
    // payment keeps one cheque row, created "pending" and keeping its status on later saves (a
    // cleared cheque's clearing entry follows the new amount); leaving mode "cheque" marks the cheque
    // deleted and removes its clearing entry. allocations as Repo::recordPayment takes them (none:
    // the party's open bills oldest first; empty: an advance). Throws ValidationError "Payment not
    // found" for an edited payment that is deleted or not this business's. On success the payment
    // carries its id, number, account and cheque id; returns the id.
    QString savePayment(Payment& payment, const std::optional<Allocations>& allocations,
                        const std::optional<ChequeInfo>& info = std::nullopt);
    // Deletes the payment with its allocations and account entries; its cheque becomes "cancelled"
    // and deleted, its clearing entry marked deleted with it (so that restoring the payment from the
    // recycle bin can bring the cheque back as it was). Nothing for an unknown id or another business's.
    void deletePayment(const Payment& payment);
    // Moves the cheque to a status. Any earlier clearing entry goes; "cleared" writes one new
    // "cheque_clear" entry dated `date` into the account (given, else the cheque's own, else the one
    // for mode "cheque"; none when the business has no account); "bounced" and "cancelled" delete the
    // cheque's payment while it is live, reopening the bills it settled. `cheque` is the cheque as last
    // read (its status is the old one the audit line names). Throws ValidationError for a cheque or an
    // account that is not this business's, and, writing nothing, for clearing into a deleted account.
    void setChequeStatus(const Cheque& cheque, const QString& status, const std::optional<QString>& accountId,
                         const QDate& date);
    // Stores the close of the day with its audit line ("create", or "edit" when the day had a close,
    // whose row is rewritten): the counts and the summary (JSON text, its keys in the order given).
    // With `adjustNote` and a difference (counted − expected) over half a paisa, also posts the
    // difference as an adjustment of the first cash account, dated the day, with its own audit line.
    // One transaction: on failure nothing of it stays. Returns the close's id.
    QString saveDayClose(const QDate& day, const std::optional<QString>& note, const QString& summaryJson, double counted,
                         double expected, double opening, const std::optional<QString>& adjustNote = std::nullopt);
    // Inserts or updates the account with its audit line; an account marked default becomes the
    // business's only default. Throws ValidationError "Account not found" for an id that is not this
    // business's. Returns the id.
    QString saveAccount(const Account& account);
    // Repo::saveExpense for this business. Throws ValidationError "Expense not found" for an edited
    // record that is deleted or not this business's.
    QString saveExpense(Expense& expense);
    // Repo::deleteExpense for a live record of this business; nothing otherwise.
    void deleteExpense(const QString& id);

private:
    // Hands each of openBills() to f in turn.
    void eachOpenBill(const QString& partyId, const QString& direction, const std::function<void(OpenBill&&)>& f);
    // The row of the table with that id when it is this business's (marked deleted or not).
    [[nodiscard]] std::optional<Row> ownRow(const QString& table, const QString& id);

    Repo& repo_;
    Db& db_;
    QString biz_;
};

} // namespace money
