#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

// One of the nine kinds of business document. The enumerators keep a fixed order (their index is
// used elsewhere); the stored form is code(). DocType converts to and from its enumerator, so
// `DocType t = DocType::sale;`, `t == DocType::purchase` and `switch (t)` all work.
class DocType {
public:
    enum Value : std::uint8_t {
        sale,
        saleReturn,
        quotation,
        proforma,
        saleOrder,
        challan,
        purchase,
        purchaseReturn,
        purchaseOrder,
    };
    static constexpr int count = 9;

    constexpr DocType(Value value) noexcept : v_(value) {}
    constexpr operator Value() const noexcept { return v_; }

    [[nodiscard]] constexpr int index() const noexcept { return v_; }
    // The code stored in documents.type and used in "prefix_" settings keys and links.
    [[nodiscard]] QString code() const;
    // The long English label ("Sales Invoice"); screens translate it.
    [[nodiscard]] QString label() const;
    // The default number prefix ("INV").
    [[nodiscard]] QString prefix() const;
    // Customer side: names a customer, lists under sales, may be saved without a party.
    [[nodiscard]] bool isSales() const;
    // The compact name used beside document numbers ("Invoice", "Credit Note").
    [[nodiscard]] QString shortLabel() const;
    // Sign (-1, 0, +1) with which a posted line's quantity moves stock.
    [[nodiscard]] int stockEffect() const;
    // Changes party balances and takes payments (sales, purchases and their returns).
    [[nodiscard]] bool isLedger() const;
    // Can be converted into another document.
    [[nodiscard]] bool canConvert() const;
    [[nodiscard]] bool isReturn() const;
    // "DocType." followed by the enumerator's name ("DocType.saleReturn").
    [[nodiscard]] QString toString() const;

    // The type whose code equals the text exactly (case-sensitive, untrimmed); throws TypeError
    // for any other text.
    [[nodiscard]] static DocType of(QStringView code);
    // The same for a code read as bytes (every code is ASCII), without making a text of it.
    [[nodiscard]] static DocType of(QLatin1StringView code);
    // All nine types in index order.
    [[nodiscard]] static constexpr std::array<DocType, count> values()
    {
        return {sale, saleReturn, quotation, proforma, saleOrder, challan, purchase, purchaseReturn, purchaseOrder};
    }

private:
    Value v_;
};

// The fixed GST vocabularies: state codes, rates, payment modes, units and GSTIN validation.
namespace constants {

struct StateEntry {
    QStringView code;
    QStringView name;
};

struct UnitEntry {
    QStringView unit;
    QStringView uqc;
};

// The GST state codes in the order of every state picker (25 and 28 do not exist; 97 before 96).
inline constexpr std::array<StateEntry, 38> stateCodes{{
    {u"01", u"Jammu and Kashmir"},
    {u"02", u"Himachal Pradesh"},
    {u"03", u"Punjab"},
    {u"04", u"Chandigarh"},
    {u"05", u"Uttarakhand"},
    {u"06", u"Haryana"},
    {u"07", u"Delhi"},
    {u"08", u"Rajasthan"},
    {u"09", u"Uttar Pradesh"},
    {u"10", u"Bihar"},
    {u"11", u"Sikkim"},
    {u"12", u"Arunachal Pradesh"},
    {u"13", u"Nagaland"},
    {u"14", u"Manipur"},
    {u"15", u"Mizoram"},
    {u"16", u"Tripura"},
    {u"17", u"Meghalaya"},
    {u"18", u"Assam"},
    {u"19", u"West Bengal"},
    {u"20", u"Jharkhand"},
    {u"21", u"Odisha"},
    {u"22", u"Chhattisgarh"},
    {u"23", u"Madhya Pradesh"},
    {u"24", u"Gujarat"},
    {u"26", u"Dadra and Nagar Haveli and Daman and Diu"},
    {u"27", u"Maharashtra"},
    {u"29", u"Karnataka"},
    {u"30", u"Goa"},
    {u"31", u"Lakshadweep"},
    {u"32", u"Kerala"},
    {u"33", u"Tamil Nadu"},
    {u"34", u"Puducherry"},
    {u"35", u"Andaman and Nicobar Islands"},
    {u"36", u"Telangana"},
    {u"37", u"Andhra Pradesh"},
    {u"38", u"Ladakh"},
    {u"97", u"Other Territory"},
    {u"96", u"Other Country"},
}};

// The GST rates offered by every rate picker, in order.
inline constexpr std::array<double, 13> gstRates{0, 0.1, 0.25, 1, 1.5, 3, 5, 6, 7.5, 12, 18, 28, 40};

// Payment mode codes in order; "credit" means unpaid and never becomes a payment row.
inline constexpr std::array<QStringView, 7> paymentModes{u"cash", u"upi", u"card", u"bank", u"cheque", u"wallet", u"credit"};

// Unit codes, in the order of every unit picker, with the GST unit-quantity code each reports as.
inline constexpr std::array<UnitEntry, 33> uqcByUnit{{
    {u"PCS", u"PCS"}, {u"NOS", u"NOS"}, {u"BOX", u"BOX"}, {u"KGS", u"KGS"}, {u"GMS", u"GMS"},
    {u"LTR", u"LTR"}, {u"MLT", u"MLT"}, {u"MTR", u"MTR"}, {u"CMS", u"CMS"}, {u"DOZ", u"DOZ"},
    {u"PAC", u"PAC"}, {u"BAG", u"BAG"}, {u"BTL", u"BTL"}, {u"CAN", u"CAN"}, {u"CTN", u"CTN"},
    {u"SET", u"SET"}, {u"PRS", u"PRS"}, {u"ROL", u"ROL"}, {u"SQF", u"SQF"}, {u"SQM", u"SQM"},
    {u"TON", u"TON"}, {u"QTL", u"QTL"}, {u"BDL", u"BDL"}, {u"TBS", u"TBS"}, {u"UNT", u"UNT"},
    {u"GRS", u"GRS"}, {u"YDS", u"YDS"},
    {u"FT", u"OTH"}, {u"HRS", u"OTH"}, {u"DAY", u"OTH"}, {u"STRIP", u"OTH"}, {u"PLATE", u"OTH"},
    {u"OTH", u"OTH"},
}};

// The UQC of a unit code of uqcByUnit; no value for any other text.
[[nodiscard]] std::optional<QString> uqcFor(QStringView unit);

// The state's name; the empty text for an empty or unknown code.
[[nodiscard]] QString stateName(QStringView code);
[[nodiscard]] QString stateName(const std::optional<QString>& code);
// "09-Uttar Pradesh"; the empty text for an empty or absent code; "99-" for an unknown one.
[[nodiscard]] QString stateLabel(QStringView code);
[[nodiscard]] QString stateLabel(const std::optional<QString>& code);
// The first two characters when they are a code of stateCodes; no value otherwise. No trimming.
[[nodiscard]] std::optional<QString> stateFromGstin(QStringView gstin);
[[nodiscard]] std::optional<QString> stateFromGstin(const std::optional<QString>& gstin);
// True for a well-formed GSTIN (after trimming and upper-casing) whose check character is right.
[[nodiscard]] bool isValidGstin(QStringView text);
// The English label of a payment mode code ("Bank transfer" for "bank"); other texts unchanged.
[[nodiscard]] QString modeLabel(const QString& mode);

} // namespace constants
