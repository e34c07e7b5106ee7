/*
 * Decides from a stored document's type, status and balance what its page offers and how it labels
 * itself. viewOffers computes the flags once, and viewMenu turns them into the ordered menu. The
 * URL builders give the targets of those entries: duplicate, convert and return all open /doc/new
 * with a from id and a mode. balanceOf and isOpen feed the payment offer, the balance colour and
 * the balance words, so changing the 0.009 threshold shifts all of them together.
 */
#include "features/docs/doc_actions.h"

#include "core/calc.h"
#include "features/docs/doc_common.h"
#include "ui/theme.h"

namespace docs {

Icon docIcon(DocType type)
{
    switch (type) {
    case DocType::sale:
        return Icon::receipt;
    case DocType::saleReturn:
    case DocType::purchaseReturn:
        return Icon::salesReturn;
    case DocType::quotation:
        return Icon::quote;
    case DocType::proforma:
        return Icon::clipboard;
    case DocType::saleOrder:
    case DocType::purchaseOrder:
        return Icon::addBox;
    case DocType::challan:
        return Icon::truck;
    case DocType::purchase:
        return Icon::bag;
    }
    return Icon::receipt;
}

QList<DocType> convertTargets(DocType type)
{
    switch (type) {
    case DocType::quotation:
        return {DocType::sale, DocType::saleOrder, DocType::proforma, DocType::challan};
    case DocType::proforma:
    case DocType::challan:
        return {DocType::sale};
    case DocType::saleOrder:
        return {DocType::sale, DocType::challan};
    case DocType::purchaseOrder:
        return {DocType::purchase};
    // Sales, purchases and both returns fall here, which leaves ViewOffers::convert empty for
    // them.
    default:
        return {};
    }
}

QList<std::pair<QString, QString>> copyLabels()
{
    return {{QStringLiteral("ORIGINAL FOR RECIPIENT"), QStringLiteral("Original")},
            {QStringLiteral("DUPLICATE FOR TRANSPORTER"), QStringLiteral("Duplicate")},
            {QStringLiteral("TRIPLICATE FOR SUPPLIER"), QStringLiteral("Triplicate")}};
}

QString startCopyLabel(const QString& businessCopyLabel)
{
    // Returns the printed value, not the button label, and compares exactly. A business label in
    // any other case or spelling falls back to the first copy, "ORIGINAL FOR RECIPIENT".
    for (const auto& [value, label] : copyLabels())
        if (value == businessCopyLabel)
            return value;
    return copyLabels().first().first;
}

QString frequencyLabel(const QString& frequency)
{
    if (frequency == u"weekly")
        return QStringLiteral("Weekly");
    if (frequency == u"quarterly")
        return QStringLiteral("Quarterly");
    if (frequency == u"yearly")
        return QStringLiteral("Yearly");
    return QStringLiteral("Monthly");
}

double balanceOf(const Doc& doc)
{
    // Example: total 118 and paid 117.99 leave 0.01, which isOpen counts as open; paid 118 leaves
    // 0, and the document is settled.
    return calc::round2(doc.total - doc.paid);
}

bool isOpen(double balance)
{
    return balance > 0.009;
}

ViewOffers viewOffers(const Doc& doc, bool wide, bool inBin)
{
    // A binned document gets only restore. Every other offer stays at its false or empty default,
    // and outputs is switched off.
    if (inBin)
        return ViewOffers{.outputs = false, .restore = true};
    const bool cancelled = doc.isCancelled();
    ViewOffers o;
    o.edit = !cancelled;
    o.payment = doc.type.isLedger() && !cancelled && isOpen(balanceOf(doc));
    // A document already marked converted is not offered conversion again, though it can still be
    // cancelled.
    if (!cancelled && doc.status != u"converted")
        o.convert = convertTargets(doc.type);
    o.makeReturn = !cancelled && (doc.type == DocType::sale || doc.type == DocType::purchase);
    // Preview depends only on the window width, not on cancellation.
    o.preview = !wide;
    o.cancel = !cancelled;
    return o;
}

QList<std::pair<QString, QString>> viewMenu(const Doc& doc, bool wide, bool inBin)
{
    if (inBin)
        return {};
    const ViewOffers o = viewOffers(doc, wide);
    QList<std::pair<QString, QString>> menu{{QStringLiteral("whatsapp"), QStringLiteral("Send on WhatsApp")},
                                            {QStringLiteral("dup"), QStringLiteral("Duplicate")}};
    for (const DocType target : o.convert)
        menu.append({QStringLiteral("convert:") + target.code(), QStringLiteral("Convert to")});
    if (o.makeReturn)
        menu.append({QStringLiteral("return"), doc.type == DocType::sale ? QStringLiteral("Create credit note (return)")
                                                                         : QStringLiteral("Create debit note (return)")});
    if (o.preview)
        menu.append({QStringLiteral("preview"), QStringLiteral("Preview PDF")});
    // The empty pair is the divider. It always comes just before the cancel and delete entries,
    // and delete ends every menu outside the bin.
    menu.append({QString(), QString()});
    if (o.cancel)
        menu.append({QStringLiteral("cancel"), QStringLiteral("Cancel document")});
    menu.append({QStringLiteral("delete"), QStringLiteral("Delete")});
    return menu;
}

QString editUrl(const Doc& doc)
{
    return QStringLiteral("/doc/") + doc.id + QStringLiteral("/edit");
}

QString duplicateUrl(const Doc& doc)
{
    return QStringLiteral("/doc/new?type=") + doc.type.code() + QStringLiteral("&from=") + doc.id +
           QStringLiteral("&mode=duplicate");
}

QString convertUrl(const Doc& doc, DocType target)
{
    return QStringLiteral("/doc/new?type=") + target.code() + QStringLiteral("&from=") + doc.id +
           QStringLiteral("&mode=convert");
}

QString returnUrl(const Doc& doc)
{
    // Only reached for sales and purchases, through the makeReturn offer: a sale becomes a sales
    // return, and anything else becomes a purchase return.
    const DocType target = doc.type == DocType::sale ? DocType::saleReturn : DocType::purchaseReturn;
    return QStringLiteral("/doc/new?type=") + target.code() + QStringLiteral("&from=") + doc.id +
           QStringLiteral("&mode=return");
}

QString paymentUrl(const Doc& doc)
{
    // Example: a sale D1 for party P1 gives /money/payment/new?dir=in&party=P1&doc=D1. A purchase
    // gives dir=out, and an empty or absent party drops the party parameter.
    QString url = QStringLiteral("/money/payment/new?dir=") + (moneyIn(doc.type) ? QStringLiteral("in") : QStringLiteral("out"));
    if (doc.partyId && !doc.partyId->isEmpty())
        url += QStringLiteral("&party=") + *doc.partyId;
    return url + QStringLiteral("&doc=") + doc.id;
}

QString listUrl(DocType type)
{
    return type.isSales() ? QStringLiteral("/sales") : QStringLiteral("/purchases");
}

QColor balanceColor(const Doc& doc, const QDate& today)
{
    using namespace theme::fixed;
    // Settlement is checked first, so a settled credit note is green. An open credit note is red
    // even when it is not overdue.
    if (!isOpen(balanceOf(doc)))
        return theme::argb(green);
    if (doc.type == DocType::saleReturn)
        return theme::argb(red);
    return theme::argb(doc.isOverdue(today) && !doc.isCancelled() ? red : amber);
}

QString dueWord(DocType type)
{
    return type == DocType::saleReturn ? QStringLiteral("To refund") : QStringLiteral("Due");
}

QString balanceWord(const Doc& doc)
{
    if (!isOpen(balanceOf(doc)))
        return QStringLiteral("Fully paid");
    return doc.type == DocType::saleReturn ? QStringLiteral("To refund") : QStringLiteral("Balance due");
}

QString shownStatus(const Doc& doc, const QDate& today)
{
    const QString status = doc.payStatus(today);
    const bool owed = status == u"unpaid" || status == u"partial" || status == u"overdue";
    // Example: a credit note whose payStatus is "partial" shows "to_refund". The same note once
    // "paid", or a document of any other type, shows its payStatus unchanged.
    return doc.type == DocType::saleReturn && owed ? QStringLiteral("to_refund") : status;
}

QString sourceLabel(DocType self)
{
    return self.isReturn() ? QStringLiteral("Original bill") : QStringLiteral("Created from");
}

QString derivedLabel(DocType derived)
{
    return derived.isReturn() ? QStringLiteral("Return") : QStringLiteral("Converted to");
}

bool showsProfit(const Doc& doc, bool hideProfit)
{
    // isSellSide already excludes sales returns, so no return or purchase-side type ever shows
    // profit.
    return !hideProfit && isSellSide(doc.type) && !doc.lines.isEmpty() && !doc.isCancelled();
}

} // namespace docs
