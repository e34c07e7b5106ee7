/*
 * Tests the party entry form: the per-field checks run on save, how a GSTIN picks the state and
 * fills the PAN, how the opening balance's sign follows the "they owe me" direction and the party
 * type, and the round trip between a form and a stored Party. It also tests the static helpers for
 * price tiers, GST visibility and group suggestions. Each test builds a fresh form with newForm
 * and edits its public fields directly. It then reads a check method, the form's fields, or the
 * Party that party() returns. The fixed date today goes to every form, so opening dates can be
 * predicted.
 */
#include "features/parties/party_form.h"

#include "core/business.h"
#include "data/repo.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

namespace {

using parties::PartyForm;

// Fixed reference date handed to every form. RecordAndRoundTrip expects it back as the opening
// date "2025-06-15", and as the date used when a stored opening date cannot be read.
const QDate today(2025, 6, 15);

// The business's state code is 09, so the tests can tell the business's own state from one picked
// through a GSTIN (27). The type and "Asha" are passed to forNew as given.
PartyForm newForm(const QString& type = {})
{
    Business b;
    b.stateCode = QStringLiteral("09");
    return PartyForm::forNew(type, QStringLiteral("Asha"), b, today);
}

TEST(PartyForm, ChecksOnSave)
{
    // Each case applies one edit to a fresh form and names the check method that should report it.
    struct Case {
        const char* name;
        void (*edit)(PartyForm&);
        // Pointer to a const member function returning the error text. It is called through .*
        // below, so one loop covers every field check.
        QString (PartyForm::*check)() const;
        const char* message; // "" when it passes
    };
    // The phone cases bound the accepted digit count: 5 and 14 digits fail, while 10, 12 and 13
    // pass. The 12-digit case shows that a leading +, blanks and a hyphen are not counted. The
    // pincode is trimmed before the check, and one starting with 0 fails.
    const std::vector<Case> cases = {
        {"blank name", [](PartyForm& f) { f.name = QStringLiteral("   "); }, &PartyForm::nameError, "Enter a name"},
        {"empty phone", [](PartyForm& f) { f.phone.clear(); }, &PartyForm::phoneError, ""},
        {"5 digits", [](PartyForm& f) { f.phone = QStringLiteral("98123"); }, &PartyForm::phoneError,
         "Enter a valid phone number"},
        {"10 digits", [](PartyForm& f) { f.phone = QStringLiteral("9812345678"); }, &PartyForm::phoneError, ""},
        {"12 digits with code, blanks and a hyphen", [](PartyForm& f) { f.phone = QStringLiteral("+91 98123-45678"); },
         &PartyForm::phoneError, ""},
        {"13 digits", [](PartyForm& f) { f.phone = QStringLiteral("0091981234567"); }, &PartyForm::phoneError, ""},
        {"14 digits", [](PartyForm& f) { f.phone = QStringLiteral("00919812345678"); }, &PartyForm::phoneError,
         "Enter a valid phone number"},
        {"email", [](PartyForm& f) { f.email = QStringLiteral("a@b.in"); }, &PartyForm::emailError, ""},
        {"email without a dot", [](PartyForm& f) { f.email = QStringLiteral("a@b"); }, &PartyForm::emailError,
         "Enter a valid email"},
        {"email with a blank inside", [](PartyForm& f) { f.email = QStringLiteral("a b@c.in"); },
         &PartyForm::emailError, "Enter a valid email"},
        {"lower-case GSTIN", [](PartyForm& f) { f.gstin = QStringLiteral("27aapfu0939f1zv"); },
         &PartyForm::gstinError, ""},
        {"GSTIN with a wrong check character", [](PartyForm& f) { f.gstin = QStringLiteral("27AAPFU0939F1ZA"); },
         &PartyForm::gstinError, "Invalid GSTIN"},
        {"lower-case PAN", [](PartyForm& f) { f.pan = QStringLiteral("aapfu0939f"); }, &PartyForm::panError, ""},
        {"short PAN", [](PartyForm& f) { f.pan = QStringLiteral("AAPFU0939"); }, &PartyForm::panError,
         "Invalid PAN"},
        {"pincode", [](PartyForm& f) { f.pincode = QStringLiteral(" 226001 "); }, &PartyForm::pincodeError, ""},
        {"pincode starting with 0", [](PartyForm& f) { f.pincode = QStringLiteral("026001"); },
         &PartyForm::pincodeError, "Enter a 6-digit pincode"},
        {"pincode of 5 digits", [](PartyForm& f) { f.pincode = QStringLiteral("22600"); }, &PartyForm::pincodeError,
         "Enter a 6-digit pincode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PartyForm f = newForm();
        c.edit(f);
        // The named check must return exactly the message, or an empty QString when the field
        // passes.
        EXPECT_EQ((f.*c.check)(), QString::fromUtf8(c.message));
        // isValid must agree. A fresh form with only this one edit is valid exactly when no
        // message is expected, so each case also shows that no other field fails by default.
        EXPECT_EQ(f.isValid(), QByteArray(c.message).isEmpty());
    }
}

TEST(PartyForm, GstinPicksTheStateAndFillsAnEmptyPan)
{
    PartyForm f = newForm();
    // Two characters are enough to pick the state, before the rest of the GSTIN is typed.
    f.onGstin(QStringLiteral("27"));
    EXPECT_EQ(f.stateCode, QStringLiteral("27")); // before the GSTIN is complete
    EXPECT_FALSE(f.gstinVerified());
    f.onGstin(QStringLiteral("25"));
    EXPECT_EQ(f.stateCode, QStringLiteral("27")); // no state 25: the state stays
    EXPECT_TRUE(f.pan.isEmpty());

    // A full GSTIN in lower case passes its check and fills the empty PAN with characters 3 to 12,
    // upper-cased: 27aapfu0939f1zv gives AAPFU0939F.
    f.onGstin(QStringLiteral("27aapfu0939f1zv"));
    EXPECT_TRUE(f.gstinVerified());
    EXPECT_EQ(f.pan, QStringLiteral("AAPFU0939F"));

    PartyForm typed = newForm();
    typed.pan = QStringLiteral("ABCDE1234F");
    // A PAN that was already typed is left as it is, even though the GSTIN holds a different one.
    typed.onGstin(QStringLiteral("27AAPFU0939F1ZV"));
    EXPECT_EQ(typed.pan, QStringLiteral("ABCDE1234F"));

    // Stored upper-cased.
    const Party p = f.party(QStringLiteral("b"));
    EXPECT_EQ(p.gstin, QStringLiteral("27AAPFU0939F1ZV"));
    EXPECT_EQ(p.pan, QStringLiteral("AAPFU0939F"));
    EXPECT_EQ(p.stateCode, QStringLiteral("27"));
}

TEST(PartyForm, OpeningBalanceSignAndDirection)
{
    struct Case {
        const char* typed;
        bool theyOweMe;
        double stored;
    };
    // The typed minus sign is dropped. With theyOweMe the amount is stored positive, otherwise
    // negative, so "-500" stores 500 or -500. Grouping commas are removed and the amount rounds to
    // two places (1,250.555 gives 1250.56). Text that is not a number, an empty field, and a minus
    // in the middle ("12-3") all store 0.
    for (const Case& c : {Case{"-500", true, 500}, Case{"-500", false, -500}, Case{"1,250.555", true, 1250.56},
                          Case{"abc", false, 0}, Case{"", true, 0}, Case{"12-3", true, 0}}) {
        SCOPED_TRACE(c.typed);
        PartyForm f = newForm();
        f.openingBalance = QString::fromUtf8(c.typed);
        f.theyOweMe = c.theyOweMe;
        EXPECT_EQ(f.party(QStringLiteral("b")).openingBalance, c.stored);
    }

    // A new supplier owes nothing at first; the direction follows the type until an amount is typed.
    PartyForm s = newForm(QStringLiteral("supplier"));
    EXPECT_FALSE(s.theyOweMe);
    s.setType(QStringLiteral("customer"));
    EXPECT_TRUE(s.theyOweMe);
    // Once an amount is typed, switching back to supplier no longer turns the direction off.
    s.openingBalance = QStringLiteral("300");
    s.setType(QStringLiteral("supplier"));
    EXPECT_TRUE(s.theyOweMe);

    // An edited party keeps its direction whatever the type.
    PartyForm e = PartyForm::fromParty(Party{.id = QStringLiteral("p"), .name = QStringLiteral("X")}, today);
    e.setType(QStringLiteral("supplier"));
    EXPECT_TRUE(e.theyOweMe);
}

TEST(PartyForm, RecordAndRoundTrip)
{
    PartyForm f = newForm(QStringLiteral("both"));
    EXPECT_EQ(f.type, QStringLiteral("both"));
    EXPECT_EQ(f.stateCode, QStringLiteral("09"));
    // Blank-only text becomes no value at all (nullopt), not an empty string.
    f.phone = QStringLiteral("  ");
    f.billingAddress = QStringLiteral(" 12 MG Road ");
    f.shippingAddress = QStringLiteral("elsewhere");
    // The credit limit drops its minus sign and grouping: "-10,000" is stored as 10000.
    f.creditLimit = QStringLiteral("-10,000");
    f.creditDays = QStringLiteral(" 30 ");
    f.group = QStringLiteral(" Retail ");
    Party p = f.party(QStringLiteral("b"));
    // A new form carries no id, so saving it creates a party rather than updating one.
    EXPECT_TRUE(p.id.isEmpty());
    EXPECT_EQ(p.phone, std::nullopt);
    EXPECT_EQ(p.billingAddress, QStringLiteral("12 MG Road"));
    EXPECT_EQ(p.shippingAddress, QStringLiteral("12 MG Road")); // same as billing
    EXPECT_EQ(p.creditLimit, 10000);
    EXPECT_EQ(p.creditDays, 30);
    EXPECT_EQ(p.groupName, QStringLiteral("Retail"));
    EXPECT_EQ(p.openingDate, QStringLiteral("2025-06-15"));

    // With shippingSame still on, an empty billing address leaves shipping unset. Turning it off
    // stores the typed shipping address instead.
    f.billingAddress.clear();
    EXPECT_EQ(f.party(QStringLiteral("b")).shippingAddress, std::nullopt);
    f.shippingSame = false;
    EXPECT_EQ(f.party(QStringLiteral("b")).shippingAddress, QStringLiteral("elsewhere"));

    // A stored party comes back as it was typed: amounts without grouping, 0 as an empty input.
    p.id = QStringLiteral("p-1");
    p.openingBalance = -1500;
    p.creditDays = 0;
    p.creditLimit = 0;
    p.loyaltyPoints = 12.5;
    p.openingDate = QStringLiteral("garbage");
    const PartyForm back = PartyForm::fromParty(p, today);
    EXPECT_TRUE(back.editing());
    EXPECT_EQ(back.openingBalance, QStringLiteral("1500.00"));
    EXPECT_FALSE(back.theyOweMe);
    EXPECT_EQ(back.creditDays, QString());
    EXPECT_EQ(back.creditLimit, QString());
    EXPECT_EQ(back.openingDate, today);
    EXPECT_TRUE(back.shippingSame);
    const Party again = back.party(QStringLiteral("b"));
    EXPECT_EQ(again.openingBalance, -1500);
    EXPECT_EQ(again.loyaltyPoints, 12.5);
    EXPECT_EQ(again.id, QStringLiteral("p-1"));

    // A stored state code that is not a known state (25) is dropped to nullopt when loaded.
    p.stateCode = QStringLiteral("25");
    EXPECT_EQ(PartyForm::fromParty(p, today).stateCode, std::nullopt);
}

TEST(PartyForm, TiersGstInputsAndGroups)
{
    // In these cases sale and mrp are always listed. Wholesale appears when the flag is true or
    // when it is the current tier.
    EXPECT_EQ(PartyForm::priceTiers(false, QStringLiteral("sale")), (QStringList{"sale", "mrp"}));
    EXPECT_EQ(PartyForm::priceTiers(false, QStringLiteral("wholesale")), (QStringList{"sale", "wholesale", "mrp"}));
    EXPECT_EQ(PartyForm::priceTiers(true, QStringLiteral("mrp")), (QStringList{"sale", "wholesale", "mrp"}));

    Business none;
    none.gstType = QStringLiteral("none");
    // A business with GST type "none" hides the GST inputs for a new party. A party that already
    // carries a GSTIN shows them, and a composition business shows them too.
    EXPECT_FALSE(PartyForm::showsGst(none, std::nullopt));
    EXPECT_TRUE(PartyForm::showsGst(none, Party{.gstin = QStringLiteral("27AAPFU0939F1ZV")}));
    Business regular;
    regular.gstType = QStringLiteral("composition");
    EXPECT_TRUE(PartyForm::showsGst(regular, std::nullopt));

    const QStringList groups{"Area 1", "Area 2", "Kirana", "Retail", "Wholesale", "a", "b", "c", "d", "e"};
    // Empty text gives 8 of the ten groups. Matching is a case-insensitive substring match ("SALE"
    // finds Wholesale), and text that equals an existing group after trimming gives an empty list.
    EXPECT_EQ(PartyForm::groupSuggestions(groups, {}).size(), 8);
    EXPECT_EQ(PartyForm::groupSuggestions(groups, QStringLiteral("area")), (QStringList{"Area 1", "Area 2"}));
    EXPECT_EQ(PartyForm::groupSuggestions(groups, QStringLiteral(" retail ")), QStringList{});
    EXPECT_EQ(PartyForm::groupSuggestions(groups, QStringLiteral("SALE")), QStringList{"Wholesale"});
}

} // namespace
