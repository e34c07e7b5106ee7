// How a payment's amount is spread over open bills, without a window.
#include "features/money/bill_allocation.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using money::BillAllocation;

// Builds a sale bill for business "biz", numbered "INV-" plus its id and dated the given January
// 2025 day at 10:00, so `day` alone decides its age. With `paid` left at 0 its open balance is the
// whole total.
Doc bill(const QString& id, double total, int day, double paid = 0, int seq = 1)
{
    Doc d(QStringLiteral("biz"), DocType::sale);
    d.id = id;
    d.number = QStringLiteral("INV-") + id;
    d.seq = seq;
    d.date = QDateTime(QDate(2025, 1, day), QTime(10, 0));
    d.total = total;
    d.paid = paid;
    return d;
}

// Bills of 600, 300 and 500, oldest first (given out of order on purpose).
BillAllocation threeBills()
{
    // The bills go in as c (day 20), a (day 5), b (day 10), yet every test reads rows as a 600, b
    // 300, c 500. So load orders them by date, oldest first. The empty lists mean no earlier
    // allocations and no reader for bills outside the open list.
    BillAllocation a;
    a.load({bill(QStringLiteral("c"), 500, 20), bill(QStringLiteral("a"), 600, 5), bill(QStringLiteral("b"), 300, 10)},
           {}, {});
    return a;
}

// Collects each row's amount in row order. Along the way it checks that a row is ticked exactly
// when its amount is above 0.009, so ticks and amounts cannot drift apart unseen.
std::vector<double> amounts(const BillAllocation& a)
{
    std::vector<double> out;
    for (const auto& row : a.rows()) {
        // The bill id is streamed so a failure names the row that broke the rule.
        EXPECT_EQ(row.selected, row.amount > 0.009) << row.doc.id.toStdString();
        out.push_back(row.amount);
    }
    return out;
}

TEST(BillAllocation, TheAmountFillsTheOldestBillsFirstAndLeavesTheRestAsAdvance)
{
    // The amount is given as typed text. `bills` holds the expected amounts for rows a, b, c, and
    // `advance` is what the payment keeps beyond them.
    struct Case {
        const char* amount;
        std::vector<double> bills;
        double advance;
    };
    // Traced: 1000 fills a 600 and b 300, leaving 100 for c, so nothing is over. 2000 fills all
    // 1400 and leaves 600. 250.5 reaches only a. Empty text spreads nothing. -50 spreads nothing
    // and the advance carries the -50.
    const Case cases[] = {
        {"1000", {600, 300, 100}, 0},
        {"2000", {600, 300, 500}, 600},
        {"250.5", {250.5, 0, 0}, 0},
        {"", {0, 0, 0}, 0},
        {"-50", {0, 0, 0}, -50},
    };
    for (const Case& c : cases) {
        // A fresh allocation per case, so no case sees the spread left by the one before.
        BillAllocation a = threeBills();
        a.setAmountText(QString::fromLatin1(c.amount));
        EXPECT_EQ(amounts(a), c.bills) << c.amount;
        EXPECT_DOUBLE_EQ(a.advance(), c.advance) << c.amount;
    }
    BillAllocation a = threeBills();
    a.setAmountText(QStringLiteral("1000"));
    // Row texts follow the amounts: c's 100 shows as "100", not "100.00".
    EXPECT_EQ(a.rows()[2].text, QStringLiteral("100"));
    // Lowering to 700 refills from the oldest: 600 to a, 100 to b, and c gets nothing.
    a.setAmountText(QStringLiteral("700"));
    EXPECT_EQ(amounts(a), (std::vector<double>{600, 100, 0}));
    EXPECT_EQ(a.rows()[2].text, QString()) << "a bill the money no longer reaches is emptied";
    // Only rows with money are stored, as (bill id, amount) pairs in row order: a 600, then b 100.
    const auto stored = a.allocations();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].first, QStringLiteral("a"));
    EXPECT_DOUBLE_EQ(stored[1].second, 100);
}

TEST(BillAllocation, TheBillOfTheDocumentIsFilledFirst)
{
    BillAllocation a = threeBills();
    // Naming c as the document's own bill puts it ahead of age order. 500 covers c alone, and 800
    // then pours the other 300 into a, the oldest, before b.
    a.setDocId(QStringLiteral("c"));
    a.setAmountText(QStringLiteral("500"));
    EXPECT_EQ(amounts(a), (std::vector<double>{0, 0, 500}));
    a.setAmountText(QStringLiteral("800"));
    EXPECT_EQ(amounts(a), (std::vector<double>{300, 0, 500}));
}

TEST(BillAllocation, TickingABillTakesWhatIsLeftOrItsBalanceAndRaisesASpentAmount)
{
    BillAllocation a = threeBills();
    a.setAmountText(QStringLiteral("1000"));
    // Unticking a row leaves auto mode, so later amount changes stop respreading.
    a.toggle(2, false);
    EXPECT_FALSE(a.isAuto());
    EXPECT_EQ(amounts(a), (std::vector<double>{600, 300, 0}));
    a.toggle(2, true);
    EXPECT_EQ(amounts(a), (std::vector<double>{600, 300, 100})) << "takes the 100 left";

    // With a cleared to 0 the spread is manual. Setting the amount to 400 leaves b 300 and c 100
    // where they were.
    a.toggle(0, false);
    a.setAmountText(QStringLiteral("400"));
    EXPECT_EQ(amounts(a), (std::vector<double>{0, 300, 100})) << "a manual spread ignores the amount";
    // 400 is already spent on b and c, so ticking a takes its full 600 balance, and the amount
    // text rises to 600 + 300 + 100 = 1000.
    a.toggle(0, true);
    EXPECT_EQ(amounts(a), (std::vector<double>{600, 300, 100})) << "nothing left: the whole balance";
    EXPECT_EQ(a.amountText(), QStringLiteral("1000"));

    BillAllocation empty = threeBills();
    // With no amount at all, ticking b takes its balance of 300 and the amount becomes "300".
    empty.toggle(1, true);
    EXPECT_EQ(amounts(empty), (std::vector<double>{0, 300, 0}));
    EXPECT_EQ(empty.amountText(), QStringLiteral("300"));

    // Back in auto, 650 covers a 600 and puts 50 on b.
    a.autoOldestFirst();
    a.setAmountText(QStringLiteral("650"));
    EXPECT_EQ(amounts(a), (std::vector<double>{600, 50, 0}));
}

TEST(BillAllocation, SaveStopsOnTheFirstFaultInOrder)
{
    BillAllocation a = threeBills();
    // The argument tells whether a party is chosen. Without one, that is the only error reported,
    // ahead of the missing amount.
    EXPECT_EQ(a.saveError(false), QStringLiteral("Select a party"));
    EXPECT_EQ(a.saveError(true), QStringLiteral("Enter an amount"));
    a.setAmountText(QStringLiteral("900"));
    EXPECT_EQ(a.saveError(true), QString());
    // 700 is over a's balance of 600. The row keeps the typed text and is flagged, but the payment
    // amount is not raised to match.
    a.typeRow(0, QStringLiteral("700"));
    EXPECT_EQ(a.rows()[0].text, QStringLiteral("700"));
    EXPECT_TRUE(a.tooMuch(0));
    EXPECT_EQ(a.amountText(), QStringLiteral("900")) << "typing into a bill leaves the payment alone";
    EXPECT_EQ(a.saveError(true), QStringLiteral("INV-a: amount is more than the bill balance"));
    a.typeRow(0, QStringLiteral("600"));
    // With the amount at 900, b still holds 300 from the auto spread. The total of 1000 shows c's
    // "1,00" counts as 100, which leaves an advance of 900 - 1000 = -100.
    a.typeRow(2, QStringLiteral("1,00"));
    EXPECT_DOUBLE_EQ(a.allocated(), 1000);
    EXPECT_DOUBLE_EQ(a.advance(), -100);
    EXPECT_EQ(a.saveError(true), QStringLiteral("Settled amount is more than the payment amount"));
}

TEST(BillAllocation, AnEditedPaymentKeepsItsAllocationsAndCountsThemInTheBalance)
{
    // Bill a settled in full by the payment (no longer open), bill b part paid by it.
    const Doc a = bill(QStringLiteral("a"), 600, 5, 600);
    // b is a 300 bill with 200 paid, and 100 of that came from the payment being edited.
    const Doc b = bill(QStringLiteral("b"), 300, 10, 200);
    const Allocations existing{{QStringLiteral("a"), 600}, {QStringLiteral("b"), 100}, {QStringLiteral("gone"), 50}};
    // Stands in for fetching bills that are no longer open. Only a is found, so the "gone"
    // allocation has no bill and no row.
    const auto read = [&](const QString& id) -> std::optional<Doc> {
        if (id == u"a")
            return a;
        return std::nullopt;
    };
    BillAllocation alloc;
    alloc.load({b}, existing, read);
    ASSERT_EQ(alloc.rows().size(), 2) << "an unknown bill is dropped";
    EXPECT_EQ(alloc.rows()[0].doc.id, QStringLiteral("a"));
    // Balances add back what this payment put on each bill: a is 600 - 600 + 600 = 600, and b is
    // 300 - 200 + 100 = 200.
    EXPECT_DOUBLE_EQ(alloc.rows()[0].balance, 600);
    EXPECT_DOUBLE_EQ(alloc.rows()[1].balance, 200);
    EXPECT_EQ(amounts(alloc), (std::vector<double>{600, 100}));
    EXPECT_EQ(alloc.rows()[1].text, QStringLiteral("100"));

    // The trailing false reloads with the same balances but starts every amount at zero instead of
    // taking the stored allocations.
    alloc.load({b}, existing, read, false);
    EXPECT_EQ(amounts(alloc), (std::vector<double>{0, 0})) << "balances kept, amounts not";
    EXPECT_DOUBLE_EQ(alloc.rows()[1].balance, 200);
}

TEST(BillAllocation, AmountTextsAndDue)
{
    const std::pair<double, const char*> texts[] = {
        {1500, "1500"}, {1500.5, "1500.50"}, {0.25, "0.25"}, {1234.567, "1234.57"}, {0, "0"},
        {0.07, "0.07"}, {1.005, "1.01"}, {-0.5, "-0.50"}, {-1500.05, "-1500.05"}, {-0.001, "0"},
        {99999999999.99, "99999999999.99"}, {123456789012345.0, "123456789012345"}};
    // numText shows whole values without decimals and others with exactly two. Traced: 1.005 gives
    // "1.01", and -0.001 rounds to "0" rather than a negative zero. Large values print in full
    // digits.
    for (const auto& [value, text] : texts)
        EXPECT_EQ(BillAllocation::numText(value), QString::fromLatin1(text)) << value;
    // partyDue rounds to two decimals. Under "in", a negative balance gives 0, while under "out"
    // the same -250 gives 250. No balance gives 0.
    EXPECT_DOUBLE_EQ(BillAllocation::partyDue(1200.456, QStringLiteral("in")), 1200.46);
    EXPECT_DOUBLE_EQ(BillAllocation::partyDue(-250, QStringLiteral("in")), 0);
    EXPECT_DOUBLE_EQ(BillAllocation::partyDue(-250, QStringLiteral("out")), 250);
    EXPECT_DOUBLE_EQ(BillAllocation::partyDue(std::nullopt, QStringLiteral("in")), 0);
}

} // namespace
