/*
 * Checks Doc::recalc, which derives each line's gross, discount, taxable value, taxes and total,
 * and the bill's totals, from the entered quantities, rates, discounts, charges and redemption.
 * Each test builds a document in memory, sets only entered fields, calls recalc and compares the
 * derived fields exactly, so every expected figure is the paisa-rounded result written as a
 * literal. The first argument to recalc turns rounding the bill to the rupee on or off, and one
 * test passes false as a second argument to bill without GST. workedBill is shared by several
 * tests, and the later case tables pin down rounding of tax halves, tax-inclusive prices and the
 * way a bill discount is shared out over lines.
 */
#include "core/calc.h"
#include "core/db.h"
#include "core/doc.h"
#include "support/testenv.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cmath>

namespace {

// Builds a line from just quantity, rate, whether the rate includes tax, and GST rate; the name is
// fixed and every other field keeps its default, so there is no line discount and no cess.
DocLine line(double qty, double rate, bool inclusive, double taxRate)
{
    return DocLine{.name = QStringLiteral("Item"), .qty = qty, .rate = rate, .priceInclTax = inclusive, .taxRate = taxRate};
}

// Intra-state bill: 2 × 118 with 18 % GST included; 1 × 50 before tax, 10 % off, 5 % GST;
// 5 % off the bill; a charge of 20 at 18 %.
Doc workedBill()
{
    Doc doc(QStringLiteral("b"), DocType::sale);
    doc.lines << line(2, 118, true, 18);
    DocLine b = line(1, 50, false, 5);
    b.discountPct = 10;
    doc.lines << b;
    doc.billDiscountPct = 5;
    doc.charges << Charge{QStringLiteral("Freight"), 20, 18};
    return doc;
}

// Fields are in the order expectLine checks them, so a brace list in a case table reads gross,
// discount, taxable, cgst, sgst, igst, cess, total.
struct LineFigures {
    double gross, discount, taxable, cgst, sgst, igst, cess, total;
};

// EXPECT_EQ compares doubles exactly, so each expected literal must be the same double that
// recalc's paisa rounding produces; the discount column holds only the line's own discount, not
// its share of the bill discount.
void expectLine(const DocLine& l, const LineFigures& f)
{
    EXPECT_EQ(l.gross, f.gross);
    EXPECT_EQ(l.discount, f.discount);
    EXPECT_EQ(l.taxable, f.taxable);
    EXPECT_EQ(l.cgst, f.cgst);
    EXPECT_EQ(l.sgst, f.sgst);
    EXPECT_EQ(l.igst, f.igst);
    EXPECT_EQ(l.cess, f.cess);
    EXPECT_EQ(l.total, f.total);
}

} // namespace

TEST(RecalcTest, WorkedIntraStateBill)
{
    Doc doc = workedBill();
    doc.recalc(true);
    ASSERT_EQ(doc.lines.size(), 2);
    // 236 including 18 % is 200 before tax. The bill's 5 % is taken on goods before tax, 200 + 45
    // = 245, giving 12.25, shared as 10 and 2.25; 200 − 10 = 190 is taxed 9 % a half, 17.10 each,
    // so the line total is 224.20.
    expectLine(doc.lines[0], {236, 0, 190, 17.1, 17.1, 0, 0, 224.2});
    // 10 % off 50 is 5, and the bill share of 2.25 leaves 42.75; 2.5 % of that is 1.06875 a half,
    // which rounds to 1.07, so the total is 42.75 + 2.14 = 44.89.
    expectLine(doc.lines[1], {50, 5, 42.75, 1.07, 1.07, 0, 0, 44.89});
    EXPECT_EQ(doc.subtotal, 286);
    EXPECT_EQ(doc.itemDiscount, 5);
    EXPECT_EQ(doc.billDiscount, 12.25);
    EXPECT_EQ(doc.taxable, 232.75);
    // Line halves 17.10 + 1.07 plus the charge's half, 20 × 9 % = 1.80, give 19.97: the charge's
    // tax goes into the bill's CGST and SGST although the bill's taxable value leaves the charge
    // out.
    EXPECT_EQ(doc.cgst, 19.97);
    EXPECT_EQ(doc.sgst, 19.97);
    EXPECT_EQ(doc.igst, 0);
    EXPECT_EQ(doc.cess, 0);
    EXPECT_EQ(doc.taxTotal, 39.94);
    // chargesTotal is the charge with its tax, 20 + 3.60.
    EXPECT_EQ(doc.chargesTotal, 23.6);
    // 232.75 + 39.94 + 20 = 292.69, rounded up to 293, so roundOff is 0.31.
    EXPECT_EQ(doc.roundOff, 0.31);
    EXPECT_EQ(doc.total, 293);
}

TEST(RecalcTest, WorkedBillInterState)
{
    Doc doc = workedBill();
    // Across states the same bill is charged IGST at the whole rate instead of two halves; the
    // taxable values do not change.
    doc.isIgst = true;
    doc.recalc(true);
    expectLine(doc.lines[0], {236, 0, 190, 0, 0, 34.2, 0, 224.2});
    expectLine(doc.lines[1], {50, 5, 42.75, 0, 0, 2.14, 0, 44.89});
    EXPECT_EQ(doc.cgst, 0);
    EXPECT_EQ(doc.sgst, 0);
    // IGST is rounded once per line at the whole rate: 34.20 + 2.14 (42.75 × 5 % = 2.1375) + 3.60
    // on the charge = 39.94, which here equals the intra-state tax total.
    EXPECT_EQ(doc.igst, 39.94);
    EXPECT_EQ(doc.taxTotal, 39.94);
    EXPECT_EQ(doc.chargesTotal, 23.6);
    EXPECT_EQ(doc.roundOff, 0.31);
    EXPECT_EQ(doc.total, 293);
}

TEST(RecalcTest, BillDiscountResidualGoesToTheFirstLargestLine)
{
    Doc doc(QStringLiteral("b"), DocType::sale);
    for (int i = 0; i < 3; ++i)
        doc.lines << line(1, 100, false, 18);
    doc.billDiscount = 10;
    doc.recalc(false);
    // 10 over three equal lines is 3.333… each; rounded to 3.33 three times this leaves one paisa,
    // which the first of the equally largest lines takes as 3.34, so its taxable value is 96.66.
    // Each half at 9 % of 96.66 or 96.67 rounds to 8.70.
    expectLine(doc.lines[0], {100, 0, 96.66, 8.7, 8.7, 0, 0, 114.06});
    expectLine(doc.lines[1], {100, 0, 96.67, 8.7, 8.7, 0, 0, 114.07});
    expectLine(doc.lines[2], {100, 0, 96.67, 8.7, 8.7, 0, 0, 114.07});
    EXPECT_EQ(doc.billDiscount, 10);
    EXPECT_EQ(doc.taxable, 290);
    EXPECT_EQ(doc.taxTotal, 52.2);
    // recalc(false) leaves the total in paise, so roundOff stays 0.
    EXPECT_EQ(doc.roundOff, 0);
    EXPECT_EQ(doc.total, 342.2);
}

TEST(RecalcTest, ChargesCessAndLoyaltyRedemption)
{
    // 1000 including 28 % GST and 12 % cess; a charge of 50 at 18 %; 10.20 of points redeemed.
    Doc doc(QStringLiteral("b"), DocType::sale);
    DocLine l = line(1, 1000, true, 28);
    l.cessRate = 12;
    l.cost = 600;
    // The free unit is not billed but is costed: cost 600 × (qty 1 + free 1) gives the 1200
    // checked below.
    l.freeQty = 1;
    doc.lines << l;
    doc.charges << Charge{QStringLiteral("Delivery"), 50, 18} << Charge{QStringLiteral("Packing"), 15, 0};
    doc.loyaltyRedeemed = 10.2;
    doc.recalc(true);
    // The taxes are worked from the inclusive price at 28 + 12 = 40 %: 1000 × 14 / 140 = 100 a
    // half, cess 1000 × 12 / 140 = 85.714, rounded to 85.71, and the taxable value takes the rest,
    // 714.29.
    expectLine(doc.lines[0], {1000, 0, 714.29, 100, 100, 0, 85.71, 1000});
    EXPECT_EQ(doc.taxable, 714.29);
    // 100 on the line plus the Delivery charge's half, 50 × 9 % = 4.50.
    EXPECT_EQ(doc.cgst, 104.5);
    EXPECT_EQ(doc.sgst, 104.5);
    EXPECT_EQ(doc.cess, 85.71);
    // Two halves of 104.50 plus the cess of 85.71.
    EXPECT_EQ(doc.taxTotal, 294.71);
    // Both charges, 50 + 15, plus the only tax on them, 9.
    EXPECT_EQ(doc.chargesTotal, 74);
    EXPECT_EQ(doc.costTotal, 1200); // the free unit costs too
    EXPECT_EQ(doc.subtotal, 1000);  // but is not billed
    // 714.29 + 294.71 + 65 − 10.2 = 1063.8
    EXPECT_EQ(doc.roundOff, 0.2);
    EXPECT_EQ(doc.total, 1064);
}

TEST(RecalcTest, LoyaltyIsTakenBeforeTheRoundOff)
{
    Doc doc(QStringLiteral("b"), DocType::sale);
    doc.lines << line(1, 100, false, 0);
    doc.charges << Charge{QStringLiteral("Misc"), 5.6, 0};
    doc.loyaltyRedeemed = 10.2;
    doc.recalc(true);
    EXPECT_EQ(doc.chargesTotal, 5.6);
    EXPECT_EQ(doc.taxTotal, 0);
    // 100 + 5.60 − 10.20 = 95.40 is rounded to 95, so the redemption is taken before the round-off
    // and roundOff is −0.40.
    EXPECT_EQ(doc.roundOff, -0.4);
    EXPECT_EQ(doc.total, 95);
}

TEST(RecalcTest, RedemptionLargerThanTheBillStopsAtZero)
{
    struct Case {
        const char* name;
        double redeemed;
        bool roundOff;
        double keptRedeemed;
        double total;
    };
    // 100 at 18 % plus a charge of 5.6 at 18 % (0.504 a half, so 0.50 + 0.50): 124.60 before redemption.
    const Case cases[] = {
        {"far more than the bill", 500, true, 124.6, 0},
        {"far more, no round-off", 500, false, 124.6, 0},
        {"exactly the bill", 124.6, true, 124.6, 0},
        {"a paisa short of the bill", 124.59, true, 124.59, 0},
        {"less than the bill", 24.61, true, 24.61, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc(QStringLiteral("b"), DocType::sale);
        doc.lines << line(1, 100, false, 18);
        doc.charges << Charge{QStringLiteral("Misc"), 5.6, 18};
        doc.loyaltyRedeemed = c.redeemed;
        doc.recalc(c.roundOff);
        // amountBeforeRedemption is the same 124.60 whatever the redemption, so the cap is
        // measured against the full bill.
        EXPECT_EQ(doc.amountBeforeRedemption(), 124.6);
        // A redemption above 124.60 is cut to it and written back; one a paisa short leaves 0.01,
        // which the round-off takes to 0.
        EXPECT_EQ(doc.loyaltyRedeemed, c.keptRedeemed);
        EXPECT_EQ(doc.total, c.total);
        // signbit rules out a negative zero, which EXPECT_EQ alone would pass, since −0.0 == 0.0.
        EXPECT_FALSE(std::signbit(doc.total));
    }
}

TEST(RecalcTest, RoundOffAtTheHalf)
{
    struct Case {
        double rate;
        bool roundOff;
        double expectedRoundOff;
        double expectedTotal;
    };
    // 292.50 rounds up to 293 with roundOff +0.50, 292.49 rounds down with −0.49, and with
    // round-off off nothing moves.
    const std::vector<Case> cases = {
        {292.5, true, 0.5, 293},
        {292.49, true, -0.49, 292},
        {292.49, false, 0, 292.49},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.rate));
        Doc doc(QStringLiteral("b"), DocType::sale);
        doc.lines << line(1, c.rate, false, 0);
        doc.recalc(c.roundOff);
        EXPECT_EQ(doc.roundOff, c.expectedRoundOff);
        EXPECT_EQ(doc.total, c.expectedTotal);
    }
}

TEST(RecalcTest, WithoutGstNothingIsTaxedAndInclusiveRatesStand)
{
    Doc doc = workedBill();
    doc.lines[0].cessRate = 5;
    // Passing false as the second argument bills without GST: every tax is zero even with a cess
    // rate, and the inclusive 236 is taken whole as the value; its bill share, 236 / 281 × 14.05 =
    // 11.80, leaves 224.20.
    doc.recalc(true, false);
    expectLine(doc.lines[0], {236, 0, 224.2, 0, 0, 0, 0, 224.2});
    EXPECT_EQ(doc.taxTotal, 0);
    EXPECT_EQ(doc.cgst + doc.sgst + doc.igst + doc.cess, 0);
    // With no GST the 20 charge carries no tax either.
    EXPECT_EQ(doc.chargesTotal, 20);
    // goods 281 less 5 % (14.05) plus the charge
    EXPECT_EQ(doc.billDiscount, 14.05);
    EXPECT_EQ(doc.taxable, 266.95);
    // 266.95 + 20 = 286.95, rounded to 287.
    EXPECT_EQ(doc.total, 287);
}

TEST(RecalcTest, BillDiscountRules)
{
    Doc doc(QStringLiteral("b"), DocType::sale);
    doc.lines << line(1, 100, false, 0);
    doc.billDiscount = 40;
    doc.billDiscountPct = 10; // a percentage wins
    doc.recalc(false);
    // 10 % of 100 is written over the entered 40.
    EXPECT_EQ(doc.billDiscount, 10);
    EXPECT_EQ(doc.total, 90);

    doc.billDiscountPct = 0;
    doc.billDiscount = 250; // more than the goods: cut and written back
    doc.recalc(false);
    // The amount entered is capped at the goods value, 100, and the capped figure replaces the one
    // entered.
    EXPECT_EQ(doc.billDiscount, 100);
    EXPECT_EQ(doc.taxable, 0);
    EXPECT_EQ(doc.total, 0);

    doc.billDiscount = -5;
    doc.recalc(false);
    // A negative bill discount is stored as 0.
    EXPECT_EQ(doc.billDiscount, 0);
}

TEST(RecalcTest, EmptyBillKeepsOnlyItsCharges)
{
    Doc doc(QStringLiteral("b"), DocType::sale);
    doc.billDiscount = 50;
    doc.charges << Charge{QStringLiteral("Visit"), 100, 18};
    doc.recalc(true);
    // With no goods there is nothing to discount, so the entered 50 is reset to 0.
    EXPECT_EQ(doc.billDiscount, 0);
    EXPECT_EQ(doc.subtotal, 0);
    EXPECT_EQ(doc.taxable, 0);
    // The charge is still taxed: 100 × 9 % = 9 a half, and the bill is just the charge with its
    // tax.
    EXPECT_EQ(doc.cgst, 9);
    EXPECT_EQ(doc.sgst, 9);
    EXPECT_EQ(doc.taxTotal, 18);
    EXPECT_EQ(doc.chargesTotal, 118);
    EXPECT_EQ(doc.total, 118);
}

TEST(RecalcTest, IsIdempotentAndLeavesEnteredFieldsAlone)
{
    Doc doc = workedBill();
    doc.paid = 100;
    doc.recalc(true);
    // Every stored column of the bill and of each line is compared after a second recalc, so
    // recalc must derive only from entered fields and never from its own earlier output.
    const Row first = doc.toMap();
    QList<Row> firstLines;
    for (const DocLine& l : doc.lines)
        firstLines << l.toMap();
    doc.recalc(true);
    EXPECT_EQ(doc.toMap(), first);
    for (qsizetype i = 0; i < doc.lines.size(); ++i)
        EXPECT_EQ(doc.lines[i].toMap(), firstLines[i]);
    // Entered fields such as paid, the discount percentage and the charges themselves are left as
    // they were.
    EXPECT_EQ(doc.paid, 100);
    EXPECT_EQ(doc.billDiscountPct, 5);
    EXPECT_EQ(doc.charges.size(), 1);
    EXPECT_EQ(doc.charges[0].amount, 20);
}

TEST(RecalcTest, LineTotalsAndChargesAddUpToTheBill)
{
    // A fixed seed makes every failing round reproducible from the round number in the trace.
    QRandomGenerator rng(20240601);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        Doc doc(QStringLiteral("b"), DocType::sale);
        doc.isIgst = rng.bounded(2) == 1;
        const int n = 1 + rng.bounded(12);
        for (int i = 0; i < n; ++i) {
            // Quantities 1 to 20, rates 0.00 to 999.99 in paise, half of them tax-inclusive, with
            // the GST rate picked from constants::gstRates.
            DocLine l = line(1 + rng.bounded(20), rng.bounded(100000) / 100.0, rng.bounded(2) == 1,
                             constants::gstRates[std::size_t(rng.bounded(13))]);
            l.cessRate = rng.bounded(4) == 0 ? 12 : 0;
            l.discountPct = rng.bounded(3) == 0 ? rng.bounded(30) : 0;
            doc.lines << l;
        }
        if (rng.bounded(2) == 1)
            doc.charges << Charge{QStringLiteral("c"), rng.bounded(50000) / 100.0, 18};
        doc.billDiscountPct = rng.bounded(3) == 0 ? rng.bounded(15) : 0;
        doc.loyaltyRedeemed = rng.bounded(4) == 0 ? rng.bounded(1000) / 100.0 : 0;
        doc.recalc(rng.bounded(2) == 1);

        double lineTotals = 0;
        for (const DocLine& l : doc.lines) {
            lineTotals += l.total;
            if (!doc.isIgst) {
                EXPECT_EQ(l.cgst, l.sgst);
            }
        }
        if (!doc.isIgst) {
            EXPECT_EQ(doc.cgst, doc.sgst);
        }
        // The line totals and the charges with their tax must make up the bill before round-off
        // and redemption. Each line is rounded on its own, so a paisa of difference is allowed,
        // with slack for floating point. The redemption compared is the one recalc wrote back
        // after any cap.
        EXPECT_NEAR(lineTotals + doc.chargesTotal, doc.total - doc.roundOff + doc.loyaltyRedeemed, 0.0101);
        // Rounding to the rupee never moves the bill by more than half a rupee.
        EXPECT_LT(std::abs(doc.roundOff), 0.5001);
    }
}

// Within the state the tax is charged as two halves at half the rate, each rounded on its own, so CGST
// equals SGST on every line, every charge and so the whole document, and the tax is the two added. An odd
// paisa is never left over to land on one half. Across states IGST is charged at the whole rate as before.
TEST(RecalcTest, CgstAndSgstAreEqualHalvesOnEveryLineAndCharge)
{
    struct Case {
        const char* name;
        bool isIgst;
        QList<DocLine> lines;
        QList<Charge> charges;
        double billDiscount;
        QList<TaxSplit> lineTaxes;
        TaxSplit docTax;
        double total;
    };
    const Charge tenPaise{QStringLiteral("Packing"), 0.10, 5};
    const Charge rupee{QStringLiteral("Delivery"), 1, 5};
    // 1.00 at 5 % is 0.025 a half, rounded up to 0.03 each, so the bill is 1.06 and not 1.05.
    // 10.10 gives 0.2525, rounded to 0.25. Two 1.00 lines are rounded separately, 0.06 a half in
    // all. A 0.10 charge at 5 % gives 0.0025 a half, which rounds to nothing. As IGST, 10.10 × 5 %
    // = 0.505 rounds to 0.51 and the 0.10 charge gives 0.005, rounded to 0.01.
    const std::vector<Case> cases = {
        {"1 x 1.00 at 5%", false, {line(1, 1, false, 5)}, {}, 0, {{0.03, 0.03, 0}}, {0.03, 0.03, 0}, 1.06},
        {"1 x 10.10 at 5%", false, {line(1, 10.10, false, 5)}, {}, 0, {{0.25, 0.25, 0}}, {0.25, 0.25, 0}, 10.60},
        {"10 x 1.00 at 5% on one line", false, {line(10, 1, false, 5)}, {}, 0, {{0.25, 0.25, 0}}, {0.25, 0.25, 0}, 10.50},
        {"two 1.00 lines at 5%", false, {line(1, 1, false, 5), line(1, 1, false, 5)}, {}, 0,
         {{0.03, 0.03, 0}, {0.03, 0.03, 0}}, {0.06, 0.06, 0}, 2.12},
        {"a charge of 0.10 at 5%", false, {line(1, 100, false, 18)}, {tenPaise}, 0, {{9, 9, 0}}, {9, 9, 0}, 118.10},
        {"a charge of 1.00 at 5%", false, {line(1, 100, false, 18)}, {rupee}, 0, {{9, 9, 0}}, {9.03, 9.03, 0}, 119.06},
        {"a bill discount leaving 10.10 at 5%", false, {line(1, 12, false, 5)}, {}, 1.90, {{0.25, 0.25, 0}},
         {0.25, 0.25, 0}, 10.60},
        {"a bill discount spread over two lines", false, {line(1, 7, false, 5), line(1, 5, false, 5)}, {}, 1.9,
         // shares 1.11 and 0.79 leave 5.89 and 4.21: 0.14725 and 0.10525 a half
         {{0.15, 0.15, 0}, {0.11, 0.11, 0}}, {0.26, 0.26, 0}, 10.62},
        {"IGST 1.00 at 5%", true, {line(1, 1, false, 5)}, {}, 0, {{0, 0, 0.05}}, {0, 0, 0.05}, 1.05},
        {"IGST 10.10 at 5%", true, {line(1, 10.10, false, 5)}, {}, 0, {{0, 0, 0.51}}, {0, 0, 0.51}, 10.61},
        {"IGST charge of 0.10 at 5%", true, {line(1, 100, false, 18)}, {tenPaise}, 0, {{0, 0, 18}}, {0, 0, 18.01}, 118.11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc(QStringLiteral("b"), DocType::sale);
        doc.isIgst = c.isIgst;
        doc.lines = c.lines;
        doc.charges = c.charges;
        doc.billDiscount = c.billDiscount;
        // Round-off is off so each total shows the paise the tax rounding leaves.
        doc.recalc(false);
        ASSERT_EQ(doc.lines.size(), c.lineTaxes.size());
        for (qsizetype i = 0; i < doc.lines.size(); ++i) {
            const DocLine& l = doc.lines[i];
            EXPECT_EQ(l.cgst, c.lineTaxes[i].cgst) << i;
            EXPECT_EQ(l.sgst, c.lineTaxes[i].sgst) << i;
            EXPECT_EQ(l.igst, c.lineTaxes[i].igst) << i;
            // A line's total is the paisa-rounded sum of its taxable value and its taxes, with
            // nothing else in it.
            EXPECT_EQ(l.total, calc::round2(l.taxable + l.cgst + l.sgst + l.igst + l.cess)) << i;
        }
        EXPECT_EQ(doc.cgst, c.docTax.cgst);
        EXPECT_EQ(doc.sgst, c.docTax.sgst);
        EXPECT_EQ(doc.igst, c.docTax.igst);
        EXPECT_EQ(doc.taxTotal, c.docTax.sum());
        EXPECT_EQ(doc.total, c.total);
    }
}

// A price typed with tax included is what its line comes to: the taxes are worked from the price and the
// taxable value takes the rounding, so neither the line nor the bill is a paisa off what was typed.
TEST(RecalcTest, TaxInclusiveLinesComeToTheirPrices)
{
    struct Case {
        const char* name;
        bool isIgst;
        DocLine line;
        double taxable, half, igst, total;
    };
    // discountAmt is taken off the line as a whole, so 2 × 100 less 25 leaves 175; 175 × 9 / 118 =
    // 13.347 rounds to 13.35 a half, and the taxable value is 175 − 26.70 = 148.30.
    DocLine less25 = line(2, 100, true, 18);
    less25.discountAmt = 25;
    DocLine withCess = line(1, 1999, true, 28);
    withCess.cessRate = 12;
    // 100 × 6 / 112 = 5.357 rounds to 5.36 a half, leaving a taxable value of 100 − 10.72 = 89.28.
    // As IGST, 100 × 12 / 112 = 10.714 rounds to 10.71, leaving 89.29, so the taxable value can
    // differ by a paisa between intra-state and inter-state.
    const std::vector<Case> cases = {
        {"1 x 100 incl. 12%", false, line(1, 100, true, 12), 89.28, 5.36, 0, 100},
        {"1 x 50 incl. 18%", false, line(1, 50, true, 18), 42.38, 3.81, 0, 50},
        {"1 x 500 incl. 18%", false, line(1, 500, true, 18), 423.72, 38.14, 0, 500},
        {"2 x 100 incl. 18% less 25", false, less25, 148.3, 13.35, 0, 175},
        {"1 x 100 incl. 12% as IGST", true, line(1, 100, true, 12), 89.29, 0, 10.71, 100},
        // 1999 x 14 / 140 = 199.90 a half, cess 1999 x 12 / 140 = 171.34, the rest 1427.86
        {"1 x 1999 incl. 28% + 12% cess", false, withCess, 1427.86, 199.9, 0, 1999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is run both ways: a whole-rupee line leaves roundOff at 0 whether or not
        // rounding is on.
        for (const bool roundOff : {false, true}) {
            Doc doc(QStringLiteral("b"), DocType::sale);
            doc.isIgst = c.isIgst;
            doc.lines << c.line;
            doc.recalc(roundOff);
            const DocLine& l = doc.lines[0];
            EXPECT_EQ(l.taxable, c.taxable);
            EXPECT_EQ(l.cgst, c.half);
            EXPECT_EQ(l.sgst, c.half);
            EXPECT_EQ(l.igst, c.igst);
            EXPECT_EQ(l.total, c.total);
            EXPECT_EQ(doc.roundOff, 0);
            EXPECT_EQ(doc.total, c.total);
        }
    }
}

// Every whole-rupee price to 2,000, one unit, at every GST rate, within the state and as IGST, with and
// without cess: the stored line and the bill come to the price; each tax within a paisa of its rate on
// the line's taxable value.
TEST(RecalcTest, EveryWholeRupeePriceWithTaxIncludedIsWhatTheBillComesTo)
{
    struct Rates {
        double tax, cess;
    };
    // off counts prices where the stored line, the bill, or its taxable value plus tax misses the
    // typed price; wide counts lines where a tax is more than a paisa from its rate applied to the
    // line's taxable value.
    int off = 0;
    int wide = 0;
    for (const Rates r : {Rates{5, 0}, Rates{12, 0}, Rates{18, 0}, Rates{28, 0}, Rates{28, 12}}) {
        for (const bool isIgst : {false, true}) {
            for (int price = 1; price <= 2000; ++price) {
                // A purchase here, so the rule is checked on a document type other than a sale.
                Doc doc(QStringLiteral("b"), DocType::purchase);
                doc.isIgst = isIgst;
                DocLine l = line(1, price, true, r.tax);
                l.cessRate = r.cess;
                doc.lines << l;
                doc.recalc(false);
                const DocLine& s = doc.lines[0];
                if (s.total != price || doc.total != price || calc::round2(doc.taxable + doc.taxTotal) != price)
                    ++off;
                // The expected CGST or SGST is half the rate applied to the stored taxable value,
                // so within a paisa of it even though the tax was worked from the price.
                const double half = r.tax / 2 * s.taxable / 100;
                const bool within = isIgst ? std::abs(s.igst - r.tax * s.taxable / 100) <= 0.01
                                           : s.cgst == s.sgst && std::abs(s.cgst - half) <= 0.01;
                if (!within || std::abs(s.cess - r.cess * s.taxable / 100) > 0.01)
                    ++wide;
            }
        }
    }
    EXPECT_EQ(off, 0);
    EXPECT_EQ(wide, 0);
}

// A bill discount is given on the value before tax, as the totals show it ("Taxable Amount" less the
// discount): a tax-inclusive line's share comes off the taxable value its price leaves, and the tax is
// then charged on what is left like on any line. Such a line no longer comes to its typed price.
TEST(RecalcTest, ABillDiscountOnATaxInclusiveLineComesOffItsTaxableValue)
{
    struct Case {
        const char* name;
        QList<DocLine> in;
        double billDiscount, billDiscountPct;
        bool isIgst;
        QList<LineFigures> lines;
        double total;
    };
    // 200 including 18 % gives 200 × 9 / 118 = 15.254, rounded to 15.25 a half, so 169.50 before
    // tax. 50 including 5 % gives 1.19 a half, so 47.62. 20 × 169.50 / 217.12 = 15.61, and 4.39
    // goes to the other line.
    const DocLine incl118 = line(1, 118, true, 18);
    const DocLine plain50 = line(1, 50, false, 5);
    const std::vector<Case> cases = {
        // 118 incl. 18% is 100 + 9 + 9; 10 off the bill leaves 90, taxed 8.10 a half.
        {"rupees off", {incl118}, 10, 0, false, {{118, 0, 90, 8.1, 8.1, 0, 0, 106.2}}, 106.2},
        // 10 % of 150 (100 and 50 before tax) off: shares 10 and 5.
        {"percent off", {incl118, plain50}, 0, 10, false,
         {{118, 0, 90, 8.1, 8.1, 0, 0, 106.2}, {50, 0, 45, 1.13, 1.13, 0, 0, 47.26}}, 153.46},
        {"percent off as IGST", {incl118, plain50}, 0, 10, true,
         {{118, 0, 90, 0, 0, 16.2, 0, 106.2}, {50, 0, 45, 0, 0, 2.25, 0, 47.25}}, 153.45},
        // 169.50 and 47.62 before tax share 20 as 15.61 and 4.39.
        {"rupees off two tax-inclusive lines", {line(2, 100, true, 18), line(1, 50, true, 5)}, 20, 0, false,
         {{200, 0, 153.89, 13.85, 13.85, 0, 0, 181.59}, {50, 0, 43.23, 1.08, 1.08, 0, 0, 45.39}}, 226.98},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Doc doc(QStringLiteral("b"), DocType::sale);
        doc.isIgst = c.isIgst;
        doc.lines = c.in;
        doc.billDiscount = c.billDiscount;
        doc.billDiscountPct = c.billDiscountPct;
        doc.recalc(false);
        ASSERT_EQ(doc.lines.size(), c.lines.size());
        for (qsizetype i = 0; i < doc.lines.size(); ++i)
            expectLine(doc.lines[i], c.lines[i]);
        EXPECT_EQ(doc.total, c.total);
        for (const DocLine& l : doc.lines) {
            // After the discount the tax is still the rate applied to what is left, within a
            // paisa, not the tax the typed price held.
            EXPECT_LE(std::abs(l.cgst - (doc.isIgst ? 0 : l.taxRate / 2 * l.taxable / 100)), 0.01);
            EXPECT_LE(std::abs(l.igst - (doc.isIgst ? l.taxRate * l.taxable / 100 : 0)), 0.01);
        }
        // A second recalc must start again from the typed price and not from the reduced taxable
        // value, or the bill share would be taken off twice.
        const Row first = doc.toMap();
        doc.recalc(false);
        EXPECT_EQ(doc.toMap(), first);
    }
}
