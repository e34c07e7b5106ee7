#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace files {

// A table of texts held compactly: the characters of every cell back to back in one buffer, and for each
// cell only its place in it, so that a large imported sheet costs little more than its texts. Rows keep
// their own lengths; a cell past a row's end reads as empty, as if every row were padded to the widest.
class Table {
public:
    Table() = default;
    // Rows written out in code, as small tables and tests build them.
    Table(std::initializer_list<QStringList> rows);
    Table(const QList<QStringList>& rows); // NOLINT(google-explicit-constructor): rows read as a table

    [[nodiscard]] qsizetype size() const { return qsizetype(rows_.size()); }
    [[nodiscard]] bool isEmpty() const { return rows_.empty(); }
    // The number of cells of the widest row.
    [[nodiscard]] qsizetype width() const { return width_; }
    [[nodiscard]] qsizetype cellCount(qsizetype row) const { return rows_[std::size_t(row)].count; }
    // The cell's text; empty for a column that is negative or past the row's end.
    [[nodiscard]] QStringView cell(qsizetype row, qsizetype column) const;
    // The row's cells as texts, without padding.
    [[nodiscard]] QStringList at(qsizetype row) const;
    // Whether every cell of the row is empty after trimming.
    [[nodiscard]] bool isBlankRow(qsizetype row) const;
    // Every row as a list, padded with empty texts to at least `width` cells.
    [[nodiscard]] QList<QStringList> toRows(qsizetype width = 0) const;

    // Building, one row at a time: the cells in column order, then endRow. Throws ValidationError when
    // the texts outgrow what the offsets can address.
    void addCell(QStringView text);
    void endRow();
    void appendRow(const QStringList& cells);
    // Lets go of the room reserved for growth.
    void squeeze();

    // Drops count rows from first on; the texts of the dropped rows stay in the buffer.
    void removeRows(qsizetype first, qsizetype count);
    // Drops the rows that isBlankRow names, wherever they stand.
    void removeBlankRows();

    // Equal when every row is, with missing cells read as empty.
    friend bool operator==(const Table& a, const Table& b);

private:
    struct Span {
        std::uint32_t start;
        std::uint32_t length;
    };
    struct RowSpan {
        std::uint32_t first; // index of the row's first cell in cells_
        std::uint32_t count;
    };
    void recomputeWidth();

    QString text_;
    std::vector<Span> cells_;
    std::vector<RowSpan> rows_;
    std::uint32_t openCells_ = 0; // cells added to the row being built
    qsizetype width_ = 0;
};

} // namespace files
