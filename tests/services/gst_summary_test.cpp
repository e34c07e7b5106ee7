// The tax-rate and HSN summaries and the CMP-08 figures of a composition dealer.
#include "gst_fixture.h"

#include "core/errors.h"
#include "services/gst_export/gstsummary.h"

#include <gtest/gtest.h>

namespace {

using gstfix::GstShop;

// Each rate used by a sale, purchase or expense gets one row, in ascending order of rate.
TEST(RateSummary, OneRowPerRateLowestFirst)
{
    GstShop s;
    s.save(s.doc(DocType::sale, s.registeredId, {GstShop::line(QStringLiteral("Soap"), 1, 100, 18)}));
    s.save(s.doc(DocType::sale, s.registeredId, {GstShop::line(QStringLiteral("Rice"), 2, 100, 5)}));
    // 500 at 12% goes to the purchases side only, with 60 of tax, checked at rows[2].
    s.save(s.doc(DocType::purchase, s.supplierId, {GstShop::line(QStringLiteral("Ghee"), 1, 500, 12)}));
    // Sold and fully returned in the month: its row stays, at zero.
    s.save(s.doc(DocType::sale, s.registeredId, {GstShop::line(QStringLiteral("Gold"), 1, 1000, 3)}));
    // The return cancels the gold sale at 3%, so rows[0] shows zero taxable value and zero tax
    // instead of disappearing.
    s.save(s.doc(DocType::saleReturn, s.registeredId, {GstShop::line(QStringLiteral("Gold"), 1, 1000, 3)}));
    // An amount of 128 with 28 of tax at 28% leaves 100 taxable, and the 28 splits into 14 CGST
    // and 14 SGST, checked at rows[4].
    Expense e{.businessId = s.bizId, .date = QDate(2024, 12, 4).startOfDay(), .amount = 128, .taxRate = 28,
              .taxAmount = 28};
    s.repo.saveExpense(e);

    const QList<RateRow> rows = gst_export::rateSummary(s.book());
    QList<double> rates;
    for (const RateRow& r : rows)
        rates << r.rate;
    // There is no 0% row, because no document uses that rate.
    EXPECT_EQ(rates, (QList<double>{3, 5, 12, 18, 28}));
    EXPECT_EQ(rows[0].sales.txval, 0);
    EXPECT_EQ(rows[0].sales.tax(), 0);
    // The 5% row holds the rice sale at 2 × 100 = 200, with nothing on the purchases side.
    EXPECT_DOUBLE_EQ(rows[1].sales.txval, 200);
    EXPECT_EQ(rows[1].purchases.txval, 0);
    EXPECT_EQ(rows[2].sales.txval, 0);
    EXPECT_DOUBLE_EQ(rows[2].purchases.tax(), 60);
    EXPECT_DOUBLE_EQ(rows[3].sales.tax(), 18);
    EXPECT_DOUBLE_EQ(rows[4].purchases.txval, 100); // the expense's own rate
    EXPECT_DOUBLE_EQ(rows[4].purchases.camt, 14);
}

TEST(HsnSummary, OutwardAndInwardSidesNetOfReturns)
{
    GstShop s;
    // 10 sold and 4 returned at 50 net to 6 units and 300 taxable on HSN 1006, the default of
    // line.
    s.save(s.doc(DocType::sale, s.registeredId, {GstShop::line(QStringLiteral("Rice"), 10, 50, 5)}));
    s.save(s.doc(DocType::saleReturn, s.registeredId, {GstShop::line(QStringLiteral("Rice"), 4, 50, 5)}));
    // 3 × 100 at 18% gives 54 of tax, and half of it, 27, is CGST on the inward side.
    s.save(s.doc(DocType::purchase, s.supplierId,
                 {GstShop::line(QStringLiteral("Oil"), 3, 100, 18, QStringLiteral("1508"), QStringLiteral("LTR"))}));
    const GstBook book = s.book();

    const QList<HsnRow> out = gst_export::hsnSummary(book, false);
    ASSERT_EQ(out.size(), 1);
    EXPECT_EQ(out[0].hsn, QStringLiteral("1006"));
    EXPECT_DOUBLE_EQ(out[0].amt.qty, 6);
    EXPECT_DOUBLE_EQ(out[0].amt.txval, 300);

    const QList<HsnRow> in = gst_export::hsnSummary(book, true);
    ASSERT_EQ(in.size(), 1);
    EXPECT_EQ(in[0].uqc, QStringLiteral("LTR"));
    EXPECT_DOUBLE_EQ(in[0].amt.camt, 27);

    // A shop with no documents gives empty rate and HSN summaries rather than zero rows.
    GstShop empty;
    EXPECT_TRUE(gst_export::rateSummary(empty.book()).isEmpty());
    EXPECT_TRUE(gst_export::hsnSummary(empty.book(), false).isEmpty());
}

TEST(Cmp08, TaxOnTurnoverSplitHalfAndHalf)
{
    struct Case {
        double turnover, rate, tax, cgst, sgst;
    };
    // 1001 at 1% is 10.01, and the odd paisa goes to CGST (5.01 against 5.00). 12345.67 gives
    // 123.4567, rounded to 123.46 and split 61.73 each. Zero or negative turnover pays nothing.
    for (const Case c : {Case{1001, 1, 10.01, 5.01, 5.00}, Case{12345.67, 1, 123.46, 61.73, 61.73},
                         Case{0, 1, 0, 0, 0}, Case{-500, 1, 0, 0, 0}}) {
        SCOPED_TRACE(c.turnover);
        const Cmp08 f{.turnover = c.turnover, .rate = c.rate};
        EXPECT_DOUBLE_EQ(f.tax(), c.tax);
        EXPECT_DOUBLE_EQ(f.cgst(), c.cgst);
        EXPECT_DOUBLE_EQ(f.sgst(), c.sgst);
        EXPECT_EQ(f.returnsExceedSales(), c.turnover < 0);
    }
}

TEST(Cmp08, TurnoverOfTheQuarterFromTheBook)
{
    GstShop s{QStringLiteral("composition")};
    // The January sale counts as 901 plus the 100 delivery charge, 1001 in all. With the 400 sale
    // of 31 March, sales come to 1401. The purchase is left out of the turnover, and the sale of 1
    // April falls outside the quarter.
    Doc sale = s.doc(DocType::sale, std::nullopt, {GstShop::line(QStringLiteral("Tea"), 1, 901, 5)}, QDate(2025, 1, 10));
    sale.charges = {Charge{.name = QStringLiteral("Delivery"), .amount = 100}};
    s.save(sale);
    s.save(s.doc(DocType::sale, std::nullopt, {GstShop::line(QStringLiteral("Tea"), 1, 400, 5)}, QDate(2025, 3, 31)));
    s.save(s.doc(DocType::saleReturn, std::nullopt, {GstShop::line(QStringLiteral("Tea"), 1, 400, 5)}, QDate(2025, 2, 1)));
    s.save(s.doc(DocType::purchase, s.supplierId, {GstShop::line(QStringLiteral("Tea"), 1, 999, 5)}, QDate(2025, 2, 1)));
    s.save(s.doc(DocType::sale, std::nullopt, {GstShop::line(QStringLiteral("Tea"), 1, 77, 5)}, QDate(2025, 4, 1)));

    const Cmp08 f = gst_export::cmp08(s.repo, s.bizId, QDate(2025, 1, 1), QDate(2025, 3, 31), 1);
    EXPECT_DOUBLE_EQ(f.sales, 1401);
    EXPECT_DOUBLE_EQ(f.returns, 400);
    // 1401 of sales less 400 of returns leaves 1001, and 1% of it is 10.01.
    EXPECT_DOUBLE_EQ(f.turnover, 1001);
    EXPECT_DOUBLE_EQ(f.tax(), 10.01);
    EXPECT_FALSE(f.returnsExceedSales());

    // A quarter whose returns exceed its sales: the turnover shows negative, nothing is payable.
    s.save(s.doc(DocType::saleReturn, std::nullopt, {GstShop::line(QStringLiteral("Tea"), 1, 2000, 5)}, QDate(2025, 3, 1)));
    const Cmp08 over = gst_export::cmp08(s.repo, s.bizId, QDate(2025, 1, 1), QDate(2025, 3, 31), 1);
    // The added return of 2000 takes returns to 2400, so 1401 − 2400 = −999.
    EXPECT_DOUBLE_EQ(over.turnover, -999);
    EXPECT_TRUE(over.returnsExceedSales());
    EXPECT_EQ(over.tax(), 0);
    EXPECT_EQ(over.cgst(), 0);
    EXPECT_EQ(over.sgst(), 0);
    EXPECT_FALSE(Cmp08::negativeTurnoverNote().isEmpty());

    GstShop empty{QStringLiteral("composition")};
    const Cmp08 none = gst_export::cmp08(empty.repo, empty.bizId, QDate(2025, 1, 1), QDate(2025, 3, 31), 5);
    EXPECT_EQ(none.turnover, 0);
    EXPECT_EQ(none.tax(), 0);
    // The rate passed in is kept even when there is no turnover.
    EXPECT_EQ(none.rate, 5);
}

TEST(Cmp08, CompositionRateSettingDefaultsToOneAndRefusesZeroOrBelow)
{
    GstShop s{QStringLiteral("composition")};
    // With no rate saved yet, the business reads as 1%.
    EXPECT_EQ(gst_export::compositionRate(*s.repo.business(s.bizId)), 1);

    gst_export::saveCompositionRate(s.repo, s.bizId, 1.5);
    EXPECT_EQ(gst_export::compositionRate(*s.repo.business(s.bizId)), 1.5);

    // NaN is refused along with zero and negatives.
    for (const double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        const int changes = s.changes;
        EXPECT_THROW(gst_export::saveCompositionRate(s.repo, s.bizId, bad), ValidationError) << bad;
        // The fixture's changes count stays the same, so a refused rate writes nothing.
        EXPECT_EQ(s.changes, changes);
    }
    // The last valid rate, 1.5, survives the refused attempts.
    EXPECT_EQ(gst_export::compositionRate(*s.repo.business(s.bizId)), 1.5);
}

} // namespace
