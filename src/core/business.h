#pragma once

#include "core/constants.h"
#include "core/models.h"

#include <QString>

#include <limits>
#include <optional>
#include <type_traits>

class Row;

// The profile of one shop (a row of businesses) with its settings object. Build it with designated
// initialisers; a business not yet stored has an empty id. Copy it through toMap and fromRow.
struct Business {
    QString id{};
    QString name{};
    std::optional<QString> phone{};
    std::optional<QString> email{};
    std::optional<QString> gstin{};
    QString gstType = QStringLiteral("regular"); // "regular", "composition" or "none"
    std::optional<QString> stateCode{};
    std::optional<QString> address{};
    std::optional<QString> city{};
    std::optional<QString> pincode{};
    std::optional<QString> pan{};
    std::optional<QString> category{};
    std::optional<QString> logoPath{};
    std::optional<QString> signaturePath{};
    std::optional<QString> upiId{};
    std::optional<QString> bankName{};
    std::optional<QString> bankAccount{};
    std::optional<QString> bankIfsc{};
    std::optional<QString> bankBranch{};
    std::optional<QString> accountHolder{};
    JsonMap settings{};

    // Throws TypeError when id or name is not a text or another text column holds something else.
    // An unreadable settings text gives an empty settings map.
    [[nodiscard]] static Business fromRow(const Row& row);
    // All 21 columns, id included even when empty; settings as JSON text.
    [[nodiscard]] Row toMap() const;

    // Registered for GST ("regular" or "composition").
    [[nodiscard]] bool isGst() const { return gstType != u"none"; }
    [[nodiscard]] bool isComposition() const { return gstType == u"composition"; }
    // Address, city and pincode that are not blank, as they stand, joined by ", ".
    [[nodiscard]] QString fullAddress() const;
    // The number prefix of a document type: setting "prefix_" + code, else the type's default.
    [[nodiscard]] QString prefixFor(DocType type) const;

    // The typed read of one setting: the stored value when it has the default's JSON type, else the
    // default. A real default also takes any stored number; an integer default takes only a JSON
    // integer (not 2.0); a boolean default only a JSON boolean; a text default only a text.
    template <class T>
        requires std::is_arithmetic_v<T>
    [[nodiscard]] T get(const QString& key, T fallback) const;
    [[nodiscard]] QString get(const QString& key, const QString& fallback) const;

    [[nodiscard]] qint64 accentColor() const { return get(QStringLiteral("accent_color"), qint64(0xFF3D3BF3)); }
    [[nodiscard]] QString invoiceTheme() const { return get(QStringLiteral("invoice_theme"), QStringLiteral("modern")); }
    [[nodiscard]] QString paperSize() const { return get(QStringLiteral("paper_size"), QStringLiteral("A4")); }
    [[nodiscard]] QString billCopyLabel() const;
    [[nodiscard]] QString terms() const;
    [[nodiscard]] QString footerNote() const;
    [[nodiscard]] bool showHsn() const { return get(QStringLiteral("show_hsn"), true); }
    [[nodiscard]] bool showMrp() const { return get(QStringLiteral("show_mrp"), false); }
    [[nodiscard]] bool showDiscountCol() const { return get(QStringLiteral("show_discount_col"), true); }
    [[nodiscard]] bool showBatch() const { return get(QStringLiteral("show_batch"), false); }
    [[nodiscard]] bool showUpiQr() const { return get(QStringLiteral("show_upi_qr"), true); }
    [[nodiscard]] bool showBankDetails() const { return get(QStringLiteral("show_bank"), true); }
    [[nodiscard]] bool showSignature() const { return get(QStringLiteral("show_signature"), true); }
    [[nodiscard]] bool roundOff() const { return get(QStringLiteral("round_off"), true); }
    [[nodiscard]] bool defaultInclusive() const { return get(QStringLiteral("default_incl_tax"), true); }
    [[nodiscard]] bool enableWholesale() const { return get(QStringLiteral("enable_wholesale"), true); }
    [[nodiscard]] bool allowNegativeStock() const { return get(QStringLiteral("allow_negative_stock"), true); }
    [[nodiscard]] bool challanReducesStock() const { return get(QStringLiteral("challan_reduces_stock"), true); }
    [[nodiscard]] bool enableBatch() const { return get(QStringLiteral("enable_batch"), false); }
    [[nodiscard]] bool enableSerial() const { return get(QStringLiteral("enable_serial"), false); }
    [[nodiscard]] bool enableGodowns() const { return get(QStringLiteral("enable_godowns"), false); }
    [[nodiscard]] double loyaltyEarnPct() const { return get(QStringLiteral("loyalty_earn_pct"), 0.0); }
    [[nodiscard]] double loyaltyPointValue() const { return get(QStringLiteral("loyalty_point_value"), 1.0); }
};

template <class T>
    requires std::is_arithmetic_v<T>
T Business::get(const QString& key, T fallback) const
{
    const QVariant v = settings.value(key);
    if constexpr (std::is_same_v<T, bool>) {
        return v.typeId() == QMetaType::Bool ? v.toBool() : fallback;
    } else if constexpr (std::is_integral_v<T>) {
        if (v.typeId() != QMetaType::LongLong)
            return fallback;
        const qint64 n = v.toLongLong();
        if (n < qint64(std::numeric_limits<T>::min()) || (n > 0 && quint64(n) > quint64(std::numeric_limits<T>::max())))
            return fallback;
        return T(n);
    } else {
        return v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Double ? T(v.toDouble()) : fallback;
    }
}
