/*
 * Checks the home dashboard's queries against rows written straight into a fixture shop: the
 * recent-transactions list, the alert counts, the sales count, the dashboard figures and the
 * refused recurring copies. HomeShop extends the shop fixture with writers for documents and
 * payments that take every stored field, including the creation time the recent list sorts by, so
 * each test sets up exactly the rows it needs. Every query is asked relative to the fixed day 15
 * May 2025, which decides what is overdue, due or inside the thirty-day chart. The last test
 * builds its bills with addRefusedRepeatingBill and checks the route that opens the refused charge
 * in the editor.
 */
#include "features/home/dashboard_rules.h"
#include "features/home/home_queries.h"
#include "features/home/refused_bill.h"
#include "features/reports/report_queries.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "support/fixtures.h"
#include "support/statementcounter.h"
#include "ui/route.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using home_queries::DashAlerts;
using home_queries::RecentTx;

// Fixed so that overdue, due-today and thirty-day results do not depend on the clock; bills
// default to this date and payments to the day before.
const QDate today(2025, 5, 15);

// A shop whose documents, payments and other rows are written as given, with their creation times.
struct HomeShop : fixtures::Shop {
    // The defaults describe an open sale INV-1 dated today with no due date, no party and zero
    // amounts; designated initialisers in the tests override only what a case needs.
    struct Bill {
        QString type = QStringLiteral("sale");
        QString number = QStringLiteral("INV-1");
        QString date = QStringLiteral("2025-05-15");
        std::optional<QString> dueDate{};
        std::optional<QString> partyName{};
        double taxable = 0;
        double total = 0;
        double paid = 0;
        double cost = 0;
        QString status = QStringLiteral("open");
        QString createdAt = QStringLiteral("2025-05-15T10:00:00");
        bool deleted = false;
    };
    QString bill(const Bill& b)
    {
        // tax_total is derived rather than given: a bill of taxable 1000 and total 1180 stores tax
        // 180.
        Row row{{QStringLiteral("business_id"), bizId},         {QStringLiteral("type"), b.type},
                {QStringLiteral("number"), b.number},           {QStringLiteral("date"), b.date},
                {QStringLiteral("due_date"), models::nullable(b.dueDate)},
                {QStringLiteral("party_name"), models::nullable(b.partyName)},
                {QStringLiteral("taxable"), b.taxable},         {QStringLiteral("tax_total"), b.total - b.taxable},
                {QStringLiteral("total"), b.total},             {QStringLiteral("paid"), b.paid},
                {QStringLiteral("cost_total"), b.cost},         {QStringLiteral("status"), b.status},
                {QStringLiteral("created_at"), b.createdAt}};
        // A deleted bill keeps its row but gets a deleted_at stamp, which the queries under test
        // must skip.
        if (b.deleted)
            row.set(QStringLiteral("deleted_at"), QStringLiteral("2025-05-15T12:00:00"));
        return db->insert(QStringLiteral("documents"), row);
    }
    // Every payment is dated 14 May 2025 whatever its creation time, which is why payment
    // subtitles end in 14/05/2025 while bills show their own date.
    QString payment(const QString& direction, std::optional<QString> number, std::optional<QString> partyName,
                    const QString& mode, double amount, const QString& createdAt)
    {
        return db->insert(QStringLiteral("payments"),
                          {{QStringLiteral("business_id"), bizId}, {QStringLiteral("direction"), direction},
                           {QStringLiteral("number"), models::nullable(number)},
                           {QStringLiteral("party_name"), models::nullable(partyName)},
                           {QStringLiteral("date"), QStringLiteral("2025-05-14")}, {QStringLiteral("amount"), amount},
                           {QStringLiteral("mode"), mode}, {QStringLiteral("created_at"), createdAt}});
    }
    // Zero-pads the minute so that at(5) gives 2025-05-15T10:05:00 and the texts compare in time
    // order; the tests keep minutes within 0..59 so every time is valid.
    static QString at(int minute) { return QStringLiteral("2025-05-15T10:%1:00").arg(minute, 2, 10, QLatin1Char('0')); }
};

TEST(RecentTx, TheTenNewestOfDocumentsAndPaymentsWithDocumentsFirstOnATie)
{
    HomeShop shop;
    // A fresh shop has no documents or payments, so the list starts empty.
    EXPECT_TRUE(home_queries::recentTx(shop.repo, shop.bizId, today).isEmpty());

    // Documents at even minutes 0..14, payments at odd minutes 1..15: the newest ten are minutes 6..15.
    for (int i = 0; i < 8; ++i) {
        shop.bill({.number = QStringLiteral("INV-%1").arg(i), .total = 100, .createdAt = HomeShop::at(2 * i)});
        shop.payment(QStringLiteral("in"), QStringLiteral("RCT-%1").arg(i), QStringLiteral("Asha Stores"), QStringLiteral("upi"),
                     50, HomeShop::at(2 * i + 1));
    }
    QList<RecentTx> lines = home_queries::recentTx(shop.repo, shop.bizId, today);
    ASSERT_EQ(lines.size(), 10);
    QStringList titles;
    for (const RecentTx& l : lines)
        titles << l.title;
    // Each payment is a minute newer than the bill of the same index, so the payment leads each
    // pair.
    EXPECT_EQ(titles, (QStringList{"Payment in RCT-7", "Invoice INV-7", "Payment in RCT-6", "Invoice INV-6", "Payment in RCT-5",
                                   "Invoice INV-5", "Payment in RCT-4", "Invoice INV-4", "Payment in RCT-3", "Invoice INV-3"}));
    // A payment's subtitle joins the party, the mode in capitals and its date as day/month/year,
    // separated by middle dots.
    EXPECT_EQ(lines[0].subtitle, QStringLiteral("Asha Stores · UPI · 14/05/2025"));
    EXPECT_EQ(lines[0].kind, QStringLiteral("in"));
    // Payments carry no status.
    EXPECT_EQ(lines[0].status, std::nullopt);
    // Links route by kind: payments to the money screen, documents to the document screen.
    EXPECT_TRUE(lines[0].link.startsWith(QStringLiteral("/money/payment/")));
    EXPECT_TRUE(lines[1].link.startsWith(QStringLiteral("/doc/")));

    // A payment and a document of the same instant, newer than everything: the document leads.
    const QString tie = HomeShop::at(30);
    // The payment is written first, so insertion order alone would put it ahead; the document
    // still leads.
    shop.payment(QStringLiteral("in"), std::nullopt, std::nullopt, QStringLiteral("cash"), 20, tie);
    shop.bill({.number = QStringLiteral("INV-T"), .total = 30, .createdAt = tie});
    lines = home_queries::recentTx(shop.repo, shop.bizId, today);
    EXPECT_EQ(lines[0].title, QStringLiteral("Invoice INV-T"));
    // A bill with no party shows as a cash sale and is dated by its own date, 15 May.
    EXPECT_EQ(lines[0].subtitle, QStringLiteral("Cash sale · 15/05/2025"));
    // Without number and party, in cash: no trailing blank and no party part.
    EXPECT_EQ(lines[1].title, QStringLiteral("Payment in"));
    EXPECT_EQ(lines[1].subtitle, QStringLiteral("Cash · 14/05/2025"));
}

TEST(RecentTx, StatusesAndHindiTexts)
{
    HomeShop shop;
    // Each case is a document and the status its line should show; nullopt means no status at all.
    struct Case {
        const char* type;
        const char* status;
        std::optional<QString> dueDate;
        double paid;
        std::optional<QString> expected;
    };
    // Quotations show a status only when cancelled. The sale due the day before today with nothing
    // paid is overdue; the sale due today with 40 of 100 paid is partial, not overdue, because
    // only a due date before today counts. A purchase paid in full is paid and a credit note with
    // nothing paid is unpaid.
    const std::vector<Case> cases{
        {"quotation", "open", std::nullopt, 0, std::nullopt},
        {"quotation", "converted", std::nullopt, 0, std::nullopt},
        {"quotation", "cancelled", std::nullopt, 0, QStringLiteral("cancelled")},
        {"sale", "open", QStringLiteral("2025-05-14"), 0, QStringLiteral("overdue")},
        {"sale", "open", QStringLiteral("2025-05-15"), 40, QStringLiteral("partial")},
        {"purchase", "open", std::nullopt, 100, QStringLiteral("paid")},
        {"sale_return", "open", std::nullopt, 0, QStringLiteral("unpaid")},
    };
    // The creation minute counts down from 7 to 1, so the newest-first list comes back in case
    // order and lines[i] matches cases[i].
    for (size_t i = 0; i < cases.size(); ++i)
        shop.bill({.type = QString::fromLatin1(cases[i].type), .number = QStringLiteral("N%1").arg(i), .dueDate = cases[i].dueDate,
                   .total = 100, .paid = cases[i].paid, .status = QString::fromLatin1(cases[i].status),
                   .createdAt = HomeShop::at(int(cases.size() - i))});
    // The deleted bill is the newest of all at minute 50, yet the list still holds exactly the
    // seven cases, so deleted documents are left out.
    shop.bill({.number = QStringLiteral("GONE"), .total = 5, .createdAt = HomeShop::at(50), .deleted = true});
    const QList<RecentTx> lines = home_queries::recentTx(shop.repo, shop.bizId, today);
    ASSERT_EQ(lines.size(), qsizetype(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[qsizetype(i)].status, cases[i].expected);
    }
    // A sale_return is titled Credit Note.
    EXPECT_EQ(lines[6].title, QStringLiteral("Credit Note N6"));

    // Texts are built in the current language when the query runs, so the language is set before
    // reading and put back to English before the checks, keeping later tests in English.
    i18n::setCurrentLang(QStringLiteral("hi"));
    // Minute 59 makes this outgoing cash payment the newest line, so front() is it.
    shop.payment(QStringLiteral("out"), std::nullopt, std::nullopt, QStringLiteral("cash"), 20, HomeShop::at(59));
    const RecentTx out = home_queries::recentTx(shop.repo, shop.bizId, today).front();
    const QString cash = i18n::tr(QStringLiteral("Cash"));
    i18n::setCurrentLang(QStringLiteral("en"));
    EXPECT_EQ(out.kind, QStringLiteral("out"));
    EXPECT_EQ(out.title, QStringLiteral("भुगतान दिया"));
    EXPECT_EQ(out.subtitle, cash + QStringLiteral(" · 14/05/2025"));
    // Makes sure the Hindi table really translates Cash; otherwise the subtitle check above would
    // prove nothing.
    EXPECT_NE(cash, QStringLiteral("Cash"));
}

TEST(DashAlerts, OverdueBillsChequesStockAndHeldBills)
{
    HomeShop shop;
    // The shop's products stand at their low-stock level of 0 until stock comes in.
    EXPECT_EQ(home_queries::dashAlerts(shop.repo, shop.bizId, today), DashAlerts{.lowStockCount = 2});

    // Only sales due before today with more than half a paisa left count as overdue: 0.01 from the
    // second bill plus 200 from the fourth gives 200.01 over two bills. Returns, cancelled bills
    // and deleted bills are not counted, and purchases count separately as payable.
    const QString yesterday = QStringLiteral("2025-05-14");
    shop.bill({.dueDate = QStringLiteral("2025-05-15"), .total = 500});               // due today: not yet
    shop.bill({.dueDate = yesterday, .total = 100, .paid = 99.99});                  // 0.01 left: counted
    shop.bill({.dueDate = yesterday, .total = 100, .paid = 99.995});                 // half a paisa left: settled
    shop.bill({.dueDate = QStringLiteral("2025-04-01"), .total = 250, .paid = 50});  // counted
    shop.bill({.dueDate = std::nullopt, .total = 900});                              // no due date
    shop.bill({.type = QStringLiteral("sale_return"), .dueDate = yesterday, .total = 70});
    shop.bill({.dueDate = yesterday, .total = 70, .status = QStringLiteral("cancelled")});
    shop.bill({.dueDate = yesterday, .total = 70, .deleted = true});
    // The one purchase leaves 1000 - 400 = 600 payable; the purchase return beneath it is not
    // counted.
    shop.bill({.type = QStringLiteral("purchase"), .dueDate = yesterday, .total = 1000, .paid = 400});
    shop.bill({.type = QStringLiteral("purchase_return"), .dueDate = yesterday, .total = 80});

    // Only pending cheques count: 1500 + 500 = 2000 over two cheques, while the cleared 900 is
    // left out.
    for (const auto& [status, amount] : {std::pair{"pending", 1500.0}, std::pair{"pending", 500.0}, std::pair{"cleared", 900.0}})
        shop.db->insert(QStringLiteral("cheques"), {{QStringLiteral("business_id"), shop.bizId},
                                                    {QStringLiteral("direction"), QStringLiteral("in")},
                                                    {QStringLiteral("number"), QStringLiteral("000111")},
                                                    {QStringLiteral("date"), QStringLiteral("2025-05-10")},
                                                    {QStringLiteral("amount"), amount},
                                                    {QStringLiteral("status"), QString::fromLatin1(status)}});
    // One held bill, whatever its content, makes heldCount 1.
    shop.repo.holdBill(shop.bizId, QStringLiteral("Table 4"), JsonMap{});

    // Rice (low level 10) runs low; soap keeps plenty.
    Item rice = *shop.repo.item(shop.riceId);
    // Stock of 4 against a level of 10 keeps rice low.
    rice.lowStock = 10;
    shop.repo.saveItem(rice);
    shop.repo.adjustStock(shop.bizId, shop.riceId, std::nullopt, today, std::nullopt, 4, QString());
    shop.repo.adjustStock(shop.bizId, shop.soapId, std::nullopt, today, std::nullopt, 400, QString());
    // The batch expires on 1 June 2025, 17 days after today, and is the one batch counted as
    // expiring.
    const QString batch = shop.repo.ensureBatch(shop.bizId, shop.soapId, QStringLiteral("B1"), QStringLiteral("2025-06-01"), 0, 40);
    shop.repo.adjustStock(shop.bizId, shop.soapId, batch, today, std::nullopt, 5, QString());

    const DashAlerts a = home_queries::dashAlerts(shop.repo, shop.bizId, today);
    EXPECT_EQ(a.overdueCount, 2);
    EXPECT_DOUBLE_EQ(a.overdueAmount, 200.01);
    EXPECT_EQ(a.payableCount, 1);
    EXPECT_DOUBLE_EQ(a.payableAmount, 600);
    EXPECT_EQ(a.chequeCount, 2);
    EXPECT_DOUBLE_EQ(a.chequeAmount, 2000);
    EXPECT_EQ(a.heldCount, 1);
    // The low-stock count is compared with the repository's own low-stock item list rather than a
    // fixed number, so other fixture items cannot break the check; at least rice must be in it.
    EXPECT_EQ(a.lowStockCount, int(shop.repo.items(shop.bizId, ItemQuery{.lowOnly = true}).size()));
    EXPECT_GE(a.lowStockCount, 1);
    EXPECT_EQ(a.expiringCount, int(shop.repo.expiringBatches(shop.bizId, today).size()));
    EXPECT_EQ(a.expiringCount, 1);
}

TEST(SalesCount, CountsTheSalesBillsOfTheDays)
{
    HomeShop shop;
    shop.bill({.date = QStringLiteral("2025-05-15"), .total = 10});
    shop.bill({.date = QStringLiteral("2025-05-15"), .total = 10, .status = QStringLiteral("cancelled")});
    shop.bill({.type = QStringLiteral("sale_return"), .date = QStringLiteral("2025-05-15"), .total = 10});
    shop.bill({.date = QStringLiteral("2025-05-15"), .total = 10, .deleted = true});
    shop.bill({.date = QStringLiteral("2025-05-14"), .total = 10});
    // Only the first bill counts on the day, because cancelled bills, returns and deleted bills
    // are skipped. Widening the range back to the 14th adds that day's sale for 2, and a range
    // holding no bills gives 0.
    EXPECT_EQ(home_queries::salesCount(shop.repo, shop.bizId, today, today), 1);
    EXPECT_EQ(home_queries::salesCount(shop.repo, shop.bizId, today.addDays(-1), today), 2);
    EXPECT_EQ(home_queries::salesCount(shop.repo, shop.bizId, today.addDays(1), today.addDays(1)), 0);
}

// The margin of the profit card is the margin the bill-wise profit report shows for the same bills.
TEST(DashboardFigures, MarginOverTaxableSalesAgreesWithTheBillWiseProfitReport)
{
    HomeShop shop;
    // Profit is taxable less cost, 1000 - 800 = 200, while sales take the full total with tax,
    // 1180. The margin divides profit by taxable sales, 200 / 1000 = 20.0%, not by the total,
    // which would give 16.9%.
    shop.bill({.taxable = 1000, .total = 1180, .cost = 800});
    const home_queries::DashFigures f =
        home_queries::readDashboard(shop.repo, {.businessId = shop.bizId, .from = today, .to = today, .today = today});
    ASSERT_TRUE(f.profit);
    EXPECT_DOUBLE_EQ(f.sales, 1180);
    EXPECT_DOUBLE_EQ(f.profit->profit(), 200);
    EXPECT_EQ(home::profitCaption(*f.profit, QStringLiteral("Today")), QStringLiteral("Margin 20.0% · Today"));

    const Business business = *shop.repo.business(shop.bizId);
    const reports::ReportData report =
        reports::runReport(shop.repo, business, QStringLiteral("bill_profit"), {.from = today, .to = today});
    // The stat is found by its translated label, so the lookup works in whichever language is
    // current.
    const auto margin = std::find_if(report.stats.begin(), report.stats.end(),
                                     [](const reports::RStat& s) { return s.label == i18n::tr(QStringLiteral("Margin")); });
    ASSERT_NE(margin, report.stats.end());
    EXPECT_EQ(margin->text(), QStringLiteral("20.0%"));
}

TEST(DashboardFigures, HiddenProfitIsNotRead)
{
    HomeShop shop;
    shop.bill({.taxable = 1000, .total = 1180, .cost = 800});
    // Counting starts after the bill is written, so only the dashboard's own statements are seen.
    StatementCounter counter(*shop.db);
    const home_queries::DashFigures f = home_queries::readDashboard(
        shop.repo, {.businessId = shop.bizId, .from = today, .to = today, .today = today, .hideProfit = true});
    EXPECT_FALSE(f.profit);
    // No statement may touch cost_total when profit is hidden, so the cost column is never read.
    for (const QString& sql : counter.statements())
        EXPECT_FALSE(sql.contains(QStringLiteral("cost_total"))) << sql.toStdString();
    const int hidden = counter.count();
    // The same read with profit shown must take exactly one statement more: the profit is a single
    // extra query and nothing else changes.
    counter.reset();
    (void)home_queries::readDashboard(shop.repo, {.businessId = shop.bizId, .from = today, .to = today, .today = today});
    EXPECT_EQ(counter.count(), hidden + 1);
}

TEST(DashboardFigures, SalesPurchasesMoneyAndTheThirtyDays)
{
    HomeShop shop;
    shop.bill({.date = QStringLiteral("2025-05-15"), .total = 1000});
    shop.bill({.type = QStringLiteral("sale_return"), .date = QStringLiteral("2025-05-15"), .total = 100});
    shop.bill({.date = QStringLiteral("2025-05-01"), .total = 400});
    shop.bill({.type = QStringLiteral("purchase"), .date = QStringLiteral("2025-05-15"), .total = 300});
    const QDate monday(2025, 5, 12);
    const home_queries::DashFigures f =
        home_queries::readDashboard(shop.repo, {.businessId = shop.bizId, .from = monday, .to = today, .today = today});
    // The week from Monday 12 May holds the 1000 sale less the 100 return, giving 900, and the 1
    // May sale falls outside it. bills counts the one sale only, not the return, and purchases
    // stand apart at 300.
    EXPECT_DOUBLE_EQ(f.sales, 900);
    EXPECT_EQ(f.bills, 1);
    EXPECT_DOUBLE_EQ(f.purchases, 300);
    // Thirty days ending today start on 16 April, so index 15 is 1 May and the last index is
    // today, again net of the return.
    ASSERT_EQ(f.days.size(), 30);
    EXPECT_DOUBLE_EQ(f.days.last().amount, 900);
    EXPECT_DOUBLE_EQ(f.days[15].amount, 400); // 1 May
}

// A refused copy's row opens the bill's editor on the charge whose code the bill's own checks still
// refuse, found again from the bill as it stands; a bill mended since, or one that cannot be read,
// opens as a whole, and the dashboard still reads.
TEST(RefusedCopies, OpenTheBillOnTheChargeItsChecksStillRefuse)
{
    // Each case gives the stored charges, an optional change made after the refusal, and what the
    // fix route's query and the editor's charge value should be.
    struct Case {
        const char* name;
        QString charges;                    // the stored charges of the bill
        std::function<void(fixtures::Shop&, const QString&)> since = {}; // what happened after the refusal
        QString query;                      // the editor's query, "" for none
        std::optional<QString> charge = {}; // the charge's name as the editor reads it back
        QString reason = QStringLiteral("HSN/SAC of charge \"Freight\" must be 2 to 8 digits");
    };
    // Charges are named when they have a name and numbered by position otherwise: the unnamed
    // second charge is charge 2 in the reason and an empty charge value in the query. Names are
    // percent-encoded in the route, a space as %20 and an ampersand as %26.
    const std::vector<Case> cases{
        {"a named charge", packingAndFreightCoded9, {}, QStringLiteral("?focus=charge_hsn&charge=Freight"),
         QStringLiteral("Freight")},
        {"a name with a space and an ampersand",
         QStringLiteral(R"([{"name":"Freight & loading","amount":50,"tax_rate":18,"hsn":"9"}])"), {},
         QStringLiteral("?focus=charge_hsn&charge=Freight%20%26%20loading"), QStringLiteral("Freight & loading"),
         QStringLiteral("HSN/SAC of charge \"Freight & loading\" must be 2 to 8 digits")},
        {"a charge without a name",
         QStringLiteral(R"([{"name":"Packing","amount":20,"tax_rate":18,"hsn":"9985"},{"name":"","amount":50,"tax_rate":18,"hsn":"9"}])"),
         {}, QStringLiteral("?focus=charge_hsn&charge="), QString(), QStringLiteral("HSN/SAC of charge 2 must be 2 to 8 digits")},
        {"a bill mended since", packingAndFreightCoded9,
         [](fixtures::Shop& s, const QString& id) {
             // Clearing the charges leaves nothing to refuse, so the route opens the whole bill
             // while the refusal keeps its first reason.
             s.db->exec(QStringLiteral("UPDATE documents SET charges = '[]' WHERE id = ?"), {id});
         },
         QString()},
        {"a bill that cannot be read", packingAndFreightCoded9,
         [](fixtures::Shop& s, const QString& id) {
             // A non-numeric qty makes the bill unreadable; the second run on the same day still
             // leaves a single refusal but records the read error as its reason, and the route
             // again opens the whole bill.
             s.db->exec(QStringLiteral("UPDATE document_lines SET qty = 'lots' WHERE document_id = ?"), {id});
             s.repo.runRecurring(s.bizId, QDateTime(refusedCopyDue, QTime(9, 0)));
         },
         QString(), std::nullopt, QStringLiteral("Column qty must hold a number or null, not QString")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new shop per case keeps each refusal on its own, so copies holds exactly one entry.
        fixtures::Shop s;
        const QString id = addRefusedRepeatingBill(s.repo, *s.db, s.bizId, c.charges);
        if (c.since)
            c.since(s, id);
        const QList<home_queries::RefusedCopy> copies = home_queries::refusedCopies(s.repo, s.bizId);
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(copies[0].refusal.reason, c.reason);
        EXPECT_EQ(copies[0].refusal.sourceDocId, id);
        EXPECT_EQ(copies[0].fixRoute, QStringLiteral("/doc/") + id + QStringLiteral("/edit") + c.query);
        // Splitting the route and reading the charge back through RouteMatch proves the encoding
        // round-trips, so Freight%20%26%20loading reads as Freight & loading.
        const auto [path, query] = routing::splitLocation(copies[0].fixRoute);
        EXPECT_EQ(path, QStringLiteral("/doc/") + id + QStringLiteral("/edit"));
        RouteMatch editor;
        editor.query = query;
        // The value is nullopt for a route without a charge parameter and an empty string for
        // charge= with no value.
        EXPECT_EQ(editor.queryValue(QStringLiteral("charge")), c.charge);
        const home_queries::DashFigures f =
            home_queries::readDashboard(s.repo, {.businessId = s.bizId, .from = today, .to = today, .today = today});
        // The dashboard's refusals must equal the standalone query, even for an unreadable bill.
        EXPECT_EQ(f.refusals, copies);
    }
}

} // namespace
