/*
 * Checks the repository's period figures against a hand-built June 2024 shop. TotalsShop inserts
 * the rows that count (two sales, a sale return, a purchase, rent, an incoming payment) next to
 * rows that must not: a cancelled sale, a soft-deleted sale, sales one day outside the month, a
 * quotation, a purchase return, an income entry, an outgoing payment and a deleted payment. Each
 * test builds its own shop and compares the repo's sums, thirty-day series and top-item ranking
 * with totals worked by hand.
 */
#include "support/fixtures.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

using fixtures::DocRow;
using fixtures::LineRow;

// A fixed end date keeps the tests off the clock; sale2 falls on this day, so every range ending
// here shows whether the end day is included.
const QDate today(2024, 6, 30);
const QDate june1(2024, 6, 1);

// June 2024 of a small shop, with documents that must not count around the ones that do.
struct TotalsShop : fixtures::Shop {
    TotalsShop()
    {
        // Every row goes to this shop's business; rows without .type are counted as sales by the
        // tests below.
        const auto doc = [&](DocRow d) { return fixtures::insertDoc(*db, bizId, d); };
        sale1 = doc({.date = "2024-06-10", .partyId = customerId, .total = 1180, .taxable = 1000, .costTotal = 700});
        doc({.type = "sale_return", .date = "2024-06-12", .total = 118, .taxable = 100, .costTotal = 70});
        // Cancelled inside the month, so no total may count it; its id is kept so TopItems can
        // hang a large line on it.
        cancelled = doc({.date = "2024-06-11", .total = 500, .taxable = 500, .status = "cancelled"});
        const QString deleted = doc({.date = "2024-06-11", .total = 400, .taxable = 400});
        // Soft-deleted: the row stays in the table but must drop out of every figure.
        db->softDelete("documents", deleted);
        sale2 = doc({.date = "2024-06-30", .total = 236, .taxable = 200, .costTotal = 150});
        // The days either side of June: 31 May and 1 July must fall outside the range and outside
        // the thirty-day series.
        doc({.date = "2024-05-31", .total = 59, .taxable = 50});
        doc({.date = "2024-07-01", .total = 77, .taxable = 70});
        doc({.type = "quotation", .date = "2024-06-15", .total = 999, .taxable = 999});
        doc({.type = "purchase", .date = "2024-06-05", .partyId = supplierId, .total = 500});
        // The purchase return is not netted: purchaseTotal comes to 500, unlike sales, where the
        // return is subtracted.
        doc({.type = "purchase_return", .date = "2024-06-06", .partyId = supplierId, .total = 100});

        Expense rent{.businessId = bizId, .date = QDateTime(QDate(2024, 6, 3), QTime()), .category = QString("Rent"), .amount = 250};
        repo.saveExpense(rent);
        // Income entered as an expense row: expenseTotal must leave it out and come to 250, the
        // rent alone.
        Expense income{.businessId = bizId, .date = QDateTime(QDate(2024, 6, 4), QTime()), .amount = 80, .isIncome = true};
        repo.saveExpense(income);
        fixtures::insertPayment(*db, bizId, {.date = "2024-06-20", .amount = 300, .mode = "upi"});
        // Outgoing, so collected counts only the incoming 300.
        fixtures::insertPayment(*db, bizId, {.direction = "out", .date = "2024-06-21", .amount = 200});
        const QString gone = fixtures::insertPayment(*db, bizId, {.date = "2024-06-22", .amount = 1000});
        db->softDelete("payments", gone);
    }
    QString sale1, sale2, cancelled;
};

TEST(Totals, PeriodFigures)
{
    TotalsShop s;
    EXPECT_EQ(s.repo.salesTotal(s.bizId, june1, today), 1298);        // 1180 - 118 + 236
    // A range ending 29 June drops sale2: 1180 - 118 = 1062.
    EXPECT_EQ(s.repo.salesTotal(s.bizId, june1, QDate(2024, 6, 29)), 1062);
    EXPECT_EQ(s.repo.purchaseTotal(s.bizId, june1, today), 500);
    EXPECT_EQ(s.repo.expenseTotal(s.bizId, june1, today), 250);
    EXPECT_EQ(s.repo.collected(s.bizId, june1, today), 300);
    // Profit works on taxable value less cost, not on totals: 1000 - 700 = 300, the return 100 -
    // 70 = 30, and 200 - 150 = 50.
    EXPECT_EQ(s.repo.grossProfit(s.bizId, june1, today), 320);        // 300 - 30 + 50
    // Without sale2: 300 - 30 = 270.
    EXPECT_EQ(s.repo.grossProfit(s.bizId, june1, QDate(2024, 6, 29)), 270);
    EXPECT_EQ(s.repo.salesTotal(s.bizId, QDate(2023, 1, 1), QDate(2023, 1, 31)), 0);
    EXPECT_EQ(s.repo.grossProfit(s.bizId, QDate(2023, 1, 1), QDate(2023, 1, 31)), 0);

    // A second business with no documents: the first shop's rows must not leak into its total.
    const QString other = s.repo.createBusiness(Business{.name = "Other"});
    EXPECT_EQ(s.repo.salesTotal(other, june1, today), 0);
}

TEST(Totals, DailySalesCoverThirtyDaysEndingToday)
{
    TotalsShop s;
    const QList<DaySales> days = s.repo.dailySales(s.bizId, today);
    ASSERT_EQ(days.size(), 30);
    EXPECT_EQ(days.front().day, june1);
    EXPECT_EQ(days.back().day, today);
    double sum = 0;
    for (const DaySales& d : days) {
        sum += d.amount;
        if (d.day == QDate(2024, 6, 10)) {
            // The sale is counted at its total, 1180, not its taxable value.
            EXPECT_EQ(d.amount, 1180);
        } else if (d.day == QDate(2024, 6, 12)) {
            // A sale return shows as a negative amount on its own day.
            EXPECT_EQ(d.amount, -118);
        } else if (d.day == today) {
            EXPECT_EQ(d.amount, 236);
        } else {
            EXPECT_EQ(d.amount, 0) << d.day.toString(Qt::ISODate).toStdString();
        }
    }
    EXPECT_EQ(sum, 1298); // the sale of 1 July and of 31 May are in none

    // An empty shop, asked without an end date: the series still has thirty days, ending on the
    // current date, all zero.
    fixtures::Shop empty;
    const QList<DaySales> none = empty.repo.dailySales(empty.bizId);
    ASSERT_EQ(none.size(), 30);
    EXPECT_EQ(none.back().day, QDate::currentDate());
    for (const DaySales& d : none)
        EXPECT_EQ(d.amount, 0);
}

TEST(Totals, TopItemsGroupByItemOrText)
{
    TotalsShop s;
    const auto line = [&](const QString& doc, LineRow l) { fixtures::insertLine(*s.db, doc, l); };
    // Rice sells under two names; its row takes the name "Rice 5kg bag" and the summed 2 + 1 = 3
    // units and 630 + 315 = 945.
    line(s.sale1, {.itemId = s.riceId, .name = "Rice", .qty = 2, .total = 630});
    line(s.sale2, {.itemId = s.riceId, .name = "Rice 5kg bag", .qty = 1, .total = 315});
    line(s.sale1, {.itemId = s.soapId, .name = "Soap", .qty = 10, .total = 472});
    // Lines without an item group by their text: Gift wrap sums 1 + 2 = 3 units and 30 + 60 = 90.
    line(s.sale1, {.name = "Gift wrap", .qty = 1, .total = 30});
    line(s.sale2, {.name = "Gift wrap", .qty = 2, .total = 60});
    line(s.sale2, {.itemId = s.serviceId, .name = "Delivery", .qty = 1, .total = 59});
    line(s.sale2, {.name = "Carry bag", .qty = 1, .total = 10});
    line(s.sale2, {.name = "Token", .qty = 1, .total = 5});        // sixth: left out
    // A line on the cancelled sale and a deleted line on a live sale: both must be left out, or
    // Soap would top the list.
    line(s.cancelled, {.itemId = s.soapId, .name = "Soap", .qty = 100, .total = 5000});
    const QString deletedLine = fixtures::insertLine(*s.db, s.sale2, {.itemId = s.soapId, .name = "Soap", .total = 9999});
    s.db->softDelete("document_lines", deletedLine);

    const Rows top = s.repo.topItems(s.bizId, june1, today);
    ASSERT_EQ(top.size(), 5);
    EXPECT_EQ(top[0].keys(), (QStringList{"item_id", "name", "qty", "amount"}));
    struct Expected {
        QVariant itemId;
        QString name;
        double qty, amount;
    };
    const std::vector<Expected> expected = {
        {s.riceId, "Rice 5kg bag", 3, 945},
        {s.soapId, "Soap", 10, 472},
        {QVariant(), "Gift wrap", 3, 90},
        {s.serviceId, "Delivery", 1, 59},
        {QVariant(), "Carry bag", 1, 10},
    };
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(top[i][u"item_id"].toString(), expected[i].itemId.toString());
        EXPECT_EQ(top[i][u"item_id"].isNull(), expected[i].itemId.isNull());
        EXPECT_EQ(top[i][u"name"].toString(), expected[i].name);
        EXPECT_EQ(top[i][u"qty"].toDouble(), expected[i].qty);
        EXPECT_EQ(top[i][u"amount"].toDouble(), expected[i].amount);
    }
}

} // namespace
