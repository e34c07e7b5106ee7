#pragma once

#include <QString>

#include <optional>

class Row;

// A product or service of a business (a row of items). Build it with designated initialisers;
// businessId, name and taxRate are the fields a caller must give. stock is the read-time sum from
// the item queries and is never stored.
struct Item {
    QString id{};
    QString businessId{};
    QString name{};
    QString type = QStringLiteral("product"); // "product" or "service"
    std::optional<QString> code{};
    std::optional<QString> barcode{};
    std::optional<QString> hsn{};
    std::optional<QString> category{};
    std::optional<QString> brand{};
    QString unit = QStringLiteral("PCS");
    std::optional<QString> altUnit{};
    double altFactor = 0;        // units in one altUnit; 0: no second unit
    double salePrice = 0;
    double purchasePrice = 0;
    double mrp = 0;
    double wholesalePrice = 0;   // 0: none
    double wholesaleMinQty = 0;  // quantity from which everyone pays the wholesale price; 0: never
    double taxRate = 0;
    double cessRate = 0;
    bool priceInclTax = true;
    bool purchaseInclTax = false;
    double lowStock = 0;
    bool trackStock = true;
    bool trackBatch = false;
    bool trackSerial = false;
    double avgCost = 0;
    std::optional<QString> description{};
    std::optional<QString> imagePath{};
    bool isActive = true;
    // A kit's components: JSON array of {"item_id": text, "qty": number}, or null.
    std::optional<QString> components{};
    double stock = 0;

    // From an items row or an item query row (with the summed column stock). Boolean columns that
    // are null read as false, except is_active, which reads as true. Throws TypeError on a missing
    // id, business_id or name, a non-text text column or a non-number number column.
    [[nodiscard]] static Item fromRow(const Row& row);
    // The stored columns; id only when not empty; booleans as booleans; never stock.
    [[nodiscard]] Row toMap() const;

    // The unit price for a party's price tier and a quantity: the tier's own price when it has one,
    // else the wholesale price from its minimum quantity, else the sale price.
    [[nodiscard]] double priceFor(const QString& tier, double qty) const;
    // Stock at or below the threshold, for a stock-tracked product.
    [[nodiscard]] bool isLow() const;
};
