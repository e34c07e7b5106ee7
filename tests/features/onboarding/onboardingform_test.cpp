/*
 * Checks the onboarding form model on its own, without widgets. It covers which four settings each
 * kind of shop gets, which inputs block a save, and how typing a GSTIN normalises it and moves the
 * state code. It also covers the Business the form builds, what save writes through a test
 * repository, and how the form survives a variant round trip. Tests set public fields directly and
 * call setGstin where its effect on the state code matters, so the order of those assignments is
 * part of what each case checks.
 */
#include "core/errors.h"
#include "features/onboarding/onboardingform.h"
#include "support/fixtures.h"

#include <gtest/gtest.h>

namespace {

TEST(OnboardingFormTest, TheKindOfShopDecidesFourSettings)
{
    struct Case {
        const char* type;
        bool enableBatch, showBatch, enableSerial, showMrp;
    };
    // Only three kinds turn any flag on; the last three rows show that the default kind and the
    // other kinds get all four flags false.
    const Case cases[] = {
        {"Pharmacy / Medical", true, true, false, true},
        {"Grocery / Kirana", true, false, false, true},
        {"Electronics / Mobile", false, false, true, false},
        {"Services", false, false, false, false},
        {"Retail / General store", false, false, false, false},
        {"Other", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const JsonMap s = OnboardingForm::settingsFor(QString::fromLatin1(c.type));
        // Comparing keys() also pins that exactly these four keys are present in this order, so a
        // new setting has to be added here as well.
        EXPECT_EQ(s.keys(), QStringList({"enable_batch", "show_batch", "enable_serial", "show_mrp"}));
        EXPECT_EQ(s.value(u"enable_batch"), QVariant(c.enableBatch));
        EXPECT_EQ(s.value(u"show_batch"), QVariant(c.showBatch));
        EXPECT_EQ(s.value(u"enable_serial"), QVariant(c.enableSerial));
        EXPECT_EQ(s.value(u"show_mrp"), QVariant(c.showMrp));
    }
    // The offered list has 11 kinds with the default kind first, and a fresh form starts on that
    // same default.
    EXPECT_EQ(OnboardingForm::businessTypes().size(), 11);
    EXPECT_EQ(OnboardingForm::businessTypes().first(), QStringLiteral("Retail / General store"));
    EXPECT_EQ(OnboardingForm{}.businessType, QStringLiteral("Retail / General store"));
}

TEST(OnboardingFormTest, OnlyABlankNameAndABadGstinStopASave)
{
    struct Case {
        const char* label;
        const char* name;
        const char* gstType;
        const char* gstin;
        const char* nameError;
        const char* gstinError;
    };
    // An empty expected message means none is shown. The GSTIN is judged by its shape and check
    // character only, so lower case passes and an unknown state code with the right shape passes.
    // With gstType none, even a bad GSTIN is not looked at.
    const Case cases[] = {
        {"spaces only", "   ", "regular", "", "Enter your business name", ""},
        {"plain name, no GSTIN", "Kirana", "regular", "", "", ""},
        {"lower-case GSTIN", "Kirana", "regular", "27aapfu0939f1zv", "", ""},
        {"wrong check character", "Kirana", "composition", "27AAPFU0939F1ZW", "", "This GSTIN does not look right"},
        {"unknown state, right shape", "Kirana", "regular", "25AAPFU0939F1ZZ", "", ""},
        {"not registered: never checked", "Kirana", "none", "27AAPFU0939F1ZW", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        OnboardingForm f;
        f.name = QString::fromLatin1(c.name);
        f.gstType = QString::fromLatin1(c.gstType);
        f.gstin = QString::fromLatin1(c.gstin);
        EXPECT_EQ(f.nameError(), QString::fromLatin1(c.nameError));
        EXPECT_EQ(f.gstinError(), QString::fromLatin1(c.gstinError));
        // `!*c.nameError` is true when the expected message is the empty string, so isValid must
        // hold exactly when both messages are empty.
        EXPECT_EQ(f.isValid(), !*c.nameError && !*c.gstinError);
    }
}

TEST(OnboardingFormTest, TypingAGstinPicksItsStateWhenTheCodeIsKnown)
{
    OnboardingForm f;
    // A new form starts on state code 09 before any GSTIN is typed.
    EXPECT_EQ(f.stateCode, QStringLiteral("09"));
    // setGstin trims and upper-cases its input and returns the result, and a prefix of two known
    // digits is already enough to move the state.
    EXPECT_EQ(f.setGstin(QStringLiteral(" 27aapfu")), QStringLiteral("27AAPFU"));
    EXPECT_EQ(f.stateCode, QStringLiteral("27"));
    f.stateCode = QStringLiteral("24"); // picked by hand afterwards
    // Unknown leading digits (25 here, 99 below) and a single digit leave a state picked by hand
    // untouched.
    f.setGstin(QStringLiteral("25AAPFU0939F1ZZ"));
    EXPECT_EQ(f.stateCode, QStringLiteral("24"));
    f.setGstin(QStringLiteral("99"));
    EXPECT_EQ(f.stateCode, QStringLiteral("24"));
    f.setGstin(QStringLiteral("2"));
    EXPECT_EQ(f.stateCode, QStringLiteral("24"));
}

TEST(OnboardingFormTest, TheBusinessItSaves)
{
    OnboardingForm f;
    f.name = QStringLiteral("  Kirana  ");
    f.phone = QStringLiteral(" 98765 43210 ");
    f.businessType = QStringLiteral("Grocery / Kirana");
    f.setGstin(QStringLiteral("27aapfu0939f1zv"));
    f.stateCode = QStringLiteral("09"); // a later pick does not beat the GSTIN's state
    f.address = QStringLiteral("  12 Market Road ");
    f.upiId = QStringLiteral("   ");

    // Text fields come out trimmed and blank optional ones (UPI, email, bank account) as nullopt.
    // The category is the business type and settings are settingsFor of it. City and pincode,
    // never set, stay empty strings rather than nullopt.
    Business b = f.business();
    EXPECT_EQ(b.name, QStringLiteral("Kirana"));
    EXPECT_EQ(b.phone, QStringLiteral("98765 43210"));
    EXPECT_EQ(b.gstType, QStringLiteral("regular"));
    EXPECT_EQ(b.gstin, QStringLiteral("27AAPFU0939F1ZV"));
    EXPECT_EQ(b.stateCode, QStringLiteral("27"));
    EXPECT_EQ(b.address, QStringLiteral("12 Market Road"));
    EXPECT_EQ(b.city, QString());
    EXPECT_EQ(b.pincode, QString());
    EXPECT_EQ(b.category, QStringLiteral("Grocery / Kirana"));
    EXPECT_EQ(b.upiId, std::nullopt);
    EXPECT_EQ(b.email, std::nullopt);
    EXPECT_EQ(b.bankAccount, std::nullopt);
    EXPECT_EQ(b.settings, OnboardingForm::settingsFor(QStringLiteral("Grocery / Kirana")));

    // A GSTIN of an unknown state keeps the chosen state.
    f.setGstin(QStringLiteral("25AAPFU0939F1ZZ"));
    EXPECT_EQ(f.business().stateCode, QStringLiteral("09"));

    // Not registered: the GSTIN typed before is dropped and the State list decides.
    f.setGstin(QStringLiteral("27AAPFU0939F1ZV"));
    f.stateCode = QStringLiteral("24");
    f.gstType = QStringLiteral("none");
    b = f.business();
    EXPECT_EQ(b.gstin, std::nullopt);
    EXPECT_EQ(b.stateCode, QStringLiteral("24"));
    EXPECT_EQ(b.gstType, QStringLiteral("none"));
}

TEST(OnboardingFormTest, SavingCreatesTheBusinessWithAUpiAccountOnlyForAUpiId)
{
    fixtures::TestDb t;
    // Blank and spaces-only UPI ids must create no account, and the padded one must be stored
    // trimmed. The same TestDb is reused, so every pass adds one more business.
    for (const char* upi : {"", "  ", " kirana@okbank "}) {
        SCOPED_TRACE(upi);
        OnboardingForm f;
        f.name = QStringLiteral("Kirana");
        f.upiId = QString::fromLatin1(upi);
        const QString id = f.save(t.repo);
        const Rows upiAccounts = t.db->query(QStringLiteral("SELECT upi_id FROM accounts WHERE business_id = ? AND kind = 'upi'"), {id});
        if (f.upiId.trimmed().isEmpty()) {
            EXPECT_TRUE(upiAccounts.empty());
        } else {
            ASSERT_EQ(upiAccounts.size(), 1);
            EXPECT_EQ(upiAccounts[0].value(u"upi_id").toString(), QStringLiteral("kirana@okbank"));
        }
        // Onboarding never creates a bank account, whatever the UPI id.
        EXPECT_EQ(t.db->scalar(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE business_id = ? AND kind = 'bank'"), {id}).toInt(), 0);
    }
    // One business per pass: three saves, three businesses.
    EXPECT_EQ(t.repo.businesses().size(), 3);
}

TEST(OnboardingFormTest, AnInvalidFormWritesNothing)
{
    fixtures::TestDb t;
    OnboardingForm blank;
    blank.name = QStringLiteral("  ");
    // save throws ValidationError instead of writing. The default gstType is regular, so the bad
    // GSTIN below is checked.
    EXPECT_THROW((void)blank.save(t.repo), ValidationError);
    OnboardingForm badGstin;
    badGstin.name = QStringLiteral("Kirana");
    badGstin.gstin = QStringLiteral("27AAPFU0939F1ZW");
    EXPECT_THROW((void)badGstin.save(t.repo), ValidationError);
    // Neither failed save may leave a business row behind.
    EXPECT_EQ(t.db->scalar(QStringLiteral("SELECT COUNT(*) FROM businesses")).toInt(), 0);
}

TEST(OnboardingFormTest, HalfTypedFieldsCarryAcrossARebuild)
{
    OnboardingForm f;
    f.name = QStringLiteral("Kirana");
    f.gstType = QStringLiteral("composition");
    f.setGstin(QStringLiteral("27AAPFU"));
    f.stateCode = QStringLiteral("24");
    f.businessType = QStringLiteral("Services");
    f.upiId = QStringLiteral("k@upi");
    // A half-typed GSTIN, a hand-picked state and the other fields survive toVariant and
    // fromVariant, compared by operator== over the whole form. An empty variant yields the default
    // form.
    EXPECT_EQ(OnboardingForm::fromVariant(f.toVariant()), f);
    EXPECT_EQ(OnboardingForm::fromVariant({}), OnboardingForm{});
}

} // namespace
