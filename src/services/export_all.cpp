/*
 * Builds the workbook of one business's records: each sheet builder asks the Repo for one kind of
 * record, fixes an English header list, and appends one row of cell values per record in the same
 * column order. exportSheets gathers the five sheets in a fixed order, exportAllData turns them
 * into XLSX bytes through files::toWorkbook, and exportFileName names the result. With hideProfit,
 * an optional column is left out of the headers and out of every row at the same position, which
 * keeps each value under its header. Missing optional fields become empty texts rather than null
 * cells.
 */
#include "services/export_all.h"

#include "core/business.h"
#include "core/calc.h"
#include "core/constants.h"
#include "data/repo.h"
#include "services/files.h"

#include <QVariant>

namespace export_all {

namespace {

// An absent value becomes an empty QString, so the cell holds an empty text rather than an invalid
// QVariant.
QVariant text(const std::optional<QString>& value)
{
    return value.value_or(QString());
}

// Booleans go out as the words "Yes" and "No" rather than as boolean cells.
QString yesNo(bool value)
{
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

// Only the calendar day is kept; the time of day is dropped.
QString day(const QDateTime& date)
{
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// Fifteen headers and fifteen values per row, in the same order; the state code is shown by its
// label rather than its code.
ExportSheet parties(Repo& repo, const QString& businessId)
{
    ExportSheet sheet{QStringLiteral("Parties"),
                      {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Phone"), QStringLiteral("Email"),
                       QStringLiteral("GSTIN"), QStringLiteral("PAN"), QStringLiteral("State"), QStringLiteral("Address"),
                       QStringLiteral("City"), QStringLiteral("PIN code"), QStringLiteral("Opening balance"),
                       QStringLiteral("Credit limit"), QStringLiteral("Credit days"), QStringLiteral("Group"),
                       QStringLiteral("Balance (+ to collect / - to pay)")},
                      {}};
    for (const Party& p : repo.parties(businessId)) {
        // Credit days are stored as a qint64 so that the cell holds a whole number.
        sheet.rows.append({p.name, p.type, text(p.phone), text(p.email), text(p.gstin), text(p.pan),
                           constants::stateLabel(p.stateCode), text(p.billingAddress), text(p.city),
                           text(p.pincode), p.openingBalance, p.creditLimit, qint64(p.creditDays),
                           text(p.groupName), p.balance});
    }
    return sheet;
}

// Nine fixed columns, then "Purchase price" only when profit is shown, then nine more: 19 columns,
// or 18 with hideProfit. The row below is built in the same three steps.
ExportSheet items(Repo& repo, const QString& businessId, bool hideProfit)
{
    ExportSheet sheet{QStringLiteral("Items"),
                      {QStringLiteral("Name"), QStringLiteral("Type"), QStringLiteral("Code"), QStringLiteral("Barcode"),
                       QStringLiteral("HSN/SAC"), QStringLiteral("Category"), QStringLiteral("Brand"),
                       QStringLiteral("Unit"), QStringLiteral("Sale price")},
                      {}};
    if (!hideProfit)
        sheet.headers.append(QStringLiteral("Purchase price"));
    sheet.headers << QStringLiteral("MRP") << QStringLiteral("Wholesale price") << QStringLiteral("Wholesale min qty")
                  << QStringLiteral("GST %") << QStringLiteral("Cess %") << QStringLiteral("Price incl. GST")
                  << QStringLiteral("Stock") << QStringLiteral("Low stock alert") << QStringLiteral("Active");
    // Inactive items are listed too; the "Active" column tells them apart.
    ItemQuery all;
    all.includeInactive = true;
    for (const Item& i : repo.items(businessId, all)) {
        QVariantList row{i.name, i.type, text(i.code), text(i.barcode), text(i.hsn), text(i.category),
                         text(i.brand), i.unit, i.salePrice};
        if (!hideProfit)
            row.append(i.purchasePrice);
        row << i.mrp << i.wholesalePrice << i.wholesaleMinQty << i.taxRate << i.cessRate << yesNo(i.priceInclTax)
            << (i.type == u"service" ? QVariant() : QVariant(i.stock)) << i.lowStock << yesNo(i.isActive);
        sheet.rows.append(row);
    }
    return sheet;
}

// Sixteen columns, plus "Profit" as the last one when it is shown.
ExportSheet documents(Repo& repo, const QString& businessId, bool hideProfit, const QDate& today)
{
    ExportSheet sheet{QStringLiteral("Documents"),
                      {QStringLiteral("Type"), QStringLiteral("Number"), QStringLiteral("Date"), QStringLiteral("Due date"),
                       QStringLiteral("Party"), QStringLiteral("Party GSTIN"), QStringLiteral("Place of supply"),
                       QStringLiteral("Taxable"), QStringLiteral("CGST"), QStringLiteral("SGST"), QStringLiteral("IGST"),
                       QStringLiteral("Cess"), QStringLiteral("Total"), QStringLiteral("Paid"), QStringLiteral("Balance"),
                       QStringLiteral("Status")},
                      {}};
    if (!hideProfit)
        sheet.headers.append(QStringLiteral("Profit"));
    DocQuery query;
    // The query and payStatus are both given the same day, so every row is judged against one
    // date.
    query.today = today;
    for (const Doc& d : repo.docs(businessId, query)) {
        // A document without a party name is shown as "Cash sale".
        const QString party = d.partyName.value_or(QString());
        // Only a live ledger document can still be owed; a cancelled bill or a quotation owes nothing.
        const double balance = d.type.isLedger() && !d.isCancelled() ? calc::round2(d.total - d.paid) : 0.0;
        // The balance is the rounded difference: a live sale with total 1180.00 and 500.00 paid
        // shows 680.00. A missing due date leaves an empty text.
        QVariantList row{d.type.label(), d.number, day(d.date), d.dueDate ? day(*d.dueDate) : QString(),
                         party.isEmpty() ? QStringLiteral("Cash sale") : party, text(d.partyGstin),
                         constants::stateLabel(d.placeOfSupply), d.taxable, d.cgst, d.sgst, d.igst, d.cess, d.total,
                         d.paid, balance, d.payStatus(today)};
        if (!hideProfit) {
            // Profit is earned by a sale and given back by a sales return; orders, quotations,
            // challans and proformas earn nothing until they become a sale. A cancelled document
            // earns nothing, as it owes nothing.
            if (d.isCancelled())
                row.append(0.0);
            else if (d.type == DocType::sale)
                row.append(d.profit());
            else if (d.type == DocType::saleReturn)
                row.append(-d.profit());
            else
                row.append(QVariant());
        }
        sheet.rows.append(row);
    }
    return sheet;
}

// A direction of "in" reads "Received"; any other value reads "Paid".
ExportSheet payments(Repo& repo, const QString& businessId)
{
    ExportSheet sheet{QStringLiteral("Payments"),
                      {QStringLiteral("Direction"), QStringLiteral("Number"), QStringLiteral("Date"), QStringLiteral("Party"),
                       QStringLiteral("Amount"), QStringLiteral("Mode"), QStringLiteral("Reference"), QStringLiteral("Note")},
                      {}};
    for (const Payment& p : repo.payments(businessId)) {
        sheet.rows.append({p.direction == u"in" ? QStringLiteral("Received") : QStringLiteral("Paid"), text(p.number),
                           day(p.date), text(p.partyName), p.amount, constants::modeLabel(p.mode), text(p.reference),
                           text(p.note)});
    }
    return sheet;
}

// An expense row flagged as income is labelled "Other income", every other row "Expense".
ExportSheet expenses(Repo& repo, const QString& businessId)
{
    ExportSheet sheet{QStringLiteral("Expenses"),
                      {QStringLiteral("Number"), QStringLiteral("Date"), QStringLiteral("Kind"), QStringLiteral("Category"),
                       QStringLiteral("Party"), QStringLiteral("Amount"), QStringLiteral("GST"), QStringLiteral("Mode"),
                       QStringLiteral("Note")},
                      {}};
    for (const Expense& e : repo.expenses(businessId)) {
        sheet.rows.append({text(e.number), day(e.date), e.isIncome ? QStringLiteral("Other income") : QStringLiteral("Expense"),
                           text(e.category), text(e.partyName), e.amount, e.taxAmount, constants::modeLabel(e.mode),
                           text(e.note)});
    }
    return sheet;
}

} // namespace

// The sheets come in a fixed order, each built by its own repo query.
QList<ExportSheet> exportSheets(Repo& repo, const Business& business, bool hideProfit, const QDate& today)
{
    return {parties(repo, business.id), items(repo, business.id, hideProfit),
            documents(repo, business.id, hideProfit, today), payments(repo, business.id), expenses(repo, business.id)};
}

QByteArray exportAllData(Repo& repo, const Business& business, bool hideProfit)
{
    // The export is judged on the current date, through the default of exportSheets.
    return files::toWorkbook(exportSheets(repo, business, hideProfit));
}

// The name keeps only what safeFileName allows, so "A&B Stores" becomes "A_B Stores-data-"
// followed by the date and ".xlsx".
QString exportFileName(const QString& businessName, const QDate& today)
{
    return files::safeFileName(businessName) + QStringLiteral("-data-") + today.toString(QStringLiteral("yyyy-MM-dd"))
           + QStringLiteral(".xlsx");
}

} // namespace export_all
