// The two financial statements: profit and loss over a period, and a simple balance sheet as of today.
// Sales count without GST and at the cost stored on each bill when it was saved.
#include "features/reports/report_families.h"
#include "features/reports/report_kit.h"

#include "core/business.h"
#include "core/calc.h"
#include "core/db.h"
#include "core/i18n.h"
#include "core/item.h"
#include "core/money_records.h"
#include "core/party.h"
#include "core/schema.h"
#include "data/repo.h"

#include <cmath>
#include <utility>

namespace reports {

namespace {

using kit::col;
using kit::n;
using kit::pct;
using kit::Q;
using kit::stat;
using kit::str;

// Passes English literal text to i18n::tr as UTF-8, so every label on these statements is looked
// up for translation the same way.
QString tr(const char* english) { return i18n::tr(QString::fromUtf8(english)); }

// Sums over the documents of one type: value before tax, stored cost, and what the totals carry
// beyond taxable value, tax and round-off (extra charges and other adjustments).
struct DocSums {
    double taxable = 0;
    double cost = 0;
    // Whatever a bill's total carries beyond taxable value, tax and round-off. For example, total
    // 1230, taxable 1000, tax 180 and round-off 0 leave 50 here, while a bill with nothing extra
    // adds 0. A negative adjustment makes it negative.
    double rest = 0;
};

// Skips deleted and cancelled documents and keeps only those of the given type dated within the
// report period. It returns one aggregate row, so each field is the sum over every matching
// document.
DocSums docSums(Repo& repo, const Business& business, const QString& type, const ReportParams& params)
{
    Q q(QStringLiteral("d.business_id = ?"), {business.id});
    q.add(QStringLiteral("d.deleted_at IS NULL"))
        .add(QStringLiteral("d.status != 'cancelled'"))
        .add(QStringLiteral("d.type = ?"), {type})
        .range(QStringLiteral("d.date"), params);
    const std::optional<Row> r =
        repo.db().one(QStringLiteral("SELECT SUM(d.taxable) AS taxable, SUM(d.cost_total) AS cost, "
                                     "SUM(d.total - d.taxable - d.tax_total - d.round_off) AS rest FROM documents d WHERE ")
                          + q.where(),
                      q.args());
    // If no row comes back at all, every sum is zero.
    return r ? DocSums{n((*r)[u"taxable"]), n((*r)[u"cost"]), n((*r)[u"rest"])} : DocSums{};
}

using Categories = QList<std::pair<QString, double>>;

// Expenses (or other income) per category, largest first. A regular GST business claims the GST on
// its expenses back, so only the amount before tax is its cost.
Categories expenseByCat(Repo& repo, const Business& business, const ReportParams& params, bool income)
{
    Q q(QStringLiteral("business_id = ?"), {business.id});
    q.add(QStringLiteral("deleted_at IS NULL")).add(QStringLiteral("is_income = ?"), {income ? 1 : 0});
    q.range(QStringLiteral("date"), params);
    // A business that is GST-registered but not under composition counts expenses net of their
    // tax. Composition and non-GST businesses count the full amount.
    const bool regular = business.isGst() && !business.isComposition();
    // COALESCE makes an expense without a tax amount subtract nothing. For example, amount 1180
    // with tax 180 costs a regular business 1000, but costs any other business 1180.
    const QString amount = regular ? QStringLiteral("amount - COALESCE(tax_amount, 0)") : QStringLiteral("amount");
    Categories out;
    // Blank and null categories are grouped together as 'Other'. TOTAL gives 0.0 where SUM would
    // give NULL. The descending sort on the summed amount puts the largest category first.
    repo.db().each(QStringLiteral("SELECT COALESCE(NULLIF(category, ''), 'Other') AS cat, TOTAL(") + amount
                       + QStringLiteral(") AS amt FROM expenses WHERE ") + q.where()
                       + QStringLiteral(" GROUP BY cat ORDER BY amt DESC"),
                   q.args(), [&](const Row& r) { out << std::pair{str(r[u"cat"]), n(r[u"amt"])}; });
    return out;
}

// Adds the category amounts; an empty list gives 0.
double sumOf(const Categories& cats)
{
    double total = 0;
    for (const auto& c : cats)
        total += c.second;
    return total;
}

// The figures of one profit-and-loss period. profitLoss lays them out as a statement, and
// balanceSheet takes only net for the financial year so far.
struct PlNumbers {
    DocSums sales, returns;
    Categories expenseCats, incomeCats;
    double netSales = 0, cogs = 0, gross = 0, expenses = 0, otherIncome = 0, net = 0;
};

PlNumbers plNumbers(Repo& repo, const Business& business, const ReportParams& params)
{
    PlNumbers p;
    p.sales = docSums(repo, business, QStringLiteral("sale"), params);
    p.returns = docSums(repo, business, QStringLiteral("sale_return"), params);
    // Charges on bills count as sales too. For example, sales taxable 10000 with 200 extra, less
    // returns taxable 1000 with 0 extra, gives net sales 9200.
    p.netSales = (p.sales.taxable - p.returns.taxable) + (p.sales.rest - p.returns.rest);
    // Uses the cost stored on each bill, so later changes to an item's cost leave past periods
    // unchanged.
    p.cogs = p.sales.cost - p.returns.cost;
    p.gross = p.netSales - p.cogs;
    p.expenseCats = expenseByCat(repo, business, params, false);
    p.incomeCats = expenseByCat(repo, business, params, true);
    p.expenses = sumOf(p.expenseCats);
    p.otherIncome = sumOf(p.incomeCats);
    // Net profit is gross profit less expenses plus other income. For example, gross 3000,
    // expenses 1200 and other income 100 give 1900.
    p.net = p.gross - p.expenses + p.otherIncome;
    return p;
}

// A deduction as the statement shows it: negative, and never "-0.00".
double less(double amount) { return amount == 0 ? 0.0 : -amount; }

StLine line(const QString& label, std::optional<double> amount, StStyle style) { return StLine{label, amount, style}; }
// Headings carry no amount, so their Amount cell is left empty.
StLine head(const char* label) { return line(tr(label), std::nullopt, StStyle::head); }
StLine item(const char* label, double amount) { return line(tr(label), amount, StStyle::item); }
StLine sub(const char* label, double amount) { return line(tr(label), amount, StStyle::sub); }

// A statement as the report result: its lines, and the same lines as a two-column table for printing
// and export.
ReportData statementData(QList<StLine> lines, QList<RStat> stats, const QString& note)
{
    ReportData out;
    out.columns = {col("Particulars", ColKind::text), col("Amount", ColKind::money)};
    for (const StLine& l : std::as_const(lines))
        out.rows << Cells{l.label, l.amount ? QVariant(*l.amount) : QVariant()};
    // The lines are moved only after the loop has read them into rows.
    out.lines = std::move(lines);
    out.stats = std::move(stats);
    out.note = note;
    return out;
}

ReportData profitLoss(Repo& repo, const Business& business, const ReportParams& params)
{
    const PlNumbers p = plNumbers(repo, business, params);
    // Extra charges on sales net of those on returns. This is the part of net sales that is
    // neither sales nor returns taxable value.
    const double charges = p.sales.rest - p.returns.rest;
    QList<StLine> lines{head("Income"), item("Sales (excl. tax)", p.sales.taxable),
                        item("Less: sales returns", less(p.returns.taxable))};
    // Shown only when its absolute value exceeds 0.009. A sum that is zero apart from
    // floating-point residue adds no line, while a real charge or discount of either sign does.
    if (std::abs(charges) > 0.009)
        lines << item("Charges & adjustments on bills", charges);
    lines << sub("Net sales", p.netSales) << item("Less: cost of goods sold", less(p.cogs))
          << sub(p.gross >= 0 ? "Gross profit" : "Gross loss", p.gross) << head("Expenses");
    if (p.expenseCats.isEmpty())
        lines << line(tr("No expenses in this period"), std::nullopt, StStyle::note);
    // Category names go through i18n::tr at run time, so 'Other' and stored names are translated
    // where the catalogue has them. Expenses show negated, as deductions.
    for (const auto& [category, amount] : p.expenseCats)
        lines << line(i18n::tr(category), less(amount), StStyle::item);
    lines << sub("Total expenses", less(p.expenses)) << head("Other income");
    if (p.incomeCats.isEmpty())
        lines << line(tr("No other income in this period"), std::nullopt, StStyle::note);
    for (const auto& [category, amount] : p.incomeCats)
        lines << line(i18n::tr(category), amount, StStyle::item);
    lines << sub("Total other income", p.otherIncome)
          << line(tr(p.net >= 0 ? "Net profit" : "Net loss"), p.net, StStyle::total);
    const QList<RStat> stats{
        stat("Net sales", p.netSales, ColKind::money),
        stat("Gross profit", p.gross, ColKind::money, kit::profitTone(p.gross)),
        stat("Expenses", p.expenses, ColKind::money, -1),
        stat(p.net >= 0 ? "Net profit" : "Net loss", p.net, ColKind::money, kit::profitTone(p.net)),
        stat("Net margin", pct(p.net, p.netSales), ColKind::pct),
    };
    return statementData(lines, stats,
                         tr("Amounts exclude GST. Cost of goods sold uses the average cost of each item at the time of sale."));
}

// What the business is owed and owes: every positive party balance however small, and every negative
// one as a positive amount (Repo::totalReceivable and Repo::totalPayable), summed in whole millionths
// from the running totals in one statement.
std::pair<double, double> receivablesAndPayables(Repo& repo, const Business& business)
{
    // Each party's balance is its opening balance, rounded to integer millionths, plus its running
    // total in millionths. Parties without a party_totals row count only their opening balance.
    // For example, opening 12.5 gives 12500000, and a running total of −2500000 then gives b =
    // 10000000, which adds 10.0 to receivables. The aggregate always yields one row, so both
    // totals are 0 for a business with no parties.
    std::pair<double, double> out;
    repo.db().eachTyped(QStringLiteral("SELECT TOTAL(CASE WHEN b > 0 THEN b END), TOTAL(CASE WHEN b < 0 THEN -b END) "
                                       "FROM (SELECT CAST(round(COALESCE(p.opening_balance, 0) * 1000000) AS INTEGER) "
                                       "+ COALESCE(t.micros, 0) AS b FROM parties p LEFT JOIN party_totals t "
                                       "ON t.party_id = p.id WHERE p.business_id = ? AND p.deleted_at IS NULL)"),
                        {business.id}, [&](const TypedRow& r) { out = {r.real(0) / 1e6, r.real(1) / 1e6}; });
    return out;
}

// The stock of the business's products (inactive ones too) that track it and have some, at cost (the
// item list's rule, Repo::unitCost) and at sale price.
std::pair<double, double> stockValues(Repo& repo, const Business& business)
{
    // Stock s comes from the same running-total SQL the item list uses. The outer filter drops
    // items with zero or negative stock, so a shortfall never lowers either value.
    std::pair<double, double> out;
    repo.db().eachTyped(QStringLiteral("SELECT avg_cost, purchase_price, purchase_incl_tax, tax_rate, cess_rate, "
                                       "sale_price, s FROM (SELECT i.*, ")
                            + schema::itemStockSql(QStringLiteral("i.id"))
                            + QStringLiteral(" AS s FROM items i WHERE i.business_id = ? AND i.deleted_at IS NULL "
                                             "AND i.type = 'product' AND i.track_stock = 1) WHERE s > 0"),
                        {business.id}, [&](const TypedRow& r) {
                            // Only the fields Repo::unitCost reads are filled. The indices follow
                            // the SELECT list: 0 avg_cost, 1 purchase_price, 2 purchase_incl_tax,
                            // 3 tax_rate, 4 cess_rate, 5 sale_price, 6 stock.
                            const Item item{.purchasePrice = r.real(1),
                                            .taxRate = r.real(3),
                                            .cessRate = r.real(4),
                                            .purchaseInclTax = r.integer(2) != 0,
                                            .avgCost = r.real(0)};
                            const double stock = r.real(6);
                            out.first += stock * Repo::unitCost(item);
                            out.second += stock * r.real(5);
                        });
    return out;
}

ReportData balanceSheet(Repo& repo, const Business& business)
{
    double cash = 0, bank = 0;
    // Accounts of kind "cash" count as cash in hand, and every other kind counts as bank.
    for (const Account& a : repo.accounts(business.id))
        (a.kind == u"cash" ? cash : bank) += a.balance;
    const auto [receivables, payables] = receivablesAndPayables(repo, business);
    const auto [stockAtCost, stockAtSale] = stockValues(repo, business);
    const QDate today = QDate::currentDate();
    // Profit from the start of the financial year containing today up to today. It is shown only
    // as a note and does not enter capital.
    const double fyProfit =
        plNumbers(repo, business, ReportParams{.from = calc::fyStart(today).date(), .to = today}).net;
    // Stock counts at cost here; the sale value appears only among the stats.
    const double assets = cash + bank + receivables + stockAtCost;
    // Capital is defined as assets minus payables, so "Liabilities + equity" always equals total
    // assets.
    const double capital = assets - payables;
    const QList<StLine> lines{
        head("What you own (assets)"),
        item("Cash in hand", cash),
        item("Bank, UPI & wallets", bank),
        item("Receivables (customers owe you)", receivables),
        item("Stock at cost", stockAtCost),
        sub("Total assets", assets),
        head("What you owe (liabilities)"),
        item("Payables (you owe suppliers)", payables),
        sub("Total liabilities", payables),
        head("Owner's equity"),
        item("Capital + retained profit", capital),
        line(tr("of which net profit this FY") + QStringLiteral(": ") + calc::inr(fyProfit), std::nullopt, StStyle::note),
        line(tr("Liabilities + equity"), payables + capital, StStyle::total),
    };
    const QList<RStat> stats{
        stat("Total assets", assets, ColKind::money),
        stat("Liabilities", payables, ColKind::money, -1),
        stat("Net worth", capital, ColKind::money, kit::profitTone(capital)),
        stat("Stock at sale value", stockAtSale, ColKind::money),
    };
    return statementData(lines, stats,
                         tr("A simple summary as of today. Capital is the balancing figure: assets minus liabilities."));
}

} // namespace

// Maps each report key to its routine. The balance sheet has no period, so its lambda drops the
// params to fit the ReportRoutine signature.
QList<ReportRoutine> statementReports()
{
    return {
        {QStringLiteral("profit_loss"), profitLoss},
        {QStringLiteral("balance_sheet"),
         [](Repo& r, const Business& b, const ReportParams&) { return balanceSheet(r, b); }},
    };
}

} // namespace reports
