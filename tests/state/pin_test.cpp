/*
 * Checks the PIN helpers in providers. hashPin refuses anything but four to six ASCII digits and
 * gives a stored form from which checkPin can verify an entry. pinLength reads the digit count
 * from that stored form without the PIN itself. Null, empty and malformed stored forms never
 * match.
 */
#include "core/errors.h"
#include "state/pin.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

namespace {

TEST(Pin, SamePinTwiceGivesTwoFormsThatBothCheck)
{
    const QString a = providers::hashPin(QStringLiteral("1234"));
    const QString b = providers::hashPin(QStringLiteral("1234"));
    // Hashing the same PIN twice gives two different forms, so a stored form cannot be compared by
    // plain string equality; only checkPin can verify it.
    EXPECT_NE(a, b);
    EXPECT_TRUE(providers::checkPin(a, QStringLiteral("1234")));
    EXPECT_TRUE(providers::checkPin(b, QStringLiteral("1234")));
    EXPECT_FALSE(providers::checkPin(a, QStringLiteral("1235")));
}

TEST(Pin, StoredFormKeepsTheDigitCountButNeverTheDigits)
{
    for (const QString& pin : {QStringLiteral("4826"), QStringLiteral("90317"), QStringLiteral("583920")}) {
        SCOPED_TRACE(pin.toStdString());
        const QString stored = providers::hashPin(pin);
        EXPECT_FALSE(stored.contains(pin));
        // The digit count is kept in the stored form, so the length can be known without knowing
        // the digits.
        EXPECT_EQ(providers::pinLength(stored), pin.size());
        EXPECT_TRUE(providers::checkPin(stored, pin));
        // A longer or shorter entry that starts with the PIN does not open.
        EXPECT_FALSE(providers::checkPin(stored, pin + u'0'));
        // chopped(1) drops the last digit, so "4826" is tried as "482" and must fail, just as
        // "48260" does.
        EXPECT_FALSE(providers::checkPin(stored, pin.chopped(1)));
    }
}

TEST(Pin, NullEmptyOrMalformedFormsNeverCheck)
{
    struct Case {
        const char* name;
        std::optional<QString> stored;
    };
    // The last three cases are a stored form with no leading count, one whose count is out of
    // range, and a form that is not a hash.
    const std::vector<Case> cases{
        {"null", std::nullopt},
        {"empty", QString()},
        {"no count", QStringLiteral("$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA")},
        {"count out of range", QStringLiteral("9$argon2id$v=19$m=65536,t=2,p=1$c2FsdA$aGFzaA")},
        {"not a hash", QStringLiteral("4$1234")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(providers::checkPin(c.stored, QStringLiteral("1234")));
    }
    // pinLength gives 0 whenever there is no usable count: a null form, an empty form, or a first
    // field that is not a number.
    EXPECT_EQ(providers::pinLength(std::nullopt), 0);
    EXPECT_EQ(providers::pinLength(QString()), 0);
    EXPECT_EQ(providers::pinLength(QStringLiteral("x$abc")), 0);
}

TEST(Pin, OnlyFourToSixDigitsCanBeSet)
{
    // The entries refused are: empty, too short, too long, a letter, a leading space, and digits
    // from another script.
    for (const QString& bad : {QStringLiteral(""), QStringLiteral("123"), QStringLiteral("1234567"), QStringLiteral("12a4"),
                              QStringLiteral(" 1234"), QStringLiteral("१२३४")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_THROW((void)providers::hashPin(bad), ValidationError);
    }
}

} // namespace
