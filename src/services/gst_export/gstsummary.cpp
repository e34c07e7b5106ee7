/*
 * Computes GST summaries from a loaded GstBook: totals per rate, HSN rows for either side, and the
 * CMP-08 composition figures, plus reading and storing the composition rate setting. cmp08 loads
 * the book, sums unrounded taxable values and rounds once; the Cmp08 methods then derive tax and
 * its two halves from the rounded turnover, each call recomputing from the stored fields.
 */
#include "services/gst_export/gstsummary.h"

#include "core/calc.h"
#include "core/errors.h"
#include "core/models.h"
#include "data/repo.h"

#include <algorithm>
#include <cmath>
#include <map>

double Cmp08::tax() const
{
    // Negative turnover gives negative tax, which max clamps to 0. Example: turnover 150000 at
    // rate 1 gives 1500; turnover -200 gives -2, then 0.
    return std::max(0.0, calc::round2(turnover * rate / 100));
}

double Cmp08::cgst() const
{
    return calc::round2(tax() / 2);
}

double Cmp08::sgst() const
{
    // Taken as the remainder rather than a second half, so cgst and sgst add back to tax even when
    // half of it is not a whole paisa.
    return calc::round2(tax() - cgst());
}

QString Cmp08::negativeTurnoverNote()
{
    return QStringLiteral("Returns exceed sales in this period, so the turnover is negative and no tax is payable.");
}

namespace gst_export {

namespace {

const QString kCompositionRate = QStringLiteral("composition_rate");

// Sums the unrounded taxable value of every line; callers round the result once.
double sumTaxable(const std::vector<GstDoc>& docs)
{
    double sum = 0;
    for (const GstDoc& d : docs)
        for (const GstLine& l : d.lines)
            sum += l.taxable;
    return sum;
}

} // namespace

double compositionRate(const Business& business)
{
    // The default 1.0 handed to get is what the CMP-08 figures start from when the setting is
    // absent.
    return business.get(kCompositionRate, 1.0);
}

void saveCompositionRate(Repo& repo, const QString& businessId, double rate)
{
    // isfinite is needed besides the comparison: NaN fails rate <= 0 and would otherwise pass.
    if (!std::isfinite(rate) || rate <= 0)
        throw ValidationError(QStringLiteral("Enter a composition rate above 0"));
    JsonMap settings;
    settings.insert(kCompositionRate, rate);
    repo.updateSettings(businessId, settings);
}

QList<RateRow> rateSummary(const GstBook& book)
{
    // Keyed by the exact double, so rows come out in ascending rate order; two rates that differ
    // only in their floating-point form make separate rows.
    std::map<double, RateRow> rows;
    // Creates the row of a rate on first use, so only rates that occur appear.
    const auto row = [&](double rate) -> RateRow& {
        auto it = rows.find(rate);
        if (it == rows.end())
            it = rows.emplace(rate, RateRow{.rate = rate}).first;
        return it->second;
    };
    // side picks the sales or purchases column through a pointer to member; sign -1 makes returns
    // reduce it.
    const auto add = [&](const std::vector<GstDoc>& docs, TaxAmt RateRow::*side, int sign) {
        for (const GstDoc& d : docs)
            for (const GstLine& l : d.lines)
                (row(l.rate).*side).addLine(l, sign);
    };
    add(book.sales, &RateRow::sales, 1);
    add(book.saleReturns, &RateRow::sales, -1);
    add(book.purchases, &RateRow::purchases, 1);
    add(book.purchaseReturns, &RateRow::purchases, -1);
    // Expenses have no lines: their tax goes to the purchases column at the expense's own rate.
    for (const Expense& e : book.gstExpenses())
        row(e.taxRate).purchases.add(expenseTax(e));
    QList<RateRow> out;
    out.reserve(qsizetype(rows.size()));
    for (auto& [rate, r] : rows)
        out.append(r);
    return out;
}

QList<HsnRow> hsnSummary(const GstBook& book, bool inward)
{
    HsnTable table;
    for (const GstDoc& d : inward ? book.purchases : book.sales)
        addHsn(table, d, 1);
    for (const GstDoc& d : inward ? book.purchaseReturns : book.saleReturns)
        addHsn(table, d, -1);
    return mergeHsn(table.rows());
}

Cmp08 cmp08(Repo& repo, const QString& businessId, const QDate& first, const QDate& last, double rate)
{
    const GstBook book = loadGstBook(repo, businessId, first, last);
    const double sales = sumTaxable(book.sales);
    const double returns = sumTaxable(book.saleReturns);
    // Turnover rounds the unrounded difference, not the difference of the rounded fields. Example:
    // sales 100.004 and returns 0.004 give turnover 100, sales 100, returns 0.
    return Cmp08{.turnover = calc::round2(sales - returns),
                 .rate = rate,
                 .returns = calc::round2(returns),
                 .sales = calc::round2(sales)};
}

} // namespace gst_export
