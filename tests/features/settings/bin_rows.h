#pragma once

#include "core/db.h"
#include "data/repo.h"

#include <QString>

// A cheque payment of 1,000 in the recycle bin whose cheque is in `status` and was not deleted with
// it (a "bounced" or "cancelled" cheque took its payment away). Returns the payment's id.
inline QString binnedChequePayment(Db& db, const QString& businessId, const QString& status,
                                   const QString& partyName = QString())
{
    const QString payment = db.insert(QStringLiteral("payments"),
                                      {{QStringLiteral("business_id"), businessId},
                                       {QStringLiteral("direction"), QStringLiteral("in")},
                                       {QStringLiteral("number"), QStringLiteral("RCPT-14")},
                                       {QStringLiteral("party_name"), partyName.isEmpty() ? QVariant() : QVariant(partyName)},
                                       {QStringLiteral("date"), QStringLiteral("2025-03-01")},
                                       {QStringLiteral("amount"), 1000},
                                       {QStringLiteral("mode"), QStringLiteral("cheque")},
                                       {QStringLiteral("deleted_at"), QStringLiteral("2025-03-09T10:00:00.000")}});
    const QString cheque = db.insert(QStringLiteral("cheques"), {{QStringLiteral("business_id"), businessId},
                                                                 {QStringLiteral("direction"), QStringLiteral("in")},
                                                                 {QStringLiteral("amount"), 1000},
                                                                 {QStringLiteral("status"), status},
                                                                 {QStringLiteral("payment_id"), payment}});
    db.update(QStringLiteral("payments"), payment, {{QStringLiteral("cheque_id"), cheque}});
    return payment;
}

// Two invoices numbered INV-22: one of Asha Stores of 3 Mar 2025, in the bin, and one of Ramesh Kirana
// of 10 Mar 2025 that took its number while it sat there.
struct TakenNumber {
    QString binned;
    QString taker;
};

inline TakenNumber binnedBillWhoseNumberWasTaken(Repo& repo, const QString& businessId)
{
    const auto bill = [&](const char* party, const QDate& day) {
        Doc doc(businessId, DocType::sale);
        doc.number = QStringLiteral("INV-22");
        doc.date = day.startOfDay();
        doc.partyName = QString::fromLatin1(party);
        doc.lines = {DocLine{.name = QStringLiteral("Rice"), .qty = 1, .rate = 300}};
        return repo.saveDoc(doc);
    };
    const QString binned = bill("Asha Stores", QDate(2025, 3, 3));
    repo.deleteDoc(binned);
    return {binned, bill("Ramesh Kirana", QDate(2025, 3, 10))};
}
