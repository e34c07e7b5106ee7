// The report model: the table builder's totals, hiding profit, cell display and export forms, the shared
// helpers and the cache that runs a report once per key.
#include "features/reports/report_kit.h"
#include "features/reports/report_queries.h"
#include "reports_fixture.h"

#include "core/i18n.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace reports;

namespace {

// One source row for twoColumns: a feeds column A and b feeds column B, so a test can put a number
// or text into either cell.
struct Pair {
    QVariant a;
    QVariant b;
};

// Builds a two-column money table through kit::table with no figures. sumFirst and sumSecond set
// each column's sum flag, and footer decides whether a totals row may appear at all.
ReportData twoColumns(const QList<Pair>& rows, bool sumFirst, bool sumSecond, bool footer = true)
{
    const QList<kit::C<Pair>> cols = {
        {RCol{"A", ColKind::money}, [](const Pair& p) { return p.a; }, sumFirst},
        {RCol{"B", ColKind::money}, [](const Pair& p) { return p.b; }, sumSecond},
    };
    return kit::table<Pair>(rows, cols, {}, {.footer = footer});
}

} // namespace

// Column B sums 1.005 + 2.004 = 3.009, which the totals row keeps as 3.01. Column A is summed too,
// yet its total cell holds the "Total" label, and the text "x" in that column does not disturb the
// sum of B.
TEST(ReportTable, SumsColumnsRoundedToPaiseWithTotalFirst)
{
    const ReportData data = twoColumns({{1.5, 1.005}, {QStringLiteral("x"), 2.004}}, true, true);
    ASSERT_TRUE(data.totals);
    EXPECT_EQ(data.totals->at(0), QVariant(QStringLiteral("Total")));
    EXPECT_DOUBLE_EQ(data.totals->at(1).toDouble(), 3.01);

    // A text cell in a summed column adds nothing, so B's total is 0, while the rows keep their
    // raw values.
    const ReportData texts = twoColumns({{QStringLiteral("a"), QStringLiteral("n/a")}}, false, true);
    EXPECT_DOUBLE_EQ(texts.totals->at(1).toDouble(), 0.0);
    EXPECT_EQ(texts.rows, (QList<Cells>{{QStringLiteral("a"), QStringLiteral("n/a")}}));
}

TEST(ReportTable, GivesNoTotalsWithoutRowsSummedColumnsOrFooter)
{
    // Each call removes one condition: no rows, then no summed column, then the footer turned off.
    // None of them passes a link function, so links stays unset as well.
    EXPECT_FALSE(twoColumns({}, true, true).totals);
    EXPECT_FALSE(twoColumns({{1, 2}}, false, false).totals);
    EXPECT_FALSE(twoColumns({{1, 2}}, true, true, false).totals);
    EXPECT_FALSE(twoColumns({{1, 2}}, true, true).links);
}

TEST(ReportData, HidingProfitDropsProfitColumnsCellsTotalsAndFigures)
{
    struct R {
        int i;
    };
    // Five money columns, all summed, and the third RCol value marks only column 2 as profit. Each
    // cell is i * 10 + c, so a cell names both its row and its column.
    QList<kit::C<R>> cols;
    for (int c = 0; c < 5; ++c)
        cols << kit::C<R>{RCol{QString::number(c), ColKind::money, c == 2}, [c](const R& r) { return QVariant(r.i * 10 + c); },
                          true};
    // The second figure carries the same profit flag as column 2.
    const QList<RStat> stats = {RStat{"Sales", 1, ColKind::money}, RStat{"Profit", 2, ColKind::money, true}};
    // The link function gives row i = 2 no address, but that row still holds a place in links.
    const ReportData full = kit::table<R>({{1}, {2}, {3}}, cols, stats,
                                          {.link = [](const R& r) -> std::optional<QString> {
                                              return r.i == 2 ? std::nullopt : std::optional<QString>("/doc/x");
                                          }});
    // visible(true) drops column 2 from the headers, from every row and from the totals, and it
    // drops the profit figure.
    const ReportData shown = full.visible(true);
    EXPECT_EQ(labels(shown), (QStringList{"0", "1", "3", "4"}));
    // Row i = 1 keeps 10, 11, 13 and 14, with 12 gone.
    EXPECT_EQ(shown.rows[0], (Cells{10, 11, 13, 14}));
    for (const Cells& row : shown.rows)
        EXPECT_EQ(row.size(), 4);
    EXPECT_EQ(shown.totals->size(), 4);
    // After the drop, index 2 is the old column 3, whose total is 13 + 23 + 33 = 69.
    EXPECT_EQ(shown.totals->at(2).toDouble(), 69.0) << "the fourth column's total";
    // Three rows give three link entries, the empty one for i = 2 included.
    EXPECT_EQ(shown.links->size(), 3);
    EXPECT_EQ(shown.stats.size(), 1);
    EXPECT_EQ(shown.stats[0].label, QStringLiteral("Sales"));

    // With false nothing is hidden, and all five columns stay.
    EXPECT_EQ(full.visible(false).columns.size(), 5);
    // A table without profit columns comes through visible(true) unchanged.
    const ReportData plain = twoColumns({{1, 2}}, true, true).visible(true);
    EXPECT_EQ(labels(plain), (QStringList{"A", "B"}));
    EXPECT_EQ(plain.rows, (QList<Cells>{{1, 2}}));
}

TEST(ReportCells, DisplayByColumnKind)
{
    struct Case {
        QVariant value;
        ColKind kind;
        QString text;
    };
    // Dates show as day/month/year, whether they come from an ISO date, an ISO date-time or a
    // QDateTime, and text that is not a date passes through. Percentages keep one decimal, and
    // -0.01 shows as 0.0% with no minus sign. Integers round, so 2.5 gives 3. Money uses Indian
    // grouping with two decimals, quantities drop trailing zeros, and a null value shows as empty
    // text whatever the kind.
    const QList<Case> cases = {
        {QStringLiteral("2025-04-01"), ColKind::date, "01/04/2025"},
        {QStringLiteral("2025-04-01T10:15:00"), ColKind::date, "01/04/2025"},
        {QDateTime(QDate(2025, 4, 1), QTime(23, 59)), ColKind::date, "01/04/2025"},
        {QStringLiteral("n/a"), ColKind::date, "n/a"},
        {QStringLiteral("not a date!"), ColKind::date, "not a date!"},
        {12.5, ColKind::pct, "12.5%"},
        {-0.01, ColKind::pct, "0.0%"},
        {2.5, ColKind::integer, "3"},
        {qint64(7), ColKind::integer, "7"},
        {1234567.5, ColKind::money, "12,34,567.50"},
        {2.0, ColKind::qty, "2"},
        {2.125, ColKind::qty, "2.125"},
        {QStringLiteral("—"), ColKind::money, "—"},
        {QVariant(), ColKind::money, ""},
        {QVariant(), ColKind::text, ""},
    };
    // Each value is streamed with its check, so a failing case names itself.
    for (const Case& c : cases)
        EXPECT_EQ(fmtCell(c.value, c.kind), c.text) << c.value.toString().toStdString();
}

TEST(ReportCells, ExportNumbersAsNumbersAndDatesAsText)
{
    // Export keeps numbers as numbers, rounded by kind: money to two decimals (12.345 becomes
    // 12.35) and percentages to one. Dates become day/month/year text, text in a money column
    // stays text, and quantities and integers pass unchanged.
    EXPECT_EQ(exportCell(12.345, ColKind::money), QVariant(12.35));
    EXPECT_EQ(exportCell(12.345, ColKind::pct), QVariant(12.3));
    EXPECT_EQ(exportCell(QDateTime(QDate(2025, 4, 1), QTime(10, 0)), ColKind::date), QVariant(QStringLiteral("01/04/2025")));
    EXPECT_EQ(exportCell(QStringLiteral("abc"), ColKind::money), QVariant(QStringLiteral("abc")));
    EXPECT_EQ(exportCell(2.5, ColKind::qty), QVariant(2.5));
    EXPECT_EQ(exportCell(qint64(3), ColKind::integer), QVariant(qint64(3)));
}

TEST(ReportFigures, TextByKind)
{
    // A figure's text uses the rupee sign and grouping for money and one decimal for percentages
    // (12.25 becomes 12.3). Quantities show as given and integers are rounded (41.6 becomes 42).
    EXPECT_EQ((RStat{"", 1234.5, ColKind::money}.text()), QStringLiteral("₹1,234.50"));
    EXPECT_EQ((RStat{"", 12.25, ColKind::pct}.text()), QStringLiteral("12.3%"));
    EXPECT_EQ((RStat{"", 2.5, ColKind::qty}.text()), QStringLiteral("2.5"));
    EXPECT_EQ((RStat{"", 41.6, ColKind::integer}.text()), QStringLiteral("42"));
}

TEST(ReportHelpers, PercentPartyNameAndKindLabel)
{
    // pct(part, whole) gives part as a percentage of whole, so 5 of 20 is 25. A whole of zero, or
    // one as small as 0.00005, gives 0 rather than a huge or infinite value.
    EXPECT_EQ(kit::pct(5, 0), 0.0);
    EXPECT_EQ(kit::pct(5, 0.00005), 0.0);
    EXPECT_EQ(kit::pct(5, 20), 25.0);
    // n reads a null value as 0 and widens a qint64 to a double.
    EXPECT_EQ(kit::n(QVariant()), 0.0);
    EXPECT_EQ(kit::n(qint64(4)), 4.0);
    // Both a missing name and an empty one fall back to the cash sale label. Known document kinds
    // get their labels, and an unknown kind comes back as it is.
    EXPECT_EQ(kit::partyName(std::nullopt), QStringLiteral("Cash sale"));
    EXPECT_EQ(kit::partyName(QString()), QStringLiteral("Cash sale"));
    EXPECT_EQ(kit::partyName(QStringLiteral("Asha")), QStringLiteral("Asha"));
    EXPECT_EQ(kit::kindLabel(QStringLiteral("sale_return")), QStringLiteral("Credit Note"));
    EXPECT_EQ(kit::kindLabel(QStringLiteral("cheque_clear")), QStringLiteral("Cheque cleared"));
    EXPECT_EQ(kit::kindLabel(QStringLiteral("mystery")), QStringLiteral("mystery"));

    // The labels are read under Hindi, and English is set back before the checks, so a failing
    // check still leaves later tests in English.
    i18n::setCurrentLang(QStringLiteral("hi"));
    const QString cashSale = kit::partyName(std::nullopt);
    const QString creditNote = kit::kindLabel(QStringLiteral("sale_return"));
    i18n::setCurrentLang(QStringLiteral("en"));
    EXPECT_NE(cashSale, QStringLiteral("Cash sale"));
    EXPECT_NE(creditNote, QStringLiteral("Credit Note"));
}

TEST(ReportQuery, BoundsThePeriodInclusivelyAndOnlyWhereGiven)
{
    // Q starts from a where clause and its arguments. range with only an end date appends an
    // inclusive upper bound and the date as ISO text, and adds no lower bound because from is
    // unset.
    kit::Q q(QStringLiteral("d.business_id = ?"), {QStringLiteral("b")});
    q.range(QStringLiteral("d.date"), ReportParams{.to = QDate(2025, 5, 31)});
    EXPECT_EQ(q.where(), QStringLiteral("d.business_id = ? AND d.date <= ?"));
    EXPECT_EQ(q.args(), (QVariantList{QStringLiteral("b"), QStringLiteral("2025-05-31")}));
}

TEST(ReportCache, RunsOncePerBusinessRevisionLanguageAndParameters)
{
    // One bill of 100 in the shop; get takes the repository, the business, a revision number and
    // the parameters.
    ReportsShop shop;
    shop.bill({.total = 100});
    const Business biz = shop.business();
    ReportCache cache(QStringLiteral("sales_register"));
    const ReportParams may = ReportsShop::may();

    // The second get with the same key returns the kept result, so the run count stays at one.
    EXPECT_EQ(cache.get(shop.repo, biz, 1, may).rows.size(), 1);
    EXPECT_EQ(cache.get(shop.repo, biz, 1, may).rows.size(), 1);
    EXPECT_EQ(cache.runs(), 1);

    // The new bill is in the database, but revision 1 still keys the old one-row result. Only
    // revision 2 runs the report again and sees both bills.
    shop.bill({.number = "INV-2", .seq = 2, .total = 50});
    EXPECT_EQ(cache.get(shop.repo, biz, 1, may).rows.size(), 1) << "same key: the kept result";
    EXPECT_EQ(cache.get(shop.repo, biz, 2, may).rows.size(), 2);
    EXPECT_EQ(cache.runs(), 2);

    // A changed option makes a new key, and so a third run.
    ReportParams due = may;
    due.option = QStringLiteral("due");
    (void)cache.get(shop.repo, biz, 2, due);
    EXPECT_EQ(cache.runs(), 3);

    // Switching the language makes a fourth run, and the totals label comes back translated.
    // English is restored before the checks.
    i18n::setCurrentLang(QStringLiteral("hi"));
    const QString hindiTotal = cache.get(shop.repo, biz, 2, due).totals->at(0).toString();
    i18n::setCurrentLang(QStringLiteral("en"));
    EXPECT_EQ(cache.runs(), 4);
    EXPECT_NE(hindiTotal, QStringLiteral("Total"));

    // The key joins the business, the revision, the language and every parameter with bars. Unset
    // parameters leave empty fields, so each parameter keeps its position.
    EXPECT_EQ(ReportCache::cacheKey(QStringLiteral("b"), 7, QStringLiteral("en"), due),
              QStringLiteral("b|7|en|2025-05-01|2025-05-31||||||due"));
}
