/*
 * Builds, without any widget, the parts of the sales and purchases lists that follow from rules:
 * the type groups of each side, the lookup of one group by key, the status filter that survives a
 * change of group, the types offered for a new document, the summary tiles and the export columns
 * and rows. groupIsLedger is the shared test: it picks the status options in statusAfterGroup and
 * decides in summaryTiles whether the paid and due tiles appear. summaryTiles works from per-type
 * totals that the caller has already read, so it needs no database access.
 */
#include "features/docs/doc_list_rules.h"

#include "core/calc.h"
#include "features/docs/doc_common.h"
#include "ui/theme.h"

#include <algorithm>

namespace docs {

QList<DocGroup> docGroups(bool sales)
{
    // The "all" group of each side lists the same types, in the same order, as newTypes gives for
    // that side.
    if (sales)
        return {{QStringLiteral("all"), QStringLiteral("All"),
                 {DocType::sale, DocType::quotation, DocType::proforma, DocType::saleOrder, DocType::challan,
                  DocType::saleReturn}},
                {QStringLiteral("invoices"), QStringLiteral("Invoices"), {DocType::sale}},
                {QStringLiteral("quotations"), QStringLiteral("Quotations"), {DocType::quotation, DocType::proforma}},
                {QStringLiteral("orders"), QStringLiteral("Orders"), {DocType::saleOrder}},
                {QStringLiteral("challans"), QStringLiteral("Challans"), {DocType::challan}},
                {QStringLiteral("returns"), QStringLiteral("Returns"), {DocType::saleReturn}}};
    // The purchases side offers four groups against the six of the sales side, and neither side
    // has a group for quotations or challans here.
    return {{QStringLiteral("all"), QStringLiteral("All"),
             {DocType::purchase, DocType::purchaseOrder, DocType::purchaseReturn}},
            {QStringLiteral("bills"), QStringLiteral("Bills"), {DocType::purchase}},
            {QStringLiteral("orders"), QStringLiteral("Orders"), {DocType::purchaseOrder}},
            {QStringLiteral("returns"), QStringLiteral("Returns"), {DocType::purchaseReturn}}};
}

// An empty or unknown key falls back to the side's first group, "all". docGroups returns at least
// one group for either side, so first() always has an element.
DocGroup docGroup(bool sales, const QString& key)
{
    const QList<DocGroup> groups = docGroups(sales);
    for (const DocGroup& g : groups)
        if (g.key == key)
            return g;
    return groups.first();
}

bool groupIsLedger(const DocGroup& group)
{
    return std::any_of(group.types.begin(), group.types.end(), [](DocType t) { return t.isLedger(); });
}

std::optional<QString> statusAfterGroup(const DocGroup& group, const std::optional<QString>& status)
{
    // No status filter stays no filter, whatever the group.
    if (!status)
        return status;
    // The status survives only if its code is among the options for the new group's ledger-ness,
    // so moving between two groups of the same kind keeps it.
    for (const auto& [code, label] : statusOptions(groupIsLedger(group)))
        if (code == *status)
            return status;
    return std::nullopt;
}

QList<DocType> newTypes(bool sales)
{
    if (sales)
        return {DocType::sale, DocType::quotation, DocType::proforma, DocType::saleOrder, DocType::challan,
                DocType::saleReturn};
    return {DocType::purchase, DocType::purchaseOrder, DocType::purchaseReturn};
}

QList<SumTile> summaryTiles(bool sales, const DocGroup& group, const QList<DocTypeTotals>& totals)
{
    // In the "all" group the amount is a net figure and the count is hidden; any other group shows
    // a plain total with its count.
    const bool all = group.key == u"all";
    int count = 0;
    double amount = 0;
    double paid = 0;
    double due = 0;
    for (const DocTypeTotals& t : totals) {
        // Totals of types outside the group are ignored, so the same totals list can feed any
        // group of the side.
        if (!group.types.contains(t.type))
            continue;
        count += t.count;
        // In "all", types that keep no ledger count as documents but add nothing to the amount.
        if (all && !t.type.isLedger())
            continue;
        // Example in "all": a ledger type totalling 1000 and a ledger return totalling 100 give an
        // amount of 900. Outside "all" a return adds its total as it stands.
        amount += (all && t.type.isReturn() ? -1 : 1) * t.total;
        // Only ledger types carry paid and due amounts.
        if (!t.type.isLedger())
            continue;
        // What a return still owes runs the other way: netted against the bills, as the party balance
        // nets it. What was refunded is not money received.
        if (all && t.type.isReturn()) {
            // Example: bills due 300 and a return still owing 50 give a due of 250, and what the
            // return refunded adds nothing to paid.
            due -= t.due;
        } else {
            paid += t.paid;
            due += t.due;
        }
    }
    QList<SumTile> tiles;
    // A count of -1 keeps the count off the label, which suits a net figure made of several types.
    if (all)
        tiles.append({QStringLiteral("total"), sales ? QStringLiteral("Net sales") : QStringLiteral("Net purchases"), -1,
                      amount, {}});
    else
        tiles.append({QStringLiteral("total"), QStringLiteral("Total"), count, amount, {}});
    // A group with no ledger type gets only the total tile.
    if (!groupIsLedger(group))
        return tiles;
    // A group made only of returns names its paid tile "Refunded".
    const bool returnsOnly =
        std::all_of(group.types.begin(), group.types.end(), [](DocType t) { return t.isReturn(); });
    tiles.append({QStringLiteral("paid"),
                  returnsOnly ? QStringLiteral("Refunded") : (sales ? QStringLiteral("Received") : QStringLiteral("Paid")), -1,
                  paid, theme::argb(theme::fixed::green)});
    // The tables are worked out here. Sales non-returns give false, "To collect"; sales returns
    // give true, "To pay"; purchases non-returns give true, "To pay"; purchase returns give false,
    // "To collect".
    const bool toPay = returnsOnly == sales;
    QColor dueColor;
    // Only a due above 0.009 is coloured, so a rounding remainder below one paisa shows in the
    // default text colour.
    if (due > 0.009)
        dueColor = theme::argb(toPay ? theme::fixed::red : theme::fixed::amber);
    tiles.append({QStringLiteral("due"), toPay ? QStringLiteral("To pay") : QStringLiteral("To collect"), -1, due, dueColor});
    return tiles;
}

// The twelve columns are in the same order as the values exportRow returns.
QStringList exportHeaders()
{
    return {QStringLiteral("Date"),    QStringLiteral("Type"),  QStringLiteral("Number"), QStringLiteral("Party"),
            QStringLiteral("Phone"),   QStringLiteral("GSTIN"), QStringLiteral("Taxable"), QStringLiteral("Tax"),
            QStringLiteral("Total"),   QStringLiteral("Paid"),  QStringLiteral("Balance"), QStringLiteral("Status")};
}

QVariantList exportRow(const Doc& doc, const QDate& today)
{
    // A missing or empty party name is exported as "Cash sale".
    const QString party = doc.partyName && !doc.partyName->isEmpty() ? *doc.partyName : QStringLiteral("Cash sale");
    // A cancelled document is owed nothing, and a type without a ledger never is.
    const double balance = doc.type.isLedger() && !doc.isCancelled() ? calc::round2(doc.total - doc.paid) : 0.0;
    // The order must match exportHeaders. Payment status is judged against today, and the default
    // is the current date.
    return {calc::dateShort(doc.date.date()),
            doc.type.shortLabel(),
            doc.number,
            party,
            doc.partyPhone.value_or(QString()),
            doc.partyGstin.value_or(QString()),
            doc.taxable,
            doc.taxTotal,
            doc.total,
            doc.paid,
            balance,
            doc.payStatus(today)};
}

} // namespace docs
