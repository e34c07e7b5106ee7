/*
 * Checks the expense form's rules without its widgets. It covers GST taken out of a tax-inclusive
 * amount and split into halves that add up, the order in which the form reports its first error,
 * and how a vendor GSTIN switches IGST until the user flips it by hand. It also covers how a
 * chosen party and a payment mode fill the GSTIN and the account. Forms are made by forNew or
 * fromExpense and turned into records by build, which decides where GST applies and whether the id
 * and number are kept. The last tests cover the next-month date and how amounts and rates are
 * shown.
 */
#include "features/money/expense_form.h"

#include "core/business.h"
#include "money_fixture.h"

#include <gtest/gtest.h>

namespace money {
namespace {

// Only the id, GST type and state code are set. State 27 is the home state that a vendor GSTIN's
// first two digits are compared against.
Business business(const QString& gstType = QStringLiteral("regular"), const QString& state = QStringLiteral("27"))
{
    Business b;
    b.id = QStringLiteral("b1");
    b.gstType = gstType;
    b.stateCode = state;
    return b;
}

struct TaxCase {
    const char* name;
    double amount;
    double rate;
    double tax, taxable, cgst, sgst;
};

TEST(ExpenseGst, TaxTakenOutOfTheAmountAndSplitIntoHalvesThatAddUp)
{
    // Tax is amount × rate / (100 + rate): 1180 × 18 / 118 = 180, leaving 1000 taxable. For 101 at
    // 5 %, tax is 4.8095, which rounds to 4.81; half is 2.405, so CGST takes the odd paisa as 2.41
    // and SGST gets 2.40. At 28 %, 1000 gives 218.75, split as 109.38 and 109.37.
    const TaxCase cases[] = {
        {"18 % of 1180", 1180, 18, 180.00, 1000.00, 90.00, 90.00},
        {"odd paise go to CGST", 101, 5, 4.81, 96.19, 2.41, 2.40},
        {"28 % rounds each half", 1000, 28, 218.75, 781.25, 109.38, 109.37},
        {"too small for a paisa", 0.05, 5, 0.00, 0.05, 0.00, 0.00},
        {"no GST", 500, 0, 0, 500, 0, 0},
        {"a negative rate is no GST", 500, -5, 0, 500, 0, 0},
    };
    for (const TaxCase& c : cases) {
        SCOPED_TRACE(c.name);
        const GstFigures f = GstFigures::of(c.amount, c.rate);
        // EXPECT_DOUBLE_EQ allows a few units in the last place, so rounded figures such as 4.81
        // compare equal.
        EXPECT_DOUBLE_EQ(f.tax, c.tax);
        EXPECT_DOUBLE_EQ(f.taxable, c.taxable);
        EXPECT_DOUBLE_EQ(f.cgst, c.cgst);
        EXPECT_DOUBLE_EQ(f.sgst, c.sgst);
    }
}

TEST(ExpenseForm, ChecksInOrderCategoryThenAmountThenGstin)
{
    ExpenseForm f = ExpenseForm::forNew(false, business(), QStringLiteral("acc"));
    f.amountText = QStringLiteral("abc");
    f.gstin = QStringLiteral("27AAPFU0939F1ZW");
    // With every field wrong, the category error comes first, and a category of only spaces counts
    // as none.
    EXPECT_EQ(f.error(), QStringLiteral("Choose a category"));
    f.category = QStringLiteral("   ");
    EXPECT_EQ(f.error(), QStringLiteral("Choose a category"));
    f.category = QStringLiteral("Rent");
    // An empty, zero, negative or malformed amount is refused, and so is 0.004, which is below one
    // paisa.
    for (const char* bad : {"", "0", "-5", "1.2.3", "0.004"}) {
        SCOPED_TRACE(bad);
        f.amountText = QString::fromLatin1(bad);
        EXPECT_EQ(f.error(), QStringLiteral("Enter an amount"));
    }
    f.amountText = QStringLiteral("1,500");
    EXPECT_DOUBLE_EQ(f.amount(), 1500);
    // Once the amount passes, this GSTIN is refused, while the one below with a different last
    // character passes regardless of case and surrounding spaces.
    EXPECT_EQ(f.error(), QStringLiteral("GSTIN looks wrong. Check it or leave it empty."));
    f.gstin = QStringLiteral(" 27aapfu0939f1zv ");
    EXPECT_EQ(f.error(), QString());
    f.gstin.clear();
    EXPECT_EQ(f.error(), QString());

    // Income takes no GSTIN, so a wrong one left in the field stops nothing.
    f.income = true;
    f.gstin = QStringLiteral("27AAPFU0939F1ZW");
    EXPECT_EQ(f.error(), QString());
}

TEST(ExpenseForm, VendorGstinSwitchesIgstUntilTheUserFlipsIt)
{
    ExpenseForm f = ExpenseForm::forNew(false, business(), std::nullopt);
    // A known state other than the business's 27 turns IGST on, and the home state turns it off.
    f.onGstin(QStringLiteral("29"));
    EXPECT_TRUE(f.igst);
    f.onGstin(QStringLiteral("27AAAAA"));
    EXPECT_FALSE(f.igst);
    f.igst = true;
    // A state code that does not exist and a code too short to read both leave igst as it was.
    f.onGstin(QStringLiteral("99AAAAA"));   // no such state: left alone
    EXPECT_TRUE(f.igst);
    f.onGstin(QStringLiteral("2"));         // too short to tell
    EXPECT_TRUE(f.igst);

    // After flipIgst the choice is the user's, so a later GSTIN from another state no longer
    // changes igst.
    f.flipIgst(false);
    f.onGstin(QStringLiteral("29AABCT1332L1ZA"));
    EXPECT_FALSE(f.igst);

    // Without a state of its own the business cannot tell either.
    ExpenseForm noState = ExpenseForm::forNew(false, business(QStringLiteral("regular"), QString()), std::nullopt);
    noState.onGstin(QStringLiteral("29AAAAA"));
    EXPECT_FALSE(noState.igst);
}

TEST(ExpenseForm, AChosenPartyFillsOnlyAnEmptyGstin)
{
    ExpenseForm f = ExpenseForm::forNew(false, business(), std::nullopt);
    // The party's GSTIN is upper-cased into the empty field, and because it is from state 29 it
    // turns IGST on.
    f.setParty(QStringLiteral("p1"), QStringLiteral("Bharat"), QStringLiteral("29aabct1332l1za"));
    EXPECT_EQ(f.gstin, QStringLiteral("29AABCT1332L1ZA"));
    EXPECT_TRUE(f.igst);
    f.gstin = QStringLiteral("27AAPFU0939F1ZV");
    f.setParty(QStringLiteral("p2"), QStringLiteral("Other"), QStringLiteral("29BBBBB0000B1Z5"));
    EXPECT_EQ(f.gstin, QStringLiteral("27AAPFU0939F1ZV"));
    EXPECT_EQ(f.partyName, QStringLiteral("Other"));
    // Clearing the party keeps the GSTIN and the IGST setting it brought.
    f.clearParty();
    EXPECT_FALSE(f.partyId);
    EXPECT_EQ(f.gstin, QStringLiteral("27AAPFU0939F1ZV"));
    EXPECT_TRUE(f.igst);
}

TEST(ExpenseForm, ModeBringsItsAccountReplacingOneChosenByHand)
{
    ExpenseForm f = ExpenseForm::forNew(false, business(), QStringLiteral("cash"));
    f.accountId = QStringLiteral("hand");
    // A mode with its own account replaces the account picked by hand. A mode without one clears
    // it.
    f.setMode(QStringLiteral("cash"), QStringLiteral("cash"));
    EXPECT_EQ(f.accountId, QStringLiteral("cash"));
    f.setMode(QStringLiteral("upi"), std::nullopt);
    EXPECT_EQ(f.mode, QStringLiteral("upi"));
    EXPECT_FALSE(f.accountId);
}

TEST(ExpenseForm, BuildsTheRecordGstOnlyWhereItApplies)
{
    // A composition business still gets GST here: 1180 at 18 % gives a tax of 180. The GSTIN is
    // trimmed and upper-cased, and a note of only spaces becomes none.
    ExpenseForm f = ExpenseForm::forNew(false, business(QStringLiteral("composition")), QStringLiteral("acc"),
                                        QDate(2025, 4, 2));
    f.category = QStringLiteral(" Rent ");
    f.amountText = QStringLiteral("1180");
    f.rate = 18;
    f.gstin = QStringLiteral(" 29aabct1332l1za ");
    f.igst = true;
    f.note = QStringLiteral("  ");
    Expense e = f.build(QStringLiteral("b1"));
    // A form from forNew builds a record with an empty id.
    EXPECT_TRUE(e.id.isEmpty());
    EXPECT_EQ(e.category, QStringLiteral("Rent"));
    EXPECT_EQ(e.date.date(), QDate(2025, 4, 2));
    EXPECT_DOUBLE_EQ(e.taxRate, 18);
    EXPECT_DOUBLE_EQ(e.taxAmount, 180);
    EXPECT_EQ(e.gstin, QStringLiteral("29AABCT1332L1ZA"));
    EXPECT_TRUE(e.isIgst);
    EXPECT_FALSE(e.note);
    EXPECT_EQ(e.accountId, QStringLiteral("acc"));

    // The same values as other income carry no GST.
    f.income = true;
    e = f.build(QStringLiteral("b1"));
    EXPECT_DOUBLE_EQ(e.taxRate, 0);
    EXPECT_DOUBLE_EQ(e.taxAmount, 0);
    EXPECT_FALSE(e.gstin);
    EXPECT_FALSE(e.isIgst);
    EXPECT_TRUE(e.isIncome);

    // Nor does a new expense of a business outside GST.
    ExpenseForm none = ExpenseForm::forNew(false, business(QStringLiteral("none")), std::nullopt);
    none.category = QStringLiteral("Rent");
    none.amountText = QStringLiteral("1180");
    none.rate = 18;
    none.gstin = QStringLiteral("29AABCT1332L1ZA");
    EXPECT_FALSE(none.gstApplies());
    e = none.build(QStringLiteral("b1"));
    EXPECT_DOUBLE_EQ(e.taxAmount, 0);
    EXPECT_FALSE(e.gstin);
}

TEST(ExpenseForm, StoredRecordOpensAsStoredAndKeepsItsNumberUnlessCopied)
{
    Expense stored{.id = QStringLiteral("e1"), .businessId = QStringLiteral("b1"), .number = QStringLiteral("EXP-4"),
                   .date = QDate(2025, 1, 31).startOfDay(), .category = QStringLiteral("Rent"), .amount = 1500.5,
                   .taxRate = 18, .taxAmount = 228.89, .gstin = QStringLiteral("29AABCT1332L1ZA"), .isIgst = true,
                   .mode = QStringLiteral("credit")};
    // The amount is shown with two decimals. The stored IGST is treated as chosen by hand, so a
    // home-state GSTIN leaves it on.
    ExpenseForm f = ExpenseForm::fromExpense(stored, business());
    EXPECT_EQ(f.amountText, QStringLiteral("1500.50"));
    EXPECT_EQ(f.mode, QStringLiteral("credit"));   // unpaid stays unpaid
    EXPECT_TRUE(f.igstByHand);
    f.onGstin(QStringLiteral("27AAPFU0939F1ZV"));
    EXPECT_TRUE(f.igst);

    Expense e = f.build(QStringLiteral("b1"));
    EXPECT_EQ(e.id, QStringLiteral("e1"));
    EXPECT_EQ(e.number, QStringLiteral("EXP-4"));
    EXPECT_EQ(e.mode, QStringLiteral("credit"));
    // Building a copy drops the id and number and takes the given date.
    const Expense copy = f.build(QStringLiteral("b1"), true, QDate(2025, 2, 28));
    EXPECT_TRUE(copy.id.isEmpty());
    EXPECT_FALSE(copy.number);
    EXPECT_EQ(copy.date.date(), QDate(2025, 2, 28));

    // The business has since left GST: the stored GST stays with the record.
    ExpenseForm later = ExpenseForm::fromExpense(stored, business(QStringLiteral("none")));
    e = later.build(QStringLiteral("b1"));
    EXPECT_DOUBLE_EQ(e.taxRate, 18);
    EXPECT_DOUBLE_EQ(e.taxAmount, 228.89);
    EXPECT_EQ(e.gstin, QStringLiteral("29AABCT1332L1ZA"));
    EXPECT_TRUE(e.isIgst);
}

TEST(ExpenseForm, NextMonthKeepsTheDayOrTakesTheMonthsLast)
{
    // A day the target month lacks falls back to that month's last day, leap years included.
    // Otherwise the day is kept, across the year end as well.
    const struct {
        QDate from, to;
    } cases[] = {
        {QDate(2025, 1, 15), QDate(2025, 2, 15)},  {QDate(2025, 12, 31), QDate(2026, 1, 31)},
        {QDate(2025, 1, 31), QDate(2025, 2, 28)},  {QDate(2024, 1, 31), QDate(2024, 2, 29)},
        {QDate(2024, 2, 29), QDate(2024, 3, 29)},  {QDate(2025, 3, 31), QDate(2025, 4, 30)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExpenseForm::nextMonth(c.from), c.to) << c.from.toString(Qt::ISODate).toStdString();
}

TEST(ExpenseForm, AmountsAndRatesAsShown)
{
    // Whole numbers show no decimals and others show two. Rates follow the same rule, with a
    // percent sign added.
    EXPECT_EQ(ExpenseForm::amountField(1500), QStringLiteral("1500"));
    EXPECT_EQ(ExpenseForm::amountField(1500.5), QStringLiteral("1500.50"));
    EXPECT_EQ(ExpenseForm::rateText(18), QStringLiteral("18%"));
    EXPECT_EQ(ExpenseForm::rateText(0.1), QStringLiteral("0.10%"));
    EXPECT_EQ(ExpenseForm::rateText(0.25), QStringLiteral("0.25%"));
    EXPECT_EQ(ExpenseForm::rateText(7.5), QStringLiteral("7.50%"));
}

} // namespace
} // namespace money
