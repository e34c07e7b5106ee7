#pragma once

#include "core/business.h"
#include "core/db.h"
#include "core/doc.h"
#include "core/money_records.h"
#include "core/party.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <optional>

class Repo;

// The parties' shared reads and texts: balance words and colours, Dr/Cr amounts, last activity, the
// dues book with its ageing, and the payment reminder message and log.
namespace parties {

// Balances within this distance of zero count as settled.
inline constexpr double settledBand = 0.009;

// "To collect" (the party owes the business), "To pay" or "Settled", translated.
[[nodiscard]] QString balanceWord(double balance);
// Green to collect, red to pay, grey when settled.
[[nodiscard]] QColor balanceColor(double balance);
// "Customer", "Supplier" or "Customer & supplier", translated.
[[nodiscard]] QString partyTypeLabel(const QString& type);
// The amount as "₹250.00 Dr" (positive: the party owes) or "₹250.00 Cr"; "₹0.00" within half a paisa.
[[nodiscard]] QString drCr(double amount);
// The first character of the name as the reader sees it, in capitals; "?" for an empty name.
[[nodiscard]] QString initialOf(const QString& name);

// For every party of the business seen in its live documents, payments or party rows, the latest of
// those dates.
[[nodiscard]] QHash<QString, QDate> partyLastActivity(Repo& repo, const QString& businessId);

// One party of the dues book: what it owes (or is owed), spread over four age buckets.
struct DueRow {
    Party party;
    std::array<double, 4> buckets{}; // 0–30, 31–60, 61–90 and more than 90 days
    std::optional<QDateTime> oldest{}; // the oldest entry still carrying an amount

    [[nodiscard]] double total() const;
    // Whole days from the oldest entry to now; 0 without one.
    [[nodiscard]] int oldestDays(const QDateTime& now = QDateTime::currentDateTime()) const;
};

inline constexpr int bucketCount = 4;
// "0–30", "31–60", "61–90", "90+" (never translated).
[[nodiscard]] QString bucketLabel(int bucket);
[[nodiscard]] QColor bucketColor(int bucket);
// The bucket of an age in whole days: up to 30, 31–60, 61–90, above 90; negative ages count as 0.
[[nodiscard]] int bucketOfAge(qint64 days);
// Whole days from `from` to `to`, truncated toward zero.
[[nodiscard]] qint64 daysBetween(const QDateTime& from, const QDateTime& to);

// Both sides of the dues book, read together: the parties that owe the business ("To collect") and
// those it owes ("To pay"), each with its dues aged by the dates of the open bills and of the opening
// balance, after any excess credit has cleared the oldest of them. Largest total first on each side.
struct DueBook {
    QList<DueRow> collect;
    QList<DueRow> pay;

    [[nodiscard]] const QList<DueRow>& side(bool receivable) const { return receivable ? collect : pay; }
};
// Reads the book with one party query with balances and one grouped query that ages the open bills of
// every listed party at once. Reads only.
[[nodiscard]] DueBook readDueBook(Repo& repo, const QString& businessId,
                                  const QDateTime& now = QDateTime::currentDateTime());
// One side of readDueBook.
[[nodiscard]] QList<DueRow> dueBook(Repo& repo, const QString& businessId, bool receivable,
                                    const QDateTime& now = QDateTime::currentDateTime());

// Since when the party's dues to collect have been open: the due (else bill) date of its oldest open
// bill, else the opening date of a positive opening balance; none otherwise.
[[nodiscard]] std::optional<QDateTime> oldestDueDate(Repo& repo, const Party& party);

// The reminder message. A business with a UPI id adds a pay link, except the sample business, whose
// UPI id belongs to nobody real.
[[nodiscard]] QString reminderText(const Business& business, const Party& party,
                                   const std::optional<QDateTime>& oldest, double amount);

// Logs one reminder that reached the messaging app (today, the amount rounded to paise); notifies.
void logReminder(Repo& repo, const QString& businessId, const QString& partyId, const QString& channel,
                 double amount);
// The party's reminders logged for the business, newest first; from `offset`, at most `limit` of them
// (-1: all).
[[nodiscard]] Rows partyReminders(Repo& repo, const QString& businessId, const QString& partyId, int offset = 0,
                                  int limit = -1);
// "WhatsApp", "SMS", "Email" (translated), any other code as it stands, "" for none.
[[nodiscard]] QString channelLabel(const std::optional<QString>& channel);

// The party's documents of the business as its Bills tab lists them, newest first (date, then number
// position), under the filter "all" (every type, cancelled ones too), "unpaid" (sales invoices, sales
// returns, purchase bills and purchase returns with something left to pay) or "paid" (nothing left to
// pay); from `offset`, at most `limit` of them.
[[nodiscard]] QList<Doc> partyBills(Repo& repo, const QString& businessId, const QString& partyId,
                                    const QString& filter, int offset, int limit);
// What the party's open ledger documents leave unpaid, sales side positive (sales invoices and purchase
// returns add, sales returns and purchase bills take away; cancelled documents count nowhere).
[[nodiscard]] double partyNetUnpaid(Repo& repo, const QString& businessId, const QString& partyId);

// The party's payments of the business, newest first (date, then creation); from `offset`, at most
// `limit` of them.
[[nodiscard]] QList<Payment> partyPayments(Repo& repo, const QString& businessId, const QString& partyId,
                                           int offset, int limit);
// The sums of the party's payments received ("in") and paid ("out").
struct PaymentTotals {
    double in = 0;
    double out = 0;
    int count = 0;
};
[[nodiscard]] PaymentTotals partyPaymentTotals(Repo& repo, const QString& businessId, const QString& partyId);

} // namespace parties
