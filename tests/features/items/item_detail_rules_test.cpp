/*
 * Checks the item screen's queries and pure rules: yearly sold totals, document lookups, paged
 * stock moves with running balances, trade history, and the labels, header figures, tabs, actions,
 * godown rows and kit capacity built from an item. Query tests write rows straight into a fixture
 * shop through addLine or direct inserts, then compare ItemQueries results with hand-worked
 * numbers or with a whole read. Rule tests build Items in memory with product and service and call
 * the functions directly, with no database.
 */
#include "support/fixtures.h"
#include "support/statementcounter.h"

#include "core/calc.h"
#include "features/items/item_detail_rules.h"
#include "features/items/item_queries.h"
#include "ui/theme.h"

#include <gtest/gtest.h>

namespace {

using namespace items;

// A line of the item on a document written straight into the tables.
struct Sold {
    const char* name;
    QString type;
    QString date;
    double qty;
    double free = 0;
    QString status = QStringLiteral("open");
    bool docDeleted = false;
    bool lineDeleted = false;
    // Marks whether this line should add to the item's year total; the test sums qty + free over
    // the counting lines for its expected value.
    bool counts = false;
};

// free_qty is set by a separate UPDATE after the line is inserted. The soft deletes mark the
// document or the line as deleted while keeping the rows. Returns the document id.
QString addLine(fixtures::Shop& shop, const QString& itemId, const Sold& s)
{
    const QString doc = fixtures::insertDoc(*shop.db, shop.bizId,
                                            {.type = s.type, .date = s.date, .number = QString::fromUtf8(s.name),
                                             .status = s.status});
    const QString line = fixtures::insertLine(*shop.db, doc, {.itemId = itemId, .name = QStringLiteral("x"), .qty = s.qty});
    shop.db->exec(QStringLiteral("UPDATE document_lines SET free_qty = ? WHERE id = ?"), {s.free, line});
    if (s.docDeleted)
        shop.db->softDelete(QStringLiteral("documents"), doc);
    if (s.lineDeleted)
        shop.db->softDelete(QStringLiteral("document_lines"), line);
    return doc;
}

TEST(ItemYearTotals, CountsLiveSalesOfTheFinancialYearWithTheirFreeQuantity)
{
    fixtures::Shop shop;
    const QDate today(2026, 8, 10);
    // Today is 10 August 2026, so the year runs from 1 April 2026. Only the two live sales dated
    // in it count, 2 + 1 free and 4, which gives 7; returns, purchases, quotations, orders,
    // challans, cancelled sales, deleted documents and deleted lines all stay out.
    const QList<Sold> lines = {
        {"sale in the year", QStringLiteral("sale"), QStringLiteral("2026-04-01"), 2, 1, QStringLiteral("open"), false, false, true},
        {"paid sale", QStringLiteral("sale"), QStringLiteral("2026-08-10"), 4, 0, QStringLiteral("paid"), false, false, true},
        {"sale before 1 April", QStringLiteral("sale"), QStringLiteral("2026-03-31"), 100},
        {"sales return", QStringLiteral("sale_return"), QStringLiteral("2026-05-01"), 100},
        {"purchase", QStringLiteral("purchase"), QStringLiteral("2026-05-01"), 100},
        {"quotation", QStringLiteral("quotation"), QStringLiteral("2026-05-01"), 100},
        {"sale order", QStringLiteral("sale_order"), QStringLiteral("2026-05-01"), 100},
        {"challan", QStringLiteral("delivery_challan"), QStringLiteral("2026-05-01"), 100},
        {"cancelled sale", QStringLiteral("sale"), QStringLiteral("2026-05-01"), 100, 0, QStringLiteral("cancelled")},
        {"deleted sale", QStringLiteral("sale"), QStringLiteral("2026-05-01"), 100, 0, QStringLiteral("open"), true},
        {"deleted line", QStringLiteral("sale"), QStringLiteral("2026-05-01"), 100, 0, QStringLiteral("open"), false, true},
    };
    double expected = 0;
    for (const Sold& s : lines) {
        addLine(shop, shop.soapId, s);
        if (s.counts)
            expected += s.qty + s.free;
    }
    // A sale of another item must not leak into the soap's total.
    addLine(shop, shop.riceId, {"another item", QStringLiteral("sale"), QStringLiteral("2026-05-01"), 100});
    const ItemQueries q(shop.repo);
    EXPECT_EQ(q.itemYearTotals(shop.soapId, today), expected);
    EXPECT_EQ(expected, 7);
    // On 31 March the year began a year earlier, so the March sale counts too.
    EXPECT_EQ(q.itemYearTotals(shop.soapId, QDate(2026, 3, 31)), 107);
    // A service with no lines totals 0.
    EXPECT_EQ(q.itemYearTotals(shop.serviceId, today), 0);
}

TEST(ItemDocRefs, ResolveDeletedDocumentsInGroupsOf400)
{
    fixtures::Shop shop;
    QStringList ids;
    // 450 documents are one more group than 400 can hold.
    shop.db->tx([&] {
        for (int i = 0; i < 450; ++i)
            ids << fixtures::insertDoc(*shop.db, shop.bizId,
                                       {.date = QStringLiteral("2026-05-01"), .number = QStringLiteral("INV-%1").arg(i)});
    });
    shop.db->softDelete(QStringLiteral("documents"), ids.at(7));
    const ItemQueries q(shop.repo);
    QStringList asked = ids;
    // A duplicate, an empty id and an unknown id are asked as well; none of them adds an entry, so
    // the map keeps 450.
    asked << ids.at(0) << QString() << QStringLiteral("no-such-document");
    StatementCounter statements(*shop.db);
    const QHash<QString, DocRef> refs = q.docRefs(asked);
    // 450 ids in groups of 400 take two statements, one for 400 and one for 50.
    EXPECT_EQ(statements.count(), 2) << statements.statements().join(u'\n').toStdString();
    EXPECT_EQ(refs.size(), 450);
    EXPECT_EQ(refs.value(ids.at(7)).number, QStringLiteral("INV-7")) << "a deleted document still resolves";
    EXPECT_EQ(refs.value(ids.at(449)).type, QStringLiteral("sale"));
    // An empty list gives an empty map.
    EXPECT_TRUE(q.docRefs({}).isEmpty());
}

// Moves written straight into the table, several on one date and one instant, so the order's last keys
// matter.
class MovesPaging : public ::testing::Test {
protected:
    void SetUp() override
    {
        shop.db->tx([&] {
            for (int i = 0; i < 40; ++i) {
                // Six moves per day: i 0..5 fall on 1 May, and so on up to i 36..39 on 7 May.
                const QString date = QStringLiteral("2026-05-%1").arg(1 + i / 6, 2, 10, QLatin1Char('0'));
                // Every third move is an inflow of 10 + i; the others are outflows such as -2.125
                // for i 1 and -3.125 for i 2.
                const double qty = i % 3 == 0 ? 10 + i : -(1 + i % 4) - 0.125;
                // All moves share one created_at, so only the order's last keys separate moves of
                // the same day.
                shop.db->insert(QStringLiteral("stock_moves"),
                                {{QStringLiteral("business_id"), shop.bizId}, {QStringLiteral("item_id"), shop.soapId},
                                 {QStringLiteral("qty"), qty}, {QStringLiteral("date"), date},
                                 {QStringLiteral("kind"), QStringLiteral("adjust")},
                                 {QStringLiteral("created_at"), QStringLiteral("2026-05-01T10:00:00")}});
            }
        });
        // The stock the repository reports after the inserts is the figure the pages start from.
        stock = shop.repo.item(shop.soapId)->stock;
    }

    // The whole history read at once, with each move's balance worked forward from nothing.
    QList<std::pair<QString, double>> wholeRead()
    {
        // moves returns newest first, so walking from the end adds quantities oldest first. Each
        // entry then holds the stock right after its move, and prepend keeps the newest-first
        // order.
        const QList<StockMove> all = shop.repo.moves(shop.soapId);
        QList<std::pair<QString, double>> out;
        double after = 0;
        for (qsizetype i = all.size() - 1; i >= 0; --i) {
            after += all[i].row[u"qty"].toDouble();
            out.prepend({all[i].row[u"id"].toString(), after});
        }
        return out;
    }

    fixtures::Shop shop;
    double stock = 0;
};

TEST_F(MovesPaging, PagesOfAnySizeMatchTheWholeRead)
{
    const QList<std::pair<QString, double>> whole = wholeRead();
    ASSERT_EQ(whole.size(), 40);
    const ItemQueries q(shop.repo);
    // Sizes 1 and 7 split the history, and 50 fits it in one page.
    for (const int size : {1, 7, 50}) {
        SCOPED_TRACE(size);
        QList<MoveLine> paged;
        std::optional<MoveCursor> cursor;
        int pages = 0;
        do {
            const MovesPage page = q.movesPage(shop.soapId, stock, cursor, size);
            paged << page.lines;
            cursor = page.next;
            ++pages;
        } while (cursor && pages < 100);
        ASSERT_EQ(paged.size(), whole.size());
        for (qsizetype i = 0; i < paged.size(); ++i) {
            EXPECT_EQ(paged[i].id, whole[i].first) << i;
            EXPECT_NEAR(paged[i].balance, whole[i].second, 1e-9) << i;
        }
        // This is ceil(40 / size), giving 40, 6 and 1 pages, so a page that ends exactly at the
        // last move carries no cursor to an empty page.
        EXPECT_EQ(pages, (40 + size - 1) / size);
    }
}

TEST_F(MovesPaging, FirstBalanceIsTheStockAndTheLastTheOldestMove)
{
    const MovesPage page = ItemQueries(shop.repo).movesPage(shop.soapId, stock, std::nullopt, 100);
    ASSERT_EQ(page.lines.size(), 40);
    EXPECT_FALSE(page.next);
    // The newest balance is the current stock; working back, the oldest move's balance is just its
    // own quantity, 10 for i = 0.
    EXPECT_EQ(page.lines.first().balance, stock);
    EXPECT_EQ(page.lines.last().balance, page.lines.last().qty);
    EXPECT_EQ(page.lines.last().qty, 10) << "the oldest move is the first written";
}

TEST(ItemTradeHistory, SalesOrPurchasesWithReturnsNewestFirst)
{
    fixtures::Shop shop;
    addLine(shop, shop.soapId, {"INV-1", QStringLiteral("sale"), QStringLiteral("2026-05-01"), 2});
    addLine(shop, shop.soapId, {"CN-1", QStringLiteral("sale_return"), QStringLiteral("2026-05-03"), 1});
    addLine(shop, shop.soapId, {"INV-2", QStringLiteral("sale"), QStringLiteral("2026-05-02"), 3, 0, QStringLiteral("cancelled")});
    addLine(shop, shop.soapId, {"INV-3", QStringLiteral("sale"), QStringLiteral("2026-05-02"), 3, 0, QStringLiteral("open"), true});
    addLine(shop, shop.soapId, {"PUR-1", QStringLiteral("purchase"), QStringLiteral("2026-04-01"), 9});
    addLine(shop, shop.soapId, {"QT-1", QStringLiteral("quotation"), QStringLiteral("2026-04-01"), 9});
    const ItemQueries q(shop.repo);
    QStringList sales;
    // true asks for sales and sale returns, newest first: CN-1 of 3 May comes before INV-1 of 1
    // May, and the cancelled and deleted sales are left out.
    for (const TradeRow& r : q.itemTradeHistory(shop.soapId, true))
        sales << *r.number;
    EXPECT_EQ(sales, (QStringList{QStringLiteral("CN-1"), QStringLiteral("INV-1")}));
    // false gives purchases; the quotation of the same day is not a trade.
    const QList<TradeRow> bought = q.itemTradeHistory(shop.soapId, false);
    ASSERT_EQ(bought.size(), 1);
    EXPECT_EQ(bought[0].number, QStringLiteral("PUR-1"));
    EXPECT_EQ(bought[0].qty, 9);
}

TEST(MoveKindLabel, NamesKindsAndDocumentTypes)
{
    const QList<std::pair<const char*, const char*>> cases = {
        {"opening", "Opening stock"}, {"adjust", "Adjustment"}, {"transfer", "Transfer"}, {"assembly", "Assembly"},
        {"sale", "Invoice"}, {"sale_return", "Credit Note"}, {"delivery_challan", "Challan"},
        {"purchase_return", "Debit Note"}, {"purchase_order", "Purchase Order"}, {"odd", "odd"},
    };
    // An unknown kind such as odd comes back unchanged.
    for (const auto& [kind, label] : cases)
        EXPECT_EQ(moveKindLabel(QString::fromUtf8(kind)), QString::fromUtf8(label)) << kind;
}

// A product with a low-stock level of 2, wholesale at 35 from 12 units, and the given stock.
Item product(double stock = 5)
{
    return Item{.id = QStringLiteral("p"), .businessId = QStringLiteral("b"), .name = QStringLiteral("Soap"),
                .code = QStringLiteral("S-1"), .hsn = QStringLiteral("3401"), .salePrice = 40, .purchasePrice = 30,
                .mrp = 45, .wholesalePrice = 35, .wholesaleMinQty = 12, .taxRate = 18, .lowStock = 2, .stock = stock};
}

// The same figures as a service with a SAC code and no stock.
Item service()
{
    Item it = product(0);
    it.type = QStringLiteral("service");
    it.hsn = QStringLiteral("9985");
    return it;
}

QStringList keys(const QList<HeaderStat>& stats)
{
    QStringList out;
    for (const HeaderStat& s : stats)
        out << s.key;
    return out;
}

TEST(ItemHeader, FiguresFollowTheItemKindAndTheHiddenProfit)
{
    struct Case {
        const char* name;
        Item item;
        bool hideProfit;
        bool wholesaleOn;
        QStringList expected;
    };
    Item untracked = product();
    untracked.trackStock = false;
    // Hiding profit drops value and purchase; turning stock tracking off drops stock and value;
    // turning wholesale off drops wholesale; a service never shows stock or value.
    const QList<Case> cases = {
        {"product", product(), false, true,
         {"sale", "stock", "value", "purchase", "mrp", "wholesale", "sold"}},
        {"product, profit hidden", product(), true, true, {"sale", "stock", "mrp", "wholesale", "sold"}},
        {"untracked product, wholesale off", untracked, false, false, {"sale", "purchase", "mrp", "sold"}},
        {"service", service(), false, true, {"sale", "purchase", "mrp", "wholesale", "sold"}},
        {"service, profit hidden", service(), true, true, {"sale", "mrp", "wholesale", "sold"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keys(headerStats(c.item, c.hideProfit, c.wholesaleOn, 3)), c.expected) << c.name;

    // Stock of -4 against a low level of 2 is shown in red and valued at 0 rather than a negative
    // amount. Wholesale reads price then minimum quantity, and sold shows the fourth argument,
    // 2.5, in PCS.
    const QList<HeaderStat> stats = headerStats(product(-4), false, true, 2.5);
    EXPECT_EQ(stats[1].value, QStringLiteral("-4 PCS"));
    EXPECT_EQ(stats[1].color, theme::argb(theme::fixed::red)) << "negative stock is low";
    EXPECT_EQ(stats[2].value, calc::inr(0)) << "negative stock is worth nothing";
    EXPECT_EQ(stats[5].value, QStringLiteral("₹35.00 ≥ 12"));
    EXPECT_EQ(stats[6].value, QStringLiteral("2.5 PCS"));
    // Stock of 5, above the level of 2, is green.
    EXPECT_EQ(headerStats(product(5), false, true, 0)[1].color, theme::argb(theme::fixed::green));
}

TEST(ItemHeader, DetailLineNamesSacForServicesAndTaxOnlyForGst)
{
    Item it = product();
    it.category = QStringLiteral("Bath");
    it.cessRate = 1;
    // With GST on, the line adds HSN, rate and cess; with it off, only code and category remain.
    EXPECT_EQ(headerDetailLine(it, true), QStringLiteral("S-1 · Bath · HSN 3401 · GST 18% + 1% cess"));
    EXPECT_EQ(headerDetailLine(it, false), QStringLiteral("S-1 · Bath"));
    // Services call their code SAC, and unset parts such as the category are left out.
    EXPECT_EQ(headerDetailLine(service(), true), QStringLiteral("S-1 · SAC 9985 · GST 18%"));
    Item nil = product();
    nil.taxRate = 0;
    nil.hsn.reset();
    nil.code.reset();
    EXPECT_EQ(headerDetailLine(nil, true), QStringLiteral("GST 0%")) << "a nil-rated item still shows its rate";
    // The low-stock line appears when stock equals the level of 2 and disappears above it, at 3.
    EXPECT_EQ(lowStockLine(product(2)), QStringLiteral("Low stock · alert at 2 PCS"));
    EXPECT_EQ(lowStockLine(product(3)), QString());
}

TEST(ItemDetailFrame, TabsAndActionsFollowTheItem)
{
    struct Case {
        const char* name;
        Item item;
        DetailFacts facts;
        QStringList tabs;
    };
    Item tracked = product();
    tracked.trackBatch = true;
    tracked.trackSerial = true;
    // Services show only history, plus components for a kit, whatever the facts say. Products keep
    // batch or serial tabs while old batches or serials exist, even with tracking off. The full
    // order is moves, batches, serials, godowns, history, components.
    const QList<Case> cases = {
        {"plain product", product(), {}, {"moves", "history"}},
        {"service", service(), {.hasBatches = true, .godownsOn = true}, {"history"}},
        {"service kit", service(), {.hasComponents = true}, {"history", "components"}},
        {"old batch, tracking off", product(), {.hasBatches = true}, {"moves", "batches", "history"}},
        {"old serial, tracking off", product(), {.hasSerials = true}, {"moves", "serials", "history"}},
        {"tracked, godowns on, kit", tracked, {.godownsOn = true, .hasComponents = true},
         {"moves", "batches", "serials", "godowns", "history", "components"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detailTabs(c.item, c.facts), c.tabs) << c.name;
    // A wanted tab that is not offered falls back to an offered one, and a wanted tab that is
    // offered is kept.
    EXPECT_EQ(offeredTab({QStringLiteral("history")}, QStringLiteral("moves")), QStringLiteral("history"));
    EXPECT_EQ(offeredTab({QStringLiteral("moves"), QStringLiteral("history")}, QStringLiteral("history")),
              QStringLiteral("history"));

    // A true second argument adds assemble in front.
    EXPECT_EQ(detailActions(service(), false, 3, true),
              (QStringList{"edit", "duplicate", "delete"}));
    EXPECT_EQ(detailActions(service(), true, 3, true), (QStringList{"assemble", "edit", "duplicate", "delete"}));
    EXPECT_EQ(detailActions(product(), false, 1, true), (QStringList{"adjust", "labels", "edit", "duplicate", "delete"}))
        << "one godown: nothing to transfer between";
    EXPECT_EQ(detailActions(product(), false, 2, true),
              (QStringList{"adjust", "transfer", "labels", "edit", "duplicate", "delete"}));
    Item untracked = product();
    untracked.trackStock = false;
    // An untracked product loses adjust and transfer but keeps labels.
    EXPECT_EQ(detailActions(untracked, false, 2, false), (QStringList{"labels", "edit", "duplicate", "delete"}));
}

TEST(GodownStockRows, EveryLiveGodownThenDeletedAndUnassignedWhenNotZero)
{
    const QList<Godown> godowns = {{.id = QStringLiteral("g1"), .name = QStringLiteral("Shop"), .isDefault = true},
                                   {.id = QStringLiteral("g2"), .name = QStringLiteral("Back room")}};
    struct Case {
        const char* name;
        QMap<QString, double> sums;
        QStringList rows;
    };
    // Live godowns always come first in their order, even at 0. Sums keyed by ids not in the list
    // merge into one deleted row, 4 + 2.5 = 6.5, and the empty key is the unassigned row; each of
    // these appears only when it is not zero.
    const QList<Case> cases = {
        {"no moves", {}, {"g1:0", "g2:0"}},
        {"unassigned nets to zero", {{"g1", 5}, {"", 0}}, {"g1:5", "g2:0"}},
        {"unassigned", {{"g2", 3}, {"", -2}}, {"g1:0", "g2:3", "unassigned:-2"}},
        {"deleted godowns", {{"g1", 1}, {"old1", 4}, {"old2", 2.5}, {"", 1}}, {"g1:1", "g2:0", "deleted:6.5", "unassigned:1"}},
        {"deleted godowns net to zero", {{"g1", 1}, {"old1", 4}, {"old2", -4}}, {"g1:1", "g2:0"}},
    };
    for (const Case& c : cases) {
        QStringList got;
        double total = 0;
        const QList<GodownStockRow> rows = godownStockRows(c.sums, godowns);
        for (const GodownStockRow& r : rows) {
            got << r.key + u':' + calc::qtyStr(r.qty);
            total += r.qty;
        }
        EXPECT_EQ(got, c.rows) << c.name;
        double stock = 0;
        for (double v : c.sums)
            stock += v;
        // Whatever rows are shown, they add up to the item's stock, so no quantity is dropped or
        // counted twice.
        EXPECT_DOUBLE_EQ(total, stock) << c.name << ": the rows add up to the stock";
    }
    // The default godown's name carries a (default) suffix.
    EXPECT_EQ(godownStockRows({}, godowns).first().name, QStringLiteral("Shop (default)"));
}

TEST(KitCapacity, SmallestWholeNumberOfKitsNeverBelowZero)
{
    const auto part = [](double stock, double qty) {
        return Component{.item = Item{.businessId = QStringLiteral("b"), .name = QStringLiteral("p"), .stock = stock},
                         .qty = qty};
    };
    struct Case {
        const char* name;
        QList<Component> parts;
        QString shown;
    };
    // Each part allows floor(stock / qty) kits and the smallest wins: min(10/2, 7/1) = 5, and
    // floor(10/3) = 3. Negative stock gives 0, not a negative count. Parts with zero or negative
    // quantity set no limit, and when no part is left the text is a dash.
    const QList<Case> cases = {
        {"enough of each", {part(10, 2), part(7, 1)}, "5"},
        {"rounded down", {part(10, 3)}, "3"},
        {"fractional quantities", {part(0.9, 0.3)}, "3"},
        {"one part missing", {part(10, 2), part(0, 1)}, "0"},
        {"short stock", {part(-4, 1), part(10, 1)}, "0"},
        {"zero quantity does not limit", {part(0, 0), part(6, 2)}, "3"},
        {"all quantities zero", {part(5, 0), part(1, -1)}, "—"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kitCapacityText(c.parts), c.shown) << c.name;
}

TEST(MoveLines, TitleSubtitleAndFigures)
{
    // The sale move carries a note, a godown and a document; the note shows only when the document
    // is missing.
    const MoveLine sale{.id = QStringLiteral("m"), .kind = QStringLiteral("sale"), .date = QStringLiteral("2026-05-04"),
                        .docId = QStringLiteral("d"), .note = QStringLiteral("ignored"), .godownId = QStringLiteral("g1"),
                        .qty = -3};
    const DocRef doc{.id = QStringLiteral("d"), .type = QStringLiteral("sale"), .number = QStringLiteral("INV-9"),
                     .partyName = QStringLiteral("Asha Stores")};
    const QHash<QString, QString> names{{QStringLiteral("g1"), QStringLiteral("Shop")}};
    EXPECT_EQ(moveTitle(sale, &doc), QStringLiteral("Invoice INV-9"));
    // The last argument decides whether the godown name from names is appended.
    EXPECT_EQ(moveSubtitle(sale, &doc, names, true), QStringLiteral("04 May 2026 · Asha Stores · Shop"));
    EXPECT_EQ(moveSubtitle(sale, &doc, names, false), QStringLiteral("04 May 2026 · Asha Stores"));
    // The document is gone: the kind alone, with the move's own note.
    EXPECT_EQ(moveTitle(sale, nullptr), QStringLiteral("Invoice"));
    EXPECT_EQ(moveSubtitle(sale, nullptr, names, false), QStringLiteral("04 May 2026 · ignored"));
    // Negative quantities use the Unicode minus sign, and zero is shown with a plus.
    EXPECT_EQ(moveQtyText(-3), QStringLiteral("\u22123"));
    EXPECT_EQ(moveQtyText(0), QStringLiteral("+0"));
    // The balance is rounded before display, so 2.00049 shows as Bal 2.
    EXPECT_EQ(moveBalanceText(2.00049), QStringLiteral("Bal 2"));
}

} // namespace
