#include "data/repo_checks.h"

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

void doc(const Doc& doc)
{
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const DocLine& line = doc.lines[i];
        const QString on = QStringLiteral(" on line %1").arg(i + 1);
        figure(line.qty, QString(u"Quantity" + on));
        figure(line.freeQty, QString(u"Free quantity" + on));
        figure(line.rate, QString(u"Rate" + on));
        figure(line.mrp, QString(u"MRP" + on));
        figure(line.discountPct, QString(u"Discount %" + on));
        figure(line.discountAmt, QString(u"Discount" + on));
        figure(line.taxRate, QString(u"Tax rate" + on));
        figure(line.cessRate, QString(u"Cess rate" + on));
        figure(line.cost, QString(u"Cost" + on));
    }
    for (qsizetype i = 0; i < doc.charges.size(); ++i) {
        const QString of = QStringLiteral(" of charge %1").arg(i + 1);
        figure(doc.charges[i].amount, QString(u"Amount" + of));
        figure(doc.charges[i].taxRate, QString(u"Tax rate" + of));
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
    figure(item.salePrice, u"Sale price");
    figure(item.purchasePrice, u"Purchase price");
    figure(item.mrp, u"MRP");
    figure(item.wholesalePrice, u"Wholesale price");
    figure(item.wholesaleMinQty, u"Wholesale minimum quantity");
    figure(item.taxRate, u"Tax rate");
    figure(item.cessRate, u"Cess rate");
    figure(item.lowStock, u"Low stock level");
    figure(item.avgCost, u"Average cost");
    figure(item.altFactor, u"Units in the second unit");
    figure(openingStock, u"Opening stock");
}

void party(const Party& party)
{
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
