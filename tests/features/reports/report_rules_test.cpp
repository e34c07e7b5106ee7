// The decisions of the reports hub and the report screen, without a window: which cards the hub shows,
// how an address opens a report, what the files are called and hold.
#include "features/reports/report_rules.h"

#include "core/i18n.h"
#include "services/pdf_test_tools.h"

#include <gtest/gtest.h>

namespace {

using namespace reports;

// Flattens the titles of every report across the sections, keeping section order.
QStringList titles(const QList<HubSection>& sections)
{
    QStringList out;
    for (const HubSection& s : sections)
        for (const ReportDef* d : s.reports)
            out << d->title;
    return out;
}

// Lists the group id of each section, which shows which groups survived a search.
QStringList groups(const QList<HubSection>& sections)
{
    QStringList out;
    for (const HubSection& s : sections)
        out << s.group->id;
    return out;
}

TEST(Hub, SearchTrimsIgnoresCaseAndFindsBothLanguages)
{
    // The query is trimmed and matched without regard to case. The match reaches past titles,
    // since the item-wise sales report is found though its title lacks the word. Only groups with
    // a hit form sections.
    const auto profit = hubSections(QStringLiteral("  PROFIT "), true, true);
    EXPECT_EQ(titles(profit), (QStringList{"Item-wise sales", "Profit & loss", "Bill-wise profit", "Item-wise profit"}));
    EXPECT_EQ(groups(profit), (QStringList{"sales", "business"}));
    // A query with no hit gives no sections at all, not empty ones.
    EXPECT_TRUE(hubSections(QStringLiteral("zzz"), true, true).isEmpty());

    // An English word finds the report while the screen is in Hindi, and the Hindi title finds it too.
    i18n::setCurrentLang(QStringLiteral("hi"));
    // titles still reads the English title while the screen language is Hindi.
    EXPECT_EQ(titles(hubSections(QStringLiteral("day book"), true, true)), QStringList{"Day book"});
    const QString hindi = i18n::tr(QStringLiteral("Day book"));
    EXPECT_EQ(titles(hubSections(hindi, true, true)), QStringList{"Day book"});
    i18n::setCurrentLang(QStringLiteral("en"));
}

TEST(Hub, BatchAndGodownReportsFollowTheirFeatureSwitches)
{
    struct Case {
        bool batches, godowns;
        QStringList stock;
    };
    // Batch expiry appears only with batches on, and godown-wise stock only with godowns on. The
    // other three stock reports show in every case.
    const QList<Case> cases{
        {false, false, {"Stock summary", "Low stock", "Stock movement"}},
        {true, false, {"Stock summary", "Low stock", "Stock movement", "Batch expiry"}},
        {false, true, {"Stock summary", "Low stock", "Stock movement", "Godown-wise stock"}},
    };
    for (const Case& c : cases) {
        QStringList stock;
        for (const HubSection& s : hubSections(QString(), c.batches, c.godowns))
            if (s.group->id == u"stock")
                stock = titles({s});
        EXPECT_EQ(stock, c.stock) << c.batches << c.godowns;
    }
    // With both switches off the stock group still has reports, so all six groups keep their
    // sections in catalogue order.
    EXPECT_EQ(groups(hubSections(QString(), false, false)),
              (QStringList{"sales", "purchases", "parties", "stock", "money", "business"}));
}

TEST(Hub, OnlyProfitReportsLockAndCardsAndTilesRunByWidth)
{
    // No card locks while profit is shown. With profit hidden, exactly the four profit entries
    // lock.
    int locked = 0;
    for (const ReportDef& d : reportCatalogue()) {
        EXPECT_FALSE(hubCardLocked(d, false));
        locked += hubCardLocked(d, true) ? 1 : 0;
    }
    EXPECT_EQ(locked, 4);

    // Cards per row go by width: one below 560, two from 560 to 899, and three from 900 up.
    for (const auto& [width, perRow] : {std::pair{300, 1}, {559, 1}, {560, 2}, {899, 2}, {900, 3}, {1400, 3}})
        EXPECT_EQ(hubCardsPerRow(width), perRow) << width;
    // Tiles per row depend on both width and tile count. Six tiles give five at 1000 and three
    // give three at 720, while below 720 it is two even for a single tile.
    for (const auto& [width, tiles, perRow] : {std::tuple{1000, 6, 5}, {720, 3, 3}, {719, 6, 2}, {500, 1, 2}})
        EXPECT_EQ(statTilesPerRow(width, tiles), perRow) << width << " " << tiles;
}

TEST(Opening, AddressValuesFallBackToTheReportsOwnDefaults)
{
    // A fixed today keeps the month bounds and the names below stable.
    const QDate today(2026, 12, 14);
    const ReportDef& register_ = *reportDef(QStringLiteral("sales_register"));
    // An unknown period and an unknown option fall back to the register's defaults: all bills over
    // all time, with no start date in the parameters.
    const ReportChoice bogus = openingChoice(register_, QStringLiteral("bogus"), QStringLiteral("bogus"), today);
    EXPECT_EQ(bogus.option, QStringLiteral("all"));
    EXPECT_EQ(bogus.range.label, QStringLiteral("All time"));
    EXPECT_FALSE(bogus.range.from.isValid());
    EXPECT_FALSE(paramsFor(register_, bogus).from);

    // With no period given, the register opens on the current month, from its first day to today.
    // The file name carries both ends as ISO dates.
    const ReportChoice plain = openingChoice(register_, std::nullopt, QStringLiteral("due"), today);
    EXPECT_EQ(plain.option, QStringLiteral("due"));
    EXPECT_EQ(plain.range.from, QDate(2026, 12, 1));
    EXPECT_EQ(paramsFor(register_, plain).to, today);
    EXPECT_EQ(reportFileName(register_, plain.range), QStringLiteral("Sales register 2026-12-01_2026-12-14"));

    // A point-in-time report gets no dates and no period in its names, whatever the address says.
    const ReportDef& stock = *reportDef(QStringLiteral("stock_summary"));
    // Giving no period and giving a month period end the same way.
    for (const std::optional<QString>& range : {std::optional<QString>(), std::optional<QString>(QStringLiteral("month"))}) {
        const ReportChoice c = openingChoice(stock, range, std::nullopt, today);
        const ReportParams p = paramsFor(stock, c);
        EXPECT_FALSE(p.from || p.to);
        EXPECT_EQ(p.option, QStringLiteral("item"));
        EXPECT_EQ(reportFileName(stock, c.range), QStringLiteral("Stock summary"));
        EXPECT_EQ(pdfSubtitle(stock, c, {}, {}, today), QStringLiteral("As of 14 Dec 2026 · By item"));
    }
    const ReportDef& profit = *reportDef(QStringLiteral("profit_loss"));
    // A report without options keeps no option, even when the address names one.
    EXPECT_FALSE(openingChoice(profit, std::nullopt, QStringLiteral("x"), today).option);
}

TEST(Opening, SubtitleNamesThePeriodAndEveryChosenFilter)
{
    const QDate today(2026, 12, 14);
    const ReportDef& register_ = *reportDef(QStringLiteral("sales_register"));
    // The subtitle joins its parts with a middle dot: the period as day/month/year bounds, then
    // the party name, then the option's label.
    ReportChoice c = openingChoice(register_, QStringLiteral("month"), QStringLiteral("due"), today);
    c.party = Party{.id = QStringLiteral("p1"), .name = QStringLiteral("Asha Stores")};
    EXPECT_EQ(pdfSubtitle(register_, c, {}, {}, today), QStringLiteral("01/12/2026 – 14/12/2026 · Asha Stores · Due"));
    // The rest follow in a fixed order: period, category, account, godown, and the option label
    // last, which reads "All" for all.
    c = openingChoice(register_, QStringLiteral("all"), std::nullopt, today);
    c.category = QStringLiteral("Grocery");
    EXPECT_EQ(pdfSubtitle(register_, c, QStringLiteral("SBI"), QStringLiteral("Back room"), today),
              QStringLiteral("All time · Grocery · SBI · Back room · All"));
}

// Builds a ReportData by hand. Column 0 holds bill numbers, column 1 a date and every further
// column a money cell of 1234.567. It adds a totals row with an empty date cell and one integer
// figure counting the rows.
ReportData sample(int columns, int rows)
{
    ReportData d;
    for (int c = 0; c < columns; ++c)
        d.columns << RCol{QStringLiteral("C%1").arg(c), c == 0 ? ColKind::text : c == 1 ? ColKind::date : ColKind::money};
    for (int r = 0; r < rows; ++r) {
        Cells row{QStringLiteral("INV-%1").arg(r + 1), QStringLiteral("2026-12-01")};
        for (int c = 2; c < columns; ++c)
            row << 1234.567;
        d.rows << row;
    }
    Cells totals{QStringLiteral("Total"), QVariant()};
    // Each money total is 1234.567 times the row count, so 501 rows give 618,518.067.
    for (int c = 2; c < columns; ++c)
        totals << 1234.567 * rows;
    d.totals = totals;
    d.stats << RStat{QStringLiteral("Bills"), double(rows), ColKind::integer};
    return d;
}

TEST(Files, TableTextsAndExportRowsCarryWhatTheScreenLeavesOut)
{
    const ReportData d = sample(3, 501);
    // A limit of 500 keeps the first 500 rows. Only the money column is in the numeric set; the
    // text and date columns are not.
    const ReportTableText shown = tableText(d, 500);
    EXPECT_EQ(shown.rows.size(), 500);
    EXPECT_EQ(shown.numeric, (QSet<int>{2}));
    EXPECT_EQ(shown.rows[0], (QStringList{"INV-1", "01/12/2026", "1,234.57"}));
    // The total of 618,518.067 shows as 6,18,518.07 in Indian grouping.
    EXPECT_EQ(shown.totals, (QStringList{"Total", "", "6,18,518.07"}));
    // Without a limit, all 501 rows are kept.
    EXPECT_EQ(tableText(d).rows.size(), 501);

    // exportRows holds no header: 501 data rows and then the totals row, so index 500 is the last
    // bill and 501 is the totals. Money is rounded to 1234.57 but stays a number.
    const QList<QVariantList> rows = exportRows(d);
    ASSERT_EQ(rows.size(), 502);
    EXPECT_EQ(rows[500][0], QVariant(QStringLiteral("INV-501")));
    EXPECT_EQ(rows[500][1], QVariant(QStringLiteral("01/12/2026")));
    EXPECT_EQ(rows[500][2], QVariant(1234.57));
    EXPECT_EQ(rows[501][0], QVariant(QStringLiteral("Total")));
}

TEST(Files, SevenColumnsPrintLandscapeSixPortrait)
{
    // Seven columns is the first count printed in landscape.
    EXPECT_FALSE(pdfLandscape(sample(6, 1)));
    EXPECT_TRUE(pdfLandscape(sample(7, 1)));
    // The page-size check needs pdfinfo and is skipped where that tool is missing.
    if (!pdftools::has(QStringLiteral("pdfinfo")))
        GTEST_SKIP() << "poppler-utils not installed";
    const Business shop{.id = QStringLiteral("b"), .name = QStringLiteral("Lotus Traders")};
    // Page sizes are in points: A4 portrait for six columns and A4 landscape for seven.
    for (const auto& [columns, size] : {std::pair{6, QSizeF(595, 842)}, std::pair{7, QSizeF(842, 595)}}) {
        const QByteArray pdf = reportPdf(shop, sample(columns, 3), QStringLiteral("Sales register"), QStringLiteral("All time"));
        EXPECT_EQ(pdftools::pageSize(pdf).toSize(), size.toSize()) << columns;
    }
}

} // namespace
