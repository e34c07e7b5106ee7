// The audit log and the cancelled and deleted bills: limits, options, labels, links and what counts
// as deleted.
#include "features/reports/report_queries.h"
#include "reports_fixture.h"

#include "core/db.h"
#include "core/models.h"

#include <gtest/gtest.h>

using namespace reports;

namespace {

struct Entry {
    QString at;
    QString entity;
    QString action;
    std::optional<QString> entityId = QStringLiteral("rec-1");
    QString summary = QStringLiteral("Details");
};

void addEntry(ReportsShop& shop, const Entry& e)
{
    shop.db->insert(QStringLiteral("audit_log"), {{QStringLiteral("business_id"), shop.bizId},
                                                  {QStringLiteral("created_at"), e.at},
                                                  {QStringLiteral("entity"), e.entity},
                                                  {QStringLiteral("entity_id"), models::nullable(e.entityId)},
                                                  {QStringLiteral("action"), e.action},
                                                  {QStringLiteral("summary"), e.summary}});
}

ReportParams march(std::optional<QString> option = {})
{
    return ReportParams{.from = QDate(2025, 3, 1), .to = QDate(2025, 3, 31), .option = std::move(option)};
}

} // namespace

// The 3500 entries span days 1 to 28 of March, with hours i % 24 and minutes i % 60, and one more
// entry is added at 23:59:59 on 31 March, so 3501 fall in the period. The report keeps 3000 of
// them, and row 0 is the late entry, so they run newest first. "When" is shown as dd/MM/yyyy HH:mm
// with the seconds dropped, and there is no totals row.
TEST(AuditLog, ListsTheNewestThreeThousandOfAPeriod)
{
    ReportsShop shop;
    shop.db->tx([&] {
        // For example, i = 30 gives day 1 + 30 % 28 = 3, hour 6 and minute 30, so the entry reads
        // "2025-03-03T06:30:00".
        for (int i = 0; i < 3500; ++i)
            addEntry(shop, {QStringLiteral("2025-03-%1T%2:%3:00")
                                .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                                .arg(i % 24, 2, 10, QLatin1Char('0'))
                                .arg(i % 60, 2, 10, QLatin1Char('0')),
                            QStringLiteral("item"), QStringLiteral("edit")});
    });
    // A late entry on the last day of the period is the newest.
    addEntry(shop, {QStringLiteral("2025-03-31T23:59:59"), QStringLiteral("party"), QStringLiteral("create")});
    const ReportData data = shop.run(QStringLiteral("audit"), march());
    ASSERT_EQ(data.rows.size(), 3000);
    // "Entries" counts the 3000 rows that are listed, not the 3501 entries stored for the period.
    EXPECT_EQ(figure(data, QStringLiteral("Entries")), 3000);
    EXPECT_EQ(cell(data, 0, QStringLiteral("When")).toString(), QStringLiteral("31/03/2025 23:59"));
    EXPECT_FALSE(data.totals.has_value());
}

// All four entries use the default entity id. The 28 February payment lies outside March, so it is
// missing from both the "payment" and the "all" runs.
TEST(AuditLog, OptionKeepsOneKindOfRecordAndFiguresCountWhatIsListed)
{
    ReportsShop shop;
    addEntry(shop, {QStringLiteral("2025-03-03T09:05:41"), QStringLiteral("payment"), QStringLiteral("create")});
    addEntry(shop, {QStringLiteral("2025-03-04T10:00:00"), QStringLiteral("payment"), QStringLiteral("edit")});
    addEntry(shop, {QStringLiteral("2025-03-05T10:00:00"), QStringLiteral("document"), QStringLiteral("cancel")});
    addEntry(shop, {QStringLiteral("2025-02-28T23:59:00"), QStringLiteral("payment"), QStringLiteral("delete")});

    // The two March payments are listed newest first, so row 1 is the 3 March create. Its 09:05:41
    // shows as 09:05 because the seconds are cut, not rounded up.
    const ReportData payments = shop.run(QStringLiteral("audit"), march(QStringLiteral("payment")));
    ASSERT_EQ(payments.rows.size(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(cell(payments, i, QStringLiteral("What")).toString(), QStringLiteral("Payment"));
    EXPECT_EQ(cell(payments, 1, QStringLiteral("When")).toString(), QStringLiteral("03/03/2025 09:05"));
    EXPECT_EQ(figure(payments, QStringLiteral("Edits")), 1);
    EXPECT_EQ(figure(payments, QStringLiteral("Cancels & deletes")), 0);
    // Amber even at zero.
    EXPECT_EQ(payments.stats.at(2).tone, 2);

    // With "all" every kind of record stays, and the one document cancel is the only entry counted
    // under "Cancels & deletes".
    const ReportData all = shop.run(QStringLiteral("audit"), march(QStringLiteral("all")));
    EXPECT_EQ(all.rows.size(), 3);
    EXPECT_EQ(figure(all, QStringLiteral("Cancels & deletes")), 1);
}

TEST(AuditLog, LabelsAndLinksByEntityAndAction)
{
    struct Case {
        const char* entity;
        const char* action;
        std::optional<QString> entityId;
        const char* what;
        const char* actionText;
        std::optional<QString> link;
    };
    // Links appear only where an id exists and the action leaves something to open. A deleted
    // bill, a payment with no id, a transfer and a bounced cheque get none, and "income" opens
    // under /money/expense/. An empty entity and action give empty labels and no link.
    const QList<Case> cases = {
        {"party", "edit", QStringLiteral("p1"), "Party", "Edited", QStringLiteral("/parties/p1")},
        {"document", "delete", QStringLiteral("d1"), "Bill", "Deleted", std::nullopt},
        {"document", "create", QStringLiteral("d2"), "Bill", "Created", QStringLiteral("/doc/d2")},
        {"payment", "create", std::nullopt, "Payment", "Created", std::nullopt},
        {"income", "edit", QStringLiteral("e1"), "Other income", "Edited", QStringLiteral("/money/expense/e1")},
        {"item", "stock", QStringLiteral("i1"), "Item", "Stock changed", QStringLiteral("/items/i1")},
        {"account", "transfer", QStringLiteral("a1"), "Account", "Transfer", std::nullopt},
        {"cheque", "bounced", QStringLiteral("c1"), "Cheque", "Bounced", std::nullopt},
        {"", "", QStringLiteral("x1"), "", "", std::nullopt},
    };
    // Each case gets a fresh shop, so the report holds exactly one row and index 0 is that case's
    // entry.
    for (const Case& c : cases) {
        ReportsShop shop;
        addEntry(shop, {QStringLiteral("2025-03-10T12:00:00"), QString::fromUtf8(c.entity), QString::fromUtf8(c.action),
                        c.entityId});
        const ReportData data = shop.run(QStringLiteral("audit"), march());
        ASSERT_EQ(data.rows.size(), 1) << c.entity;
        EXPECT_EQ(cell(data, 0, QStringLiteral("What")).toString(), QString::fromUtf8(c.what)) << c.entity;
        EXPECT_EQ(cell(data, 0, QStringLiteral("Action")).toString(), QString::fromUtf8(c.actionText)) << c.action;
        // links is dereferenced without a check, so the audit report has to supply a links list
        // whenever it has rows.
        EXPECT_EQ(data.links->at(0), c.link) << c.entity << " " << c.action;
    }
}

TEST(AuditLog, ATimeThatIsNoMomentShowsAsStored)
{
    ReportsShop shop;
    // created_at is stored as given, so a text that no date-time parse accepts can sit in the log;
    // it still falls inside the March period and is shown verbatim.
    addEntry(shop, {QStringLiteral("2025-03-10 late"), QStringLiteral("item"), QStringLiteral("edit")});
    const ReportData data = shop.run(QStringLiteral("audit"), march());
    ASSERT_EQ(data.rows.size(), 1);
    EXPECT_EQ(cell(data, 0, QStringLiteral("When")).toString(), QStringLiteral("2025-03-10 late"));
}

// The run uses the shop's default period, which takes the May bills and leaves out the 30 April
// one. A live bill is never listed.
TEST(CancelledBills, DeletedWinsOverCancelledAndHasNoLink)
{
    ReportsShop shop;
    // The returned id is needed for the expected "/doc/<id>" link and to read back the bill's
    // updated_at.
    const QString cancelled = shop.bill({.date = "2025-05-12", .number = "INV-2", .seq = 2, .total = 500,
                                         .status = "cancelled"});
    // Cancelled first, deleted later: one row, as deleted, dated on its deletion.
    shop.bill({.date = "2025-05-11", .number = "INV-1", .seq = 1, .total = 300,
                                    .status = "cancelled", .deleted = true});
    // The deleted quotation has an empty party name, yet it is still listed, with "Cash sale"
    // shown as its party.
    shop.bill({.type = "quotation", .date = "2025-05-05", .partyName = "", .number = "QT-1", .total = 120,
               .deleted = true});
    shop.bill({.date = "2025-05-13", .number = "INV-3", .seq = 3, .total = 900}); // live: not listed
    shop.bill({.date = "2025-04-30", .number = "INV-0", .total = 50, .status = "cancelled"}); // before the period

    const ReportData data = shop.run(QStringLiteral("cancelled_docs"));
    ASSERT_EQ(data.rows.size(), 3);
    EXPECT_EQ(cell(data, 0, QStringLiteral("Bill no.")).toString(), QStringLiteral("INV-2"));
    EXPECT_EQ(cell(data, 0, QStringLiteral("Status")).toString(), QStringLiteral("Cancelled"));
    EXPECT_EQ(data.links->at(0), QStringLiteral("/doc/") + cancelled);
    // A cancelled bill's "On" is the documents row's updated_at as stored, not its bill date.
    const QString updated = shop.db->scalar(QStringLiteral("SELECT updated_at FROM documents WHERE id = ?"), {cancelled}).toString();
    EXPECT_EQ(cell(data, 0, QStringLiteral("On")).toString(), updated);

    EXPECT_EQ(cell(data, 1, QStringLiteral("Bill no.")).toString(), QStringLiteral("INV-1"));
    EXPECT_EQ(cell(data, 1, QStringLiteral("Status")).toString(), QStringLiteral("Deleted"));
    // A deleted bill's "On" is its deletion stamp rather than its 11 May bill date.
    EXPECT_EQ(cell(data, 1, QStringLiteral("On")).toString(), QStringLiteral("2025-05-20T10:00:00"));
    EXPECT_FALSE(data.links->at(1).has_value());

    EXPECT_EQ(cell(data, 2, QStringLiteral("Type")).toString(), QStringLiteral("Quotation"));
    EXPECT_EQ(cell(data, 2, QStringLiteral("Party")).toString(), QStringLiteral("Cash sale"));

    EXPECT_EQ(figure(data, QStringLiteral("Cancelled")), 1);
    EXPECT_EQ(figure(data, QStringLiteral("Deleted")), 2);
    // 500 + 300 + 120 = 920; the live 900 and the April 50 are not included. The Amount total
    // matches this figure.
    EXPECT_DOUBLE_EQ(*figure(data, QStringLiteral("Total value")), 920);
    EXPECT_DOUBLE_EQ(total(data, QStringLiteral("Amount")).toDouble(), 920);
    EXPECT_TRUE(data.note.has_value());
}
