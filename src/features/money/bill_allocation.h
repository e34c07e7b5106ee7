#pragma once

#include "core/doc.h"
#include "data/repo_docs.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace money {

// An open bill as the payment form offers it: what it shows and settles by, not a whole document (a
// party may have thousands of open bills).
struct OpenBill {
    QString id{};
    DocType type = DocType::sale;
    QString number{};
    qint64 seq = 0;
    QDate date{};
    std::optional<QDate> dueDate{};
    double total = 0;
    double paid = 0;

    OpenBill() = default;
    // A whole document offers itself as its bill (one read by id, that an edited payment settles in
    // full), hence not explicit.
    OpenBill(const Doc& doc); // NOLINT(google-explicit-constructor)
    OpenBill(QString id, DocType type, QString number, qint64 seq, QDate date, std::optional<QDate> dueDate,
             double total, double paid);

    // A balance left and a due date before today.
    [[nodiscard]] bool isOverdue(const QDate& today) const;
};

// One bill offered for settlement by a payment.
struct BillRow {
    OpenBill doc;
    double balance = 0;   // the most this payment may settle: unpaid, plus what an edited payment settles
    bool selected = false;
    double amount = 0;    // what this payment settles on the bill
    QString text{};       // the bill's amount field as shown

    // The bill as first offered: its balance what is unpaid on it, unticked.
    [[nodiscard]] static BillRow offered(OpenBill bill);
};

} // namespace money

// Both move as their bytes: a list of thousands of bills grows without copying each one.
Q_DECLARE_TYPEINFO(money::OpenBill, Q_RELOCATABLE_TYPE);
Q_DECLARE_TYPEINFO(money::BillRow, Q_RELOCATABLE_TYPE);

namespace money {

// How a payment's amount is spread over a party's open bills, without a window. Holds the payment
// amount as typed, the offered bills oldest first and whether the spread follows every change of the
// amount. After every operation a row is ticked exactly when its amount is more than 0.009.
class BillAllocation {
public:
    // An amount as a field shows it: two decimals with a dot, no grouping, a final ".00" cut off.
    [[nodiscard]] static QString numText(double amount);
    // What the party owes in the direction: its balance receiving, the balance turned paying; 0 when
    // that is not positive.
    [[nodiscard]] static double partyDue(std::optional<double> balance, const QString& direction);

    // Offers the bills: each open bill with its balance raised by the amount `existing` gives it, then
    // each bill of `existing` not among them read with `readDoc` (dropped when unknown), all sorted by
    // date then sequence. When `keep` holds the rows start with their `existing` amounts, else at 0.
    void load(const QList<OpenBill>& open, const Allocations& existing,
              const std::function<std::optional<Doc>(const QString&)>& readDoc, bool keep = true);
    // load() over open bills already made rows (BillRow::offered, oldest first), which it takes over
    // without copying them: a party may have thousands.
    void loadRows(QList<BillRow> open, const Allocations& existing,
                  const std::function<std::optional<OpenBill>(const QString&)>& readBill, bool keep = true);
    void clear() { rows_.clear(); }

    // The bill settled first by the automatic spread.
    void setDocId(const std::optional<QString>& docId) { docId_ = docId; }
    [[nodiscard]] const std::optional<QString>& docId() const { return docId_; }

    // The payment amount as typed; while automatic, the bills are spread anew.
    void setAmountText(const QString& text);
    // Writes the payment amount without spreading it.
    void writeAmountText(const QString& text) { amountText_ = text; }
    [[nodiscard]] const QString& amountText() const { return amountText_; }

    [[nodiscard]] bool isAuto() const { return auto_; }
    void setAuto(bool on) { auto_ = on; }
    // Back to automatic, spreading the amount now.
    void autoOldestFirst();

    // Fills the bill of the document id first, then the others oldest first, until the amount is spent;
    // every row is written, those the money does not reach unticked and emptied.
    void autoAllocate();
    // Ticks or unticks a bill by hand. A ticked bill takes what the payment has left, or its whole
    // balance when nothing is left or the balance is the smaller; the payment rises to a larger total.
    void toggle(int row, bool on);
    // A bill's amount typed by hand: the text stays as typed.
    void typeRow(int row, const QString& text);

    [[nodiscard]] const QList<BillRow>& rows() const { return rows_; }
    [[nodiscard]] double amount() const;
    [[nodiscard]] double allocated() const;
    [[nodiscard]] double advance() const;
    [[nodiscard]] bool tooMuch(int row) const;

    // The first check that stops a save, empty when none does: no party, no amount, a bill settled
    // beyond its balance, more settled than paid.
    [[nodiscard]] QString saveError(bool hasParty) const;
    // The ticked bills with their amounts, in row order.
    [[nodiscard]] Allocations allocations() const;

private:
    void setRow(int row, double amount);

    QList<BillRow> rows_;
    QString amountText_{};
    std::optional<QString> docId_{};
    bool auto_ = true;
};

} // namespace money
