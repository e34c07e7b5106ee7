#pragma once

// The routines of each report family, gathered by the runner. A new family declares its list here
// and adds it to the runner's table.
#include "features/reports/report_queries.h"

namespace reports {

// The sales and purchase registers, item-, party- and category-wise sales, discounts and bill profit.
[[nodiscard]] QList<ReportRoutine> salesReports();
// The audit log and the cancelled and deleted bills.
[[nodiscard]] QList<ReportRoutine> auditReports();
// The stock summary, low stock, stock movement, batch expiry and godown-wise stock.
[[nodiscard]] QList<ReportRoutine> stockReports();

// The day book, all transactions, the cash and bank books, payment modes and expenses by category.
[[nodiscard]] QList<ReportRoutine> bookReports();

// Party outstanding with ageing, and the party statement.
[[nodiscard]] QList<ReportRoutine> partyReports();

// Profit and loss, and the balance sheet.
[[nodiscard]] QList<ReportRoutine> statementReports();

} // namespace reports
