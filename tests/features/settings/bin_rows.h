#pragma once

#include "core/db.h"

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
