/*
 * Seeds the GST benchmark shop through Db and builds the plain-sqlite floor of the GST book over
 * it. The Shop constructor either reopens a kept file and only reads its business id, or creates a
 * business in state 27. In the second case it inserts parties, items, sale invoices with taxed
 * lines and expenses in one transaction, then truncates the write-ahead log. bookFloorStatements
 * prepares three statements bound to the business and the date range. runBookFloor adds the
 * caller's statements, steps them all each iteration and finalizes every one of them at the end.
 */
#include "gstshop.h"

#include "core/business.h"
#include "core/calc.h"
#include "rawsqlite.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QFileInfo>
#include <QStringList>

#include <stdexcept>
#include <string>

namespace gstshop {

namespace {

constexpr int partyCount = 5000;
constexpr int itemCount = 2000;
// Each invoice gets exactly three lines; the third (k == 2) is the one sold in kgs.
constexpr int linesPerInvoice = 3;
constexpr int expenseCount = 1000;

// A GSTIN of the state with a right check character.
QString gstinFor(const QString& state, int n)
{
    static const QString alphabet = QStringLiteral("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    // The body is the two-digit state, "AAAPA", four digits of n % 10000 and "A1Z": fourteen
    // characters, so n from 0 to 9999 give distinct numbers.
    const QString body = state + QStringLiteral("AAAPA%1A1Z").arg(n % 10000, 4, 10, QLatin1Char('0'));
    int sum = 0;
    for (int i = 0; i < body.size(); ++i) {
        // Characters at odd positions weigh double, and p / 36 + p % 36 folds the product back
        // into base 36. For state "27" and n = 1, the sum is 138 and 138 % 36 = 30, so the check
        // character is alphabet[6], '6'.
        const int p = int(alphabet.indexOf(body[i])) * (i % 2 ? 2 : 1);
        sum += p / 36 + p % 36;
    }
    // The outer % 36 maps a sum divisible by 36 to '0' rather than past the alphabet.
    return body + alphabet[(36 - sum % 36) % 36];
}

} // namespace

Shop::Shop(int invoiceCount, const QDate& first, const QDate& last)
{
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder");
    const QString kept = qEnvironmentVariable("KESTRUNE_BENCH_SHOP");
    // A kept file that already exists counts as seeded: invoiceCount, first and last are then
    // ignored. A named file that is missing is created and seeded in place.
    const bool reuse = !kept.isEmpty() && QFileInfo::exists(kept);
    db = Db::open(kept.isEmpty() ? dir.filePath(QStringLiteral("kestrune.db")) : kept);
    repo = std::make_unique<Repo>(*db);
    if (reuse) {
        // The seeding below creates a single business, so the first row is that one.
        bizId = db->scalar(QStringLiteral("SELECT id FROM businesses")).toString();
        return;
    }
    // State 27 is the shop's own state; invoices compare each party's state to "27" to decide
    // inter-state.
    bizId = repo->createBusiness(Business{.name = QStringLiteral("Year Traders"),
                                          .gstin = gstinFor(QStringLiteral("27"), 1),
                                          .stateCode = QStringLiteral("27")});
    // Three of every five parties are in 27, and two in five are in 29 or 07, so those invoices
    // are inter-state.
    static const char* const states[] = {"27", "27", "27", "29", "07"};
    static const double rates[] = {0, 5, 12, 18, 28, 18, 5, 18};
    db->tx([&] {
        QStringList parties, gstins, partyStates, items;
        for (int i = 0; i < partyCount; ++i) {
            const QString state = QString::fromLatin1(states[i % 5]);
            // Only every third party is registered; the others store null, not an empty string.
            const QString gstin = i % 3 == 0 ? gstinFor(state, i) : QString();
            gstins << gstin;
            partyStates << state;
            parties << db->insert(QStringLiteral("parties"),
                                  {{QStringLiteral("business_id"), bizId},
                                   {QStringLiteral("name"), QStringLiteral("Party %1").arg(i)},
                                   {QStringLiteral("gstin"), gstin.isEmpty() ? QVariant() : QVariant(gstin)},
                                   {QStringLiteral("state_code"), state}},
                                  false);
        }
        for (int i = 0; i < itemCount; ++i)
            items << db->insert(QStringLiteral("items"),
                                {{QStringLiteral("business_id"), bizId},
                                 {QStringLiteral("name"), QStringLiteral("Item %1").arg(i)},
                                 {QStringLiteral("type"), i % 10 ? QStringLiteral("product") : QStringLiteral("service")},
                                 {QStringLiteral("hsn"), QString::number(1000 + i % 300)},
                                 {QStringLiteral("tax_rate"), rates[i % 8]}},
                                false);
        // Inclusive count: 1 April 2024 to 31 March 2025 gives 365 days.
        const int days = int(first.daysTo(last)) + 1;
        for (int i = 0; i < invoiceCount; ++i) {
            // The product is taken in 64 bits so it cannot overflow int. With 36,500 invoices over
            // 365 days, invoice i falls on day i / 100. Since i < invoiceCount, the offset stays
            // below days, and no date passes last.
            const QDate date = first.addDays(qint64(i) * days / invoiceCount);
            const int party = (i * 7) % partyCount;
            const bool inter = partyStates[party] != u"27";
            const QString number = QStringLiteral("INV-%1").arg(i + 1);
            double taxable = 0, cgst = 0, sgst = 0, igst = 0;
            // The header goes in first, with no totals, because its lines need its id; the totals
            // are written once the lines are summed. Every tenth invoice carries the freight
            // charge, but the totals sum the lines alone.
            const QString id = db->insert(QStringLiteral("documents"),
                                          {{QStringLiteral("business_id"), bizId},
                                           {QStringLiteral("type"), QStringLiteral("sale")},
                                           {QStringLiteral("prefix"), QStringLiteral("INV")},
                                           {QStringLiteral("seq"), i + 1},
                                           {QStringLiteral("number"), number},
                                           {QStringLiteral("fy"), QStringLiteral("2024-25")},
                                           {QStringLiteral("date"), calc::ymd(date)},
                                           {QStringLiteral("party_id"), parties[party]},
                                           {QStringLiteral("party_name"), QStringLiteral("Party %1").arg(party)},
                                           {QStringLiteral("party_gstin"), gstins[party].isEmpty() ? QVariant() : QVariant(gstins[party])},
                                           {QStringLiteral("place_of_supply"), partyStates[party]},
                                           {QStringLiteral("is_igst"), inter},
                                           {QStringLiteral("charges"), i % 10 ? QStringLiteral("[]")
                                                                              : QStringLiteral(R"([{"name":"Freight","amount":50.0,"tax_rate":18.0}])")},
                                           {QStringLiteral("status"), i % 50 ? QStringLiteral("open") : QStringLiteral("cancelled")}},
                                          false);
            for (int k = 0; k < linesPerInvoice; ++k) {
                // Invoice 0 takes items 0, 101 and 202.
                const int item = (i * 3 + k * 101) % itemCount;
                const double rate = rates[item % 8];
                // Every 97th invoice is a large one, over the limit of B2CL.
                const double value = calc::round2((100 + (i * 37 + k * 11) % 5000) * (i % 97 ? 1 : 40));
                const TaxSplit split = calc::gstOn(inter, rate, value);
                const double tax = split.sum();
                // The invoice sums add the unrounded splits; only the grand total is rounded, at
                // the update below.
                taxable += value;
                cgst += split.cgst;
                sgst += split.sgst;
                igst += split.igst;
                // Rate, gross and taxable all hold the whole line value while qty runs 1 to 3, so
                // line amounts are not qty times rate.
                db->insert(QStringLiteral("document_lines"),
                           {{QStringLiteral("document_id"), id},
                            {QStringLiteral("item_id"), items[item]},
                            {QStringLiteral("name"), QStringLiteral("Item %1").arg(item)},
                            {QStringLiteral("hsn"), QString::number(1000 + item % 300)},
                            {QStringLiteral("qty"), 1.0 + k},
                            {QStringLiteral("unit"), k == 2 ? QStringLiteral("kgs") : QStringLiteral("PCS")},
                            {QStringLiteral("rate"), value},
                            {QStringLiteral("tax_rate"), rate},
                            {QStringLiteral("gross"), value},
                            {QStringLiteral("taxable"), value},
                            {QStringLiteral("cgst"), split.cgst},
                            {QStringLiteral("sgst"), split.sgst},
                            {QStringLiteral("igst"), split.igst},
                            {QStringLiteral("total"), calc::round2(value + tax)},
                            {QStringLiteral("sort"), k}},
                           false);
            }
            db->exec(QStringLiteral("UPDATE documents SET taxable = ?, cgst = ?, sgst = ?, igst = ?, total = ? WHERE id = ?"),
                     {taxable, cgst, sgst, igst, calc::round2(taxable + cgst + sgst + igst), id});
        }
        for (int i = 0; i < expenseCount; ++i)
            db->insert(QStringLiteral("expenses"),
                       {{QStringLiteral("business_id"), bizId},
                        {QStringLiteral("date"), calc::ymd(first.addDays(i % days))},
                        {QStringLiteral("amount"), 1180.0},
                        {QStringLiteral("tax_rate"), 18.0},
                        {QStringLiteral("tax_amount"), 180.0},
                        {QStringLiteral("is_igst"), i % 4 == 0}},
                       false);
    });
    // Reached only after fresh seeding, so a reused file is left as found.
    db->query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

std::vector<sqlite3_stmt*> bookFloorStatements(const Shop& shop, const QDate& first, const QDate& last)
{
    sqlite3* db = shop.db->raw();
    // Documents and lines share this one filter; its numbered parameters let the same three
    // bindings serve all three statements. Dates are compared as text.
    const std::string filter =
        "d.business_id = ?1 AND d.deleted_at IS NULL AND d.status NOT IN ('cancelled', 'draft') "
        "AND d.type IN ('sale', 'sale_return', 'purchase', 'purchase_return') AND d.date >= ?2 AND d.date <= ?3";
    const std::string sqls[] = {
        "SELECT d.id, d.type, d.number, d.date, d.party_id, d.party_name, d.party_gstin, d.place_of_supply, "
        "d.is_igst, d.total, d.charges, d.ref_doc_id, d.extra FROM documents d WHERE " + filter + " ORDER BY d.date, d.seq",
        "SELECT l.document_id, l.item_id, l.name, l.hsn, l.qty, l.unit, l.price_incl_tax, l.tax_rate, l.cess_rate, "
        "l.gross, l.taxable, l.cgst, l.sgst, l.igst, l.cess FROM document_lines l JOIN documents d "
        "ON d.id = l.document_id WHERE " + filter + " AND l.deleted_at IS NULL",
        "SELECT amount, tax_rate, tax_amount, is_igst FROM expenses WHERE business_id = ?1 AND deleted_at IS NULL "
        "AND is_income = 0 AND date >= ?2 AND date <= ?3",
    };
    std::vector<sqlite3_stmt*> statements;
    for (const std::string& sql : sqls) {
        sqlite3_stmt* st = nullptr;
        // Prepared once and bound here; stepping resets each statement without clearing its
        // bindings, so every run reads the same range.
        rawsqlite::check(db, sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr));
        rawsqlite::bind(db, st, 1, shop.bizId);
        rawsqlite::bind(db, st, 2, calc::ymd(first));
        rawsqlite::bind(db, st, 3, calc::ymd(last));
        statements.push_back(st);
    }
    return statements;
}

void runBookFloor(benchmark::State& state, const Shop& shop, const QDate& first, const QDate& last,
                  const std::vector<sqlite3_stmt*>& more)
{
    sqlite3* db = shop.db->raw();
    std::vector<sqlite3_stmt*> statements = bookFloorStatements(shop, first, last);
    // The caller's statements join the floor's and are finalized below with them, so the caller
    // must not finalize them again.
    statements.insert(statements.end(), more.begin(), more.end());
    long rows = 0;
    for (auto _ : state) {
        // Reset on each pass, so the counter reports the rows of one pass, not the total of all
        // iterations.
        rows = 0;
        for (sqlite3_stmt* st : statements)
            rows += rawsqlite::stepAll(db, st);
    }
    for (sqlite3_stmt* st : statements)
        sqlite3_finalize(st);
    state.counters["rows"] = double(rows);
}

} // namespace gstshop
