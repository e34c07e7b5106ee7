/*
 * Checks the fixed business tables and their lookups: each document type's codes, labels, prefix,
 * stock effect and flags; exact-match parsing of type codes; the state-code table and reading a
 * state from the start of a GSTIN; GSTIN validation with the fault it reports; payment-mode
 * labels; and the GST rate list and unit-to-UQC map. Expected values are literals, so an edit to
 * any table must be mirrored here.
 */
#include "core/constants.h"
#include "core/gstin.h"
#include "core/errors.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

// One expected row per document type, its fields in the order the accessors are checked below.
struct TypeCase {
    DocType type;
    const char16_t* code;
    const char16_t* label;
    const char16_t* prefix;
    bool isSales;
    const char16_t* shortLabel;
    int stockEffect;
    bool isLedger;
    bool canConvert;
    bool isReturn;
    const char16_t* text;
};

// Rows follow DocType::values() order, since row i is paired with index i. Stock effect is -1 for
// sale, challan and purchase return, +1 for sale return and purchase, and 0 otherwise; the four
// invoice and return types are the ledger types, and exactly the other five can convert.
const std::vector<TypeCase> typeCases = {
    {DocType::sale, u"sale", u"Sales Invoice", u"INV", true, u"Invoice", -1, true, false, false, u"DocType.sale"},
    {DocType::saleReturn, u"sale_return", u"Sales Return / Credit Note", u"CN", true, u"Credit Note", 1, true, false,
     true, u"DocType.saleReturn"},
    {DocType::quotation, u"quotation", u"Quotation / Estimate", u"QT", true, u"Quotation", 0, false, true, false,
     u"DocType.quotation"},
    {DocType::proforma, u"proforma", u"Proforma Invoice", u"PI", true, u"Proforma", 0, false, true, false,
     u"DocType.proforma"},
    {DocType::saleOrder, u"sale_order", u"Sales Order", u"SO", true, u"Sales Order", 0, false, true, false,
     u"DocType.saleOrder"},
    {DocType::challan, u"delivery_challan", u"Delivery Challan", u"DC", true, u"Challan", -1, false, true, false,
     u"DocType.challan"},
    {DocType::purchase, u"purchase", u"Purchase Bill", u"PUR", false, u"Purchase", 1, true, false, false,
     u"DocType.purchase"},
    {DocType::purchaseReturn, u"purchase_return", u"Purchase Return / Debit Note", u"DN", false, u"Debit Note", -1,
     true, false, true, u"DocType.purchaseReturn"},
    {DocType::purchaseOrder, u"purchase_order", u"Purchase Order", u"PO", false, u"Purchase Order", 0, false, true,
     false, u"DocType.purchaseOrder"},
};

} // namespace

TEST(DocTypeTest, EveryTypeCarriesItsCodesLabelsAndEffects)
{
    // A DocType added without a row here fails at once, before any index is compared.
    ASSERT_EQ(DocType::values().size(), typeCases.size());
    for (std::size_t i = 0; i < typeCases.size(); ++i) {
        const TypeCase& c = typeCases[i];
        SCOPED_TRACE(QString::fromUtf16(c.code).toStdString());
        EXPECT_EQ(c.type.index(), int(i));
        EXPECT_EQ(DocType::values()[i], c.type);
        EXPECT_EQ(c.type.code(), QString::fromUtf16(c.code));
        EXPECT_EQ(c.type.label(), QString::fromUtf16(c.label));
        EXPECT_EQ(c.type.prefix(), QString::fromUtf16(c.prefix));
        EXPECT_EQ(c.type.isSales(), c.isSales);
        EXPECT_EQ(c.type.shortLabel(), QString::fromUtf16(c.shortLabel));
        EXPECT_EQ(c.type.stockEffect(), c.stockEffect);
        EXPECT_EQ(c.type.isLedger(), c.isLedger);
        EXPECT_EQ(c.type.canConvert(), c.canConvert);
        EXPECT_EQ(c.type.isReturn(), c.isReturn);
        EXPECT_EQ(c.type.toString(), QString::fromUtf16(c.text));
        // Lookup by code must round-trip through both the QString and the Latin-1 overloads.
        EXPECT_EQ(DocType::of(c.type.code()), c.type);
        EXPECT_EQ(DocType::of(QLatin1StringView(c.type.code().toLatin1())), c.type);
    }
}

TEST(DocTypeTest, OfMatchesTheCodeExactly)
{
    EXPECT_EQ(DocType::of(u"delivery_challan"), DocType::challan);
    // Codes are matched as stored: no trimming, no case folding, neither the short form nor the
    // enumerator name is accepted, and an empty code throws TypeError too.
    for (const char16_t* bad : {u"challan", u"Sale", u" sale", u"sale ", u"", u"saleReturn"}) {
        SCOPED_TRACE(QString::fromUtf16(bad).toStdString());
        EXPECT_THROW((void)DocType::of(bad), TypeError);
        EXPECT_THROW((void)DocType::of(QLatin1StringView(QString::fromUtf16(bad).toLatin1())), TypeError);
    }
}

TEST(ConstantsTest, StateTableKeepsPickerOrderWithoutTwentyFiveAndTwentyEight)
{
    // The table is in picker order, not numeric: with 25 and 28 absent, 26 sits at index 24, and
    // the last two entries are 97 then 96.
    ASSERT_EQ(constants::stateCodes.size(), 38u);
    EXPECT_EQ(constants::stateCodes.front().code, u"01");
    EXPECT_EQ(constants::stateCodes[24].code, u"26");
    EXPECT_EQ(constants::stateCodes[36].code, u"97");
    EXPECT_EQ(constants::stateCodes[37].code, u"96");
    // A set catches duplicate codes, which the size check alone would miss.
    std::set<QString> codes;
    for (const auto& s : constants::stateCodes)
        codes.insert(s.code.toString());
    EXPECT_EQ(codes.size(), 38u);
    EXPECT_EQ(codes.count(QStringLiteral("25")), 0u);
    EXPECT_EQ(codes.count(QStringLiteral("28")), 0u);
}

TEST(ConstantsTest, StateNamesAndLabels)
{
    EXPECT_EQ(constants::stateName(u"09"), QStringLiteral("Uttar Pradesh"));
    EXPECT_EQ(constants::stateName(u"26"), QStringLiteral("Dadra and Nagar Haveli and Daman and Diu"));
    // An unknown or absent code has no name; stateLabel still prefixes an unknown code, giving
    // 99-, but returns empty for an empty or absent one.
    EXPECT_EQ(constants::stateName(u"99"), QString());
    EXPECT_EQ(constants::stateName(std::optional<QString>()), QString());

    EXPECT_EQ(constants::stateLabel(u"09"), QStringLiteral("09-Uttar Pradesh"));
    EXPECT_EQ(constants::stateLabel(u"96"), QStringLiteral("96-Other Country"));
    EXPECT_EQ(constants::stateLabel(u"99"), QStringLiteral("99-"));
    EXPECT_EQ(constants::stateLabel(u""), QString());
    EXPECT_EQ(constants::stateLabel(std::optional<QString>()), QString());
}

TEST(ConstantsTest, StateFromGstinReadsOnlyKnownLeadingCodes)
{
    struct Case {
        std::optional<QString> input;
        std::optional<QString> expected;
    };
    // Only the leading two characters are read and they must be a known state code, so 07 alone
    // passes, a single digit does not, 25 and 28 are refused and a leading space is not trimmed,
    // unlike in GSTIN validation.
    const std::vector<Case> cases = {
        {QStringLiteral("27AAPFU0939F1ZV"), QStringLiteral("27")},
        {QStringLiteral("07"), QStringLiteral("07")},
        {QStringLiteral("0"), std::nullopt},
        {QString(), std::nullopt},
        {std::nullopt, std::nullopt},
        {QStringLiteral("25AAPFU0939F1ZV"), std::nullopt},
        {QStringLiteral("28AAPFU0939F1ZV"), std::nullopt},
        {QStringLiteral(" 27AAPFU0939F1ZV"), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input.value_or(QStringLiteral("<absent>")).toStdString());
        EXPECT_EQ(constants::stateFromGstin(c.input), c.expected);
    }
}

TEST(ConstantsTest, GstinValidationChecksShapeAndCheckCharacter)
{
    using F = constants::GstinFault;
    struct Case {
        const char16_t* gstin;
        F fault; // what is wrong, which says whether it is valid
    };
    // Length is judged after trimming, so 2AAAPFU0939F1ZV, fifteen characters with its letters
    // shifted, is a form fault rather than a length fault.
    const std::vector<Case> cases = {
        {u"27AAPFU0939F1ZV", F::none},
        {u"29AABCT1332L1ZA", F::none},
        {u"  27aapfu0939f1zv \t", F::none},   // trimmed and upper-cased first
        {u"27AAPFU0939F1ZW", F::check},       // wrong check character
        {u"27AAPFU0939F1YV", F::form},        // 14th character must be Z
        {u"27AAPFU0939F0ZV", F::form},        // 13th character may not be 0
        {u"2712345093901ZV", F::form},        // digits where the PAN has letters
        {u"27AAPFU0939F1Z", F::length},       // too short
        {u"27AAPFU0939F1ZVX", F::length},     // too long
        {u"2AAAPFU0939F1ZV", F::form},
        {u"", F::length},
        // The demo business and its parties: right shape, wrong check character.
        {u"09AAACS1234A1Z5", F::check},
        {u"09AABCM5678B1Z2", F::check},
        {u"07AAACC9012C1Z9", F::check},
        {u"09AAECC3456D1Z1", F::check},
        {u"09AAACM7890E1Z4", F::check},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.gstin).toStdString());
        // Validity is exactly the absence of a fault, so the two functions must agree on every
        // input.
        EXPECT_EQ(constants::isValidGstin(c.gstin), c.fault == F::none);
        EXPECT_EQ(constants::gstinFault(c.gstin), c.fault);
    }
}

TEST(ConstantsTest, ModeLabels)
{
    // Known modes map to display labels; a mode outside the list, such as neft, comes back
    // unchanged.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("cash"), QStringLiteral("Cash")},
        {QStringLiteral("upi"), QStringLiteral("UPI")},
        {QStringLiteral("card"), QStringLiteral("Card")},
        {QStringLiteral("bank"), QStringLiteral("Bank transfer")},
        {QStringLiteral("cheque"), QStringLiteral("Cheque")},
        {QStringLiteral("wallet"), QStringLiteral("Wallet")},
        {QStringLiteral("credit"), QStringLiteral("Credit (unpaid)")},
        {QStringLiteral("neft"), QStringLiteral("neft")},
        {QStringLiteral("Cash"), QStringLiteral("Cash")},
    };
    for (const auto& [mode, label] : cases)
        EXPECT_EQ(constants::modeLabel(mode), label);
    ASSERT_EQ(constants::paymentModes.size(), 7u);
    EXPECT_EQ(constants::paymentModes.front(), u"cash");
    EXPECT_EQ(constants::paymentModes.back(), u"credit");
}

TEST(ConstantsTest, GstRatesAndUnits)
{
    const auto& rates = constants::gstRates;
    // Thirteen rates in ascending order, topped by 40 and including fractional rates.
    ASSERT_EQ(rates.size(), 13u);
    EXPECT_TRUE(std::is_sorted(rates.begin(), rates.end()));
    EXPECT_EQ(rates.back(), 40.0);
    for (const double r : {0.1, 0.25, 1.5, 6.0, 7.5, 5.0, 12.0, 18.0, 28.0})
        EXPECT_NE(std::find(rates.begin(), rates.end(), r), rates.end()) << r;

    // 33 units map to UQCs, six of them to OTH; uqcFor matches the unit's case exactly, so kgs
    // finds nothing.
    ASSERT_EQ(constants::uqcByUnit.size(), 33u);
    const auto others = std::count_if(constants::uqcByUnit.begin(), constants::uqcByUnit.end(),
                                      [](const auto& e) { return e.uqc == u"OTH"; });
    EXPECT_EQ(others, 6);
    EXPECT_EQ(constants::uqcByUnit.front().unit, u"PCS");
    EXPECT_EQ(constants::uqcFor(u"STRIP"), QStringLiteral("OTH"));
    EXPECT_EQ(constants::uqcFor(u"KGS"), QStringLiteral("KGS"));
    EXPECT_EQ(constants::uqcFor(u"kgs"), std::nullopt);
}
