// Paged list reads, counts and list figures against the whole-list reads on one seeded shop.
#include "data/demo.h"

#include "core/calc.h"
#include "support/fixtures.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Names repeat (in other cases too) so that ties in the list order show.
const QStringList partyNames = {QStringLiteral("Asha Stores"), QStringLiteral("asha stores"), QStringLiteral("Zeta Mart"),
                                QStringLiteral("Kiran & Sons"), QStringLiteral("50% Traders"), QStringLiteral("Mehta_Co")};
// Names cycle by index (i % 6 for the 80 items), so each name lands on 13 or 14 items, and the
// search "tea" matches both the "Tea 250g" and "tea 250g" rows.
const QStringList itemNames = {QStringLiteral("Tea 250g"), QStringLiteral("tea 250g"), QStringLiteral("Sugar"),
                               QStringLiteral("Biscuit"), QStringLiteral("Soap"), QStringLiteral("Atta 10kg")};
// "sale" is listed twice, so two of the seven slots drawn from below give a sale.
const QStringList docTypes = {QStringLiteral("sale"), QStringLiteral("sale"), QStringLiteral("purchase"),
                              QStringLiteral("sale_return"), QStringLiteral("quotation"), QStringLiteral("purchase_return"),
                              QStringLiteral("delivery_challan")};

// The demo business (posted documents, payments, loyalty) with a few hundred more rows written
// directly: parties of every type with opening balances, items of every kind, documents of every
// type over two financial years with cancelled, paid, part-paid and overdue ones, and deleted rows.
class Paging : public ::testing::Test {
protected:
    // Runs once for the whole suite. Every test reads the same static shop, and none of them
    // writes to it.
    static void SetUpTestSuite()
    {
        shop = std::make_unique<fixtures::TestDb>();
        Repo& repo = shop->repo;
        Db& db = *shop->db;
        // The demo is created at 2024-06-15, the same day the document tests pass as today.
        bizId = demo::createDemoBusiness(repo, QDateTime(QDate(2024, 6, 15), QTime(10, 30)));
        demo::Rng rng(24);
        // All the extra rows below are written inside one db.tx call.
        db.tx([&] {
            QStringList parties;
            for (int i = 0; i < 120; ++i) {
                // The type cycles customer, supplier, both by i % 3, giving 40 of each among the
                // 120 parties. The phone is "98" plus i padded to eight digits, e.g. i = 7 gives
                // 9800000007, which the joined search on "98" reaches.
                const QString type = i % 3 == 0 ? QStringLiteral("customer") : i % 3 == 1 ? QStringLiteral("supplier")
                                                                                             : QStringLiteral("both");
                parties << db.insert(QStringLiteral("parties"),
                                     {{QStringLiteral("business_id"), bizId},
                                      {QStringLiteral("name"), partyNames[i % partyNames.size()]},
                                      {QStringLiteral("type"), type},
                                      {QStringLiteral("phone"), QStringLiteral("98%1").arg(i, 8, 10, QLatin1Char('0'))},
                                      {QStringLiteral("opening_balance"), double(rng.draw(2001) - 1000)}});
            }
            // Of these 80 items, i % 9 == 0 makes 9 services and i % 11 == 0 makes 8 inactive. Odd
            // i goes to Grocery and even i to Home. Codes run K0 to K79, so "K1" also matches K10
            // to K19, and the purchase price is 10 + i.
            for (int i = 0; i < 80; ++i)
                db.insert(QStringLiteral("items"),
                          {{QStringLiteral("business_id"), bizId},
                           {QStringLiteral("name"), itemNames[i % itemNames.size()]},
                           {QStringLiteral("type"), i % 9 == 0 ? QStringLiteral("service") : QStringLiteral("product")},
                           {QStringLiteral("code"), QStringLiteral("K%1").arg(i)},
                           {QStringLiteral("category"), i % 2 ? QStringLiteral("Grocery") : QStringLiteral("Home")},
                           {QStringLiteral("low_stock"), double(rng.draw(6))},
                           {QStringLiteral("is_active"), i % 11 == 0 ? 0 : 1},
                           {QStringLiteral("purchase_price"), 10.0 + i},
                           {QStringLiteral("purchase_incl_tax"), i % 4 == 0 ? 1 : 0},
                           {QStringLiteral("tax_rate"), 18.0}});
            // Holds every item of the business, the demo's included; the moves and deletions below
            // draw from it.
            const QStringList items = texts(QStringLiteral("SELECT id FROM items WHERE business_id = ?"));
            // The 600 moves each carry a quantity of rng.draw(9) - 3, so stock can go up or down,
            // and some items end below zero.
            for (int i = 0; i < 600; ++i)
                repo.addMove(bizId, items[rng.draw(int(items.size()))], QDate(2024, 5, 1), QStringLiteral("adjust"),
                             QString(), double(rng.draw(9) - 3));
            // The 400 documents are dated within 600 days of 2023-04-01. Their numbers repeat,
            // since N-0 to N-149 come from i % 150, so sorting and searching meet ties.
            for (int i = 0; i < 400; ++i) {
                const QDate date = QDate(2023, 4, 1).addDays(rng.draw(600));
                const double total = 100.0 + rng.draw(5000);
                // A draw of 0 means fully paid, 1 means half paid, and 2 or 3 mean unpaid.
                const int pay = rng.draw(4);
                const QString id = fixtures::insertDoc(
                    db, bizId,
                    {.type = docTypes[rng.draw(int(docTypes.size()))],
                     .date = calc::ymd(date),
                     .partyId = rng.draw(5) ? std::optional<QString>(parties[rng.draw(int(parties.size()))]) : std::nullopt,
                     .number = QStringLiteral("N-%1").arg(i % 150),
                     .total = total,
                     .status = rng.draw(12) == 0 ? QStringLiteral("cancelled") : QStringLiteral("open")});
                // seq and fy are set after the insert, and paid follows the draw above; e.g. a
                // total of 1200 with pay 1 stores paid 600. The due date, 15 days after the
                // document date, is set on some documents and left null on the rest.
                db.exec(QStringLiteral("UPDATE documents SET seq = ?, fy = ?, paid = ?, due_date = ? WHERE id = ?"),
                        {i % 150, calc::finYear(date), pay == 0 ? total : pay == 1 ? total / 2 : 0.0,
                         rng.draw(2) ? QVariant(calc::ymd(date.addDays(15))) : QVariant(), id});
            }
            // i % 4 == 0 makes a payment go out, so 15 of the 60 go out and 45 come in.
            for (int i = 0; i < 60; ++i)
                fixtures::insertPayment(db, bizId,
                                        {.direction = i % 4 ? QStringLiteral("in") : QStringLiteral("out"),
                                         .date = QStringLiteral("2024-05-20"),
                                         .partyId = parties[rng.draw(int(parties.size()))],
                                         .amount = 50.0 + rng.draw(900)});
            for (int i = 0; i < 100; ++i)
                repo.addLoyalty(bizId, parties[rng.draw(int(parties.size()))], QDate(2024, 5, 20), QString(), QString(),
                                double(rng.draw(40)));
            // Deleted rows never list.
            for (int i = 0; i < 6; ++i) {
                // Indices 0, 17, …, 85 all fall below the 120 parties, and 0, 9, …, 45 below the
                // item count.
                db.exec(QStringLiteral("UPDATE parties SET deleted_at = ? WHERE id = ?"), {db::nowIso(), parties[i * 17]});
                db.exec(QStringLiteral("UPDATE items SET deleted_at = ? WHERE id = ?"), {db::nowIso(), items[i * 9]});
            }
            // Every document whose rowid is a multiple of 29 is soft-deleted, demo documents
            // included.
            db.exec(QStringLiteral("UPDATE documents SET deleted_at = ? WHERE rowid % 29 = 0"), {db::nowIso()});
            // Converted orders and challans; balances a hair either side of settled; a bill due on the day
            // the lists are judged (not yet overdue) and one whose due date carries a time.
            db.exec(QStringLiteral("UPDATE documents SET status = 'converted' WHERE type IN ('quotation', 'delivery_challan') "
                                   "AND status = 'open' AND rowid % 3 = 0"));
            // The edge updates below index up to open[5], so at least six open sales must exist at
            // this point.
            const QStringList open = texts(QStringLiteral("SELECT id FROM documents WHERE business_id = ? AND type = 'sale' "
                                                          "AND status = 'open' AND deleted_at IS NULL ORDER BY rowid"));
            // Balances of 0.005 and 0.0049 sit either side of half a cent. The overpaid one ends
            // at -5. The 2024-06-14T18:00:00 due date is compared against the 2024-06-15 today in
            // the status tests.
            const std::pair<const char*, QVariantList> edges[] = {
                {"UPDATE documents SET paid = total - 0.005 WHERE id = ?", {open[0]}},
                {"UPDATE documents SET paid = total - 0.0049 WHERE id = ?", {open[1]}},
                {"UPDATE documents SET paid = total - 0.01, due_date = NULL WHERE id = ?", {open[2]}},
                {"UPDATE documents SET paid = total + 5 WHERE id = ?", {open[3]}},
                {"UPDATE documents SET paid = 0, due_date = '2024-06-15' WHERE id = ?", {open[4]}},
                {"UPDATE documents SET paid = 0.009, due_date = '2024-06-14T18:00:00' WHERE id = ?", {open[5]}},
            };
            for (const auto& [sql, args] : edges)
                db.exec(QString::fromLatin1(sql), args);
        });
    }
    // Drops the shared shop after the suite's last test.
    static void TearDownTestSuite() { shop.reset(); }

    // Returns the first column of each row. Every query passed here must have exactly one
    // placeholder, which is bound to bizId.
    static QStringList texts(const QString& sql)
    {
        QStringList out;
        for (const Row& r : shop->db->query(sql, {bizId}))
            out << r.columns().front().second.toString();
        return out;
    }

    // Every page of the list, one after the other, as the pages read them.
    template <class Record, class Read>
    static QList<Record> byPages(int pageSize, int total, Read read)
    {
        QList<Record> out;
        // The loop reads one page past the end. E.g. a total of 10 with pages of 7 reads offsets
        // 0, 7 and 14, and the page at 14 must come back empty, or the joined list outgrows the
        // whole one and the comparison fails.
        for (int offset = 0; offset < total + pageSize; offset += pageSize) {
            const QList<Record> page = read(offset, pageSize);
            // No page may exceed the limit it was asked for, even when the rows are concatenated
            // correctly.
            EXPECT_LE(page.size(), pageSize);
            out += page;
        }
        return out;
    }

    // Built in SetUpTestSuite and shared by every test in the suite.
    static inline std::unique_ptr<fixtures::TestDb> shop;
    static inline QString bizId;
    // Size 1 reads each record on its own page, and the larger sizes make pages split ties and end
    // mid-list at different points.
    static constexpr int pageSizes[] = {1, 7, 50, 1000};
};

// What a list row shows of a party, an item and a document, so that pages compare record by record.
std::string shown(const Party& p)
{
    // The balance and loyalty points go in alongside the id, so a page that computes a figure
    // differently from the whole list fails even when the rows match.
    return QStringLiteral("%1 %2 %3 %4").arg(p.id, p.name).arg(p.balance).arg(p.loyaltyPoints).toStdString();
}
std::string shown(const Item& i)
{
    return QStringLiteral("%1 %2 %3 %4").arg(i.id, i.name).arg(i.stock).arg(i.avgCost).toStdString();
}
std::string shown(const Doc& d)
{
    // Compares a document by id, number, type code, date, total and paid.
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(d.id, d.number, d.type.code(), calc::ymd(d.date.date()))
        .arg(d.total)
        .arg(d.paid)
        .toStdString();
}
// Turning records into strings lets gtest print the first differing record when a comparison
// fails.
template <class Record>
std::vector<std::string> shownAll(const QList<Record>& records)
{
    std::vector<std::string> out;
    for (const Record& r : records)
        out.push_back(shown(r));
    return out;
}

TEST_F(Paging, PartyPagesAreTheWholeListInPieces)
{
    const std::vector<std::pair<const char*, PartyQuery>> queries = {
        {"all", {}},
        {"customers", {.type = QStringLiteral("customer")}},
        {"suppliers", {.type = QStringLiteral("supplier")}},
        {"receivable", {.filter = QStringLiteral("receivable")}},
        {"payable suppliers", {.filter = QStringLiteral("payable"), .type = QStringLiteral("supplier")}},
        {"search", {.search = QStringLiteral("asha")}},
        {"search with %", {.search = QStringLiteral("50%")}},
        {"search with _ and filter", {.filter = QStringLiteral("receivable"), .search = QStringLiteral("_co")}},
        {"no match", {.search = QStringLiteral("nobody at all")}},
        {"joined search", {.search = QStringLiteral("stores 98"), .joinedSearch = true}},
        {"by balance", {.sort = QStringLiteral("balance")}},
        {"customers by balance, searched", {.search = QStringLiteral("a"), .type = QStringLiteral("customer"),
                                            .sort = QStringLiteral("balance")}},
        {"payable by recent activity", {.filter = QStringLiteral("payable"), .sort = QStringLiteral("recent")}},
    };
    for (const auto& [name, query] : queries) {
        SCOPED_TRACE(name);
        // The whole-list read is the reference; the count and every paging must reproduce it.
        const QList<Party> whole = shop->repo.parties(bizId, query);
        EXPECT_EQ(shop->repo.partiesCount(bizId, query), whole.size());
        for (const int size : pageSizes) {
            SCOPED_TRACE(size);
            EXPECT_EQ(shownAll(byPages<Party>(size, int(whole.size()),
                                              [&](int offset, int limit) {
                                                  return shop->repo.partiesPage(bizId, query, offset, limit);
                                              })),
                      shownAll(whole));
        }
    }
    // Makes sure the payable queries above actually page more than a handful of rows.
    EXPECT_GT(shop->repo.partiesCount(bizId, {.filter = QStringLiteral("payable")}), 10);
    // A limit of 0 yields an empty page.
    EXPECT_TRUE(shop->repo.partiesPage(bizId, {}, 0, 0).isEmpty());
    // A negative offset reads the same page as offset 0.
    EXPECT_EQ(shownAll(shop->repo.partiesPage(bizId, {}, -5, 3)), shownAll(shop->repo.partiesPage(bizId, {}, 0, 3)));
}

TEST_F(Paging, PartyCardsSumTheWholeList)
{
    PartySummary expected;
    for (const Party& p : shop->repo.parties(bizId)) {
        // Balances within ±0.009 count as settled and go into neither card; e.g. 0.005 counts
        // nowhere, while 12.5 is receivable.
        if (p.balance > 0.009) {
            ++expected.receivableCount;
            expected.receivable += p.balance;
        } else if (p.balance < -0.009) {
            ++expected.payableCount;
            // Payable is summed as a positive figure, so a balance of -12.5 adds 12.5.
            expected.payable -= p.balance;
        }
    }
    const PartySummary s = shop->repo.partiesSummary(bizId);
    EXPECT_EQ(s.receivableCount, expected.receivableCount);
    EXPECT_DOUBLE_EQ(s.receivable, expected.receivable);
    EXPECT_EQ(s.payableCount, expected.payableCount);
    EXPECT_DOUBLE_EQ(s.payable, expected.payable);
    EXPECT_GT(s.receivableCount, 0);
    EXPECT_GT(s.payableCount, 0);
}

TEST_F(Paging, ItemPagesAreTheWholeListInPieces)
{
    const std::vector<std::pair<const char*, ItemQuery>> queries = {
        {"active", {}},
        {"with inactive", {.includeInactive = true}},
        {"low", {.lowOnly = true}},
        {"category", {.category = QStringLiteral("Grocery")}},
        {"services", {.type = QStringLiteral("service")}},
        {"search", {.search = QStringLiteral("tea")}},
        {"search by code, low, inactive too", {.search = QStringLiteral("K1"), .lowOnly = true, .includeInactive = true}},
        {"no match", {.search = QStringLiteral("zzz")}},
    };
    for (const auto& [name, query] : queries) {
        SCOPED_TRACE(name);
        const QList<Item> whole = shop->repo.items(bizId, query);
        EXPECT_EQ(shop->repo.itemsCount(bizId, query), whole.size());
        for (const int size : pageSizes) {
            SCOPED_TRACE(size);
            EXPECT_EQ(shownAll(byPages<Item>(size, int(whole.size()),
                                             [&](int offset, int limit) {
                                                 return shop->repo.itemsPage(bizId, query, offset, limit);
                                             })),
                      shownAll(whole));
        }
    }
}

TEST_F(Paging, ItemFiguresSumTheActiveItems)
{
    ItemSummary expected;
    // The default query lists active items only, so every item here counts toward activeCount.
    for (const Item& i : shop->repo.items(bizId)) {
        ++expected.activeCount;
        // Only stock-tracked non-service items with positive stock add value, at Repo::unitCost
        // each; negative stock adds nothing.
        if (i.trackStock && i.type != u"service" && i.stock > 0)
            expected.stockValue += i.stock * Repo::unitCost(i);
        expected.lowCount += i.isLow() ? 1 : 0;
    }
    const ItemSummary s = shop->repo.itemsSummary(bizId);
    EXPECT_EQ(s.activeCount, expected.activeCount);
    // The tolerance allows for sums taken in a different order.
    EXPECT_NEAR(s.stockValue, expected.stockValue, 1e-6);
    EXPECT_EQ(s.lowCount, expected.lowCount);
    EXPECT_GT(s.lowCount, 0);
    EXPECT_GT(s.stockValue, 0);
}

TEST_F(Paging, DocumentPagesAreTheWholeListInPieces)
{
    // The same day as the edge due dates seeded above, so "due today" and "due yesterday at 18:00"
    // are both judged against it.
    const QDate today(2024, 6, 15);
    const std::vector<std::pair<const char*, DocQuery>> queries = {
        {"all", {.today = today}},
        {"sales side", {.types = {DocType::sale, DocType::saleReturn, DocType::quotation}, .today = today}},
        {"a month", {.from = QDate(2024, 5, 1), .to = QDate(2024, 5, 31), .today = today}},
        {"without cancelled", {.includeCancelled = false, .today = today}},
        {"search", {.search = QStringLiteral("N-1"), .today = today}},
        {"unpaid", {.types = {DocType::sale}, .payStatus = QStringLiteral("unpaid"), .today = today}},
        {"overdue", {.payStatus = QStringLiteral("overdue"), .today = today}},
        {"partial in a year", {.from = QDate(2023, 4, 1), .to = QDate(2024, 3, 31), .payStatus = QStringLiteral("partial"),
                               .today = today}},
        {"cancelled", {.payStatus = QStringLiteral("cancelled"), .today = today}},
    };
    for (const auto& [name, query] : queries) {
        SCOPED_TRACE(name);
        const QList<Doc> whole = shop->repo.docs(bizId, query);
        EXPECT_EQ(shop->repo.docsCount(bizId, query), whole.size());
        for (const int size : pageSizes) {
            SCOPED_TRACE(size);
            EXPECT_EQ(shownAll(byPages<Doc>(size, int(whole.size()),
                                            [&](int offset, int limit) {
                                                return shop->repo.docsPage(bizId, query, offset, limit);
                                            })),
                      shownAll(whole));
        }
    }
    // Checks that the overdue filter above was tested on a non-empty list.
    EXPECT_GT(shop->repo.docsCount(bizId, {.payStatus = QStringLiteral("overdue"), .today = today}), 0);
}

// Every status a list can filter by, judged by the database, pages, counts and totals exactly the
// documents that the document itself judges to be of that status.
TEST_F(Paging, EveryStatusFilterListsWhatTheDocumentsThemselvesSay)
{
    const QDate today(2024, 6, 15);
    const std::vector<std::pair<const char*, QList<DocType>>> groups = {
        {"every type", {}},
        {"sales", {DocType::sale, DocType::quotation, DocType::proforma, DocType::saleOrder, DocType::challan,
                   DocType::saleReturn}},
        {"bills", {DocType::purchase}},
    };
    for (const auto& [groupName, types] : groups) {
        // All documents of the group's types, unfiltered by status; each status below is picked
        // out of this list.
        const QList<Doc> listed = shop->repo.docs(bizId, {.types = types, .today = today});
        for (const QString& status : QStringList{QStringLiteral("unpaid"), QStringLiteral("partial"), QStringLiteral("paid"), QStringLiteral("overdue"), QStringLiteral("cancelled"), QStringLiteral("open"), QStringLiteral("converted")}) {
            SCOPED_TRACE(std::string(groupName) + " / " + status.toStdString());
            QList<Doc> judged = listed;
            // Keeps only the documents whose own payStatus(today) equals the filter. The database
            // filter must agree with this, record for record.
            judged.removeIf([&](const Doc& d) { return d.payStatus(today) != status; });
            const DocQuery query{.types = types, .payStatus = status, .today = today};
            EXPECT_EQ(shownAll(shop->repo.docs(bizId, query)), shownAll(judged));
            EXPECT_EQ(shop->repo.docsCount(bizId, query), judged.size());
            for (const int size : pageSizes) {
                SCOPED_TRACE(size);
                EXPECT_EQ(shownAll(byPages<Doc>(size, int(judged.size()),
                                                [&](int offset, int limit) {
                                                    return shop->repo.docsPage(bizId, query, offset, limit);
                                                })),
                          shownAll(judged));
            }
            int counted = 0;
            double due = 0;
            for (const Doc& d : judged) {
                // Cancelled documents are left out of the totals, so for the "cancelled" filter
                // the expected count and due are both 0.
                if (!d.isCancelled()) {
                    ++counted;
                    // Each document's due is rounded to two places before it is added, matching
                    // how the totals are checked.
                    due += calc::round2(d.total - d.paid);
                }
            }
            int totalsCount = 0;
            double totalsDue = 0;
            for (const DocTypeTotals& t : shop->repo.docsTotals(bizId, query)) {
                totalsCount += t.count;
                totalsDue += t.due;
            }
            EXPECT_EQ(totalsCount, counted);
            EXPECT_NEAR(totalsDue, due, 1e-6);
            // Only the all-types group must have something for every status, since some statuses
            // may be empty for a narrower type set.
            if (groupName == std::string("every type")) {
                EXPECT_FALSE(judged.isEmpty());
            }
        }
    }
}

TEST_F(Paging, DocumentTotalsPerTypeSumTheListedDocuments)
{
    const std::vector<DocQuery> queries = {
        {},
        {.from = QDate(2024, 5, 1), .to = QDate(2024, 5, 31)},
        {.types = {DocType::purchase}, .payStatus = QStringLiteral("unpaid"), .today = QDate(2024, 6, 15)},
        {.types = {DocType::sale, DocType::saleReturn}, .search = QStringLiteral("1")},
    };
    for (const DocQuery& query : queries) {
        // Keyed by type index, so the map iterates in ascending index order; the repo totals are
        // compared position by position and must come in that same order.
        std::map<int, DocTypeTotals> expected;
        for (const Doc& d : shop->repo.docs(bizId, query)) {
            // Cancelled documents stay in the list but never in the totals.
            if (d.isCancelled())
                continue;
            DocTypeTotals& t = expected[d.type.index()];
            t.type = d.type;
            ++t.count;
            t.total += d.total;
            t.paid += d.paid;
            t.due += calc::round2(d.total - d.paid);
        }
        const QList<DocTypeTotals> totals = shop->repo.docsTotals(bizId, query);
        // One totals row is expected for each type that has an uncancelled listed document, and no
        // row for any other type.
        ASSERT_EQ(totals.size(), qsizetype(expected.size()));
        int i = 0;
        for (const auto& [index, t] : expected) {
            SCOPED_TRACE(t.type.code().toStdString());
            EXPECT_EQ(totals[i].type, t.type);
            EXPECT_EQ(totals[i].count, t.count);
            EXPECT_DOUBLE_EQ(totals[i].total, t.total);
            EXPECT_DOUBLE_EQ(totals[i].paid, t.paid);
            EXPECT_DOUBLE_EQ(totals[i].due, t.due);
            ++i;
        }
    }
}

} // namespace
