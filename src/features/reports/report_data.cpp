/*
 * Turns report values into text for the screen and into values for spreadsheet export, and builds
 * a copy of a report without its profit-marked parts. RStat::text, fmtCell and exportCell all pick
 * their formatting from a ColKind. visible applies one list of kept column indices to the columns,
 * every row and the totals, so cells stay lined up with their columns.
 */
#include "features/reports/report_data.h"

#include "core/calc.h"
#include "core/models.h"

#include <QDateTime>

#include <cmath>

namespace reports {

namespace {

// One decimal and "%"; a value that rounds to zero shows no minus sign.
QString pctText(double value) { return QString::number(calc::round2(value, 1) + 0.0, 'f', 1) + QLatin1Char('%'); }

// std::llround rounds halves away from zero, so 2.5 shows as "3" and -2.5 as "-3".
QString wholeText(double value) { return QString::number(std::llround(value)); }

// Copies the entries at the given indices, in that order; QList::value gives a default value for
// an index past the end, so a short row yields an absent cell instead of failing.
template <class T>
QList<T> pick(const QList<T>& all, const QList<qsizetype>& keep)
{
    QList<T> out;
    out.reserve(keep.size());
    for (const qsizetype i : keep)
        out << all.value(i);
    return out;
}

} // namespace

QString RStat::text() const
{
    switch (kind) {
    case ColKind::money: return calc::inr(value);
    case ColKind::qty: return calc::qtyStr(value);
    case ColKind::pct: return pctText(value);
    default: return wholeText(value);
    }
}

ReportData ReportData::visible(bool hideProfit) const
{
    if (!hideProfit)
        return *this;
    // Only columns are marked as profit, so their indices decide which cells of each row and of
    // the totals survive.
    QList<qsizetype> keep;
    for (qsizetype i = 0; i < columns.size(); ++i)
        if (!columns[i].profit)
            keep << i;
    ReportData out;
    out.columns = pick(columns, keep);
    out.rows.reserve(rows.size());
    for (const Cells& row : rows)
        out.rows << pick(row, keep);
    if (totals)
        out.totals = pick(*totals, keep);
    for (const RStat& stat : stats)
        if (!stat.profit)
            out.stats << stat;
    // Links are one per row, not per column, so they pass through unchanged.
    out.links = links;
    out.note = note;
    out.lines = lines;
    return out;
}

QString fmtCell(const QVariant& value, ColKind kind)
{
    // An absent value is checked before the kind, so it shows as "" in every kind of column.
    if (models::isNull(value))
        return {};
    const bool number = models::isNumber(value);
    switch (kind) {
    case ColKind::money:
        if (number)
            return calc::num2(value.toDouble());
        break;
    case ColKind::qty:
        if (number)
            return calc::qtyStr(value.toDouble());
        break;
    case ColKind::pct:
        if (number)
            return pctText(value.toDouble());
        break;
    case ColKind::integer:
        if (number)
            return wholeText(value.toDouble());
        break;
    case ColKind::date:
        if (value.typeId() == QMetaType::QDateTime)
            return calc::dateShort(value.toDateTime().date());
        if (value.typeId() == QMetaType::QDate)
            return calc::dateShort(value.toDate());
        // A text shorter than 10 characters, or one whose first 10 characters are not an ISO date,
        // is returned as it stands.
        if (value.typeId() == QMetaType::QString) {
            const QString text = value.toString();
            if (text.size() >= 10) {
                const QDate day = QDate::fromString(text.left(10), Qt::ISODate);
                if (day.isValid())
                    return calc::dateShort(day);
            }
            return text;
        }
        break;
    case ColKind::text: break;
    }
    // Reached by text columns and by non-numeric values in numeric columns, which show as
    // QVariant's own text.
    return value.toString();
}

QVariant exportCell(const QVariant& value, ColKind kind)
{
    const bool number = models::isNumber(value);
    switch (kind) {
    case ColKind::money:
        if (number)
            return calc::round2(value.toDouble(), 2);
        break;
    case ColKind::pct:
        if (number)
            return calc::round2(value.toDouble(), 1);
        break;
    // Dates go through fmtCell, so an absent date exports as an empty string instead of an invalid
    // QVariant.
    case ColKind::date: return fmtCell(value, kind);
    default: break;
    }
    return value;
}

} // namespace reports
