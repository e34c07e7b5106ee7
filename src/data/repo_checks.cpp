#include "data/repo_checks.h"

#include "core/business.h"
#include "core/doc.h"
#include "core/errors.h"
#include "core/item.h"
#include "core/money_records.h"
#include "core/party.h"

#include <cmath>

namespace checks {

void figure(double value, QStringView field)
{
    if (!std::isfinite(value))
        throw ValidationError(field + QStringLiteral(" is not a number"));
    if (std::abs(value) > maxFigure)
        throw ValidationError(field + QStringLiteral(" is too large"));
}

void positive(double value, QStringView field)
{
    figure(value, field);
    if (value <= 0)
        throw ValidationError(field + QStringLiteral(" must be more than 0"));
}

void notNegative(double value, QStringView field)
{
    figure(value, field);
    if (value < 0)
        throw ValidationError(field + QStringLiteral(" cannot be negative"));
}

void text(QStringView value, QStringView field, int maxLength)
{
    if (value.size() > maxLength)
        throw ValidationError(field + QStringLiteral(" is too long (at most %1 characters)").arg(maxLength));
}

void text(const std::optional<QString>& value, QStringView field, int maxLength)
{
    if (value)
        text(QStringView(*value), field, maxLength);
}

void business(const Business& business)
{
    text(QStringView(business.name), u"Name", maxNameLength);
    text(business.phone, u"Phone", maxPhoneLength);
    text(business.address, u"Address", maxAddressLength);
}

void doc(const Doc& doc)
{
    text(doc.partyName, u"Party name", maxNameLength);
    text(doc.partyPhone, u"Phone", maxPhoneLength);
    text(doc.billingAddress, u"Billing address", maxAddressLength);
    text(doc.shippingAddress, u"Shipping address", maxAddressLength);
    text(doc.notes, u"Note", maxNotesLength);
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const DocLine& line = doc.lines[i];
        const QString on = QStringLiteral(" on line %1").arg(i + 1);
        text(QStringView(line.name), QString(u"Name" + on), maxNameLength);
        text(line.description, QString(u"Description" + on), maxNotesLength);
        // A negative quantity would turn a sale into stock coming in; returns have their own types.
        notNegative(line.qty, QString(u"Quantity" + on));
        notNegative(line.freeQty, QString(u"Free quantity" + on));
        figure(line.rate, QString(u"Rate" + on));
        figure(line.mrp, QString(u"MRP" + on));
        figure(line.discountPct, QString(u"Discount %" + on));
        figure(line.discountAmt, QString(u"Discount" + on));
        notNegative(line.taxRate, QString(u"Tax rate" + on));
        notNegative(line.cessRate, QString(u"Cess rate" + on));
        figure(line.cost, QString(u"Cost" + on));
    }
    for (qsizetype i = 0; i < doc.charges.size(); ++i) {
        const QString of = QStringLiteral(" of charge %1").arg(i + 1);
        text(QStringView(doc.charges[i].name), QString(u"Name" + of), maxNameLength);
        figure(doc.charges[i].amount, QString(u"Amount" + of));
        notNegative(doc.charges[i].taxRate, QString(u"Tax rate" + of));
    }
    figure(doc.billDiscountPct, u"Bill discount %");
    figure(doc.billDiscount, u"Bill discount");
    figure(doc.loyaltyRedeemed, u"Loyalty redeemed");
}

void docTotals(const Doc& doc)
{
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const DocLine& line = doc.lines[i];
        figure(line.gross, QStringLiteral("Amount on line %1").arg(i + 1));
        figure(line.total, QStringLiteral("Total on line %1").arg(i + 1));
    }
    figure(doc.subtotal, u"Subtotal");
    figure(doc.taxTotal, u"Tax");
    figure(doc.costTotal, u"Cost");
    figure(doc.total, u"Total");
}

void payment(const Payment& payment)
{
    positive(payment.amount, u"Amount");
}

void item(const Item& item, double openingStock)
{
    text(QStringView(item.name), u"Name", maxNameLength);
    text(item.description, u"Description", maxNotesLength);
    figure(item.salePrice, u"Sale price");
    figure(item.purchasePrice, u"Purchase price");
    figure(item.mrp, u"MRP");
    figure(item.wholesalePrice, u"Wholesale price");
    figure(item.wholesaleMinQty, u"Wholesale minimum quantity");
    notNegative(item.taxRate, u"Tax rate");
    notNegative(item.cessRate, u"Cess rate");
    figure(item.lowStock, u"Low stock level");
    figure(item.avgCost, u"Average cost");
    figure(item.altFactor, u"Units in the second unit");
    figure(openingStock, u"Opening stock");
}

void party(const Party& party)
{
    text(QStringView(party.name), u"Name", maxNameLength);
    text(party.phone, u"Phone", maxPhoneLength);
    text(party.billingAddress, u"Billing address", maxAddressLength);
    text(party.shippingAddress, u"Shipping address", maxAddressLength);
    text(party.notes, u"Note", maxNotesLength);
    figure(party.openingBalance, u"Opening balance");
    figure(party.creditLimit, u"Credit limit");
}

void expense(const Expense& expense)
{
    figure(expense.amount, u"Amount");
    figure(expense.taxRate, u"Tax rate");
    figure(expense.taxAmount, u"Tax");
}

} // namespace checks
