// Party outstanding with ageing, and the party statement, against the parties' own balances and ledger.
#include "features/reports/report_queries.h"
#include "reports_fixture.h"

#include "core/calc.h"
#include "core/party.h"

#include <gtest/gtest.h>

using namespace reports;

namespace {

// Dates are counted back from today's clock, so the ages stay fixed whatever day the tests run. A
// negative count gives a future date.
QString ago(int days) { return calc::ymd(QDate::currentDate().addDays(-days)); }

// Only the option is set, so these outstanding runs carry no period.
ReportParams side(const char* option)
{
    ReportParams p;
    p.option = QString::fromUtf8(option);
    return p;
}

// Saves a new party for the shop's business and returns its id. The opening balance defaults to
// zero.
QString customer(ReportsShop& shop, const QString& name, double opening = 0)
{
    return shop.repo.saveParty(Party{.businessId = shop.bizId, .name = name, .openingBalance = opening});
}

} // namespace

TEST(Outstanding, AdvanceAllocatedToNoBillPaysTheOldestFirst)
{
    ReportsShop shop;
    const QString p = customer(shop, "Advance Payer");
    // The 600 advance is tied to no bill. Taken oldest first, it clears A-1's 500 and 100 of A-2,
    // leaving 200 of the 10-day-old bill, all of it in 0–30.
    fixtures::insertPayment(*shop.db, shop.bizId, {.date = ago(120), .partyId = p, .amount = 600});
    shop.bill({.date = ago(100), .partyId = p, .number = "A-1", .total = 500});
    shop.bill({.date = ago(10), .partyId = p, .number = "A-2", .seq = 2, .total = 300});
    const ReportData data = shop.run(QStringLiteral("party_outstanding"), side("receivable"));
    const int row = rowOf(data, "Advance Payer");
    ASSERT_GE(row, 0);
    EXPECT_DOUBLE_EQ(cell(data, row, "To collect").toDouble(), 200);
    EXPECT_DOUBLE_EQ(cell(data, row, "0–30 days").toDouble(), 200);
    EXPECT_DOUBLE_EQ(cell(data, row, "90+ days").toDouble(), 0);
    EXPECT_EQ(data.links->at(row), "/parties/" + p);
}

TEST(Outstanding, BillAgesFallInTheirGroups)
{
    ReportsShop shop;
    struct Case {
        int daysOld;
        int group;
    };
    // The cases test both sides of each boundary: 30 days is still 0–30 and 31 days starts 31–60.
    // A bill dated tomorrow (−1) also falls in 0–30.
    const QList<Case> cases = {{-1, 0}, {30, 0}, {31, 1}, {60, 1}, {61, 2}, {90, 2}, {91, 3}};
    const QStringList groups{"0–30 days", "31–60 days", "61–90 days", "90+ days"};
    int seq = 0;
    for (const Case& c : cases) {
        const QString p = customer(shop, QStringLiteral("Aged %1").arg(c.daysOld));
        ++seq;
        // Each party has one bill, with totals of 101 to 107, so each bill's amount can land in
        // only one age group.
        shop.bill({.date = ago(c.daysOld), .partyId = p, .number = QStringLiteral("B-%1").arg(seq), .seq = seq,
                   .total = 100.0 + seq});
    }
    // An opening balance no bill explains is old.
    customer(shop, "Old Debt", 1000);
    const ReportData data = shop.run(QStringLiteral("party_outstanding"));
    for (const Case& c : cases) {
        const int row = rowOf(data, QStringLiteral("Aged %1").arg(c.daysOld));
        ASSERT_GE(row, 0);
        for (int g = 0; g < 4; ++g)
            EXPECT_EQ(cell(data, row, groups[g]).toDouble() > 0, g == c.group) << c.daysOld << " days, group " << g;
    }
    const int old = rowOf(data, "Old Debt");
    EXPECT_EQ(old, 0); // the largest first
    EXPECT_DOUBLE_EQ(cell(data, old, "90+ days").toDouble(), 1000);
    EXPECT_DOUBLE_EQ(cell(data, old, "0–30 days").toDouble(), 0);
    EXPECT_EQ(data.stats.last().tone, -1);
}

TEST(Outstanding, TotalsEqualThePartiesTabOnBothSides)
{
    ReportsShop shop;
    // The customer owes 1180.5 − 180 = 1000.5.
    shop.bill({.date = ago(5), .partyId = shop.customerId, .number = "S-1", .total = 1180.5, .paid = 180});
    // The 900 purchase less the 150 paid out leaves 750, which stays in 31–60 because the bill is
    // 40 days old.
    shop.bill({.type = "purchase", .date = ago(40), .partyId = shop.supplierId, .number = "P-1", .total = 900});
    fixtures::insertPayment(*shop.db, shop.bizId,
                            {.direction = "out", .date = ago(3), .partyId = shop.supplierId, .amount = 150});
    // An opening balance of 0.005 counts as settled, so neither the repository summary nor the
    // report lists it.
    customer(shop, "Settled", 0.005); // inside the settled band: listed on neither side
    // partiesSummary is the repository's own total, and both sides of the report must match it and
    // its counts.
    const PartySummary tab = shop.repo.partiesSummary(shop.bizId);
    const ReportData in = shop.run(QStringLiteral("party_outstanding"), side("receivable"));
    const ReportData out = shop.run(QStringLiteral("party_outstanding"), side("payable"));
    EXPECT_NEAR(*figure(in, "To collect"), tab.receivable, 1e-9);
    EXPECT_NEAR(*figure(out, "To pay"), tab.payable, 1e-9);
    EXPECT_EQ(in.rows.size(), tab.receivableCount);
    EXPECT_EQ(out.rows.size(), tab.payableCount);
    EXPECT_EQ(out.stats[1].tone, -1);
    EXPECT_DOUBLE_EQ(cell(out, 0, "31–60 days").toDouble(), 750);
    EXPECT_EQ(figure(out, "Over 90 days"), 0.0);
    EXPECT_EQ(out.stats.last().tone, 0);
}

TEST(Statement, ClosingBalanceCarriesItsSide)
{
    ReportsShop shop;
    struct Case {
        double opening;
        const char* running;
        const char* figureLabel;
        double figureValue;
        int tone;
    };
    // A positive balance reads "Dr" with a thousands separator and a negative one reads "Cr" at
    // its size. 0.004 rounds to "0.00" with no side, stays labelled "to collect" with value 0, and
    // has tone 0.
    const QList<Case> cases = {
        {1234.5, "1,234.50 Dr", "Closing: to collect", 1234.5, 2},
        {-20, "20.00 Cr", "Closing: to pay", 20, -1},
        {0.004, "0.00", "Closing: to collect", 0, 0}, // the ledger keeps paise
    };
    for (const Case& c : cases) {
        // No period is set, so the statement is just the opening line.
        ReportParams p;
        p.partyId = customer(shop, QStringLiteral("Party %1").arg(c.opening), c.opening);
        const ReportData data = shop.run(QStringLiteral("party_statement"), p);
        ASSERT_EQ(data.rows.size(), 1) << c.opening;
        EXPECT_EQ(cell(data, 0, "Running balance").toString(), c.running);
        EXPECT_EQ(data.totals->last().toString(), c.running);
        EXPECT_EQ(cell(data, 0, "Date").toString(), ""); // no opening date
        EXPECT_EQ(data.stats.last().label, c.figureLabel);
        EXPECT_NEAR(data.stats.last().value, c.figureValue, 1e-12);
        EXPECT_EQ(data.stats.last().tone, c.tone) << c.opening;
        EXPECT_EQ(data.links->at(0), std::nullopt);
    }
    // With no party id the statement has no columns.
    EXPECT_TRUE(shop.run(QStringLiteral("party_statement"), {}).columns.isEmpty());
}

TEST(Statement, AgreesWithThePartyLedgerLineByLine)
{
    ReportsShop shop;
    Party asha = *shop.repo.party(shop.customerId);
    // The opening of 250 on 1 April plus the 400 April bill carries 650 into May.
    asha.openingBalance = 250;
    asha.openingDate = QStringLiteral("2025-04-01");
    shop.repo.saveParty(asha);
    shop.bill({.date = "2025-04-20", .partyId = shop.customerId, .number = "S-0", .total = 400});
    shop.bill({.date = "2025-05-05", .partyId = shop.customerId, .number = "S-1", .seq = 2, .total = 1000});
    shop.bill({.type = "sale_return", .date = "2025-05-09", .partyId = shop.customerId, .number = "CN-1", .total = 100});
    fixtures::insertPayment(*shop.db, shop.bizId,
                            {.date = "2025-05-31", .partyId = shop.customerId, .number = "R-1", .amount = 300,
                             .mode = "upi", .reference = "UTR9"});
    shop.bill({.date = "2025-06-02", .partyId = shop.customerId, .number = "S-2", .seq = 3, .total = 70});

    ReportParams p = ReportsShop::may();
    p.partyId = shop.customerId;
    const ReportData data = shop.run(QStringLiteral("party_statement"), p);
    // The ledger is read over the same May range. Its four entries are the carried opening, S-1,
    // CN-1 and R-1, and the June bill S-2 is left out.
    const QList<LedgerEntry> ledger =
        shop.repo.partyLedger(shop.customerId, QDate(2025, 5, 1).startOfDay(), QDate(2025, 5, 31).endOfDay());
    ASSERT_EQ(ledger.size(), 4);
    ASSERT_EQ(data.rows.size(), ledger.size());
    for (int i = 0; i < ledger.size(); ++i) {
        const LedgerEntry& e = ledger[i];
        EXPECT_EQ(cell(data, i, "Date").toString(), calc::ymd(e.date.date())) << i;
        EXPECT_TRUE(cell(data, i, "Particulars").toString().startsWith(e.label)) << i;
        EXPECT_EQ(cell(data, i, "No.").toString(), e.number) << i;
        EXPECT_DOUBLE_EQ(cell(data, i, "Debit (Dr)").toDouble(), e.debit) << i;
        EXPECT_DOUBLE_EQ(cell(data, i, "Credit (Cr)").toDouble(), e.credit) << i;
        // Every balance here is positive, so each one reads as num2 followed by " Dr".
        EXPECT_EQ(cell(data, i, "Running balance").toString(), calc::num2(e.balance) + " Dr") << i;
    }
    // The carried opening line holds everything before May; empty debit and credit cells stay empty.
    EXPECT_EQ(cell(data, 0, "Date").toString(), "2025-05-01");
    EXPECT_EQ(figure(data, "Opening balance"), 650.0);
    EXPECT_FALSE(cell(data, 1, "Credit (Cr)").isValid());
    // The payment's particulars join its label, mode and reference with " · ".
    EXPECT_EQ(cell(data, 3, "Particulars").toString(), "Payment received · UPI · UTR9");
    EXPECT_EQ(figure(data, "Debit (billed)"), 1000.0);
    EXPECT_EQ(figure(data, "Credit (paid / returned)"), 400.0);
    // 650 + 1000 − 100 − 300 = 1250. The credit figure of 400 is the 100 return plus the 300
    // payment.
    EXPECT_EQ(figure(data, "Closing: to collect"), 1250.0);
    EXPECT_TRUE(data.links->at(1)->startsWith("/doc/"));
    EXPECT_TRUE(data.links->at(3)->startsWith("/money/payment/"));
}
