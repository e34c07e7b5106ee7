// The payment list: its page of payments and the figures over everything the filter keeps.
#include "money_fixture.h"

#include "core/calc.h"

#include <gtest/gtest.h>

namespace {

using moneyfix::MoneyShop;

// Payments in, newest first: the list's expected order is P5 … P1.
struct ListShop : MoneyShop {
    // Five receipts, RCPT-1 to RCPT-5, are dated March 1 to 5, so the list's newest-first order is
    // the reverse of the order they are added. One payment out, PAY-1, is added straight through
    // the fixture. The tests show that the default filter leaves PAY-1 out.
    ListShop()
    {
        add("2025-03-01", 1500, "cash", "Asha Stores", "", "");
        add("2025-03-02", 150000, "upi", "Ramesh Kirana", "UTR 88", "");
        add("2025-03-03", 250, "cheque", "", "", "Counter sale");
        // Same party as RCPT-1 in capitals, so that the search "asha" must ignore letter case.
        add("2025-03-04", 20, "cash", "ASHA STORES", "", "");
        // The reference holds "%" and "_", so a search for them must match them as characters and
        // not as patterns.
        add("2025-03-05", 1234567.5, "bank", "Gupta & Sons", "NEFT 100%_done", "");
        // Same date as RCPT-4 and same amount as RCPT-1, so the searches "1,500" and "20.00" show
        // that the direction filter still applies.
        fixtures::insertPayment(*db, bizId, {.direction = QStringLiteral("out"), .date = QStringLiteral("2025-03-04"),
                                             .number = QStringLiteral("PAY-1"), .amount = 1500});
    }
    // Inserts the row, then writes party_name and note onto that same row with a second update.
    void add(const char* date, double amount, const char* mode, const char* party, const char* reference, const char* note)
    {
        // The number is numbers.size() + 1, read before the append below, so the first call makes
        // RCPT-1.
        const QString id = fixtures::insertPayment(
            *db, bizId,
            {.date = QString::fromLatin1(date), .number = QStringLiteral("RCPT-%1").arg(numbers.size() + 1), .amount = amount,
             .mode = QString::fromLatin1(mode), .reference = QString::fromLatin1(reference)});
        db->update(QStringLiteral("payments"), id,
                   {{QStringLiteral("party_name"), QString::fromLatin1(party)}, {QStringLiteral("note"), QString::fromLatin1(note)}});
        // Appended only after the insert, so numbers[i] is always the number of the (i+1)th
        // receipt.
        numbers << QStringLiteral("RCPT-%1").arg(numbers.size() + 1);
    }
    // The number of each payment on the requested page; a payment without a number shows as an
    // empty string. The default limit of 50 covers all six rows.
    [[nodiscard]] QStringList listed(const money::PaymentFilter& filter, int offset = 0, int limit = 50)
    {
        QStringList out;
        for (const Payment& p : q.paymentsPage(filter, offset, limit))
            out << p.number.value_or(QString());
        return out;
    }
    QStringList numbers;
};

TEST(PaymentList, SearchFindsPartyNumberReferenceNoteAndTheAmountAsWritten)
{
    ListShop s;
    struct Case {
        const char* search;
        QStringList expected;
    };
    // A search for an amount matches the text the list shows for it, with Indian grouping and two
    // decimals. RCPT-1 shows "1,500.00", which contains "1,500". RCPT-2 shows "1,50,000.00", which
    // contains "1,50" but not "1,500". So "1500" and "150,000" match nothing.
    const std::vector<Case> cases = {
        {"", {"RCPT-5", "RCPT-4", "RCPT-3", "RCPT-2", "RCPT-1"}},
        {"asha", {"RCPT-4", "RCPT-1"}},            // any letter case
        {"  RCPT-3 ", {"RCPT-3"}},                 // trimmed
        {"utr 88", {"RCPT-2"}},                    // the reference
        {"counter", {"RCPT-3"}},                   // the note
        {"1,500", {"RCPT-1"}},                     // the amount with grouping
        {"1500", {}},                              // not how an amount is written
        {"1,50,000.00", {"RCPT-2"}},               // Indian grouping above a lakh
        {"12,34,567.50", {"RCPT-5"}},
        {"150,000", {}},
        {"20.00", {"RCPT-4"}},
        {"100%_", {"RCPT-5"}},                     // "%" and "_" match themselves
        {"_", {"RCPT-5"}},
        {"nobody", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search);
        EXPECT_EQ(s.listed({.search = QString::fromLatin1(c.search)}), c.expected);
        // The totals' count must equal the page's size for every search, so both apply the same
        // filter.
        EXPECT_EQ(s.q.paymentsTotals({.search = QString::fromLatin1(c.search)}).count, c.expected.size());
    }
}

TEST(PaymentList, PeriodModeAndPagesCombine)
{
    ListShop s;
    // Both ends of the period are included: March 2 to 4 keeps RCPT-2, RCPT-3 and RCPT-4.
    EXPECT_EQ(s.listed({.from = QDate(2025, 3, 2), .to = QDate(2025, 3, 4)}), (QStringList{"RCPT-4", "RCPT-3", "RCPT-2"}));
    EXPECT_EQ(s.listed({.mode = QStringLiteral("cash")}), (QStringList{"RCPT-4", "RCPT-1"}));
    EXPECT_EQ(s.listed({.mode = QStringLiteral("cash"), .search = QStringLiteral("1,500")}), QStringList{"RCPT-1"});
    EXPECT_EQ(s.listed({.direction = QStringLiteral("out")}), QStringList{"PAY-1"});
    // Offset 1 skips the newest row, RCPT-5; limit 2 then stops after RCPT-3.
    EXPECT_EQ(s.listed({}, 1, 2), (QStringList{"RCPT-4", "RCPT-3"}));
    // Offset 4 leaves only one of the five receipts, however large the limit.
    EXPECT_EQ(s.listed({}, 4, 10), QStringList{"RCPT-1"});
    // Setting deleted_at removes RCPT-4 from later pages, so the second row of the first page
    // becomes RCPT-3.
    s.db->exec(QStringLiteral("UPDATE payments SET deleted_at = '2025-03-06' WHERE number = 'RCPT-4'"));
    EXPECT_EQ(s.listed({}, 0, 2), (QStringList{"RCPT-5", "RCPT-3"}));
}

TEST(PaymentList, TotalsFollowTheFilterWithModesInTheOrderTheyFirstOccur)
{
    ListShop s;
    const money::PaymentTotals all = s.q.paymentsTotals({});
    EXPECT_EQ(all.count, 5);
    EXPECT_DOUBLE_EQ(all.total, 1500 + 150000 + 250 + 20 + 1234567.5);
    using Modes = QList<std::pair<QString, double>>;
    // In list order (newest first) the modes first occur as bank (RCPT-5), cash (RCPT-4), cheque,
    // then upi. Cash sums RCPT-4 and RCPT-1: 20 + 1500 = 1520.
    EXPECT_EQ(all.byMode, (Modes{{"bank", 1234567.5}, {"cash", 1520}, {"cheque", 250}, {"upi", 150000}}));

    // Cash plus "asha" keeps RCPT-4 and RCPT-1, so their only mode line is cash at 1520.
    const money::PaymentTotals cash = s.q.paymentsTotals({.mode = QStringLiteral("cash"), .search = QStringLiteral("asha")});
    EXPECT_EQ(cash.count, 2);
    EXPECT_EQ(cash.byMode, (Modes{{"cash", 1520}}));
    // With no match, the count and total are zero and there is no mode line at all.
    const money::PaymentTotals none = s.q.paymentsTotals({.search = QStringLiteral("nobody")});
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.total, 0);
    EXPECT_TRUE(none.byMode.isEmpty());
}

} // namespace

namespace {

TEST(PaymentList, EveryAmountIsFoundByTheTextTheListShowsForIt)
{
    MoneyShop s;
    // The amounts rise with the index, from below one up to hundreds of crores, to cover every
    // grouping width.
    const QList<double> amounts = {0.5, 7, 999.99, 1000, 12345.67, 99999.99, 100000, 1234567.89, 98765432.1,
                                   1234567890.12, 98765432109.99, 999999999999.5};
    for (int i = 0; i < amounts.size(); ++i)
        fixtures::insertPayment(*s.db, s.bizId, {.date = QStringLiteral("2025-03-01"),
                                                 .number = QStringLiteral("N%1").arg(i), .amount = amounts[i]});
    for (int i = 0; i < amounts.size(); ++i) {
        // The search is the exact text calc::num2 gives for the amount, so every amount must be
        // found by what is shown for it.
        const QString shown = calc::num2(amounts[i]);
        SCOPED_TRACE(shown.toStdString());
        const QList<Payment> found = s.q.paymentsPage({.search = shown}, 0, 50);
        ASSERT_FALSE(found.isEmpty());
        // The payment searched for must be the last row found. Any other match here is a larger
        // amount whose text contains the searched text.
        EXPECT_EQ(found.back().number, QStringLiteral("N%1").arg(i)); // the smallest that shows the text
        // Each row found must show text that contains the search, so no amount matches by some
        // other rule.
        EXPECT_TRUE(std::all_of(found.begin(), found.end(),
                                [&](const Payment& p) { return calc::num2(p.amount).contains(shown); }));
    }
}

} // namespace
