/*
 * Checks that ExpenseQueries narrows its list and totals by period, kind, category and search,
 * while its breakdown follows only the period and the kind. ExpenseShop adds records to the
 * fixture's shop, or to another business, through the repository. categories() turns a result into
 * its category names so that order can be compared, with "-" for a record that has none. Deleted
 * records, other businesses' records and other income stay out of the expense results.
 */
#include "features/money/expense_queries.h"

#include "money_fixture.h"

#include <gtest/gtest.h>

namespace money {
namespace {

struct ExpenseShop : moneyfix::MoneyShop {
    QString add(const QString& date, const std::optional<QString>& category, double amount, double tax = 0,
                bool income = false, const std::optional<QString>& note = {}, const QString& business = {})
    {
        // An empty business argument means the fixture's own bizId. Any positive tax gives an 18%
        // rate, so a record with a zero tax stays at rate 0.
        Expense e{.businessId = business.isEmpty() ? bizId : business, .date = QDate::fromString(date, Qt::ISODate).startOfDay(),
                  .category = category, .amount = amount, .taxRate = tax > 0 ? 18.0 : 0.0, .taxAmount = tax, .note = note,
                  .isIncome = income};
        return repo.saveExpense(e);
    }
    // A default member initialiser runs after the MoneyShop base is built, so db and bizId already
    // hold their values here.
    ExpenseQueries eq{*db, bizId};
};

QStringList categories(const QList<Expense>& list)
{
    QStringList out;
    for (const Expense& e : list)
        out << e.category.value_or(QStringLiteral("-"));
    return out;
}

TEST(ExpenseQueries, PeriodKindCategoryAndSearchNarrowTheListButNotTheBreakdown)
{
    ExpenseShop s;
    s.add(QStringLiteral("2025-03-01"), QStringLiteral("Rent"), 10000);
    s.add(QStringLiteral("2025-03-05"), QStringLiteral("Electricity"), 1180, 180, false, QStringLiteral("March bill"));
    s.add(QStringLiteral("2025-03-31"), QStringLiteral("Rent"), 500, 0, false, QStringLiteral("Parking"));
    s.add(QStringLiteral("2025-03-10"), std::nullopt, 70);
    s.add(QStringLiteral("2025-04-01"), QStringLiteral("Rent"), 10000);                           // after the period
    s.add(QStringLiteral("2025-03-02"), QStringLiteral("Interest"), 900, 0, true);                // income
    const QString gone = s.add(QStringLiteral("2025-03-03"), QStringLiteral("Rent"), 99);
    s.repo.deleteExpense(gone);
    const QString other = s.repo.createBusiness(Business{.name = QStringLiteral("Other")});
    s.add(QStringLiteral("2025-03-04"), QStringLiteral("Rent"), 5, 0, false, {}, other);

    // This range is inclusive at both ends: the 2025-03-31 record is counted, and the 2025-04-01
    // record is not. The list is newest first, so Rent 500 on the 31st comes before the
    // uncategorised 70 on the 10th. Totals: 10000 + 1180 + 500 + 70 = 11750, with 180 of tax.
    ExpenseFilter f{.from = QDate(2025, 3, 1), .to = QDate(2025, 3, 31)};
    EXPECT_EQ(categories(s.eq.page(f, 0, 50)), (QStringList{"Rent", "-", "Electricity", "Rent"}));
    ExpenseTotals t = s.eq.totals(f);
    EXPECT_EQ(t.count, 4);
    EXPECT_DOUBLE_EQ(t.total, 11750);
    EXPECT_DOUBLE_EQ(t.tax, 180);
    // With arguments 1 and 2, the call still yields two of the four rows in the period.
    EXPECT_EQ(s.eq.page(f, 1, 2).size(), 2);

    f.category = QStringLiteral("Rent");
    // Search ignores case. "PARK" finds the note "Parking", and together with the Rent category it
    // leaves just the 500 record.
    f.search = QStringLiteral("PARK");
    EXPECT_EQ(categories(s.eq.page(f, 0, 50)), (QStringList{"Rent"}));
    t = s.eq.totals(f);
    EXPECT_EQ(t.count, 1);
    EXPECT_DOUBLE_EQ(t.total, 500);
    EXPECT_DOUBLE_EQ(t.tax, 0);

    // The breakdown ignores the category and the search. It groups the whole period by category,
    // largest sum first: Rent 10000 + 500 = 10500, then Electricity 1180. The uncategorised 70
    // comes last, under an empty name.
    const ExpenseBreakdown b = s.eq.breakdown(f);
    ASSERT_EQ(b.size(), 3);
    EXPECT_EQ(b[0], (std::pair<QString, double>{QStringLiteral("Rent"), 10500}));
    EXPECT_EQ(b[1], (std::pair<QString, double>{QStringLiteral("Electricity"), 1180}));
    EXPECT_EQ(b[2], (std::pair<QString, double>{QString(), 70}));

    // Other income is its own list.
    ExpenseFilter income{.income = true, .from = QDate(2025, 3, 1), .to = QDate(2025, 3, 31)};
    EXPECT_EQ(categories(s.eq.page(income, 0, 50)), (QStringList{"Interest"}));
}

TEST(ExpenseQueries, SearchFindsNumbersAndTakesWildcardsLiterally)
{
    ExpenseShop s;
    for (int i = 0; i < 12; ++i)
        s.add(QStringLiteral("2025-03-01"), QStringLiteral("Tea"), 10 + i, 0, false,
              i == 3 ? std::optional<QString>(QStringLiteral("100% done")) : std::nullopt);
    // Only search is set, so no period or kind limit applies, and all twelve Tea records are
    // candidates.
    const auto search = [&](const char* text) {
        return s.eq.totals({.search = QString::fromUtf8(text)}).count;
    };
    // Numbers run EXP-1 to EXP-12 in save order. A search matches part of the number and ignores
    // case.
    EXPECT_EQ(search("exp-12"), 1);
    EXPECT_EQ(search("EXP-1"), 4);     // EXP-1, EXP-10, EXP-11, EXP-12
    // "%" matches only the note "100% done", and "_" matches nothing. Both are taken as plain
    // characters, not as LIKE wildcards.
    EXPECT_EQ(search("%"), 1);
    EXPECT_EQ(search("_"), 0);
    // A search made only of spaces counts as no search, so all twelve match.
    EXPECT_EQ(search("  "), 12);
}

} // namespace
} // namespace money
