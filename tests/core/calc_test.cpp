/*
 * Pins down calc's money arithmetic with hand-worked cases: paisa rounding, round-off, GST splits,
 * weighted distribution, invoice line figures and amounts in words in the Indian numbering system.
 * Doubles are compared with EXPECT_EQ, so each result must be exactly the double its decimal
 * literal parses to, not merely near it. Each loop tags its rows with SCOPED_TRACE so a failure
 * names its case.
 */
#include "core/calc.h"

#include "support/testenv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Sum of the parts in list order, as the residual check adds them.
double sumOf(const QList<double>& parts)
{
    double s = 0;
    for (double p : parts)
        s += p;
    return s;
}

TEST(Round2, DecimalHalvesRoundAwayFromZero)
{
    struct Case {
        double value;
        int places;
        double expected;
    };
    // The double nearest 1.005 lies just below it, so scaling by 100 and rounding would give 1.00;
    // these cases require decimal halves to round away from zero, while 1.0049999 and
    // 1234.5649999999, truly below the half, still round down.
    const std::vector<Case> cases = {
        {1.005, 2, 1.01},
        {2.675, 2, 2.68},
        {0.125, 2, 0.13},
        {0.285, 2, 0.29},
        {1.115, 2, 1.12},
        {-1.005, 2, -1.01},
        {-0.125, 2, -0.13},
        {-2.675, 2, -2.68},
        {1.0049999, 2, 1.0},
        {1234.5649999999, 2, 1234.56},
        {0.5, 0, 1.0},
        {-0.5, 0, -1.0},
        {2.5, 0, 3.0},   // not banker's rounding
        {1.0005, 3, 1.001},
        {2.0004, 3, 2.0},
        {-1.0005, 3, -1.001},
        {1.00005, 4, 1.0001},
        {12.34565, 4, 12.3457},
        {0.05, 1, 0.1},
        {1234567.895, 2, 1234567.9},
        {42, 2, 42.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " places " + std::to_string(c.places));
        EXPECT_EQ(calc::round2(c.value, c.places), c.expected);
    }
}

TEST(Round2, NegativeValueRoundingToZeroIsPlainZero)
{
    // A -0 result would print as "-0" wherever it is written out.
    for (double v : {-0.001, -0.004999, -0.0}) {
        SCOPED_TRACE(v);
        const double r = calc::round2(v);
        EXPECT_EQ(r, 0.0);
        // EXPECT_EQ alone would pass for -0.0, because -0.0 == 0.0 holds, so the sign bit is
        // checked separately.
        EXPECT_FALSE(std::signbit(r));
    }
}

TEST(Round2, HugeAndNonFiniteValuesPassThrough)
{
    // 1e307 times 100 exceeds the largest double, about 1.8e308, so such values must come back
    // unchanged rather than as infinity.
    EXPECT_EQ(calc::round2(1e307), 1e307);
    EXPECT_EQ(calc::round2(-1e307), -1e307);
    EXPECT_EQ(calc::round2(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
    EXPECT_TRUE(std::isnan(calc::round2(std::numeric_limits<double>::quiet_NaN())));
}

TEST(RoundOffAmount, BringsAmountToWholeRupees)
{
    struct Case {
        double amount;
        double expected;
    };
    // Each expected value is what brings the amount to the nearest whole rupee: 1180.5 gets +0.5
    // to 1181, 99.49 gets -0.49 to 99, and -10.5 goes away from zero to -11.
    const std::vector<Case> cases = {
        {1180.5, 0.5}, {99.49, -0.49}, {99.5, 0.5}, {-10.5, -0.5}, {100, 0.0}, {236.01, -0.01}, {0.3, -0.3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        // 99 minus 99.49 in doubles is not exactly -0.49, so matching the literal means the
        // adjustment itself comes out rounded to paise.
        EXPECT_EQ(calc::roundOffAmount(c.amount), c.expected);
    }
}

// A tax that is one figure already (an expense's, as typed) is split without changing it.
TEST(SplitTax, OddPaisaLandsInCgst)
{
    // 0.05 halves to 2.5 paise; CGST takes the rounded-up 0.03 and SGST the remaining 0.02, so the
    // halves still add to the tax as typed.
    const TaxSplit halves = calc::splitTax(false, 0.05);
    EXPECT_EQ(halves.cgst, 0.03);
    EXPECT_EQ(halves.sgst, 0.02);
    EXPECT_EQ(halves.igst, 0.0);

    const TaxSplit even = calc::splitTax(false, 36);
    EXPECT_EQ(even.cgst, 18.0);
    EXPECT_EQ(even.sgst, 18.0);
}

TEST(SplitTax, IgstTakesTheWholeTax)
{
    const TaxSplit split = calc::splitTax(true, 0.05);
    EXPECT_EQ(split.igst, 0.05);
    EXPECT_EQ(split.cgst, 0.0);
    EXPECT_EQ(split.sgst, 0.0);

    // A whole IGST figure is only rounded to paise: 1.005 becomes 1.01 by the half-away rule.
    EXPECT_EQ(calc::splitTax(true, 1.005).igst, 1.01);
}

// Within the state each half is charged at half the rate and rounded on its own, so the halves are always
// equal and the tax is their sum; across states the whole rate is charged once.
TEST(GstOn, HalvesAreEqualWithinTheStateAndIgstIsChargedWhole)
{
    struct Case {
        const char* name;
        bool isIgst;
        double rate, value;
        TaxSplit expected;
    };
    // Worked: 1.00 at 5% charges 2.5% a half, 0.025, which rounds to 0.03 each, so the halves cost
    // 0.06 where IGST on the same value is 0.05; 0.10 at 5% is 0.0025 a half and rounds to
    // nothing.
    const std::vector<Case> cases = {
        {"1.00 at 5%: a paisa on each half", false, 5, 1, {0.03, 0.03, 0}},
        {"10.10 at 5%: 0.2525 each", false, 5, 10.10, {0.25, 0.25, 0}},
        {"10 x 1.00 on one line at 5%", false, 5, 10, {0.25, 0.25, 0}},
        {"42.75 at 5%", false, 5, 42.75, {1.07, 1.07, 0}},
        {"0.10 at 5%: below half a paisa a half", false, 5, 0.10, {0, 0, 0}},
        {"269.97 at 18%", false, 18, 269.97, {24.3, 24.3, 0}},
        {"a negative value", false, 5, -1, {-0.03, -0.03, 0}},
        {"nothing at 0%", false, 0, 99, {0, 0, 0}},
        {"IGST 1.00 at 5%", true, 5, 1, {0, 0, 0.05}},
        {"IGST 10.10 at 5%", true, 5, 10.10, {0, 0, 0.51}},
        {"IGST 269.97 at 18%", true, 18, 269.97, {0, 0, 48.59}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TaxSplit split = calc::gstOn(c.isIgst, c.rate, c.value);
        EXPECT_EQ(split.cgst, c.expected.cgst);
        EXPECT_EQ(split.sgst, c.expected.sgst);
        EXPECT_EQ(split.igst, c.expected.igst);
        // The expected side is rounded because adding the literals, such as 24.3 + 24.3, can leave
        // floating-point noise that sum() has to match without.
        EXPECT_EQ(split.sum(), calc::round2(c.expected.cgst + c.expected.sgst + c.expected.igst));
    }
}

TEST(Distribute, WorkedExamples)
{
    struct Case {
        const char* name;
        QList<double> weights;
        double amount;
        QList<double> expected;
    };
    // Shares are rounded to paise and the leftover goes to the first entry with the largest
    // weight: 10 over {3, 1, 3} gives 4.29, 1.43, 4.29, or 10.01, so the first 3 drops to 4.28;
    // over {1, 3, 3} that entry is the second. A zero total weight, as with all zeros or {1, -1},
    // yields zeros, and no weights yields an empty list.
    const std::vector<Case> cases = {
        {"equal weights, residual to first", {1, 1, 1}, 10, {3.34, 3.33, 3.33}},
        {"negative residual from first largest", {3, 1, 3}, 10, {4.28, 1.43, 4.29}},
        {"no residual", {100, 200, 300}, 100, {16.67, 33.33, 50}},
        {"residual to first of later largest weights", {1, 3, 3}, 10, {1.43, 4.28, 4.29}},
        {"negative amount", {1, 1, 1}, -10, {-3.34, -3.33, -3.33}},
        {"single weight", {7}, 12.34, {12.34}},
        {"all weights zero", {0, 0, 0}, 10, {0, 0, 0}},
        {"amount zero", {1, 2, 3}, 0, {0, 0, 0}},
        {"weights cancel out", {1, -1}, 10, {0, 0}},
        {"no weights", {}, 10, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(calc::distribute(c.weights, c.amount), c.expected);
    }
}

TEST(Distribute, PartsAddUpToTheAmount)
{
    const std::vector<QList<double>> weightSets = {
        {1, 1, 1}, {3, 1, 3}, {0.1, 0.2, 0.7}, {999.99, 0.01, 123.45, 67.8}, {5, 5, 5, 5, 5, 5, 5}, {2, 0, 1},
    };
    for (const QList<double>& weights : weightSets) {
        for (double amount : {10.0, 100.0, 0.07, 1234.56, 33.33, -17.01}) {
            SCOPED_TRACE(std::to_string(amount) + " over " + std::to_string(weights.size()) + " weights");
            const QList<double> parts = calc::distribute(weights, amount);
            ASSERT_EQ(parts.size(), weights.size());
            // Both sides are rounded so that noise from adding the parts does not count; only a
            // lost or extra paisa does.
            EXPECT_EQ(calc::round2(sumOf(parts)), calc::round2(amount));
        }
    }
}

TEST(CalcLine, WorkedLines)
{
    struct Figures {
        double gross, discount, taxable, tax, cess, total;
    };
    struct Case {
        const char* name;
        LineInput in;
        Figures expected;
    };
    // Arguments in order: quantity, rate, tax-inclusive flag, percent discount, rupee discount,
    // GST rate and cess rate; every other LineInput field keeps its default.
    auto line = [](double qty, double rate, bool inclusive, double pct, double amt, double tax, double cess) {
        LineInput in;
        in.qty = qty;
        in.rate = rate;
        in.inclusive = inclusive;
        in.discountPct = pct;
        in.discountAmt = amt;
        in.taxRate = tax;
        in.cessRate = cess;
        return in;
    };
    // Copies the line and charges it across states, so one line is compared in halves and as IGST:
    // 269.97 at 18% is 24.30 twice, 48.6, but 48.59 at once.
    auto igst = [](LineInput in) {
        in.isIgst = true;
        return in;
    };
    // A positive rupee discount wins over the percent, a negative one falls back to the percent, a
    // negative percent grants nothing, a percent on a negative gross is 0, and either discount is
    // cut to the gross. An inclusive rate carries its tax: 2 x 118 at 18% is 236, holding a
    // taxable 200 and tax 36, and 3 x 33.333 is a gross of 100 once 99.999 is rounded.
    const std::vector<Case> cases = {
        {"inclusive 18%", line(2, 118, true, 0, 0, 18, 0), {236, 0, 200, 36, 0, 236}},
        {"inclusive 28% with cess 12%", line(1, 1000, true, 0, 0, 28, 12), {1000, 0, 714.29, 200, 85.71, 1000}},
        {"exclusive with 10% discount, in halves", line(3, 99.99, false, 10, 0, 18, 0), {299.97, 30, 269.97, 48.6, 0, 318.57}},
        {"exclusive with 10% discount, as IGST", igst(line(3, 99.99, false, 10, 0, 18, 0)), {299.97, 30, 269.97, 48.59, 0, 318.56}},
        {"rupee discount above gross is cut", line(1, 50, false, 0, 80, 5, 0), {50, 50, 0, 0, 0, 0}},
        {"percent discount on negative gross is 0", line(-2, 10, false, 10, 0, 18, 0), {-20, 0, -20, -3.6, 0, -23.6}},
        {"rupee discount wins over percent", line(1, 100, false, 50, 10, 0, 0), {100, 10, 90, 0, 0, 90}},
        {"negative rupee discount falls back to percent", line(1, 100, false, 5, -10, 0, 0), {100, 5, 95, 0, 0, 95}},
        {"percent above 100 is cut to gross", line(2, 10, false, 150, 0, 18, 0), {20, 20, 0, 0, 0, 0}},
        {"negative percent grants nothing", line(1, 100, false, -10, 0, 0, 0), {100, 0, 100, 0, 0, 100}},
        {"inclusive at 0% keeps the net", line(3, 33.333, true, 0, 0, 0, 0), {100, 0, 100, 0, 0, 100}},
        {"inclusive with discount", line(1, 1180, true, 0, 118, 18, 0), {1180, 118, 900, 162, 0, 1062}},
        {"zero quantity", line(0, 99, false, 10, 0, 18, 0), {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Worked: 1 x 1000 inclusive of 28% and 12% cess holds a taxable 714.29 (1000 ÷ 1.40), GST
        // 200 and cess 85.71, and the total stays 1000.
        const LineResult r = calc::calcLine(c.in);
        EXPECT_EQ(r.gross, c.expected.gross);
        EXPECT_EQ(r.discount, c.expected.discount);
        EXPECT_EQ(r.taxable, c.expected.taxable);
        EXPECT_EQ(r.tax, c.expected.tax);
        EXPECT_EQ(r.cess, c.expected.cess);
        EXPECT_EQ(r.total, c.expected.total);
    }
}

TEST(CalcLine, ATaxInclusiveLineComesToItsPrice)
{
    struct Case {
        const char* name;
        LineInput in;
        double taxable, half, igst, cess;
    };
    const auto incl = [](double qty, double rate, double tax, double cess, bool isIgst, double discountAmt = 0) {
        return LineInput{.qty = qty, .rate = rate, .inclusive = true, .discountAmt = discountAmt, .taxRate = tax,
                         .cessRate = cess, .isIgst = isIgst};
    };
    // Each GST part is taken from the amount with tax in it and rounded, and the taxable value is
    // what is left, absorbing the rounding: 50 incl. 18% gives 50 × 9 ÷ 118 = 3.8136, so 3.81 a
    // half and 50 − 7.62 = 42.38. A return's negative quantity mirrors every sign.
    const std::vector<Case> cases = {
        // Each half 100 × 6 ÷ 112 = 5.357 is 5.36; the taxable value takes the paisa: 89.28, not 89.29.
        {"1 x 100 incl. 12%", incl(1, 100, 12, 0, false), 89.28, 5.36, 0, 0},
        {"1 x 50 incl. 18%", incl(1, 50, 18, 0, false), 42.38, 3.81, 0, 0},
        {"1 x 500 incl. 18%", incl(1, 500, 18, 0, false), 423.72, 38.14, 0, 0},
        {"2 x 100 incl. 18% less 25", incl(2, 100, 18, 0, false, 25), 148.30, 13.35, 0, 0},
        {"2 x 100 incl. 5% less 25", incl(2, 100, 5, 0, false, 25), 166.66, 4.17, 0, 0},
        {"1 x 100 incl. 12% as IGST", incl(1, 100, 12, 0, true), 89.29, 0, 10.71, 0},
        {"1 x 1000 incl. 28% + 12% cess", incl(1, 1000, 28, 12, false), 714.29, 100, 0, 85.71},
        {"1 x 7 incl. 28% + 12% cess as IGST", incl(1, 7, 28, 12, true), 5, 0, 1.4, 0.6},
        {"a return's -1 x 100 incl. 12%", incl(-1, 100, 12, 0, false), -89.28, -5.36, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LineResult r = calc::calcLine(c.in);
        // The total must be the discounted gross rounded to paise, with no paisa gained or lost to
        // the tax split.
        const double amount = calc::round2(r.gross - r.discount);
        EXPECT_EQ(r.total, amount);
        EXPECT_EQ(r.taxable, c.taxable);
        EXPECT_EQ(r.gst.cgst, c.half);
        EXPECT_EQ(r.gst.sgst, c.half);
        EXPECT_EQ(r.gst.igst, c.igst);
        EXPECT_EQ(r.cess, c.cess);
        EXPECT_EQ(r.tax, calc::round2(r.gst.cgst + r.gst.sgst + r.gst.igst));
    }
}

TEST(CalcLine, EveryWholeRupeePriceWithTaxIncludedComesToThePrice)
{
    // One unit at every whole-rupee price up to 2,000, at every GST rate, within the state and across it,
    // with and without cess: the line is the price, CGST equals SGST, and every tax stays within a paisa
    // of its rate on the taxable value (and of what that rate charges on it, rounded).
    struct Rates {
        double tax, cess;
    };
    const std::vector<Rates> rates = {{5, 0}, {12, 0}, {18, 0}, {28, 0}, {28, 12}, {5, 1}, {28, 22}};
    // A charge passes if it is within a paisa of rate times taxable value and within a paisa of
    // that charge rounded; the outer round2 keeps noise such as 0.0100000001 from failing it.
    const auto withinAPaisa = [](double charged, double rate, double taxable) {
        const double exact = rate * taxable / 100;
        return std::abs(charged - exact) <= 0.01 && std::abs(calc::round2(charged - calc::round2(exact))) <= 0.01;
    };
    // Failures are counted so all 7 × 2 × 2000 = 28,000 lines run before the totals are checked
    // once at the end.
    int off = 0;
    int unequal = 0;
    int wide = 0;
    for (const Rates& r : rates) {
        for (const bool isIgst : {false, true}) {
            for (int price = 1; price <= 2000; ++price) {
                const LineResult l = calc::calcLine(LineInput{.qty = 1, .rate = double(price), .inclusive = true,
                                                              .taxRate = r.tax, .cessRate = r.cess, .isIgst = isIgst});
                if (l.total != price || calc::round2(l.taxable + l.tax + l.cess) != price)
                    ++off;
                if (l.gst.cgst != l.gst.sgst)
                    ++unequal;
                const bool taxes = isIgst ? withinAPaisa(l.gst.igst, r.tax, l.taxable) && l.gst.cgst == 0
                                          : withinAPaisa(l.gst.cgst, r.tax / 2, l.taxable)
                                                && withinAPaisa(l.gst.sgst, r.tax / 2, l.taxable) && l.gst.igst == 0;
                if (!taxes || !withinAPaisa(l.cess, r.cess, l.taxable)) {
                    ++wide;
                    ADD_FAILURE() << "price " << price << " at " << r.tax << "% + " << r.cess << "% cess"
                                  << (isIgst ? " as IGST" : "") << ": taxable " << l.taxable << ", CGST " << l.gst.cgst
                                  << ", IGST " << l.gst.igst << ", cess " << l.cess;
                }
                // At most five wrong totals are reported, so a systematic error does not flood the
                // output; the count still covers every line.
                if (l.total != price && off <= 5)
                    ADD_FAILURE() << "price " << price << " at " << r.tax << "% + " << r.cess << "% cess"
                                  << (isIgst ? " as IGST" : "") << " comes to " << l.total;
            }
        }
    }
    EXPECT_EQ(off, 0);
    EXPECT_EQ(unequal, 0);
    EXPECT_EQ(wide, 0);
}

TEST(CalcLine, AShareOfTheBillDiscountIsTakenOffTheTaxableValueAndTaxedLikeAnyLine)
{
    // 2 x 100 incl. 18%: 169.50 before tax; 10.00 of the bill discount leaves 159.50, each half 14.355.
    const LineResult r = calc::calcLine(
        LineInput{.qty = 2, .rate = 100, .inclusive = true, .taxRate = 18, .billShare = 10});
    EXPECT_EQ(r.gross, 200);
    // Half the GST inside 200 is 200 × 9 ÷ 118 = 15.254, so 15.25 a half and 200 − 30.50 = 169.50.
    EXPECT_EQ(r.grossExTax, 169.5);
    EXPECT_EQ(r.taxable, 159.5);
    EXPECT_EQ(r.gst.cgst, 14.36);
    EXPECT_EQ(r.gst.sgst, 14.36);
    // The total is the taxable value plus both halves, 159.50 + 28.72, so the line no longer comes
    // to its price.
    EXPECT_EQ(r.total, 188.22);
}

TEST(CalcLine, GrossWithoutTaxIsTakenOutAsTheLineTakesItOut)
{
    // 3 x 100 incl. 12% less 30: the gross 300 holds 16.07 a half, so 267.86 before tax and discount.
    const LineResult r = calc::calcLine(
        LineInput{.qty = 3, .rate = 100, .inclusive = true, .discountAmt = 30, .taxRate = 12});
    EXPECT_EQ(r.grossExTax, 267.86);
    EXPECT_EQ(r.taxable, 241.08);   // 270 less 2 x 14.46
    // Without the inclusive flag set, grossExTax is the whole gross 300, with the 30 discount not
    // taken off.
    const LineResult plain = calc::calcLine(LineInput{.qty = 3, .rate = 100, .discountAmt = 30, .taxRate = 12});
    EXPECT_EQ(plain.grossExTax, 300);
}

TEST(NumberToWords, IndianSystem)
{
    struct Case {
        std::int64_t n;
        const char* words;
    };
    // Past a crore the count of crores is spelt in the same system, so 10^9 is One Hundred Crore
    // and 10^12 One Lakh Crore; the largest int64 splits into 922337203685 crore and 4775807, and
    // the first part again into 92233 crore and 7203685, which is why Crore appears twice. No
    // 'and' joins hundreds to tens.
    const std::vector<Case> cases = {
        {0, "Zero"},
        {7, "Seven"},
        {10, "Ten"},
        {19, "Nineteen"},
        {20, "Twenty"},
        {21, "Twenty One"},
        {99, "Ninety Nine"},
        {100, "One Hundred"},
        {101, "One Hundred One"},
        {110, "One Hundred Ten"},
        {999, "Nine Hundred Ninety Nine"},
        {1000, "One Thousand"},
        {1005, "One Thousand Five"},
        {20000, "Twenty Thousand"},
        {99999, "Ninety Nine Thousand Nine Hundred Ninety Nine"},
        {100000, "One Lakh"},
        {100001, "One Lakh One"},
        {1234567, "Twelve Lakh Thirty Four Thousand Five Hundred Sixty Seven"},
        {10000000, "One Crore"},
        {20000019, "Two Crore Nineteen"},
        {1000000000, "One Hundred Crore"},
        {1000000000000, "One Lakh Crore"},
        {1000000000001, "One Lakh Crore One"},
        {std::numeric_limits<std::int64_t>::max(),
         "Ninety Two Thousand Two Hundred Thirty Three Crore Seventy Two Lakh Three Thousand Six Hundred Eighty "
         "Five Crore Forty Seven Lakh Seventy Five Thousand Eight Hundred Seven"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.n));
        EXPECT_EQ(calc::numberToWords(c.n), QString::fromUtf8(c.words));
    }
}

TEST(AmountInWords, RupeesAndPaise)
{
    struct Case {
        double amount;
        const char* text;
    };
    // Paise are rounded first and carry into rupees: 1.005 gives one paisa and 99.999 a hundred
    // rupees. The sign is dropped, -0.004 and NaN read as zero, and paise are named only when
    // non-zero. 1e19 lies beyond the int64 range yet still reads as One Lakh Crore Crore.
    const std::vector<Case> cases = {
        {0, "Rupees Zero Only"},
        {0.75, "Rupees Zero and Seventy Five Paise Only"},
        {0.29, "Rupees Zero and Twenty Nine Paise Only"},
        {0.01, "Rupees Zero and One Paise Only"},
        {1.005, "Rupees One and One Paise Only"},
        {99.999, "Rupees One Hundred Only"},
        {-250, "Rupees Two Hundred Fifty Only"},
        {-0.004, "Rupees Zero Only"},
        {1005, "Rupees One Thousand Five Only"},
        {1180.5, "Rupees One Thousand One Hundred Eighty and Fifty Paise Only"},
        {100000, "Rupees One Lakh Only"},
        {1234567.89,
         "Rupees Twelve Lakh Thirty Four Thousand Five Hundred Sixty Seven and Eighty Nine Paise Only"},
        {10000000, "Rupees One Crore Only"},
        {20000019, "Rupees Two Crore Nineteen Only"},
        {1000000000, "Rupees One Hundred Crore Only"},
        {1e19, "Rupees One Lakh Crore Crore Only"},
        {std::numeric_limits<double>::quiet_NaN(), "Rupees Zero Only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.amount));
        EXPECT_EQ(calc::amountInWords(c.amount), QString::fromUtf8(c.text));
    }
}

} // namespace
