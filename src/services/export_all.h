#pragma once

#include "services/xlsx_writer.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

struct Business;
class Repo;

// The workbook of all of one business's records, for an accountant or the owner's own records. It is
// never read back (backups serve for that). Its texts are always English.
namespace export_all {

using ExportSheet = files::Sheet;

// The five sheets "Parties", "Items", "Documents", "Payments" and "Expenses" of the business's live
// records, each with its header row first. With hideProfit the items' "Purchase price" and the
// documents' "Profit" columns are left out. "Profit" is the sale's taxable value less its cost, negated
// on a sales return and empty on every other type; "Balance" is what is left to pay on a live ledger
// document and 0 on cancelled and non-ledger ones. Statuses are judged on today.
[[nodiscard]] QList<ExportSheet> exportSheets(Repo& repo, const Business& business, bool hideProfit,
                                              const QDate& today = QDate::currentDate());

// The XLSX bytes of exportSheets.
[[nodiscard]] QByteArray exportAllData(Repo& repo, const Business& business, bool hideProfit);

// The file name of the export: the business's name made safe for a file name, "-data-", the date
// as "yyyy-MM-dd" and ".xlsx".
[[nodiscard]] QString exportFileName(const QString& businessName, const QDate& today = QDate::currentDate());

} // namespace export_all
