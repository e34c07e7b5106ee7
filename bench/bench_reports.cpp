// What each sales and purchase report costs over one financial year of a busy shop: 100,000 documents
// (sales, returns, purchases, purchase returns and a few quotations; 2% cancelled) with 300,000 lines
// over 2,000 items in 20 categories (a tenth of the lines typed without an item) and 5,000 parties (a
// fifth of the bills walk-in), entered day by day through the year as a shop enters them (bills keyed in
// far out of date order make the line reports read their pages out of order and cost up to 2.5x more).
// The money-side and statement reports read the same year with 20,000 payments and 5,000 expenses
// (each with its cash or bank line), 5,000 parties (a tenth with an opening balance) and one stock move
// per item. The target is under 1 s per report and within 2x its floor.
//
//   Report/<key>   reports::runReport for the whole financial year, as the report screen runs it: the
//                  query, the rows built into cells, the totals row, the figures and the row links.
//   Floor/<key>    the floor: the same result rows from one hand-written statement in plain sqlite3 on the
//                  same connection and indexes (the register's and the bill lists' documents in date
//                  order; the item-, party- and category-wise views as one grouped statement, sorted in
//                  SQL), every column of every row read, nothing else built.
//   Money/<key>    runReport for the day book (the year), the outstanding report (as of today), the
//                  profit and loss (the year) and the balance sheet (as of today).
//   MoneyFloor/<key> the same figures in plain sqlite3: the day book as one UNION ALL of the year's
//                  bills, payments and expenses sorted by date and creation time in SQL; the outstanding
//                  report as one statement of the party balances (opening balance plus its bill and
//                  payment sums through their party indexes) above the settled band, largest first, and one of the open bills grouped
//                  by party and age group in SQL; the profit and loss as one grouped statement over the
//                  sales and returns and one over the expenses by category; the balance sheet as one
//                  statement each for the account balances by kind, the party balances split by sign, the
//                  stock at cost and sale value, and this financial year's profit and loss sums.
//   BigShop/<r>/<f> on the big shop of bench/bigshop (5,000 parties, 100,000 documents, 500,000 stock
//                  moves): the balance sheet (r 0), purchase register (1), bill-wise profit (2) and
//                  party-wise sales (3), the call (f 0) or its floor (f 1) from the same statements as above.
//
// The report screen over the same year (the sales register: about 63,000 bills):
//   Screen/open    the register's screen built at 1200 px, shown, its report run on the reader thread and
//                  answered, its first 500 rows drawn and the window painted once (first paint).
//   Export/xlsx    the whole result turned into spreadsheet values and written as the XLSX workbook;
//   Export/pdf     the whole result as cell texts laid out as the landscape table PDF.
//   ExportFloor/*  the floors: the register's rows read by one hand-written statement in plain sqlite3
//                  (as Floor/sales_register) straight into the same workbook writer or table PDF, with
//                  no report model in between. Screen/open sits beside Report/sales_register (the
//                  computation alone) and Floor/sales_register.
#include "core/business.h"
#include "core/calc.h"
#include "core/db.h"
#include "data/repo.h"
#include "features/reports/report_queries.h"
#include "features/reports/report_rules.h"
#include "features/reports/report_screen.h"
#include "platform/fakes.h"
#include "services/files.h"
#include "services/pdf_fonts.h"
#include "services/table_pdf.h"
#include "services/xlsx_writer.h"
#include "state/appstate.h"
#include "state/businesssource.h"
#include "ui/router.h"

#include <QApplication>
#include <QElapsedTimer>

#include <QDate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include "bigshop.h"
#include "rawsqlite.h"

#include <memory>
#include <string>
#include <vector>
#include <stdexcept>

namespace {

constexpr int documentCount = 100000;
constexpr int linesPerDocument = 3;
constexpr int itemCount = 2000;
constexpr int partyCount = 5000;
constexpr int paymentCount = 20000;
constexpr int expenseCount = 5000;
const QDate fyFirst(2024, 4, 1);
const QDate fyLast(2025, 3, 31);

struct Shop {
    QTemporaryDir dir;
    std::unique_ptr<Db> db;
    std::unique_ptr<Repo> repo;
    Business business;

    Shop() : db(Db::open(dir.filePath(QStringLiteral("kestrune.db")))), repo(std::make_unique<Repo>(*db))
    {
        const QString bizId =
            repo->createBusiness(Business{.name = QStringLiteral("Bench Traders"), .stateCode = QStringLiteral("27")});
        business = *repo->business(bizId);
        static const char* const types[] = {"sale", "sale", "sale", "sale", "sale", "sale", "sale", "sale", "sale",
                                            "sale", "sale", "sale", "sale_return", "purchase", "purchase",
                                            "purchase", "purchase", "purchase_return", "quotation", "sale"};
        db->tx([&] {
            QStringList parties, items;
            for (int i = 0; i < partyCount; ++i)
                parties << db->insert(QStringLiteral("parties"), {{QStringLiteral("business_id"), bizId},
                                                                  {QStringLiteral("name"), QStringLiteral("Party %1").arg(i)}},
                                      false);
            for (int i = 0; i < itemCount; ++i)
                items << db->insert(QStringLiteral("items"),
                                    {{QStringLiteral("business_id"), bizId},
                                     {QStringLiteral("name"), QStringLiteral("Item %1").arg(i)},
                                     {QStringLiteral("category"), QStringLiteral("Category %1").arg(i % 20)},
                                     {QStringLiteral("sale_price"), 10.0 + i % 490},
                                     {QStringLiteral("purchase_price"), 8.0 + i % 400},
                                     {QStringLiteral("avg_cost"), i % 3 == 0 ? 0.0 : 7.5 + i % 400}},
                                    false);
            const QString docSql = QStringLiteral(
                "INSERT INTO documents (id, created_at, updated_at, business_id, type, seq, number, date, party_id, "
                "party_name, subtotal, item_discount, bill_discount, taxable, tax_total, total, paid, cost_total, status) "
                "VALUES (?, '2024-04-01', '2024-04-01', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            const QString lineSql = QStringLiteral(
                "INSERT INTO document_lines (id, created_at, updated_at, document_id, item_id, name, qty, free_qty, "
                "unit, rate, taxable, total, cost, sort) "
                "VALUES (?, '2024-04-01', '2024-04-01', ?, ?, ?, ?, ?, 'PCS', ?, ?, ?, ?, ?)");
            for (int i = 0; i < documentCount; ++i) {
                const QString id = db::newId();
                const bool walkIn = i % 5 == 0;
                const QString party = parties[(i * 7) % partyCount];
                double taxable = 0, cost = 0;
                for (int l = 0; l < linesPerDocument; ++l) {
                    const int k = i * linesPerDocument + l;
                    const bool freeText = k % 10 == 0;
                    const double qty = 1 + k % 7, rate = 10 + k % 490, lineTaxable = qty * rate, unitCost = rate * 0.8;
                    taxable += lineTaxable;
                    cost += unitCost * qty;
                    db->exec(lineSql, {db::newId(), id,
                                       freeText ? QVariant() : QVariant(items[(k * 13) % itemCount]),
                                       freeText ? QStringLiteral("Loose item %1").arg(k % 50)
                                                : QStringLiteral("Item %1").arg((k * 13) % itemCount),
                                       qty, k % 11 == 0 ? 1.0 : 0.0, rate, lineTaxable, lineTaxable * 1.18, unitCost, l});
                }
                const double discount = i % 4 == 0 ? 5.0 : 0.0;
                const double total = taxable * 1.18;
                db->exec(docSql, {id, bizId, QString::fromLatin1(types[i % 20]), i, QStringLiteral("D-%1").arg(i),
                                  fyFirst.addDays(qint64(i) * 365 / documentCount).toString(Qt::ISODate), walkIn ? QVariant() : QVariant(party),
                                  walkIn ? QVariant() : QVariant(QStringLiteral("Party %1").arg((i * 7) % partyCount)),
                                  taxable + discount, discount, 0.0, taxable, taxable * 0.18, total,
                                  i % 3 == 0 ? total : (i % 3 == 1 ? 0.0 : total / 2), cost,
                                  i % 50 == 0 ? QStringLiteral("cancelled") : QStringLiteral("open")});
            }
            // Money: payments against parties and expenses, each with its line in the cash or the bank
            // account, spread over the year; some parties start with an opening balance; each item has
            // its opening stock.
            const QString cash = repo->accounts(bizId).first().id;
            const QString bank = db->insert(QStringLiteral("accounts"),
                                            {{QStringLiteral("business_id"), bizId}, {QStringLiteral("name"), QStringLiteral("Bank")},
                                             {QStringLiteral("kind"), QStringLiteral("bank")}, {QStringLiteral("opening_balance"), 50000.0}},
                                            false);
            const QString paySql = QStringLiteral(
                "INSERT INTO payments (id, created_at, updated_at, business_id, direction, number, date, party_id, "
                "party_name, amount, mode, account_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            const QString expSql = QStringLiteral(
                "INSERT INTO expenses (id, created_at, updated_at, business_id, number, date, category, amount, "
                "tax_amount, account_id, is_income) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            const QString txnSql = QStringLiteral(
                "INSERT INTO account_txns (id, created_at, updated_at, business_id, account_id, date, amount, kind, "
                "ref_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)");
            static const char* const modes[] = {"cash", "upi", "bank", "card", "cheque"};
            for (int i = 0; i < paymentCount; ++i) {
                const QString id = db::newId();
                const QString day = fyFirst.addDays(qint64(i) * 365 / paymentCount).toString(Qt::ISODate);
                const QString at = day + QStringLiteral("T12:00:00");
                const bool in = i % 3 != 0;
                const double amount = 100 + i % 4900;
                const QString account = i % 5 == 0 ? cash : bank;
                db->exec(paySql, {id, at, at, bizId, in ? QStringLiteral("in") : QStringLiteral("out"),
                                  QStringLiteral("P-%1").arg(i), day, parties[(i * 11) % partyCount],
                                  QStringLiteral("Party %1").arg((i * 11) % partyCount), amount,
                                  QString::fromLatin1(modes[i % 5]), account});
                db->exec(txnSql, {db::newId(), at, at, bizId, account, day, in ? amount : -amount,
                                  in ? QStringLiteral("payment_in") : QStringLiteral("payment_out"), id});
            }
            for (int i = 0; i < expenseCount; ++i) {
                const QString id = db::newId();
                const QString day = fyFirst.addDays(qint64(i) * 365 / expenseCount).toString(Qt::ISODate);
                const QString at = day + QStringLiteral("T15:00:00");
                const bool income = i % 10 == 0;
                const double amount = 50 + i % 2000;
                db->exec(expSql, {id, at, at, bizId, QStringLiteral("E-%1").arg(i), day,
                                  QStringLiteral("Category %1").arg(i % 12), amount, amount * 0.18 / 1.18, cash,
                                  income ? 1 : 0});
                db->exec(txnSql, {db::newId(), at, at, bizId, cash, day, income ? amount : -amount,
                                  income ? QStringLiteral("income") : QStringLiteral("expense"), id});
            }
            for (int i = 0; i < partyCount; i += 10)
                db->exec(QStringLiteral("UPDATE parties SET opening_balance = ? WHERE id = ?"),
                         {double(i % 3 == 0 ? -(i % 700) : i % 900), parties[i]});
            for (int i = 0; i < itemCount; ++i)
                db->exec(QStringLiteral("INSERT INTO stock_moves (id, created_at, updated_at, business_id, item_id, "
                                        "qty, date, kind) VALUES (?, '2024-04-01', '2024-04-01', ?, ?, ?, '2024-04-01', 'opening')"),
                         {db::newId(), bizId, items[i], double(i % 40 - 5)});
        });
        db->query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        db->exec(QStringLiteral("ANALYZE"));
    }
};

Shop& shop()
{
    static Shop s;
    return s;
}

reports::ReportParams year() { return reports::ReportParams{.from = fyFirst, .to = fyLast}; }

const char* const keys[] = {"sales_register", "purchase_register", "sales_items", "purchase_items", "item_profit",
                            "sales_party", "purchase_party", "sales_category", "discount_report", "bill_profit"};

// The documents of the year that every report starts from.
const char* const selection = "d.business_id = ?1 AND d.deleted_at IS NULL AND d.status != 'cancelled' "
                              "AND d.date >= ?2 AND d.date <= ?3";

// The documents of the types in date order, read from the entries of those types and sorted, which
// beats walking the whole period in date order whenever the types are a part of it.
std::string docList(const char* types, const char* extra = "")
{
    return std::string("SELECT d.id, d.number, d.date, d.due_date, d.party_name, d.subtotal, d.item_discount, "
                       "d.bill_discount, d.taxable, d.tax_total, d.total, d.paid, d.cost_total, d.status, d.type "
                       "FROM documents d WHERE ") + selection + " AND d.type IN (" + types + ")" + extra +
           " ORDER BY +d.date, +d.seq, d.rowid";
}

// Lines summed per item key, then the groups joined to their items.
std::string perItem(const char* main, const char* sums)
{
    return std::string("SELECT l.item_id AS item_id, ") + sums +
           " FROM document_lines l JOIN documents d ON d.id = l.document_id WHERE " + selection +
           " AND l.deleted_at IS NULL AND d.type IN ('" + main + "', '" + main +
           "_return" +
           "') GROUP BY l.item_id, CASE WHEN l.item_id IS NULL THEN l.name END";
}

std::string itemWise(const char* main, const char* order)
{
    const std::string s = std::string("(CASE WHEN d.type = '") + main + "' THEN 1 ELSE -1 END)";
    const std::string sums = "MAX(l.name), MAX(l.unit), SUM(" + s + " * (l.qty + l.free_qty)), SUM(" + s +
                             " * l.taxable) AS a, SUM(" + s + " * l.total) AS t, SUM(" + s +
                             " * l.cost * (l.qty + l.free_qty)) AS c";
    return "SELECT g.*, i.category FROM (" + perItem(main, sums.c_str()) +
           ") g LEFT JOIN items i ON i.id = g.item_id ORDER BY " + order;
}

std::string partyWise(const char* main)
{
    const std::string m = std::string("'") + main + "'";
    return "SELECT MAX(d.party_id), MAX(d.party_name), SUM(d.type = " + m + "), SUM(CASE WHEN d.type = " + m +
           " THEN d.total ELSE 0 END) AS g, SUM(CASE WHEN d.type = " + m + " THEN 0 ELSE d.total END) AS r, "
           "SUM(CASE WHEN d.type = " + m + " THEN d.total - d.paid ELSE 0 END), SUM(CASE WHEN d.type = " + m +
           " THEN 1 ELSE -1 END * (d.taxable - d.cost_total)) FROM documents d WHERE " + selection +
           " AND d.type IN (" + m + ", '" + (std::string(main) == "sale" ? "sale_return" : "purchase_return") +
           "') GROUP BY d.party_id ORDER BY g - r DESC";
}

std::string floorSql(int report)
{
    switch (report) {
    case 0: return docList("'sale'");
    case 1: return docList("'purchase'");
    case 2: return itemWise("sale", "t DESC");
    case 3: return itemWise("purchase", "t DESC");
    case 4: return itemWise("sale", "a - c DESC");
    case 5: return partyWise("sale");
    case 6: return partyWise("purchase");
    case 7: {
        const char* sums = "SUM((CASE WHEN d.type = 'sale' THEN 1 ELSE -1 END) * (l.qty + l.free_qty)) AS q, "
                           "SUM((CASE WHEN d.type = 'sale' THEN 1 ELSE -1 END) * l.taxable) AS a, "
                           "SUM((CASE WHEN d.type = 'sale' THEN 1 ELSE -1 END) * l.total) AS t, "
                           "SUM((CASE WHEN d.type = 'sale' THEN 1 ELSE -1 END) * (l.taxable - l.cost * (l.qty + l.free_qty))) AS p";
        return "SELECT COALESCE(i.category, '') AS cat, COUNT(*), SUM(g.q), SUM(g.a), SUM(g.t) AS t, SUM(g.p) FROM (" +
               perItem("sale", sums) + ") g LEFT JOIN items i ON i.id = g.item_id GROUP BY cat ORDER BY t DESC";
    }
    case 8: return docList("'sale'", " AND (d.item_discount + d.bill_discount) > 0.009");
    default: return docList("'sale', 'sale_return'");
    }
}

void Report(benchmark::State& state)
{
    Shop& s = shop();
    const QString key = QString::fromLatin1(keys[state.range(0)]);
    state.SetLabel(keys[state.range(0)]);
    long rows = 0;
    for (auto _ : state) {
        const reports::ReportData data = reports::runReport(*s.repo, s.business, key, year());
        rows = long(data.rows.size());
        benchmark::DoNotOptimize(data);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(Report)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

void Floor(benchmark::State& state)
{
    Shop& s = shop();
    sqlite3* raw = s.db->raw();
    state.SetLabel(keys[state.range(0)]);
    sqlite3_stmt* st = nullptr;
    rawsqlite::check(raw, sqlite3_prepare_v2(raw, floorSql(int(state.range(0))).c_str(), -1, &st, nullptr));
    rawsqlite::bind(raw, st, 1, s.business.id);
    rawsqlite::bind(raw, st, 2, fyFirst.toString(Qt::ISODate));
    rawsqlite::bind(raw, st, 3, fyLast.toString(Qt::ISODate));
    long rows = 0;
    for (auto _ : state) {
        rows = 0;
        const int n = sqlite3_column_count(st);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            ++rows;
            for (int c = 0; c < n; ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_TEXT) {
                    benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                    benchmark::DoNotOptimize(sqlite3_column_bytes(st, c));
                } else {
                    benchmark::DoNotOptimize(sqlite3_column_double(st, c));
                }
            }
        }
        rawsqlite::check(raw, rc, SQLITE_DONE);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    state.counters["rows"] = double(rows);
}
BENCHMARK(Floor)->DenseRange(0, 9)->Unit(benchmark::kMillisecond);

const char* const moneyKeys[] = {"day_book", "party_outstanding", "profit_loss", "balance_sheet"};

void Money(benchmark::State& state)
{
    Shop& s = shop();
    const int report = int(state.range(0));
    const QString key = QString::fromLatin1(moneyKeys[report]);
    state.SetLabel(moneyKeys[report]);
    // The outstanding report and the balance sheet are as of now; the other two read the year.
    const reports::ReportParams params = report == 0 || report == 2 ? year() : reports::ReportParams{};
    long rows = 0;
    for (auto _ : state) {
        const reports::ReportData data = reports::runReport(*s.repo, s.business, key, params);
        rows = long(data.rows.size());
        benchmark::DoNotOptimize(data);
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(Money)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The party balances: opening balance plus the running total of the bills and payments of each live
// party, which the database keeps in step.
const char* const balances =
    "SELECT p.id, p.name, p.phone, p.opening_balance + COALESCE((SELECT micros FROM party_totals "
    "WHERE party_id = p.id), 0) / 1000000.0 AS bal FROM parties p WHERE p.business_id = ?1 AND p.deleted_at IS NULL";

// Sales and returns of a period: taxable value, cost and the rest of the total, per type.
const char* const plSums =
    "SELECT type, SUM(taxable), SUM(cost_total), SUM(total - taxable - tax_total - round_off) FROM documents "
    "WHERE business_id = ?1 AND deleted_at IS NULL AND status != 'cancelled' AND type IN ('sale', 'sale_return') "
    "AND date >= ?2 AND date <= ?3 GROUP BY type";
const char* const plExpenses =
    "SELECT is_income, COALESCE(NULLIF(category, ''), 'Other') AS cat, TOTAL(amount - tax_amount) AS amt "
    "FROM expenses WHERE business_id = ?1 AND deleted_at IS NULL AND date >= ?2 AND date <= ?3 "
    "GROUP BY is_income, cat ORDER BY amt DESC";

std::vector<std::string> moneyFloor(int report)
{
    switch (report) {
    case 0:
        return {"SELECT * FROM (SELECT id, type, date, created_at, number, party_name, total, NULL AS m FROM documents "
                "WHERE business_id = ?1 AND deleted_at IS NULL AND status != 'cancelled' AND date >= ?2 AND date <= ?3 "
                "UNION ALL SELECT id, direction, date, created_at, number, party_name, amount, mode FROM payments "
                "WHERE business_id = ?1 AND deleted_at IS NULL AND date >= ?2 AND date <= ?3 "
                "UNION ALL SELECT id, is_income, date, created_at, number, category || party_name, amount, NULL "
                "FROM expenses WHERE business_id = ?1 AND deleted_at IS NULL AND date >= ?2 AND date <= ?3) "
                "ORDER BY date, created_at"};
    case 1:
        return {std::string("SELECT * FROM (") + balances + ") WHERE bal > 0.009 ORDER BY bal DESC",
                "SELECT party_id, CASE WHEN julianday(?4) - julianday(date) <= 30 THEN 0 "
                "WHEN julianday(?4) - julianday(date) <= 60 THEN 1 WHEN julianday(?4) - julianday(date) <= 90 THEN 2 "
                "ELSE 3 END AS g, SUM(total - paid) FROM documents WHERE business_id = ?1 AND deleted_at IS NULL "
                "AND status != 'cancelled' AND party_id IS NOT NULL AND type IN ('sale', 'purchase_return') "
                "AND total - paid > 0.009 GROUP BY party_id, g"};
    case 2: return {plSums, plExpenses};
    default:
        return {"SELECT a.kind = 'cash', SUM(a.opening_balance + COALESCE((SELECT SUM(t.amount) FROM account_txns t "
                "WHERE t.account_id = a.id AND t.deleted_at IS NULL), 0)) FROM accounts a "
                "WHERE a.business_id = ?1 AND a.deleted_at IS NULL GROUP BY a.kind = 'cash'",
                std::string("SELECT TOTAL(MAX(bal, 0)), TOTAL(MAX(-bal, 0)) FROM (") + balances + ")",
                "SELECT TOTAL(s * CASE WHEN avg_cost > 0 THEN avg_cost ELSE purchase_price END), TOTAL(s * sale_price) "
                "FROM (SELECT i.avg_cost, i.purchase_price, i.sale_price, (SELECT micros FROM item_stock "
                "WHERE item_id = i.id) / 1000000.0 AS s FROM items i WHERE i.business_id = ?1 "
                "AND i.deleted_at IS NULL AND i.type = 'product' AND i.track_stock = 1) WHERE s > 0",
                plSums, plExpenses};
    }
}

// A floor's statements, each given the values it names of the business ?1, the first and last day ?2
// and ?3, and today ?4.
std::vector<rawsqlite::Sql> floorOf(const std::vector<std::string>& sqls, const QString& businessId, const QDate& from,
                                    const QDate& to)
{
    const std::vector<QVariant> values{businessId, from.toString(Qt::ISODate), to.toString(Qt::ISODate),
                                       QDate::currentDate().toString(Qt::ISODate)};
    std::vector<rawsqlite::Sql> out;
    for (const std::string& sql : sqls)
        out.push_back({sql, values});
    return out;
}

// The first day of the financial year of today, as the balance sheet takes it.
QDate thisFyStart()
{
    const QDate today = QDate::currentDate();
    return QDate(today.month() >= 4 ? today.year() : today.year() - 1, 4, 1);
}

void MoneyFloor(benchmark::State& state)
{
    Shop& s = shop();
    const int report = int(state.range(0));
    state.SetLabel(moneyKeys[report]);
    const QDate today = QDate::currentDate();
    // The year for the day book and the profit and loss; this financial year for the balance sheet.
    const QDate from = report == 3 ? thisFyStart() : fyFirst, to = report == 3 ? today : fyLast;
    rawsqlite::Statements floor(s.db->raw(), floorOf(moneyFloor(report), s.business.id, from, to));
    long rows = 0;
    for (auto _ : state)
        rows = floor.run();
    state.counters["rows"] = double(rows);
}
BENCHMARK(MoneyFloor)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// The reports of the big shop (bench/bigshop: 5,000 parties, 100,000 documents, 20,000 payments,
// 10,000 items with 500,000 stock moves), set up as the application runs it: the balance sheet as of
// today, and the purchase register, bill-wise profit and party-wise sales over the financial year
// 2024-25. Argument 1 is the report's floor from the same hand-written statements as Floor/ and
// MoneyFloor/ above; call and floor share one warmed connection.
const char* const bigKeys[] = {"balance_sheet", "purchase_register", "bill_profit", "sales_party"};

void BigShop(benchmark::State& state)
{
    bigshop::BigShop& big = bigshop::tunedShop();
    static const Business business = *big.repo->business(big.bizId);
    const int report = int(state.range(0));
    state.SetLabel(std::string(bigKeys[report]) + (state.range(1) ? " floor" : ""));
    const bool asOfToday = report == 0;
    const QDate today = QDate::currentDate();
    const QDate from = asOfToday ? thisFyStart() : fyFirst, to = asOfToday ? today : fyLast;
    const std::vector<std::string> sqls = report == 0 ? moneyFloor(3)
                                          : report == 1 ? std::vector{floorSql(1)}
                                          : report == 2 ? std::vector{floorSql(9)}
                                                        : std::vector{floorSql(5)};
    rawsqlite::Statements floor(big.db->raw(), floorOf(sqls, big.bizId, from, to));
    const QString key = QString::fromLatin1(bigKeys[report]);
    const reports::ReportParams params = asOfToday ? reports::ReportParams{} : year();
    const auto call = [&] { return long(reports::runReport(*big.repo, business, key, params).rows.size()); };
    // Both warm the page cache and the statement cache before either is timed.
    call();
    floor.run();
    long rows = 0;
    if (state.range(1) == 1) {
        for (auto _ : state)
            rows = floor.run();
    } else {
        for (auto _ : state)
            rows = call();
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BigShop)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);

// The application around the report screen: state over the bench's database, fake host services, a router
// without routes (the screen only navigates on a tap).
struct ScreenHost {
    explicit ScreenHost(Shop& s)
        : services(platform::fakes::makeServices(s.dir.path())), source(*s.repo),
          state(*s.db, store, source, s.repo.get()), files(files::makeFiles(services)),
          router(state, services, *files, RouteTable{})
    {
        state.watchDatabase();
    }
    platform::fakes::FakePreferenceStore store;
    platform::Services services;
    RepoBusinessSource source;
    AppState state;
    std::unique_ptr<files::Files> files;
    Router router;
};

ScreenHost& host()
{
    static ScreenHost h(shop());
    return h;
}

void ScreenOpen(benchmark::State& state)
{
    ScreenHost& h = host();
    const AppContext ctx{h.state, h.services, *h.files, h.router};
    long rows = 0;
    for (auto _ : state) {
        auto screen = std::make_unique<reports::ReportScreen>(
            ctx, reports::ReportScreen::Address{.key = QStringLiteral("sales_register"),
                                                .range = QStringLiteral("all")});
        screen->resize(1200, 800);
        screen->show();
        QElapsedTimer clock;
        clock.start();
        while (screen->loading() && clock.elapsed() < 60000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        screen->repaint();
        rows = screen->result() ? long(screen->result()->rows.size()) : -1;
        state.PauseTiming();
        screen.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    if (rows < 0)
        state.SkipWithError("the report did not answer");
    state.counters["rows"] = double(rows);
}
BENCHMARK(ScreenOpen)->Name("Screen/open")->Unit(benchmark::kMillisecond)->Iterations(5);

const reports::ReportData& register_()
{
    static const reports::ReportData data =
        reports::runReport(*shop().repo, shop().business, QStringLiteral("sales_register"), reports::ReportParams{});
    return data;
}

void ExportXlsx(benchmark::State& state)
{
    const reports::ReportData& data = register_();
    for (auto _ : state) {
        QStringList headers;
        for (const reports::RCol& c : data.columns)
            headers << c.label;
        benchmark::DoNotOptimize(files::toExcel(QStringLiteral("Sales register"), headers, reports::exportRows(data),
                                                QStringLiteral("Sales register")));
    }
    state.counters["rows"] = double(data.rows.size());
}
BENCHMARK(ExportXlsx)->Name("Export/xlsx")->Unit(benchmark::kMillisecond)->Iterations(3);

void ExportPdf(benchmark::State& state)
{
    const reports::ReportData& data = register_();
    for (auto _ : state)
        benchmark::DoNotOptimize(reports::reportPdf(shop().business, data, QStringLiteral("Sales register"),
                                                    QStringLiteral("All time")));
    state.counters["rows"] = double(data.rows.size());
}
BENCHMARK(ExportPdf)->Name("Export/pdf")->Unit(benchmark::kMillisecond)->Iterations(2);

// The register's rows by hand: number, date, party, taxable, tax, total, paid, balance and status, with
// the totals summed on the way.
struct PlainRows {
    QStringList headers{QStringLiteral("Date"), QStringLiteral("Bill no."), QStringLiteral("Party"),
                        QStringLiteral("Taxable"), QStringLiteral("Tax"), QStringLiteral("Total"),
                        QStringLiteral("Received"), QStringLiteral("Balance"), QStringLiteral("Status")};
    QList<QVariantList> values;
    QList<QStringList> texts;
};

PlainRows plainRegister(bool asText)
{
    Shop& s = shop();
    sqlite3* raw = s.db->raw();
    sqlite3_stmt* st = nullptr;
    rawsqlite::check(raw, sqlite3_prepare_v2(raw,
                                             "SELECT date, number, COALESCE(party_name, 'Cash sale'), taxable, tax_total, "
                                             "total, paid, total - paid, status FROM documents WHERE business_id = ?1 "
                                             "AND deleted_at IS NULL AND status != 'cancelled' AND type = 'sale' "
                                             "ORDER BY date, seq",
                                             -1, &st, nullptr));
    rawsqlite::bind(raw, st, 1, s.business.id);
    PlainRows out;
    double sums[5] = {};
    const auto text = [st](int c) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
    };
    while (sqlite3_step(st) == SQLITE_ROW) {
        double n[5];
        for (int c = 0; c < 5; ++c) {
            n[c] = sqlite3_column_double(st, c + 3);
            sums[c] += n[c];
        }
        if (asText) {
            QStringList row{text(0), text(1), text(2)};
            for (double v : n)
                row << calc::num2(v);
            row << text(8);
            out.texts << row;
        } else {
            QVariantList row{text(0), text(1), text(2)};
            for (double v : n)
                row << v;
            row << text(8);
            out.values << row;
        }
    }
    sqlite3_finalize(st);
    if (asText) {
        QStringList total{QStringLiteral("Total"), {}, {}};
        for (double v : sums)
            total << calc::num2(v);
        out.texts << total;
    } else {
        QVariantList total{QStringLiteral("Total"), {}, {}};
        for (double v : sums)
            total << v;
        out.values << total;
    }
    return out;
}

void ExportFloorXlsx(benchmark::State& state)
{
    long rows = 0;
    for (auto _ : state) {
        const PlainRows r = plainRegister(false);
        rows = long(r.values.size());
        benchmark::DoNotOptimize(files::toExcel(QStringLiteral("Sales register"), r.headers, r.values,
                                                QStringLiteral("Sales register")));
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(ExportFloorXlsx)->Name("ExportFloor/xlsx")->Unit(benchmark::kMillisecond)->Iterations(3);

void ExportFloorPdf(benchmark::State& state)
{
    long rows = 0;
    for (auto _ : state) {
        PlainRows r = plainRegister(true);
        rows = long(r.texts.size());
        const QStringList footer = r.texts.takeLast();
        benchmark::DoNotOptimize(table_pdf::buildTablePdf(shop().business, r.headers, {3, 4, 5, 6, 7}, r.texts,
                                                          QStringLiteral("All time"), {}, QStringLiteral("Sales register"),
                                                          {.footer = footer, .landscape = true}));
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(ExportFloorPdf)->Name("ExportFloor/pdf")->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

// The screen benchmark needs a widget application (offscreen unless told otherwise); the PDFs need the
// bundled fonts, loaded once before the first measurement.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    (void)PdfFonts::load();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
