// The catalogue of reports: its size, keys, profit and point-in-time entries, groups and lookup, and
// that the runner computes no key the catalogue lacks.
#include "features/reports/report_defs.h"
#include "features/reports/report_queries.h"
#include "reports_fixture.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace reports;

namespace {

// Collects the ids of the catalogue entries that keep accepts. Being a set, it folds duplicate ids
// into one.
QSet<QString> idsWhere(const std::function<bool(const ReportDef&)>& keep)
{
    QSet<QString> out;
    for (const ReportDef& d : reportCatalogue())
        if (keep(d))
            out << d.id;
    return out;
}

} // namespace

TEST(ReportCatalogue, HoldsTwentySevenReportsWithDistinctKeys)
{
    // A catalogue of 27 entries that yields 27 distinct ids proves that no key repeats.
    EXPECT_EQ(reportCatalogue().size(), 27u);
    EXPECT_EQ(idsWhere([](const ReportDef&) { return true; }).size(), 27);
    // Exactly these four entries carry the profit flag and exactly these six are point in time,
    // and balance_sheet belongs to both sets.
    EXPECT_EQ(idsWhere([](const ReportDef& d) { return d.profit; }),
              (QSet<QString>{"profit_loss", "bill_profit", "item_profit", "balance_sheet"}));
    EXPECT_EQ(idsWhere([](const ReportDef& d) { return d.pointInTime(); }),
              (QSet<QString>{"party_outstanding", "stock_summary", "low_stock", "batch_expiry", "godown_stock",
                             "balance_sheet"}));
}

TEST(ReportCatalogue, EveryEntrySitsInOneOfSixGroupsAndNoGroupIsEmpty)
{
    QStringList groups;
    for (const ReportGroup& g : reportGroups())
        groups << g.id;
    // The groups come in the order reportGroups returns them.
    EXPECT_EQ(groups, (QStringList{"sales", "purchases", "parties", "stock", "money", "business"}));
    QSet<QString> used;
    for (const ReportDef& d : reportCatalogue()) {
        EXPECT_TRUE(groups.contains(d.group)) << d.id.toStdString();
        used << d.group;
    }
    // All six listed groups are used, so no group is left without a report.
    EXPECT_EQ(used.size(), 6);
}

TEST(ReportCatalogue, LooksUpExactKeysOnly)
{
    // reportDef returns a pointer into the catalogue itself, so it equals the address of the first
    // entry.
    const ReportDef* sales = reportDef(QStringLiteral("sales_register"));
    ASSERT_NE(sales, nullptr);
    EXPECT_EQ(sales, &reportCatalogue().front());
    ASSERT_EQ(sales->options.size(), 4);
    EXPECT_EQ(sales->options.front().first, QStringLiteral("all"));
    // Matching is exact: a changed case, an empty key, a key outside the catalogue or a leading
    // space each give nullptr.
    EXPECT_EQ(reportDef(QStringLiteral("audit")), &reportCatalogue().back());
    for (const char* key : {"Sales_register", "", "gstr1", " sales_register"})
        EXPECT_EQ(reportDef(QString::fromUtf8(key)), nullptr) << key;
}

TEST(ReportRunner, ComputesOnlyCatalogueKeysAndNothingForOthers)
{
    // Every key the runner computes must resolve in the catalogue.
    for (const QString& key : reportKeys())
        EXPECT_NE(reportDef(key), nullptr) << key.toStdString();

    ReportsShop shop;
    shop.bill({.total = 100});
    // Even with a bill in the shop, a key the runner lacks yields a ReportData whose every part is
    // empty or unset.
    for (const char* key : {"gstr1", "", "Sales_register"}) {
        const ReportData data = shop.run(QString::fromUtf8(key));
        EXPECT_TRUE(data.columns.isEmpty()) << key;
        EXPECT_TRUE(data.rows.isEmpty()) << key;
        EXPECT_TRUE(data.stats.isEmpty()) << key;
        EXPECT_FALSE(data.totals || data.links || data.note || data.lines) << key;
        EXPECT_TRUE(data.isEmpty()) << key;
    }
}
