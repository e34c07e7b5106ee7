// What the money screens' reads cost on a large shop: 5,000 parties with 100,000 documents, 60,000
// payments over a year and 5 accounts carrying one account entry per payment; one party has 2,000
// open sales bills. The target is one frame (16 ms) for a page.
//
//   AccountBalances/0   the accounts with their balances (Repo::accounts: the accounts tab, every
//                       account drop-down).
//   PaymentsPage/0      the payments tab's first page of 50 for one month with the search "party 12"
//                       (MoneyQueries::paymentsPage).
//   PaymentsAmount/0    the same page searched by an amount as written, "1,2" (the grouped amount test).
//   PaymentsTotals/0    the count, total and per-mode totals of that month and search
//                       (MoneyQueries::paymentsTotals), read once per change of the list.
//   OpenBills/0         the open bills of the party with 2,000 of them (MoneyQueries::openBills, the
//                       payment form's bill list).
//   PaymentFormOpen/0   what the payment form reads and works out when it opens for that party: the
//                       party with its balance (Repo::party, for the amount it proposes), the account
//                       its mode goes to (Repo::accountForMode), the bills read, offered and a typed
//                       amount spread over them oldest first (openBillRows, BillAllocation::loadRows and
//                       setAmountText), and the account drop-down with every balance (Repo::accounts).
//                       Target: 16 ms and 2x the floor.
//   PaymentFormRetype/0 one typed payment amount re-spread over the 2,000 offered bills
//                       (BillAllocation::setAmountText while automatic). Target: 16 ms.
//   AccountFigures/0    one account with 50,000 transactions over two years: the account page's period
//                       figures for a financial year (opening with the year before folded in, money in,
//                       money out, closing, count), AccountQueries::figures. Target: 16 ms.
//   AccountFirstPage/0  that page's first 100 transactions of the year, newest first, each with its
//                       running balance worked back from the closing (AccountQueries::page). Target: 16 ms.
//   PaymentsTabOpen/0   what the payments tab reads when it opens on January: the count, total and
//                       per-mode totals and the first page of 50 (paymentsTotals + paymentsPage).
//   PaymentsTabKeystroke/0  the same after a search keystroke, "party 12". Target: 16 ms.
//   RecordPayment/0     a payment in from the party with 2,000 open bills, settling the next 50 of them, stored with
//                       Repo::recordPayment among the 60,000 payments: its receipt number, the payment, its
//                       account entry, the 50 allocations with each bill's paid amount summed anew, and the
//                       audit line, in one transaction. Target: 2x the floor.
//   DayClose/0          one day's cash-drawer figures (MoneyQueries::dayClose): the cash accounts' book
//                       balance before the day, the day's movements by kind, the previous day's close,
//                       the day's sales and their split by payment mode, the receipts by mode.
//                       Target: 16 ms.
// Argument 1 runs the floor: the same result by the best plain SQL written by hand, through sqlite3 on
// the same connection, database and indexes, reading every column of every row:
//   balances: each live account with the sum of its live entries (from the covering index);
//   page: one SELECT * of the month's matching payments, newest first, LIMIT 50 (the amount floor
//         groups the figures with printf's own thousands flag below a lakh, by hand above: this shop's
//         amounts stay below a crore);
//   totals: one GROUP BY mode over the month's matching payments;
//   open bills: the shown columns (id, type, number, sequence, date, due date, total, paid) of the
//         party's live, uncancelled sales with a balance, oldest first.
//   form open: four statements, prepared once: the party's row with its balance (the running total) and
//         points; the first live account of kind "cash", default first; the columns the bills show and
//         settle by (id, type, number, date, due date, total - paid) of the party's open sales, oldest
//         first, each row kept as the form ends with it (its texts, its balance in paise), then one pass
//         spreading the amount over them: each bill reached gets its amount and the text of its amount
//         field; and the balances floor;
//   payments tab: the page floor and the totals floor, one after the other;
//   day close: three statements: one of scalar sub-selects (the cash accounts' opening balances plus
//         their entries before the day, the previous day's count, the day's sales total), one grouping
//         the day's cash entries by kind, and one UNION ALL of the day's sales paid that day and the
//         day's receipts, each grouped by mode;
//   retype: that one pass alone over the 2,000 bills, rounding each remainder to paise.
//   record payment: the same rows written by statements prepared once, in one transaction: the highest
//         receipt number of the series read from the index of series numbers (the last entry of the
//         series, not a scan), the payment and its account entry, each of the 50 allocations with an
//         UPDATE summing the live allocations of its bill anew, and the audit line.
//   account figures: one SELECT summing the year's live rows (in, out, all) and counting them along
//         the date index, with the opening balance plus the rows before the year as a sub-select;
//   account page: one SELECT of the year's 100 newest rows, newest first, along the date index (the
//         running balance, one subtraction a row, is left out of the floor).
// The shop is set up as the application runs it: the lookup indexes and page cache of Db::tune.
#include "features/money/account_queries.h"
#include "features/money/bill_allocation.h"
#include "features/money/money_queries.h"
#include "rawsqlite.h"

#include "core/business.h"
#include "core/calc.h"
#include "core/db.h"
#include "core/money_records.h"
#include "core/party.h"
#include "data/repo.h"

#include <QDateTime>
#include <QStringList>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <stdexcept>
#include <vector>

namespace {

constexpr int partyCount = 5000;
constexpr int documentCount = 100000;
constexpr int paymentCount = 60000;
constexpr int openBillCount = 2000;
constexpr int pageSize = 50;

struct MoneyShop {
    MoneyShop()
    {
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
        db = Db::open(dir.filePath(QStringLiteral("bench.db")));
        repo = std::make_unique<Repo>(*db);
        bizId = repo->createBusiness(Business{.name = QStringLiteral("Big Shop")});
        static const char* const kinds[] = {"cash", "bank", "bank", "upi", "wallet"};
        static const char* const modes[] = {"cash", "upi", "card", "bank", "cheque", "wallet"};
        static const char* const docTypes[] = {"sale", "sale", "sale", "sale_return", "purchase", "purchase_return",
                                               "quotation", "challan"};
        db->tx([&] {
            db->exec(QStringLiteral("DELETE FROM accounts"));
            QStringList accounts;
            for (int i = 0; i < 5; ++i)
                accounts << db->insert(QStringLiteral("accounts"), {{QStringLiteral("business_id"), bizId},
                                                                   {QStringLiteral("name"), QStringLiteral("Account %1").arg(i)},
                                                                   {QStringLiteral("kind"), QString::fromLatin1(kinds[i])},
                                                                   {QStringLiteral("opening_balance"), 1000.0 * i},
                                                                   {QStringLiteral("is_default"), i == 0}},
                                       false);
            QStringList parties;
            for (int i = 0; i < partyCount; ++i)
                parties << db->insert(QStringLiteral("parties"), {{QStringLiteral("business_id"), bizId},
                                                                 {QStringLiteral("name"), QStringLiteral("Party %1 Traders").arg(i)},
                                                                 {QStringLiteral("type"), QStringLiteral("customer")}},
                                      false);
            partyId = parties[1234];
            for (int i = 0; i < documentCount; ++i) {
                const bool billOfParty = i < openBillCount;
                db->insert(QStringLiteral("documents"),
                           {{QStringLiteral("business_id"), bizId},
                            {QStringLiteral("type"), billOfParty ? QStringLiteral("sale") : QString::fromLatin1(docTypes[i % 8])},
                            {QStringLiteral("number"), QStringLiteral("D-%1").arg(i)},
                            {QStringLiteral("seq"), i + 1},
                            {QStringLiteral("date"), rawsqlite::yearDate(i)},
                            {QStringLiteral("party_id"), billOfParty ? partyId : parties[(i * 7) % partyCount]},
                            {QStringLiteral("total"), double(100 + i % 900)},
                            {QStringLiteral("paid"), billOfParty ? double(i % 50) : 0.0},
                            {QStringLiteral("status"), i % 50 ? QStringLiteral("open") : QStringLiteral("cancelled")}},
                           false);
            }
            for (int i = 0; i < paymentCount; ++i) {
                const bool in = i % 5 != 0;
                const double amount = double(50 + (i * 37) % 20000);
                const int party = (i * 13) % partyCount;
                const QString account = accounts[i % 5];
                const QString id = db->insert(
                    QStringLiteral("payments"),
                    {{QStringLiteral("business_id"), bizId},
                     {QStringLiteral("direction"), in ? QStringLiteral("in") : QStringLiteral("out")},
                     {QStringLiteral("number"), QStringLiteral("%1-%2").arg(in ? QLatin1StringView("RCPT") : QLatin1StringView("PAY")).arg(i + 1)},
                     {QStringLiteral("date"), rawsqlite::yearDate(i)},
                     {QStringLiteral("party_id"), parties[party]},
                     {QStringLiteral("party_name"), QStringLiteral("Party %1 Traders").arg(party)},
                     {QStringLiteral("amount"), amount},
                     {QStringLiteral("mode"), QString::fromLatin1(modes[(i / 12) % 6])},
                     {QStringLiteral("account_id"), account},
                     {QStringLiteral("reference"), i % 3 ? QVariant() : QVariant(QStringLiteral("UTR%1").arg(i))}},
                    false);
                db->insert(QStringLiteral("account_txns"),
                           {{QStringLiteral("business_id"), bizId},
                            {QStringLiteral("account_id"), account},
                            {QStringLiteral("date"), rawsqlite::yearDate(i)},
                            {QStringLiteral("amount"), in ? amount : -amount},
                            {QStringLiteral("kind"), in ? QStringLiteral("payment_in") : QStringLiteral("payment_out")},
                            {QStringLiteral("ref_id"), id}},
                           false);
            }
        });
        db->tune();
        db->query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }

    QTemporaryDir dir;
    std::unique_ptr<Db> db;
    std::unique_ptr<Repo> repo;
    QString bizId;
    QString partyId;
};

MoneyShop& shop()
{
    static MoneyShop s;
    return s;
}

// The payments tab's filter: payments in during January 2025, with a search.
money::PaymentFilter monthFilter(const QString& search)
{
    return {.direction = QStringLiteral("in"), .from = QDate(2025, 1, 1), .to = QDate(2025, 1, 31), .search = search};
}

template <class Call, class Floor>
void run(benchmark::State& state, Call call, Floor floor)
{
    rawsqlite::callOrFloor(state, shop(), call, floor);
}

long sqlRows(MoneyShop& s, const std::string& sql, const std::vector<QVariant>& values)
{
    return rawsqlite::readAll(s.db->raw(), sql, values);
}

// The live accounts with their balances, default first: the drop-down's read, by hand.
const char* const balancesSql =
    "SELECT a.*, a.opening_balance + (SELECT COALESCE(SUM(t.amount), 0) FROM account_txns t "
    "WHERE t.account_id = a.id AND t.deleted_at IS NULL) AS balance FROM accounts a "
    "WHERE a.business_id = ? AND a.deleted_at IS NULL ORDER BY a.is_default DESC, a.kind, a.name";

void AccountBalances(benchmark::State& state)
{
    run(
        state, [](MoneyShop& s) { return long(s.repo->accounts(s.bizId).size()); },
        [](MoneyShop& s) { return sqlRows(s, balancesSql, {s.bizId}); });
}

void PaymentsPage(benchmark::State& state)
{
    run(
        state,
        [](MoneyShop& s) {
            return long(money::MoneyQueries(*s.repo, s.bizId).paymentsPage(monthFilter(QStringLiteral("party 12")), 0, pageSize).size());
        },
        [](MoneyShop& s) {
            return sqlRows(s,
                           "SELECT * FROM payments WHERE business_id = ? AND direction = 'in' AND deleted_at IS NULL "
                           "AND date >= '2025-01-01' AND date <= '2025-01-31' AND (party_name LIKE '%party 12%' "
                           "OR number LIKE '%party 12%' OR reference LIKE '%party 12%' OR note LIKE '%party 12%') "
                           "ORDER BY date DESC, created_at DESC LIMIT 50",
                           {s.bizId});
        });
}

void PaymentsAmount(benchmark::State& state)
{
    run(
        state,
        [](MoneyShop& s) {
            return long(money::MoneyQueries(*s.repo, s.bizId).paymentsPage(monthFilter(QStringLiteral("1,2")), 0, pageSize).size());
        },
        [](MoneyShop& s) {
            return sqlRows(s,
                           "SELECT * FROM payments WHERE business_id = ? AND direction = 'in' AND deleted_at IS NULL "
                           "AND date >= '2025-01-01' AND date <= '2025-01-31' AND (party_name LIKE '%1,2%' "
                           "OR number LIKE '%1,2%' OR reference LIKE '%1,2%' OR note LIKE '%1,2%' "
                           "OR (printf('%.2f', amount) LIKE '%12%' AND CASE WHEN amount < 100000 "
                           "THEN printf('%,d', CAST(amount AS INTEGER)) ELSE printf('%d,%02d,%03d', "
                           "CAST(amount AS INTEGER) / 100000, CAST(amount AS INTEGER) / 1000 % 100, "
                           "CAST(amount AS INTEGER) % 1000) END || substr(printf('%.2f', amount), -3) LIKE '%1,2%')) "
                           "ORDER BY date DESC, created_at DESC LIMIT 50",
                           {s.bizId});
        });
}

void PaymentsTotals(benchmark::State& state)
{
    run(
        state,
        [](MoneyShop& s) {
            return long(money::MoneyQueries(*s.repo, s.bizId).paymentsTotals(monthFilter(QStringLiteral("party 12"))).byMode.size());
        },
        [](MoneyShop& s) {
            return sqlRows(s,
                           "SELECT mode, COUNT(*), SUM(amount), MAX(date || created_at) AS newest FROM payments "
                           "WHERE business_id = ? AND direction = 'in' AND deleted_at IS NULL "
                           "AND date >= '2025-01-01' AND date <= '2025-01-31' AND (party_name LIKE '%party 12%' "
                           "OR number LIKE '%party 12%' OR reference LIKE '%party 12%' OR note LIKE '%party 12%') "
                           "GROUP BY mode ORDER BY newest DESC",
                           {s.bizId});
        });
}

void OpenBills(benchmark::State& state)
{
    run(
        state, [](MoneyShop& s) {
            return long(money::MoneyQueries(*s.repo, s.bizId).openBills(s.partyId, QStringLiteral("in")).size());
        },
        [](MoneyShop& s) {
            return sqlRows(s,
                           "SELECT id, type, number, seq, date, due_date, total, paid FROM documents "
                           "WHERE party_id = ? AND deleted_at IS NULL AND status <> 'cancelled' "
                           "AND type IN ('sale', 'purchase_return') AND total - paid > 0.009 ORDER BY date, seq",
                           {s.partyId});
        });
}

// The amount typed into the form: about half of what the party's 2,000 bills owe.
const QString typedAmount = QStringLiteral("500000");

// A bill as the form ends with it: what its row shows and what the payment settles on it.
struct ShownBill {
    std::string id{};
    std::string number{};
    bool sale = true;
    std::string date{};
    std::string dueDate{};
    double balance = 0;
    double amount = 0;
    std::string text{}; // the amount field: two decimals, a final ".00" cut off, empty when nothing is taken
};

double paise(double amount)
{
    return std::round(amount * 100) / 100;
}

// The floor's spread: the amount over the bills in order, each remainder rounded to paise, each bill
// the money reaches given its amount and the field's text; returns the bills reached.
long spread(std::vector<ShownBill>& bills, double amount)
{
    long reached = 0;
    double remaining = amount;
    for (ShownBill& bill : bills) {
        const double take = remaining <= 0.009 ? 0 : std::min(bill.balance, remaining);
        bill.amount = paise(take);
        if (bill.amount > 0.009) {
            char text[32];
            const auto end = std::to_chars(text, text + sizeof text, bill.amount, std::chars_format::fixed, 2).ptr;
            const bool whole = end[-1] == '0' && end[-2] == '0';
            bill.text.assign(text, whole ? end - 3 : end);
            ++reached;
        } else {
            bill.text.clear();
        }
        remaining = paise(remaining - take);
    }
    return reached;
}

// The floor of the form's opening: its statements, prepared once: the party, the account of the mode,
// the bills (each row kept as the form shows it, then the spread), and the accounts' balances.
class FormOpenFloor {
public:
    explicit FormOpenFloor(sqlite3* db)
        : db_(db),
          party_(db, "SELECT p.*, p.opening_balance + COALESCE((SELECT micros FROM party_totals "
                     "WHERE party_id = p.id), 0) / 1000000.0 AS balance, (SELECT COALESCE(SUM(points), 0) "
                     "FROM loyalty_txns WHERE business_id = p.business_id AND party_id = p.id "
                     "AND deleted_at IS NULL) AS points FROM parties p WHERE p.id = ?"),
          account_(db, "SELECT id FROM accounts WHERE business_id = ? AND deleted_at IS NULL AND kind = 'cash' "
                       "ORDER BY is_default DESC, name LIMIT 1"),
          balances_(db, balancesSql)
    {
        rawsqlite::check(db, sqlite3_prepare_v3(db,
                                                "SELECT id, type = 'sale', number, date, due_date, total - paid "
                                                "FROM documents WHERE party_id = ? AND deleted_at IS NULL "
                                                "AND status <> 'cancelled' AND type IN ('sale', 'purchase_return') "
                                                "AND total - paid > 0.009 ORDER BY date, seq",
                                                -1, SQLITE_PREPARE_PERSISTENT, &st_, nullptr));
    }
    ~FormOpenFloor() { sqlite3_finalize(st_); }
    FormOpenFloor(const FormOpenFloor&) = delete;
    FormOpenFloor& operator=(const FormOpenFloor&) = delete;

    long run(const QString& bizId, const QString& partyId, double amount)
    {
        long rows = party_.run({partyId}) + account_.run({bizId});
        rawsqlite::bind(db_, st_, 1, partyId);
        std::vector<ShownBill> bills;
        const auto text = [this](int column) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, column));
            return p ? std::string(p, std::size_t(sqlite3_column_bytes(st_, column))) : std::string();
        };
        int rc;
        while ((rc = sqlite3_step(st_)) == SQLITE_ROW)
            bills.push_back(ShownBill{.id = text(0), .number = text(2), .sale = sqlite3_column_int(st_, 1) != 0,
                                      .date = text(3), .dueDate = text(4), .balance = paise(sqlite3_column_double(st_, 5))});
        rawsqlite::check(db_, rc, SQLITE_DONE);
        sqlite3_reset(st_);
        rows += spread(bills, amount);
        return rows + balances_.run({bizId});
    }

private:
    sqlite3* db_;
    rawsqlite::Prepared party_;
    rawsqlite::Prepared account_;
    rawsqlite::Prepared balances_;
    sqlite3_stmt* st_ = nullptr;
};

void PaymentFormOpen(benchmark::State& state)
{
    run(
        state,
        [](MoneyShop& s) {
            const std::optional<Party> party = s.repo->party(s.partyId);
            const std::optional<QString> account = s.repo->accountForMode(s.bizId, QStringLiteral("cash"));
            money::BillAllocation allocation;
            allocation.loadRows(money::MoneyQueries(*s.repo, s.bizId).openBillRows(s.partyId, QStringLiteral("in")), {},
                                {}, false);
            allocation.setAmountText(typedAmount);
            const QList<Account> accounts = s.repo->accounts(s.bizId);
            return long(party.has_value()) + long(account.has_value()) + long(allocation.allocations().size())
                   + long(accounts.size());
        },
        [](MoneyShop& s) {
            static FormOpenFloor floor(s.db->raw());
            return floor.run(s.bizId, s.partyId, typedAmount.toDouble());
        });
}

void PaymentFormRetype(benchmark::State& state)
{
    MoneyShop& s = shop();
    money::BillAllocation allocation;
    allocation.loadRows(money::MoneyQueries(*s.repo, s.bizId).openBillRows(s.partyId, QStringLiteral("in")), {}, {},
                        false);
    const QString amounts[] = {typedAmount, QStringLiteral("500001")};
    int turn = 0;
    if (state.range(0) == 1) {
        std::vector<ShownBill> bills;
        for (const auto& row : allocation.rows())
            bills.push_back(ShownBill{.balance = row.balance});
        for (auto _ : state)
            benchmark::DoNotOptimize(spread(bills, amounts[++turn % 2].toDouble()));
    } else {
        for (auto _ : state) {
            allocation.setAmountText(amounts[++turn % 2]);
            benchmark::DoNotOptimize(allocation.allocated());
        }
    }
    state.counters["rows"] = double(allocation.rows().size());
}

long tabTotalsFloor(MoneyShop& s, const char* search)
{
    const std::string like = std::string("%") + search + "%";
    return sqlRows(s,
                   "SELECT mode, COUNT(*), SUM(amount), MAX(date || created_at) AS newest FROM payments "
                   "WHERE business_id = ? AND direction = 'in' AND deleted_at IS NULL "
                   "AND date >= '2025-01-01' AND date <= '2025-01-31' AND (?2 = '%%' OR party_name LIKE ?2 "
                   "OR number LIKE ?2 OR reference LIKE ?2 OR note LIKE ?2) GROUP BY mode ORDER BY newest DESC",
                   {s.bizId, QString::fromStdString(like)});
}

long tabPageFloor(MoneyShop& s, const char* search)
{
    const std::string like = std::string("%") + search + "%";
    return sqlRows(s,
                   "SELECT * FROM payments WHERE business_id = ? AND direction = 'in' AND deleted_at IS NULL "
                   "AND date >= '2025-01-01' AND date <= '2025-01-31' AND (?2 = '%%' OR party_name LIKE ?2 "
                   "OR number LIKE ?2 OR reference LIKE ?2 OR note LIKE ?2) "
                   "ORDER BY date DESC, created_at DESC LIMIT 50",
                   {s.bizId, QString::fromStdString(like)});
}

// What the tab reads for a filter: the figures, then the first page.
long tabRead(MoneyShop& s, const QString& search)
{
    money::MoneyQueries q(*s.repo, s.bizId);
    const money::PaymentTotals totals = q.paymentsTotals(monthFilter(search));
    return long(q.paymentsPage(monthFilter(search), 0, pageSize).size() + totals.byMode.size());
}

void PaymentsTabOpen(benchmark::State& state)
{
    run(state, [](MoneyShop& s) { return tabRead(s, QString()); },
        [](MoneyShop& s) { return tabTotalsFloor(s, "") + tabPageFloor(s, ""); });
}

void PaymentsTabKeystroke(benchmark::State& state)
{
    run(state, [](MoneyShop& s) { return tabRead(s, QStringLiteral("party 12")); },
        [](MoneyShop& s) { return tabTotalsFloor(s, "party 12") + tabPageFloor(s, "party 12"); });
}

// The receipt series' numbers as the index of series numbers holds them: the part up to the first
// hyphen, and the digits after it as an integer (none for a number of another form).
const char* const seriesKey = "substr(number, 1, instr(number, '-'))";
const char* const seriesNumber =
    "CASE WHEN substr(number, instr(number, '-') + 1) GLOB '[0-9]*' AND substr(number, instr(number, '-') + 1) "
    "NOT GLOB '*[^0-9]*' AND length(number) - instr(number, '-') < 16 "
    "THEN CAST(substr(number, instr(number, '-') + 1) AS INTEGER) END";

constexpr int settledBills = 50;

// The next 50 of the party's bills, each settled by one paisa so that it stays open: round the 2,000 in
// turn, so that a bill's allocations (which the bill's paid amount sums) grow alike for call and floor.
Allocations fiftyBills(MoneyShop& s)
{
    static const QStringList bills = [&] {
        QStringList out;
        for (const Row& r : s.db->query(QStringLiteral("SELECT id FROM documents WHERE party_id = ? AND type = 'sale' "
                                                       "AND deleted_at IS NULL AND status != 'cancelled' ORDER BY date, seq"),
                                        {s.partyId}))
            out << r.value(u"id").toString();
        return out;
    }();
    static qsizetype next = 0;
    Allocations parts;
    for (int i = 0; i < settledBills; ++i)
        parts.emplace_back(bills[next++ % bills.size()], 0.01);
    return parts;
}

Payment receipt(MoneyShop& s)
{
    static const QString account = s.repo->accountForMode(s.bizId, QStringLiteral("cash")).value_or(QString());
    return Payment{.businessId = s.bizId, .direction = QStringLiteral("in"), .date = QDateTime(QDate(2025, 1, 16), QTime(10, 0)),
                   .partyId = s.partyId, .partyName = QStringLiteral("Party 1234 Traders"), .amount = 0.5,
                   .mode = QStringLiteral("cash"), .accountId = account};
}

// The floor's statements, prepared once on the shop's connection.
struct PaymentWriter {
    explicit PaymentWriter(sqlite3* raw) : db(raw)
    {
        const auto prepare = [&](const std::string& sql) {
            sqlite3_stmt* st = nullptr;
            rawsqlite::check(db, sqlite3_prepare_v3(db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &st, nullptr));
            return st;
        };
        begin = prepare("BEGIN IMMEDIATE");
        commit = prepare("COMMIT");
        highest = prepare(std::string("SELECT MAX(") + seriesNumber + ") FROM payments WHERE business_id = ? AND "
                          + seriesKey + " = 'RCPT-'");
        payment = prepare("INSERT INTO payments (business_id, direction, number, date, party_id, party_name, amount, "
                          "mode, account_id, reference, note, doc_id, cheque_id, id, created_at, updated_at) "
                          "VALUES (?, 'in', ?, ?, ?, ?, ?, 'cash', ?, NULL, NULL, NULL, NULL, ?, ?, ?)");
        txn = prepare("INSERT INTO account_txns (business_id, account_id, date, amount, kind, ref_id, note, id, "
                      "created_at, updated_at) VALUES (?, ?, ?, ?, 'payment_in', ?, ?, ?, ?, ?)");
        allocation = prepare("INSERT INTO payment_allocations (payment_id, document_id, amount, id, created_at, "
                             "updated_at) VALUES (?, ?, ?, ?, ?, ?)");
        paid = prepare("UPDATE documents SET paid = (SELECT ROUND(TOTAL(a.amount), 2) FROM payment_allocations a "
                       "JOIN payments p ON p.id = a.payment_id WHERE a.document_id = ?1 "
                       "AND a.deleted_at IS NULL AND p.deleted_at IS NULL) WHERE id = ?1");
        audit = prepare("INSERT INTO audit_log (business_id, entity, entity_id, action, summary, id, created_at, "
                        "updated_at) VALUES (?, 'payment', ?, 'create', ?, ?, ?, ?)");
    }
    ~PaymentWriter()
    {
        for (sqlite3_stmt* st : {begin, commit, highest, payment, txn, allocation, paid, audit})
            sqlite3_finalize(st);
    }

    void run(sqlite3_stmt* st, const std::vector<QVariant>& values = {})
    {
        for (std::size_t i = 0; i < values.size(); ++i)
            rawsqlite::bind(db, st, int(i + 1), values[i]);
        while (sqlite3_step(st) == SQLITE_ROW) {
        }
        rawsqlite::check(db, sqlite3_reset(st));
    }

    long write(const Payment& p, const Allocations& parts)
    {
        run(begin);
        rawsqlite::bind(db, highest, 1, p.businessId);
        rawsqlite::check(db, sqlite3_step(highest), SQLITE_ROW);
        const qint64 n = sqlite3_column_int64(highest, 0) + 1;
        sqlite3_reset(highest);
        const QString id = db::newId(), now = db::nowIso(), day = calc::ymd(p.date.date());
        run(payment, {p.businessId, QStringLiteral("RCPT-%1").arg(n), day, *p.partyId, *p.partyName, p.amount,
                      *p.accountId, id, now, now});
        run(txn, {p.businessId, *p.accountId, day, p.amount, id, *p.partyName, db::newId(), now, now});
        for (const auto& [docId, amount] : parts) {
            run(allocation, {id, docId, amount, db::newId(), now, now});
            run(paid, {docId});
        }
        const QString summary = QStringLiteral("Received ") + calc::inr(p.amount) + u' ' + *p.partyName;
        run(audit, {p.businessId, id, summary, db::newId(), now, now});
        run(commit);
        return long(n);
    }

    sqlite3* db;
    sqlite3_stmt *begin, *commit, *highest, *payment, *txn, *allocation, *paid, *audit;
};

void RecordPayment(benchmark::State& state)
{
    MoneyShop& m = shop();
    // The index the floor reads its number from; the application makes its own when it has one.
    m.db->exec(QStringLiteral("CREATE INDEX IF NOT EXISTS idx_pay_series ON payments(business_id, %1, %2)")
                   .arg(QString::fromLatin1(seriesKey), QString::fromLatin1(seriesNumber)));
    static PaymentWriter writer(m.db->raw());
    run(
        state,
        [&](MoneyShop& s) {
            Payment p = receipt(s);
            s.repo->recordPayment(p, fiftyBills(s));
            return long(p.number->mid(5).toLong());
        },
        [&](MoneyShop& s) { return writer.write(receipt(s), fiftyBills(s)); });
    state.counters["allocations"] = double(settledBills);
}

// A day in the middle of the shop's year: about 180 payments, their account entries and 300 documents.
const QDate closeDay(2025, 1, 15);

void DayClose(benchmark::State& state)
{
    run(
        state,
        [](MoneyShop& s) { return long(money::MoneyQueries(*s.repo, s.bizId).dayClose(closeDay).modes.size()); },
        [](MoneyShop& s) {
            const QString d = closeDay.toString(Qt::ISODate);
            const QString before = closeDay.addDays(-1).toString(Qt::ISODate);
            const char* cash = "SELECT id FROM accounts WHERE business_id = ?1 AND deleted_at IS NULL "
                               "AND (kind IS NULL OR kind = '' OR kind = 'cash')";
            long rows = sqlRows(s,
                                std::string("SELECT (SELECT COALESCE(SUM(opening_balance), 0) FROM accounts WHERE id IN (") + cash
                                    + ")) + (SELECT COALESCE(SUM(amount), 0) FROM account_txns WHERE account_id IN (" + cash
                                    + ") AND deleted_at IS NULL AND date < ?2), (SELECT counted_cash FROM day_closes "
                                      "WHERE business_id = ?1 AND date = ?3 AND deleted_at IS NULL ORDER BY created_at DESC "
                                      "LIMIT 1), (SELECT COALESCE(SUM(total), 0) FROM documents WHERE business_id = ?1 "
                                      "AND date = ?2 AND type = 'sale' AND status != 'cancelled' AND deleted_at IS NULL)",
                                {s.bizId, d, before});
            rows += sqlRows(s,
                            std::string("SELECT kind, SUM(MAX(amount, 0)), SUM(MAX(-amount, 0)) FROM account_txns "
                                        "WHERE account_id IN (") + cash + ") AND deleted_at IS NULL AND date = ?2 GROUP BY kind",
                            {s.bizId, d});
            rows += sqlRows(s,
                            "SELECT 's', COALESCE(p.mode, 'cash'), SUM(a.amount) FROM documents d "
                            "JOIN payment_allocations a ON a.document_id = d.id AND a.deleted_at IS NULL "
                            "JOIN payments p ON p.id = a.payment_id AND p.deleted_at IS NULL AND p.date = ?2 "
                            "WHERE d.business_id = ?1 AND d.date = ?2 AND d.type = 'sale' AND d.status != 'cancelled' "
                            "AND d.deleted_at IS NULL GROUP BY 2 UNION ALL SELECT 'r', COALESCE(mode, 'cash'), SUM(amount) "
                            "FROM payments WHERE business_id = ?1 AND direction = 'in' AND date = ?2 AND deleted_at IS NULL "
                            "GROUP BY 2",
                            {s.bizId, d});
            return rows;
        });
}

} // namespace

// One account with 50,000 transactions, about 68 a day over two financial years, of every kind.
struct BigAccount {
    BigAccount()
    {
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
        db = Db::open(dir.filePath(QStringLiteral("account.db")));
        repo = std::make_unique<Repo>(*db);
        bizId = repo->createBusiness(Business{.name = QStringLiteral("Big Shop")});
        accountId = repo->accounts(bizId).front().id;
        static const char* const kinds[] = {"payment_in", "payment_out", "expense", "income", "transfer", "adjust"};
        db->tx([&] {
            const QDate first(2023, 4, 1);
            for (int i = 0; i < txnCount; ++i) {
                const bool in = i % 3 != 1;
                db->insert(QStringLiteral("account_txns"),
                           {{QStringLiteral("business_id"), bizId},
                            {QStringLiteral("account_id"), accountId},
                            {QStringLiteral("date"), calc::ymd(first.addDays(i * 731 / txnCount))},
                            {QStringLiteral("amount"), (in ? 1 : -1) * double(10 + (i * 37) % 5000) / 4},
                            {QStringLiteral("kind"), QString::fromLatin1(kinds[i % 6])},
                            {QStringLiteral("ref_id"), i % 6 == 5 ? QVariant() : QVariant(QStringLiteral("ref%1").arg(i))},
                            {QStringLiteral("note"), QStringLiteral("Party %1").arg(i % 700)}},
                           false);
            }
        });
        db->tune();
        db->query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    }

    static constexpr int txnCount = 50000;
    const DateRange year = DateRange::custom(QDate(2024, 4, 1), QDate(2025, 3, 31));
    QTemporaryDir dir;
    std::unique_ptr<Db> db;
    std::unique_ptr<Repo> repo;
    QString bizId;
    QString accountId;
};

BigAccount& bigAccount()
{
    static BigAccount s;
    return s;
}

template <class Call, class Floor>
void runAccount(benchmark::State& state, Call call, Floor floor)
{
    BigAccount& s = bigAccount();
    call(s);
    long rows = 0;
    if (state.range(0) == 1) {
        rows = floor(s);
        for (auto _ : state)
            benchmark::DoNotOptimize(floor(s));
    } else {
        for (auto _ : state)
            rows = call(s);
    }
    state.counters["rows"] = double(rows);
}

void AccountFigures(benchmark::State& state)
{
    runAccount(
        state,
        [](BigAccount& s) {
            return long(money::AccountQueries(*s.repo, s.bizId).figures(s.accountId, s.year).count);
        },
        [](BigAccount& s) {
            return long(rawsqlite::readAll(
                s.db->raw(),
                "SELECT (SELECT opening_balance FROM accounts WHERE id = ?3) + (SELECT TOTAL(amount) FROM "
                "account_txns WHERE account_id = ?3 AND deleted_at IS NULL AND date < ?1), "
                "TOTAL(CASE WHEN amount > 0 THEN amount END), TOTAL(CASE WHEN amount < 0 THEN amount END), "
                "TOTAL(amount), COUNT(*) FROM account_txns "
                "WHERE account_id = ?3 AND deleted_at IS NULL AND date >= ?1 AND date <= ?2",
                {QStringLiteral("2024-04-01"), QStringLiteral("2025-03-31"), s.accountId}));
        });
}

void AccountFirstPage(benchmark::State& state)
{
    static const money::AccountFigures figures =
        money::AccountQueries(*bigAccount().repo, bigAccount().bizId).figures(bigAccount().accountId, bigAccount().year);
    runAccount(
        state,
        [](BigAccount& s) {
            return long(money::AccountQueries(*s.repo, s.bizId).page(s.accountId, s.year, figures, 0, 100).size());
        },
        [](BigAccount& s) {
            return long(rawsqlite::readAll(s.db->raw(),
                                           "SELECT id, date, amount, kind, ref_id, note FROM account_txns "
                                           "WHERE account_id = ? AND deleted_at IS NULL AND date >= ? AND date <= ? "
                                           "ORDER BY date DESC, created_at DESC LIMIT 100",
                                           {s.accountId, QStringLiteral("2024-04-01"), QStringLiteral("2025-03-31")}));
        });
}

BENCHMARK(AccountBalances)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PaymentsPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PaymentsAmount)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PaymentsTotals)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenBills)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PaymentFormOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PaymentsTabOpen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PaymentsTabKeystroke)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(DayClose)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RecordPayment)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(PaymentFormRetype)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(AccountFigures)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(AccountFirstPage)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
