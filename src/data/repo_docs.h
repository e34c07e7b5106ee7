#pragma once

#include "core/constants.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>
#include <utility>
#include <vector>

// Value types of the repository's document, payment and recurring operations.

// Filters of Repo::docs; a missing bound or filter keeps every document.
struct DocQuery {
    QList<DocType> types{};              // empty: every type
    std::optional<QDate> from{};
    std::optional<QDate> to{};
    std::optional<QString> partyId{};
    std::optional<QString> payStatus{};  // a Doc::payStatus text, judged on `today`
    QString search{};                    // number, party name or party phone containing the text
    bool includeCancelled = true;
    QDate today = QDate::currentDate();
};

// The next number of a document series: the number text with its prefix and position.
struct DocNumber {
    QString number{};
    QString prefix{};
    int seq = 0;
};

// Why a deleted document cannot come back now: the refusal its restore gives, in English as it was
// raised, and the live document standing in its way (its number, a serial it sold, its challan), empty
// when the refusal names none.
struct RestoreRefusal {
    QString reason{};
    QString otherDocId{};
    // The other documents the refusal names after that one (every return of a bill it counts).
    QStringList moreDocIds{};

    // The refusal a failure carries when the owner can act on it (a ValidationError, with the document
    // in the way of a DocConflictError); none for any other failure.
    [[nodiscard]] static std::optional<RestoreRefusal> of(std::exception_ptr error);

    friend bool operator==(const RestoreRefusal&, const RestoreRefusal&) = default;
};

// What restoring an entry of the recycle bin would do now (Repo::restoreOutlook).
struct RestoreOutlook {
    // Still in the bin; restored since the bin was read (back); deleted for good since (gone).
    enum class Standing { binned, back, gone };
    Standing standing = Standing::binned;
    // Why an entry still in the bin would not come back; none when it would.
    std::optional<RestoreRefusal> refusal{};

    friend bool operator==(const RestoreOutlook&, const RestoreOutlook&) = default;
};

// A recurring schedule whose due copy the repository refused at its last try. The copy is tried again
// at every run, and the refusal stands until a copy is made or the schedule is stopped or replaced.
struct RecurringRefusal {
    QString scheduleId{};
    QString sourceDocId{};
    QString docType{};   // the source's type code
    QString number{};    // the source's number
    QDate due{};         // the date of the copy that was not made
    QString reason{};    // the refusal's message, in English as it was raised

    friend bool operator==(const RecurringRefusal&, const RecurringRefusal&) = default;
};

// One payment taken with a document; "credit" and amounts of 0 or less never become a payment.
struct PaySplit {
    QString mode{};                      // a payment mode code
    double amount = 0;
    std::optional<QString> reference{};
};

// The parts of a payment that settle documents, in the order they are applied: document id, amount.
using Allocations = std::vector<std::pair<QString, double>>;

// What saving a stored document under another party does to the payments that settle it, so that
// each payment keeps settling only its own party's bills and both parties' balances stay true.
struct PartyChange {
    // One payment's part of the document.
    struct Part {
        QString paymentId{};
        QString number{};                     // the payment's number
        std::optional<QString> partyName{};   // the payment's party name; none for a walk-in's payment
        QString direction{};                  // "in" or "out"
        double amount = 0;                    // what the payment allocates to the document
    };
    // Payments of another party recorded apart from this document: their parts are released and stay
    // with that party as an advance.
    QList<Part> released{};
    // Payments taken with this document (saved with it, at the counter or as its "Received") and
    // payments with no party (the walk-in's) that settle only this document: they take its new party,
    // none when it becomes a walk-in bill.
    QList<Part> moved{};
    // Such payments that settle other documents too: the change is refused.
    QList<Part> refused{};
};

// Filters of Repo::payments; a missing bound or filter keeps every payment.
struct PaymentQuery {
    std::optional<QString> partyId{};
    std::optional<QString> direction{};  // "in" or "out"
    std::optional<QDate> from{};
    std::optional<QDate> to{};
    std::optional<QString> docId{};      // payments with an allocation to this document
};

// The date arithmetic of recurring schedules.
namespace recurrence {

// The date one step of the frequency after `date`: "weekly" adds 7 days, "quarterly" 3 months,
// "yearly" 12 months and any other code 1 month. A month step lands on `dayOfMonth` (the day of
// `date` when 0), or on the last day of the target month when that month is shorter, so a schedule
// from 31 January goes 28 (or 29) February, 31 March, 30 April.
[[nodiscard]] QDate next(const QDate& date, const QString& frequency, int dayOfMonth = 0);

} // namespace recurrence
