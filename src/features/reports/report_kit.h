#pragma once

// What the report routines share: the query builder, the table builder and the small formatting
// helpers. Only the reports feature includes it.
#include "features/reports/report_data.h"

#include "core/calc.h"
#include "core/i18n.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <utility>

namespace reports::kit {

// The WHERE clause of a report's statement under construction, with its arguments in order.
class Q {
public:
    Q(QString condition, QVariantList args) : conditions_{std::move(condition)}, args_(std::move(args)) {}

    Q& add(const QString& condition, const QVariantList& args = {})
    {
        conditions_ << condition;
        args_ << args;
        return *this;
    }
    // The period's bounds on a "yyyy-MM-dd" column, both inclusive; an absent bound adds nothing.
    Q& range(const QString& column, const ReportParams& params)
    {
        if (params.from)
            add(column + QStringLiteral(" >= ?"), {calc::ymd(*params.from)});
        if (params.to)
            add(column + QStringLiteral(" <= ?"), {calc::ymd(*params.to)});
        return *this;
    }
    [[nodiscard]] QString where() const { return conditions_.join(QStringLiteral(" AND ")); }
    [[nodiscard]] const QVariantList& args() const { return args_; }

private:
    QStringList conditions_;
    QVariantList args_;
};

// One column of a table over row items of type X: its header, how a row item gives its cell, and
// whether the totals row sums it.
template <class X>
struct C {
    RCol col;
    std::function<QVariant(const X&)> get;
    bool sum = false;
};

template <class X>
struct TableExtras {
    bool footer = true;
    std::function<std::optional<QString>(const X&)> link{};
    std::optional<QString> note{};
};

// The totals row: "Total" first, then each summed column's cells added (non-numbers count 0) and
// rounded to paise, absent elsewhere. None without rows or without a summed column.
std::optional<Cells> totalsRow(const QList<RCol>& columns, const QList<bool>& summed, const QList<Cells>& rows);

// A table built one row item at a time, for rows handed over as a statement reads them: each row's
// cells (and link) are made when it is added, so the items themselves need not be kept.
template <class X>
class TableRows {
public:
    TableRows(const QList<C<X>>& cols, TableExtras<X> extras) : cols_(cols), extras_(std::move(extras))
    {
        for (const C<X>& c : cols_) {
            out_.columns << c.col;
            summed_ << c.sum;
        }
        if (extras_.link)
            out_.links.emplace();
    }
    void reserve(qsizetype rows)
    {
        out_.rows.reserve(rows);
        if (out_.links)
            out_.links->reserve(rows);
    }
    void add(const X& item)
    {
        Cells row;
        row.reserve(cols_.size());
        for (const C<X>& c : cols_)
            row << c.get(item);
        out_.rows << std::move(row);
        if (out_.links)
            *out_.links << extras_.link(item);
    }
    [[nodiscard]] qsizetype size() const { return out_.rows.size(); }
    // The table with its totals row (when the extras ask for one), the figures and the note.
    [[nodiscard]] ReportData finish(QList<RStat> stats)
    {
        if (extras_.footer)
            out_.totals = totalsRow(out_.columns, summed_, out_.rows);
        out_.stats = std::move(stats);
        out_.note = std::move(extras_.note);
        return std::move(out_);
    }

private:
    const QList<C<X>>& cols_;
    TableExtras<X> extras_;
    QList<bool> summed_;
    ReportData out_;
};

// The table of the row items, one row per item in order, with the figures and extras.
template <class X>
ReportData table(const QList<X>& items, const QList<C<X>>& cols, QList<RStat> stats, TableExtras<X> extras = {})
{
    TableRows<X> rows(cols, std::move(extras));
    rows.reserve(items.size());
    for (const X& item : items)
        rows.add(item);
    return rows.finish(std::move(stats));
}

// A number (integer or real) as a real; absent gives 0.
[[nodiscard]] double n(const QVariant& value);
// A stored text; absent gives the empty text.
[[nodiscard]] inline QString str(const QVariant& value) { return value.isNull() ? QString() : value.toString(); }
// A real that is shown only when present: an absent value leaves its cell empty.
[[nodiscard]] inline QVariant opt(const std::optional<double>& value) { return value ? QVariant(*value) : QVariant(); }
// part as a percentage of whole; 0 when whole is within 0.0001 of zero.
[[nodiscard]] double pct(double part, double whole);
// The stored party name, or "Cash sale" (translated) when there is none.
[[nodiscard]] QString partyName(const std::optional<QString>& name);
// The translated label of a stock move or account transaction kind, or of a document type code
// (its short label); any other code unchanged.
[[nodiscard]] QString kindLabel(const QString& code);

// A translated column or figure label.
inline RCol col(const char* label, ColKind kind, bool profit = false)
{
    return RCol{i18n::tr(QString::fromUtf8(label)), kind, profit};
}
inline RStat stat(const char* label, double value, ColKind kind, int tone = 0, bool profit = false)
{
    return RStat{i18n::tr(QString::fromUtf8(label)), value, kind, profit, tone};
}
// Tone of a profit figure: good at 0 and above, bad below.
inline int profitTone(double value) { return value >= 0 ? 1 : -1; }
// Tone of an amount still owed: attention when above the settled band.
inline int dueTone(double value) { return value > 0.009 ? 2 : 0; }

} // namespace reports::kit
