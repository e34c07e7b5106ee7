/*
 * Converts a Party to and from the generic Row used by the database layer. fromRow reads each
 * column through the models helpers, and toMap writes the stored columns back through rowWithId,
 * passing each optional field through nullable. The two mirror each other except for loyalty
 * points and balance, which fromRow reads but toMap never writes.
 */
#include "core/party.h"

#include "core/db.h"
#include "core/models.h"

Party Party::fromRow(const Row& row)
{
    using namespace models;
    // Party queries add the summed points; a plain row only has the stored (never written) column.
    const QStringView pointsColumn = isNull(row.value(u"points")) ? u"loyalty_points" : u"points";
    // Example: a party query row with points = 40 and loyalty_points = 0 gives loyaltyPoints 40. A
    // plain parties row, whose points value is null, takes loyaltyPoints from loyalty_points
    // instead.
    return Party{
        .id = requiredText(row, u"id"),
        .businessId = requiredText(row, u"business_id"),
        .name = requiredText(row, u"name"),
        .type = textOr(row, u"type", QStringLiteral("customer")),
        .phone = optionalText(row, u"phone"),
        .email = optionalText(row, u"email"),
        .gstin = optionalText(row, u"gstin"),
        .pan = optionalText(row, u"pan"),
        .stateCode = optionalText(row, u"state_code"),
        .billingAddress = optionalText(row, u"billing_address"),
        .shippingAddress = optionalText(row, u"shipping_address"),
        .city = optionalText(row, u"city"),
        .pincode = optionalText(row, u"pincode"),
        .openingBalance = real(row, u"opening_balance"),
        .openingDate = optionalText(row, u"opening_date"),
        .creditLimit = real(row, u"credit_limit"),
        .creditDays = int(integerOr(row, u"credit_days", 0)),
        .priceTier = textOr(row, u"price_tier", QStringLiteral("sale")),
        .groupName = optionalText(row, u"group_name"),
        .notes = optionalText(row, u"notes"),
        .loyaltyPoints = real(row, pointsColumn),
        .balance = real(row, u"balance"),
    };
}

Row Party::toMap() const
{
    using models::nullable;
    // loyalty_points is left out even though the parties table has that column. loyaltyPoints may
    // hold the summed read-time figure, so writing it back here would store a sum over the column.
    return models::rowWithId(id, {
        {QStringLiteral("business_id"), businessId},
        {QStringLiteral("name"), name},
        {QStringLiteral("type"), type},
        {QStringLiteral("phone"), nullable(phone)},
        {QStringLiteral("email"), nullable(email)},
        {QStringLiteral("gstin"), nullable(gstin)},
        {QStringLiteral("pan"), nullable(pan)},
        {QStringLiteral("state_code"), nullable(stateCode)},
        {QStringLiteral("billing_address"), nullable(billingAddress)},
        {QStringLiteral("shipping_address"), nullable(shippingAddress)},
        {QStringLiteral("city"), nullable(city)},
        {QStringLiteral("pincode"), nullable(pincode)},
        {QStringLiteral("opening_balance"), openingBalance},
        {QStringLiteral("opening_date"), nullable(openingDate)},
        {QStringLiteral("credit_limit"), creditLimit},
        {QStringLiteral("credit_days"), creditDays},
        {QStringLiteral("price_tier"), priceTier},
        {QStringLiteral("group_name"), nullable(groupName)},
        {QStringLiteral("notes"), nullable(notes)},
    });
}
