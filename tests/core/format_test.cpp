/*
 * Pins the exact texts produced by the calc formatting helpers and the brand signature helpers
 * with table-driven gtest cases: rupee amounts with Indian digit grouping, plain two-decimal
 * numbers, quantities without needless decimals, storage, display and short date forms,
 * financial-year labels and starts, date parsing with its fallback, and UPI payment links. Each
 * table test loops over a vector of cases and wraps its checks in SCOPED_TRACE, so a failure names
 * the input that broke. One test swaps the process default locale through a guard that restores it
 * on scope exit, to show the helpers ignore it.
 */
#include "core/brand_info.h"
#include "core/calc.h"

#include <QLocale>
#include <QTimeZone>

#include "support/testenv.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// Keeps a different default locale for the life of a test, to show the texts do not depend on it.
class DefaultLocaleGuard {
public:
    // saved_ is initialised from QLocale() before this body runs, so it holds the previous
    // default, and the destructor puts that one back.
    explicit DefaultLocaleGuard(const QLocale& locale) { QLocale::setDefault(locale); }
    ~DefaultLocaleGuard() { QLocale::setDefault(saved_); }
    // Copying is deleted so exactly one object restores the saved locale; a copy would restore it
    // a second time at its own scope exit.
    DefaultLocaleGuard(const DefaultLocaleGuard&) = delete;
    DefaultLocaleGuard& operator=(const DefaultLocaleGuard&) = delete;

private:
    QLocale saved_ = QLocale();
};

// One input value and the exact UTF-8 text expected from it, shared by the amount, plain number
// and quantity tables.
struct MoneyCase {
    double value;
    const char* text;
};

TEST(Inr, RupeeSignIndianGroupingTwoDecimals)
{
    // Rounding is half-up to paise even where the double sits just under the half: 1.005 and 2.675
    // are stored slightly below their decimal value yet must give .01 and .68, and 999.995 carries
    // into a new group as 1,000.00. Grouping is three digits then pairs, so 12345678 gives
    // 1,23,45,678. A value that rounds to zero loses its sign (-0.004999 gives ₹0.00), while
    // -0.005 gives -₹0.01 with the minus before the rupee sign.
    const std::vector<MoneyCase> cases = {
        {1234567.5, "₹12,34,567.50"},
        {0, "₹0.00"},
        {-1234.5, "-₹1,234.50"},
        {999, "₹999.00"},
        {1000, "₹1,000.00"},
        {100000, "₹1,00,000.00"},
        {12345678, "₹1,23,45,678.00"},
        {1234567890123.45, "₹12,34,56,78,90,123.45"},
        {0.005, "₹0.01"},
        {1.005, "₹1.01"},
        {2.675, "₹2.68"},
        {-2.675, "-₹2.68"},
        {999.995, "₹1,000.00"},
        {-0.001, "₹0.00"},
        {-0.004999, "₹0.00"},
        {-0.005, "-₹0.01"},
    };
    for (const MoneyCase& c : cases) {
        // std::to_string prints six decimals, so the trace shows 0.005000 rather than the literal
        // as written.
        SCOPED_TRACE(std::to_string(c.value));
        EXPECT_EQ(calc::inr(c.value), QString::fromUtf8(c.text));
    }
}

TEST(Inr, WithoutDecimalsRoundsToWholeRupees)
{
    // Without decimals the same half-up rule works at the rupee: 0.49 gives ₹0, 999.5 carries to
    // ₹1,000, -1234.5 moves away from zero to -₹1,235, and -0.4 drops its sign because it rounds
    // to zero.
    const std::vector<MoneyCase> cases = {
        {1234567.5, "₹12,34,568"},
        {0, "₹0"},
        {0.49, "₹0"},
        {-0.4, "₹0"},
        {-1234.5, "-₹1,235"},
        {100000, "₹1,00,000"},
        {999.5, "₹1,000"},
    };
    for (const MoneyCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.value));
        EXPECT_EQ(calc::inr(c.value, false), QString::fromUtf8(c.text));
    }
}

TEST(Num2, IndianGroupingExactlyTwoDecimals)
{
    // The amount form without the rupee sign: same grouping and two-decimal rounding, so
    // -98765.432 gives -98,765.43 and -0.001 gives an unsigned 0.00.
    const std::vector<MoneyCase> cases = {
        {1234567.5, "12,34,567.50"},
        {18, "18.00"},
        {0, "0.00"},
        {123, "123.00"},
        {1234, "1,234.00"},
        {-98765.432, "-98,765.43"},
        {1.005, "1.01"},
        {-0.001, "0.00"},
    };
    for (const MoneyCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.value));
        EXPECT_EQ(calc::num2(c.value), QString::fromUtf8(c.text));
    }
}

TEST(QtyStr, NoNeedlessDecimals)
{
    // Quantities are rounded to three decimals and then lose trailing zeros and the point: 1.23456
    // gives 1.235, 2.0004 and 1.9996 both give 2, and -0.0 and ±0.0004 give an unsigned 0. No
    // grouping is applied, so 1234567.5 stays as it is.
    const std::vector<MoneyCase> cases = {
        {5, "5"},
        {1500, "1500"},
        {-2, "-2"},
        {0, "0"},
        {-0.0, "0"},
        {2.5, "2.5"},
        {0.125, "0.125"},
        {1.23456, "1.235"},
        {-1.25, "-1.25"},
        {2.0004, "2"},
        {1.9996, "2"},
        {0.1, "0.1"},
        {10.05, "10.05"},
        {1234567.5, "1234567.5"},
        {-0.0004, "0"},
        {0.0004, "0"},
    };
    for (const MoneyCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.value));
        const QString text = calc::qtyStr(c.value);
        EXPECT_EQ(text, QString::fromUtf8(c.text));
        // Checked for every case apart from the listed text, so a whole value can never come out
        // as "5." after its zeros are stripped.
        EXPECT_FALSE(text.endsWith(QLatin1Char('.')));
    }
}

TEST(FormatTexts, DoNotDependOnTheDefaultLocale)
{
    // German uses a comma as decimal separator, a dot for grouping and its own month names, so any
    // helper that read the default locale would give a different text below.
    const DefaultLocaleGuard guard(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(calc::inr(1234567.5), QString::fromUtf8("₹12,34,567.50"));
    EXPECT_EQ(calc::num2(1234.5), QStringLiteral("1,234.50"));
    EXPECT_EQ(calc::qtyStr(2.5), QStringLiteral("2.5"));
    EXPECT_EQ(calc::dateStr(QDate(2024, 3, 5)), QStringLiteral("05 Mar 2024"));
    // Empty payee, note and UPI ID still keep the pa and pn keys, while the note key is left out.
    EXPECT_EQ(calc::upiLink(QString(), QString(), QString(), 1180.5), QStringLiteral("upi://pay?pa=&pn=&am=1180.50&cu=INR"));
}

TEST(Dates, StorageDisplayAndShortForms)
{
    struct Case {
        QDate date;
        const char* ymd;
        const char* display;
        const char* shortForm;
    };
    // The year 999 pins zero-padding of the year to four digits in all three forms, and 2024-02-29
    // pins the leap day.
    const std::vector<Case> cases = {
        {QDate(2024, 4, 1), "2024-04-01", "01 Apr 2024", "01/04/2024"},
        {QDate(2025, 1, 9), "2025-01-09", "09 Jan 2025", "09/01/2025"},
        {QDate(2023, 12, 31), "2023-12-31", "31 Dec 2023", "31/12/2023"},
        {QDate(2024, 2, 29), "2024-02-29", "29 Feb 2024", "29/02/2024"},
        {QDate(999, 5, 6), "0999-05-06", "06 May 0999", "06/05/0999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ymd);
        EXPECT_EQ(calc::ymd(c.date), QString::fromUtf8(c.ymd));
        EXPECT_EQ(calc::dateStr(c.date), QString::fromUtf8(c.display));
        EXPECT_EQ(calc::dateShort(c.date), QString::fromUtf8(c.shortForm));
    }
}

TEST(Dates, EveryMonthAbbreviationIsEnglish)
{
    const QStringList expected = {QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mar"),
                                  QStringLiteral("Apr"), QStringLiteral("May"), QStringLiteral("Jun"),
                                  QStringLiteral("Jul"), QStringLiteral("Aug"), QStringLiteral("Sep"),
                                  QStringLiteral("Oct"), QStringLiteral("Nov"), QStringLiteral("Dec")};
    for (int m = 1; m <= 12; ++m) {
        SCOPED_TRACE(m);
        EXPECT_EQ(calc::dateStr(QDate(2024, m, 15)), QStringLiteral("15 ") + expected[m - 1] + QStringLiteral(" 2024"));
    }
}

TEST(Dates, InvalidDateGivesEmptyTexts)
{
    // An invalid QDate gives an empty string from each text helper and an invalid QDateTime from
    // fyStart, not a formatted default date.
    EXPECT_EQ(calc::ymd(QDate()), QString());
    EXPECT_EQ(calc::dateStr(QDate()), QString());
    EXPECT_EQ(calc::dateShort(QDate()), QString());
    EXPECT_EQ(calc::finYear(QDate()), QString());
    EXPECT_FALSE(calc::fyStart(QDate()).isValid());
}

TEST(FinancialYear, LabelAndStart)
{
    struct Case {
        QDate date;
        const char* label;
        QDate start;
    };
    // The year turns on 1 April: 2025-03-31 still belongs to 2024-25 while 2025-04-01 opens
    // 2025-26. The label's second half is the next year's last two digits, so 2000-01-10 gives
    // 1999-00 and 2099-06-01 gives 2099-00.
    const std::vector<Case> cases = {
        {QDate(2025, 3, 15), "2024-25", QDate(2024, 4, 1)},
        {QDate(2025, 4, 1), "2025-26", QDate(2025, 4, 1)},
        {QDate(2025, 3, 31), "2024-25", QDate(2024, 4, 1)},
        {QDate(2000, 1, 10), "1999-00", QDate(1999, 4, 1)},
        {QDate(2009, 5, 5), "2009-10", QDate(2009, 4, 1)},
        {QDate(2024, 12, 31), "2024-25", QDate(2024, 4, 1)},
        {QDate(2099, 6, 1), "2099-00", QDate(2099, 4, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(calc::finYear(c.date), QString::fromUtf8(c.label));
        const QDateTime start = calc::fyStart(c.date);
        // Date, time and time spec are checked apart, so the start must be local midnight of 1
        // April and not a UTC instant that happens to be equal.
        EXPECT_EQ(start.date(), c.start);
        EXPECT_EQ(start.time(), QTime(0, 0));
        EXPECT_EQ(start.timeSpec(), Qt::LocalTime);
    }
}

TEST(ParseDate, StorageFormIsLocalMidnight)
{
    // A plain YYYY-MM-DD text becomes local midnight of that day, and ymd turns it back into the
    // same text.
    const QDateTime d = calc::parseDate(QStringLiteral("2024-04-01"));
    EXPECT_EQ(d, QDateTime(QDate(2024, 4, 1), QTime(0, 0)));
    EXPECT_EQ(d.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(calc::ymd(d.date()), QStringLiteral("2024-04-01"));
}

TEST(ParseDate, IsoDateTimes)
{
    struct Case {
        const char* text;
        QDateTime expected;
    };
    const QDate day(2024, 4, 1);
    // Both the T and the space separator are read, seconds and milliseconds are optional, and a Z
    // or a numeric offset gives a UTC or fixed-offset value instead of local time; 5 * 3600 + 30 *
    // 60 is +05:30 in seconds.
    const std::vector<Case> cases = {
        {"2024-04-01T10:20", QDateTime(day, QTime(10, 20))},
        {"2024-04-01T10:20:30", QDateTime(day, QTime(10, 20, 30))},
        {"2024-04-01T10:20:30.123", QDateTime(day, QTime(10, 20, 30, 123))},
        {"2024-04-01 10:20:30", QDateTime(day, QTime(10, 20, 30))},
        {"2024-04-01T10:20:30Z", QDateTime(day, QTime(10, 20, 30), QTimeZone::utc())},
        {"2024-04-01T10:20:30+05:30", QDateTime(day, QTime(10, 20, 30), QTimeZone(5 * 3600 + 30 * 60))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const QDateTime d = calc::parseDate(QString::fromUtf8(c.text));
        // QDateTime equality compares instants across zones, so the fields are checked again to
        // catch a parser that converts into local time.
        EXPECT_EQ(d, c.expected);
        // The wall-clock fields are kept as written, in the text's own zone.
        EXPECT_EQ(d.date(), day);
        EXPECT_EQ(d.time(), c.expected.time());
    }
}

TEST(ParseDate, UnreadableTextGivesTheCurrentTime)
{
    // A null string, a day/month/year form, the impossible 30 February, an unpadded month and
    // trailing junk are all unreadable and must give a valid current time rather than an invalid
    // value.
    const std::vector<QString> texts = {
        QString(),
        QStringLiteral(""),
        QStringLiteral("01/04/2024"),
        QStringLiteral("2024-02-30"),
        QStringLiteral("2024-4-1"),
        QStringLiteral("2024-04-01 junk"),
        QStringLiteral("not a date"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        // Reading the clock before and after the call checks the fallback without fixing a value;
        // the comparisons are inclusive because the clock need not advance between reads.
        const QDateTime before = QDateTime::currentDateTime();
        const QDateTime d = calc::parseDate(text);
        const QDateTime after = QDateTime::currentDateTime();
        EXPECT_TRUE(d.isValid());
        EXPECT_LE(before, d);
        EXPECT_LE(d, after);
    }
}

TEST(UpiLink, ParametersInOrderAndEncoded)
{
    struct Case {
        const char* name;
        const char* payee;
        const char* note;
        const char* upiId;
        double amount;
        const char* link;
    };
    // Parameters come in the order pa, pn, am, cu, tn. am is left out unless the amount rounded to
    // paise is above zero (0.004 drops it), is rounded half-up (99.995 gives 100.00) and has no
    // grouping; tn is dropped when the note is empty, but pn is kept even when empty. Apostrophe,
    // brackets, tilde, asterisk and exclamation mark stay as they are, reserved characters and
    // spaces are percent-encoded, and non-ASCII text is encoded as its UTF-8 bytes.
    const std::vector<Case> cases = {
        {"full link", "A & B Stores", "INV-7", "ab.stores@okbank", 1180.5,
         "upi://pay?pa=ab.stores%40okbank&pn=A%20%26%20B%20Stores&am=1180.50&cu=INR&tn=INV-7"},
        {"no amount when zero", "Shop", "INV-1", "shop@upi", 0, "upi://pay?pa=shop%40upi&pn=Shop&cu=INR&tn=INV-1"},
        {"no amount when negative", "Shop", "", "shop@upi", -5, "upi://pay?pa=shop%40upi&pn=Shop&cu=INR"},
        {"no amount when it rounds to nothing", "Shop", "", "shop@upi", 0.004, "upi://pay?pa=shop%40upi&pn=Shop&cu=INR"},
        {"amount rounded to paise", "Shop", "", "s@u", 99.995, "upi://pay?pa=s%40u&pn=Shop&am=100.00&cu=INR"},
        {"amount without grouping", "Shop", "", "s@u", 1234567.5, "upi://pay?pa=s%40u&pn=Shop&am=1234567.50&cu=INR"},
        {"empty payee name keeps the key", "", "", "s@u", 10, "upi://pay?pa=s%40u&pn=&am=10.00&cu=INR"},
        {"unreserved marks kept", "Ram's (Kirana) ~*!", "a-b_c.d", "s@u", 0,
         "upi://pay?pa=s%40u&pn=Ram's%20(Kirana)%20~*!&cu=INR&tn=a-b_c.d"},
        {"reserved characters encoded", "x", "a/b?c=d&e#f+g%h", "s@u", 0,
         "upi://pay?pa=s%40u&pn=x&cu=INR&tn=a%2Fb%3Fc%3Dd%26e%23f%2Bg%25h"},
        {"non-ASCII as UTF-8 bytes", "गणेश", "₹ bill", "s@u", 0,
         "upi://pay?pa=s%40u&pn=%E0%A4%97%E0%A4%A3%E0%A5%87%E0%A4%B6&cu=INR&tn=%E2%82%B9%20bill"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(calc::upiLink(QString::fromUtf8(c.payee), QString::fromUtf8(c.note), QString::fromUtf8(c.upiId),
                                c.amount),
                  QString::fromUtf8(c.link));
    }
}

TEST(BrandInfo, SignatureLine)
{
    // The line opens with U+2013, an en dash and not a hyphen, followed by a space.
    EXPECT_EQ(brand_info::signatureLine(), QString::fromUtf8("\u2013 sent via Kestrune by Ombrevale"));
}

TEST(BrandInfo, SignedAppendsTheLineOnce)
{
    const QString sig = brand_info::signatureLine();
    struct Case {
        const char* name;
        QString message;
        QString expected;
    };
    // Trailing whitespace, blank lines and tabs included, is trimmed before a blank line and the
    // signature are added, while inner line breaks stay. A message that already holds the
    // signature anywhere comes back unchanged, and an empty message still gets the blank line
    // before it.
    const std::vector<Case> cases = {
        {"plain message", QStringLiteral("Your bill is ready"), QStringLiteral("Your bill is ready\n\n") + sig},
        {"trailing blank lines", QStringLiteral("Hello\n\n\n  \t"), QStringLiteral("Hello\n\n") + sig},
        {"inner line breaks kept", QStringLiteral("Line 1\n\nLine 2\n"), QStringLiteral("Line 1\n\nLine 2\n\n") + sig},
        {"already signed at the end", QStringLiteral("Hi\n\n") + sig, QStringLiteral("Hi\n\n") + sig},
        {"already signed in the middle", QStringLiteral("Hi ") + sig + QStringLiteral(" bye"),
         QStringLiteral("Hi ") + sig + QStringLiteral(" bye")},
        {"empty message", QString(), QStringLiteral("\n\n") + sig},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString once = brand_info::signed_(c.message);
        EXPECT_EQ(once, c.expected);
        // Signing the signed result again must change nothing, which pins that the signature is
        // never added twice.
        EXPECT_EQ(brand_info::signed_(once), once);
    }
}

} // namespace
