/*
 * Stores a table as one text buffer, a (start, length) span per cell, and per row the index of its
 * first span and its cell count. Rows are built by addCell calls and then endRow, which turns the
 * open cells into a row and widens width_ when needed. appendRow and the constructors wrap that
 * sequence. Removing rows drops only row entries, leaving their spans and text in place, and then
 * recomputes the width. Offsets are 32-bit, so addCell refuses growth past what they can hold.
 */
#include "services/table.h"

#include "core/errors.h"

#include <algorithm>
#include <limits>

namespace files {

namespace {

// The buffer length and the span count are both kept at or below this largest uint32_t value.
constexpr qsizetype maxOffset = std::numeric_limits<std::uint32_t>::max();

bool isBlank(QStringView text)
{
    // An empty cell counts as blank, since all_of over no characters is true.
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

} // namespace

Table::Table(std::initializer_list<QStringList> rows)
{
    for (const QStringList& r : rows)
        appendRow(r);
}

Table::Table(const QList<QStringList>& rows)
{
    rows_.reserve(std::size_t(rows.size()));
    for (const QStringList& r : rows)
        appendRow(r);
}

QStringView Table::cell(qsizetype row, qsizetype column) const
{
    const RowSpan& r = rows_[std::size_t(row)];
    // Columns past this row's own count read as empty, even when other rows are wider.
    if (column < 0 || column >= qsizetype(r.count))
        return {};
    // A row's spans lie together from r.first, because all its cells are added before its endRow.
    const Span& s = cells_[std::size_t(r.first) + std::size_t(column)];
    return QStringView(text_).mid(s.start, s.length);
}

QStringList Table::at(qsizetype row) const
{
    QStringList out;
    const qsizetype n = cellCount(row);
    out.reserve(n);
    for (qsizetype c = 0; c < n; ++c)
        out.append(cell(row, c).toString());
    return out;
}

bool Table::isBlankRow(qsizetype row) const
{
    const qsizetype n = cellCount(row);
    for (qsizetype c = 0; c < n; ++c)
        if (!isBlank(cell(row, c)))
            return false;
    return true;
}

QList<QStringList> Table::toRows(qsizetype width) const
{
    QList<QStringList> out;
    out.reserve(size());
    for (qsizetype r = 0; r < size(); ++r) {
        QStringList cells = at(r);
        // Only pads: with width 3, a one-cell row gets two empty texts, and a longer row keeps all
        // its cells.
        if (cells.size() < width)
            cells.resize(width);
        out.append(std::move(cells));
    }
    return out;
}

void Table::addCell(QStringView text)
{
    // The check comes before anything is appended, so a refused cell leaves the buffer and spans
    // unchanged.
    if (text_.size() + text.size() > maxOffset || qsizetype(cells_.size()) >= maxOffset)
        throw ValidationError(QStringLiteral("The file is too large to import"));
    cells_.push_back({std::uint32_t(text_.size()), std::uint32_t(text.size())});
    text_.append(text);
    ++openCells_;
}

void Table::endRow()
{
    // The open cells are the last openCells_ spans: with 10 spans and 3 open, the row starts at
    // span 7.
    rows_.push_back({std::uint32_t(cells_.size() - openCells_), openCells_});
    width_ = std::max(width_, qsizetype(openCells_));
    openCells_ = 0;
}

void Table::appendRow(const QStringList& cells)
{
    for (const QString& c : cells)
        addCell(c);
    endRow();
}

void Table::squeeze()
{
    text_.squeeze();
    cells_.shrink_to_fit();
    rows_.shrink_to_fit();
}

void Table::removeRows(qsizetype first, qsizetype count)
{
    // Out-of-range arguments are clamped: first -2 with count 5 on a 4-row table becomes first 0,
    // count 4, dropping every row.
    first = std::clamp<qsizetype>(first, 0, size());
    count = std::clamp<qsizetype>(count, 0, size() - first);
    rows_.erase(rows_.begin() + first, rows_.begin() + first + count);
    recomputeWidth();
}

void Table::removeBlankRows()
{
    // Compacts in place, keeping the kept rows in order.
    qsizetype kept = 0;
    for (qsizetype r = 0; r < size(); ++r)
        if (!isBlankRow(r))
            rows_[std::size_t(kept++)] = rows_[std::size_t(r)];
    rows_.resize(std::size_t(kept));
    recomputeWidth();
}

void Table::recomputeWidth()
{
    width_ = 0;
    for (const RowSpan& r : rows_)
        width_ = std::max(width_, qsizetype(r.count));
}

bool operator==(const Table& a, const Table& b)
{
    // Once sizes and widths match, each cell is compared across the full width through cell, so a
    // missing cell equals an empty one.
    if (a.size() != b.size() || a.width() != b.width())
        return false;
    for (qsizetype r = 0; r < a.size(); ++r)
        for (qsizetype c = 0; c < a.width(); ++c)
            if (a.cell(r, c) != b.cell(r, c))
                return false;
    return true;
}

} // namespace files
