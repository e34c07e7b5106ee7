#pragma once

#include "features/appfixture.h"

#include <QDate>

// A sale of the business whose stored charge code an earlier version let through ("9", which the
// repository now refuses), repeating monthly from 31 January 2025, and the recurring run of start-up,
// which refuses its copy. Returns the sale's id.
inline QString addRefusedRepeatingBill(AppFixture& app, const QString& businessId)
{
    Doc bill = app.repo->newDoc(businessId, DocType::sale, QDate(2025, 1, 31).startOfDay());
    bill.lines = {DocLine{.name = QStringLiteral("Monthly service"), .qty = 1, .rate = 500}};
    bill.charges = {Charge{.name = QStringLiteral("Packing"), .amount = 20, .hsn = QStringLiteral("9985")}};
    app.repo->saveDoc(bill);
    app.db->exec(QStringLiteral("UPDATE documents SET charges = ? WHERE id = ?"),
                 {QStringLiteral(R"([{"name":"Packing","amount":20,"tax_rate":0,"hsn":"9"}])"), bill.id});
    app.repo->setRecurring(businessId, bill.id, QStringLiteral("monthly"), QDate(2025, 1, 31), std::nullopt);
    app.repo->runRecurring(businessId);
    return bill.id;
}
