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

QString tr(const char* english) { return i18n::tr(QString::fromUtf8(english)); }

// Sums over the documents of one type: value before tax, stored cost, and what the totals carry
// beyond taxable value, tax and round-off (extra charges and other adjustments).
struct DocSums {
    double taxable = 0;
    double cost = 0;
    double rest = 0;
};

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
    const bool regular = business.isGst() && !business.isComposition();
    const QString amount = regular ? QStringLiteral("amount - COALESCE(tax_amount, 0)") : QStringLiteral("amount");
    Categories out;
    repo.db().each(QStringLiteral("SELECT COALESCE(NULLIF(category, ''), 'Other') AS cat, TOTAL(") + amount
                       + QStringLiteral(") AS amt FROM expenses WHERE ") + q.where()
                       + QStringLiteral(" GROUP BY cat ORDER BY amt DESC"),
                   q.args(), [&](const Row& r) { out << std::pair{str(r[u"cat"]), n(r[u"amt"])}; });
    return out;
}

double sumOf(const Categories& cats)
{
    double total = 0;
    for (const auto& c : cats)
        total += c.second;
    return total;
}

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
    p.netSales = (p.sales.taxable - p.returns.taxable) + (p.sales.rest - p.returns.rest);
    p.cogs = p.sales.cost - p.returns.cost;
    p.gross = p.netSales - p.cogs;
    p.expenseCats = expenseByCat(repo, business, params, false);
    p.incomeCats = expenseByCat(repo, business, params, true);
    p.expenses = sumOf(p.expenseCats);
    p.otherIncome = sumOf(p.incomeCats);
    p.net = p.gross - p.expenses + p.otherIncome;
    return p;
}

// A deduction as the statement shows it: negative, and never "-0.00".
double less(double amount) { return amount == 0 ? 0.0 : -amount; }

StLine line(const QString& label, std::optional<double> amount, StStyle style) { return StLine{label, amount, style}; }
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
    out.lines = std::move(lines);
    out.stats = std::move(stats);
    out.note = note;
    return out;
}

ReportData profitLoss(Repo& repo, const Business& business, const ReportParams& params)
{
    const PlNumbers p = plNumbers(repo, business, params);
    const double charges = p.sales.rest - p.returns.rest;
    QList<StLine> lines{head("Income"), item("Sales (excl. tax)", p.sales.taxable),
                        item("Less: sales returns", less(p.returns.taxable))};
    if (std::abs(charges) > 0.009)
        lines << item("Charges & adjustments on bills", charges);
    lines << sub("Net sales", p.netSales) << item("Less: cost of goods sold", less(p.cogs))
          << sub(p.gross >= 0 ? "Gross profit" : "Gross loss", p.gross) << head("Expenses");
    if (p.expenseCats.isEmpty())
        lines << line(tr("No expenses in this period"), std::nullopt, StStyle::note);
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

ReportData balanceSheet(Repo& repo, const Business& business)
{
    double cash = 0, bank = 0;
    for (const Account& a : repo.accounts(business.id))
        (a.kind == u"cash" ? cash : bank) += a.balance;
    // What Repo::totalReceivable and Repo::totalPayable give (every balance however small, either way),
    // from one pass over the party balances instead of one each.
    double receivables = 0, payables = 0;
    for (const Party& p : repo.parties(business.id)) {
        if (p.balance > 0)
            receivables += p.balance;
        else if (p.balance < 0)
            payables -= p.balance;
    }
    double stockAtCost = 0, stockAtSale = 0;
    for (const Item& i : repo.items(business.id, ItemQuery{.type = QStringLiteral("product"), .includeInactive = true}))
        if (i.trackStock && i.stock > 0) {
            stockAtCost += i.stock * Repo::unitCost(i);
            stockAtSale += i.stock * i.salePrice;
        }
    const QDate today = QDate::currentDate();
    const double fyProfit =
        plNumbers(repo, business, ReportParams{.from = calc::fyStart(today).date(), .to = today}).net;
    const double assets = cash + bank + receivables + stockAtCost;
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

QList<ReportRoutine> statementReports()
{
    return {
        {QStringLiteral("profit_loss"), profitLoss},
        {QStringLiteral("balance_sheet"),
         [](Repo& r, const Business& b, const ReportParams&) { return balanceSheet(r, b); }},
    };
}

} // namespace reports
