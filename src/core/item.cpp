/*
 * Converts rows of items to Item values and back, and answers price and low-stock questions from
 * an Item's own fields. fromRow reads each column through the models helpers: required text
 * throws, optional text stays null, and type and unit fall back to "product" and "PCS". toMap
 * writes the stored columns back, so a row read from an item query loses its summed stock on the
 * way. priceFor and isLow read only the fields and never touch the database.
 */
#include "core/item.h"

#include "core/db.h"
#include "core/models.h"

Item Item::fromRow(const Row& row)
{
    using namespace models;
    // is_active is read on its own so that a null column can be told apart from false and read as
    // true, unlike the other boolean columns, which go straight to b.
    const QVariant active = row.value(u"is_active");
    return Item{
        .id = requiredText(row, u"id"),
        .businessId = requiredText(row, u"business_id"),
        .name = requiredText(row, u"name"),
        .type = textOr(row, u"type", QStringLiteral("product")),
        .code = optionalText(row, u"code"),
        .barcode = optionalText(row, u"barcode"),
        .hsn = optionalText(row, u"hsn"),
        .category = optionalText(row, u"category"),
        .brand = optionalText(row, u"brand"),
        .unit = textOr(row, u"unit", QStringLiteral("PCS")),
        .altUnit = optionalText(row, u"alt_unit"),
        .altFactor = real(row, u"alt_factor"),
        .salePrice = real(row, u"sale_price"),
        .purchasePrice = real(row, u"purchase_price"),
        .mrp = real(row, u"mrp"),
        .wholesalePrice = real(row, u"wholesale_price"),
        .wholesaleMinQty = real(row, u"wholesale_min_qty"),
        .taxRate = real(row, u"tax_rate"),
        .cessRate = real(row, u"cess_rate"),
        .priceInclTax = b(row.value(u"price_incl_tax")),
        .purchaseInclTax = b(row.value(u"purchase_incl_tax")),
        .lowStock = real(row, u"low_stock"),
        .trackStock = b(row.value(u"track_stock")),
        .trackBatch = b(row.value(u"track_batch")),
        .trackSerial = b(row.value(u"track_serial")),
        .avgCost = real(row, u"avg_cost"),
        .description = optionalText(row, u"description"),
        .imagePath = optionalText(row, u"image_path"),
        .isActive = isNull(active) ? true : b(active),
        .components = optionalText(row, u"components"),
        .stock = real(row, u"stock"),
    };
}

Row Item::toMap() const
{
    using models::nullable;
    return models::rowWithId(id, {
        {QStringLiteral("business_id"), businessId},
        {QStringLiteral("name"), name},
        {QStringLiteral("type"), type},
        {QStringLiteral("code"), nullable(code)},
        {QStringLiteral("barcode"), nullable(barcode)},
        {QStringLiteral("hsn"), nullable(hsn)},
        {QStringLiteral("category"), nullable(category)},
        {QStringLiteral("brand"), nullable(brand)},
        {QStringLiteral("unit"), unit},
        {QStringLiteral("alt_unit"), nullable(altUnit)},
        {QStringLiteral("alt_factor"), altFactor},
        {QStringLiteral("sale_price"), salePrice},
        {QStringLiteral("purchase_price"), purchasePrice},
        {QStringLiteral("mrp"), mrp},
        {QStringLiteral("wholesale_price"), wholesalePrice},
        {QStringLiteral("wholesale_min_qty"), wholesaleMinQty},
        {QStringLiteral("tax_rate"), taxRate},
        {QStringLiteral("cess_rate"), cessRate},
        {QStringLiteral("price_incl_tax"), priceInclTax},
        {QStringLiteral("purchase_incl_tax"), purchaseInclTax},
        {QStringLiteral("low_stock"), lowStock},
        {QStringLiteral("track_stock"), trackStock},
        {QStringLiteral("track_batch"), trackBatch},
        {QStringLiteral("track_serial"), trackSerial},
        {QStringLiteral("avg_cost"), avgCost},
        {QStringLiteral("description"), nullable(description)},
        {QStringLiteral("image_path"), nullable(imagePath)},
        {QStringLiteral("is_active"), isActive},
        {QStringLiteral("components"), nullable(components)},
    });
}

// A tier's own price wins at any quantity. A tier price of 0 falls through to the quantity rule.
// Example with wholesalePrice 90, wholesaleMinQty 10 and salePrice 100: tier "retail" at qty 12
// gives 90 and at qty 9 gives 100; tier "mrp" with mrp 0 at qty 5 gives 100.
double Item::priceFor(const QString& tier, double qty) const
{
    if (tier == u"wholesale" && wholesalePrice > 0)
        return wholesalePrice;
    if (tier == u"mrp" && mrp > 0)
        return mrp;
    if (wholesalePrice > 0 && wholesaleMinQty > 0 && qty >= wholesaleMinQty)
        return wholesalePrice;
    return salePrice;
}

bool Item::isLow() const
{
    // The negated comparison makes stock equal to the threshold count as low (stock 5 with
    // lowStock 5 gives true), and a NaN stock counts as low too. A service is never low, whatever
    // its stock.
    return trackStock && type != u"service" && !(stock > lowStock);
}
