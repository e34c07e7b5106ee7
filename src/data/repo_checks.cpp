/*
 * Checks what a write would store and throws ValidationError with a message naming the field. The
 * figure checks build on one another: positive, notNegative and percent each call figure first, so
 * a NaN or oversized value is reported as such before any sign or range rule. paise builds on
 * positive. The record checks run their field checks in a fixed order and stop at the first throw.
 * docFault runs the same sequence as doc but catches the throw and returns it, with the charge
 * when the fault is a charge's HSN/SAC code.
 */
#include "data/repo_checks.h"

#include "core/business.h"
#include "core/doc.h"
#include "core/constants.h"
#include "core/errors.h"
#include "core/i18n.h"
#include "core/item.h"
#include "core/money_records.h"
#include "core/party.h"

#include <algorithm>
#include <cmath>

namespace checks {

namespace {

// A value of the user's as a message shows it: its start only, as it may be anything a file held.
QString shortened(QStringView value)
{
    // A 45-character value shows its first 40 characters and an ellipsis; a value of 40 or fewer
    // is shown whole.
    constexpr qsizetype shown = 40;
    return value.size() > shown ? value.left(shown).toString() + QChar(0x2026) : value.toString();
}

// How a message names a charge after its field: by its name where it has one, which the owner sees
// beside the charge, else by its place among the charges.
QString ofCharge(const Charge& charge, qsizetype index)
{
    // Trimmed, so a name of spaces only counts as none. The index is 0-based, so charges[0] reads
    // " of charge 1".
    const QString name = charge.name.trimmed();
    if (name.isEmpty())
        return QStringLiteral(" of charge %1").arg(index + 1);
    return QStringLiteral(" of charge \"%1\"").arg(shortened(name));
}

} // namespace

void figure(double value, QStringView field)
{
    // This comes first because NaN compares false against maxFigure and would otherwise slip past
    // the size check.
    if (!std::isfinite(value))
        throw ValidationError(field + QStringLiteral(" is not a number"));
    // The bound is on magnitude: -1e13 and 1e13 pass, and anything beyond either fails.
    if (std::abs(value) > maxFigure)
        throw ValidationError(field + QStringLiteral(" is too large"));
}

void positive(double value, QStringView field)
{
    figure(value, field);
    // 0 itself fails here, unlike notNegative.
    if (value <= 0)
        throw ValidationError(field + QStringLiteral(" must be more than 0"));
}

void notNegative(double value, QStringView field)
{
    figure(value, field);
    if (value < 0)
        throw ValidationError(field + QStringLiteral(" cannot be negative"));
}

void percent(double value, QStringView field)
{
    // 100 passes and 100.0001 fails; a negative rate is refused by notNegative with its own
    // message.
    notNegative(value, field);
    if (value > 100)
        throw ValidationError(i18n::tr(QStringLiteral("{field} must be between 0 and 100"))
                                  .replace(QStringLiteral("{field}"), field.toString()));
}

bool isHsnCode(QStringView text)
{
    // Length is counted in UTF-16 units and only ASCII digits pass: "8471" passes, "84 71" and "1"
    // fail, and the empty text fails here.
    return text.size() >= 2 && text.size() <= 8
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

bool isGstRate(double rate)
{
    // A rate within 1e-9 of a listed one counts as that rate, so a figure that is off by a
    // rounding step still matches.
    return std::any_of(constants::gstRates.begin(), constants::gstRates.end(),
                       [rate](double r) { return std::abs(r - rate) < 1e-9; });
}

void paise(double value, QStringView field)
{
    positive(value, field);
    // positive has already refused 0 and below; this refuses the fractions of a paisa above 0,
    // such as 0.004.
    if (value < 0.01)
        throw ValidationError(field + QStringLiteral(" must be at least ₹0.01"));
}

void date(const QDate& value, QStringView field)
{
    // An invalid date is refused under the same message as one outside the years.
    if (!value.isValid() || value.year() < firstYear || value.year() > lastYear)
        throw ValidationError(field + QStringLiteral(" must fall in the years %1 to %2").arg(firstYear).arg(lastYear));
}

void hsn(QStringView value, QStringView field)
{
    // Nothing is trimmed, so " 8471" fails.
    if (!value.isEmpty() && !isHsnCode(value))
        throw ValidationError(field + QStringLiteral(" must be 2 to 8 digits"));
}

void code(QStringView value, QStringView field, std::initializer_list<QStringView> known)
{
    // The match is exact and case-sensitive: "Cash" does not match "cash".
    for (QStringView k : known)
        if (value == k)
            return;
    const QString what = shortened(value);
    // An empty value is shown as two quotes so the message does not end on a bare colon.
    throw ValidationError(i18n::tr(QStringLiteral("Unknown {field}: {value}"))
                              .replace(QStringLiteral("{field}"), field.toString())
                              .replace(QStringLiteral("{value}"), what.isEmpty() ? QStringLiteral("\"\"") : what));
}

void payMode(QStringView mode)
{
    // The match against paymentModes is done here; code() is called with an empty list only to
    // raise its "Unknown pay mode" message.
    if (std::none_of(constants::paymentModes.begin(), constants::paymentModes.end(), [&](QStringView m) { return m == mode; }))
        code(mode, u"pay mode", {});
}

void text(QStringView value, QStringView field, int maxLength)
{
    // Counted in UTF-16 units, so a character outside the Basic Multilingual Plane counts as two.
    if (value.size() > maxLength)
        throw ValidationError(field + QStringLiteral(" is too long (at most %1 characters)").arg(maxLength));
}

void text(const std::optional<QString>& value, QStringView field, int maxLength)
{
    // An absent value passes; a present one is checked like any text.
    if (value)
        text(QStringView(*value), field, maxLength);
}

void business(const Business& business)
{
    text(QStringView(business.name), u"Name", maxNameLength);
    text(business.phone, u"Phone", maxPhoneLength);
    text(business.address, u"Address", maxAddressLength);
}

void docStatus(QStringView status)
{
    code(status, u"document status", {u"open", u"cancelled", u"converted"});
}

namespace {

// The checks of doc(), noting in `at` the field of each check before it runs: what it holds when a
// check throws is where the fault lies.
void checkDoc(const Doc& doc, DocFault& at)
{
    // Only the charge HSN check writes to `at`; a throw from any other check leaves it at its
    // default (field other, charge -1), and docFault reports it that way.
    text(doc.partyName, u"Party name", maxNameLength);
    text(doc.partyPhone, u"Phone", maxPhoneLength);
    text(doc.billingAddress, u"Billing address", maxAddressLength);
    text(doc.shippingAddress, u"Shipping address", maxAddressLength);
    text(doc.notes, u"Note", maxNotesLength);
    docStatus(doc.status);
    date(doc.date.date(), u"Date");
    if (doc.dueDate)
        date(doc.dueDate->date(), u"Due date");
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const DocLine& line = doc.lines[i];
        const QString on = QStringLiteral(" on line %1").arg(i + 1);
        text(QStringView(line.name), QString(u"Name" + on), maxNameLength);
        text(line.description, QString(u"Description" + on), maxNotesLength);
        // A negative quantity would turn a sale into stock coming in; returns have their own types.
        notNegative(line.qty, QString(u"Quantity" + on));
        notNegative(line.freeQty, QString(u"Free quantity" + on));
        notNegative(line.rate, QString(u"Rate" + on));
        notNegative(line.mrp, QString(u"MRP" + on));
        percent(line.discountPct, QString(u"Discount %" + on));
        figure(line.discountAmt, QString(u"Discount" + on));
        percent(line.taxRate, QString(u"Tax rate" + on));
        percent(line.cessRate, QString(u"Cess rate" + on));
        notNegative(line.cost, QString(u"Cost" + on));
    }
    for (qsizetype i = 0; i < doc.charges.size(); ++i) {
        const Charge& charge = doc.charges[i];
        // A name too long to show is named by its place.
        text(QStringView(charge.name), QStringLiteral("Name of charge %1").arg(i + 1), maxNameLength);
        const QString of = ofCharge(charge, i);
        figure(charge.amount, QString(u"Amount" + of));
        percent(charge.taxRate, QString(u"Tax rate" + of));
        // Set just before the HSN check and reset just after it. A throw from hsn leaves field
        // chargeHsn and charge i, while a later throw finds `at` back at its default.
        at.field = DocFault::Field::chargeHsn;
        at.charge = i;
        hsn(charge.hsn, QString(u"HSN/SAC" + of));
        at = DocFault{};
    }
    percent(doc.billDiscountPct, u"Bill discount %");
    figure(doc.billDiscount, u"Bill discount");
    figure(doc.loyaltyRedeemed, u"Loyalty redeemed");
}

} // namespace

void doc(const Doc& doc)
{
    // The DocFault is dropped here; doc() only needs the throw.
    DocFault at;
    checkDoc(doc, at);
}

std::optional<DocFault> docFault(const Doc& doc)
{
    DocFault at;
    try {
        checkDoc(doc, at);
    } catch (const ValidationError& e) {
        // checkDoc has already written the field and charge into `at`; only the message is added.
        // Exceptions other than ValidationError pass through.
        at.message = e.message();
        return at;
    }
    return std::nullopt;
}

void docTotals(const Doc& doc)
{
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const DocLine& line = doc.lines[i];
        // Totals are checked apart from doc(): each entered figure may pass while a product does
        // not, such as quantity 1e7 × rate 1e7 = 1e14, past maxFigure.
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
    // paise, not positive: an amount of 0.004 is refused here.
    paise(payment.amount, u"Amount");
    date(payment.date.date(), u"Date");
    code(payment.direction, u"payment direction", {u"in", u"out"});
    payMode(payment.mode);
}

void item(const Item& item, double openingStock)
{
    text(QStringView(item.name), u"Name", maxNameLength);
    text(item.description, u"Description", maxNotesLength);
    code(item.type, u"item type", {u"product", u"service"});
    // An absent code is not checked; a present empty one passes hsn.
    if (item.hsn)
        hsn(*item.hsn, u"HSN/SAC");
    notNegative(item.salePrice, u"Sale price");
    notNegative(item.purchasePrice, u"Purchase price");
    notNegative(item.mrp, u"MRP");
    notNegative(item.wholesalePrice, u"Wholesale price");
    figure(item.wholesaleMinQty, u"Wholesale minimum quantity");
    percent(item.taxRate, u"Tax rate");
    percent(item.cessRate, u"Cess rate");
    figure(item.lowStock, u"Low stock level");
    figure(item.avgCost, u"Average cost");
    figure(item.altFactor, u"Units in the second unit");
    // Opening stock comes as its own argument and is only bounded, so a value below 0 passes.
    figure(openingStock, u"Opening stock");
}

void party(const Party& party)
{
    text(QStringView(party.name), u"Name", maxNameLength);
    // The type is checked before the price tier, so an unknown type is the one reported.
    code(party.type, u"party type", {u"customer", u"supplier", u"both"});
    code(party.priceTier, u"price tier", {u"sale", u"wholesale", u"mrp"});
    text(party.phone, u"Phone", maxPhoneLength);
    text(party.billingAddress, u"Billing address", maxAddressLength);
    text(party.shippingAddress, u"Shipping address", maxAddressLength);
    text(party.notes, u"Note", maxNotesLength);
    // Either sign passes; only NaN, infinity and magnitudes beyond maxFigure fail.
    figure(party.openingBalance, u"Opening balance");
    figure(party.creditLimit, u"Credit limit");
}

void expense(const Expense& expense)
{
    // positive, not paise: 0.001 passes here, though a payment refuses it.
    positive(expense.amount, u"Amount");
    date(expense.date.date(), u"Date");
    percent(expense.taxRate, u"Tax rate");
    figure(expense.taxAmount, u"Tax");
    payMode(expense.mode);
}

void account(const Account& account)
{
    text(QStringView(account.name), u"Name", maxNameLength);
    // The kind must be one of these exact lowercase codes.
    code(account.kind, u"account kind", {u"cash", u"bank", u"upi", u"wallet"});
    figure(account.openingBalance, u"Opening balance");
}

} // namespace checks
