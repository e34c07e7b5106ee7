#pragma once

#include "core/db.h"
#include "data/repo.h"

#include <QDate>
#include <QString>

// The day the refused copy of refusedRepeatingBill was due, and the start-up that refused it.
inline const QDate refusedCopyDue(2026, 12, 15);

// Charges as an earlier version stored them: "Packing" with a valid code and "Freight" with the code
// "9", which the repository now refuses.
inline const QString packingAndFreightCoded9 =
    QStringLiteral(R"([{"name":"Packing","amount":20,"tax_rate":18,"hsn":"9985"},)"
                   R"({"name":"Freight","amount":50,"tax_rate":18,"hsn":"9"}])");

// A sale of the business dated 15 December 2026 with the stored charges given (the JSON of its charges
// column), repeating monthly from that day, and the recurring run of that day's start-up, which refuses
// its copy when a charge's code is not valid. Returns the sale's id.
inline QString addRefusedRepeatingBill(Repo& repo, Db& db, const QString& businessId,
                                       const QString& charges = packingAndFreightCoded9)
{
    Doc bill = repo.newDoc(businessId, DocType::sale, refusedCopyDue.startOfDay());
    bill.lines = {DocLine{.name = QStringLiteral("Monthly service"), .qty = 1, .rate = 500}};
    repo.saveDoc(bill);
    db.exec(QStringLiteral("UPDATE documents SET charges = ? WHERE id = ?"), {charges, bill.id});
    repo.setRecurring(businessId, bill.id, QStringLiteral("monthly"), refusedCopyDue, std::nullopt);
    repo.runRecurring(businessId, QDateTime(refusedCopyDue, QTime(9, 0)));
    return bill.id;
}
