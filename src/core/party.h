#pragma once

#include <QString>

#include <optional>

class Row;

// A customer or supplier of a business (a row of parties). Build it with designated initialisers;
// businessId, name, phone and stateCode are the fields a caller must think about.
// balance and loyaltyPoints are read-time sums from the party queries and are never stored.
struct Party {
    QString id{};
    QString businessId{};
    QString name{};
    QString type = QStringLiteral("customer"); // "customer", "supplier" or "both"
    std::optional<QString> phone{};
    std::optional<QString> email{};
    std::optional<QString> gstin{};
    std::optional<QString> pan{};
    std::optional<QString> stateCode{};
    std::optional<QString> billingAddress{};
    std::optional<QString> shippingAddress{};
    std::optional<QString> city{};
    std::optional<QString> pincode{};
    double openingBalance = 0;            // positive: the party owes the business
    std::optional<QString> openingDate{};   // "yyyy-MM-dd"
    double creditLimit = 0;               // 0: no limit
    int creditDays = 0;
    QString priceTier = QStringLiteral("sale"); // "sale", "wholesale" or "mrp"
    std::optional<QString> groupName{};
    std::optional<QString> notes{};
    double loyaltyPoints = 0;
    double balance = 0;

    // From a parties row or a party query row (with the summed columns balance and points).
    // Throws TypeError on a missing id, business_id or name, a non-text text column, a non-integer
    // credit_days or a non-number number column.
    [[nodiscard]] static Party fromRow(const Row& row);
    // The stored columns; id only when not empty; never balance nor loyalty points.
    [[nodiscard]] Row toMap() const;

    [[nodiscard]] bool isCustomer() const { return type == u"customer" || type == u"both"; }
    [[nodiscard]] bool isSupplier() const { return type == u"supplier" || type == u"both"; }
};
