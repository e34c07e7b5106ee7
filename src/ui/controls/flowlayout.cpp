/*
 * Two hand-written layouts built alike: items_ owns the layout items, and place() both measures
 * and, when apply is true, positions them, so heightForWidth and setGeometry share one
 * calculation. FlowLayout packs visible items at their size hints and wraps when the next would
 * pass the right edge. ColumnGrid splits the width into equal cells, their count from the columns
 * callback, and makes each row as high as its tallest item. Empty items take no space in either.
 */
#include "ui/controls/flowlayout.h"

#include <QWidget>

#include <algorithm>

FlowLayout::FlowLayout(QWidget* parent, int gap) : QLayout(parent), gap_(gap)
{
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // takeAt returns nullptr past the last item, which ends the loop after every item is deleted.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

QLayoutItem* FlowLayout::takeAt(int i)
{
    return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr;
}

int FlowLayout::heightForWidth(int width) const
{
    return place(QRect(0, 0, width, 0), false);
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

QSize FlowLayout::minimumSize() const
{
    QSize size(0, 0);
    for (const QLayoutItem* item : items_)
        size = size.expandedTo(item->minimumSize());
    return size;
}

int FlowLayout::place(const QRect& rect, bool apply) const
{
    int x = rect.x();
    int y = rect.y();
    int line = 0;
    for (QLayoutItem* item : items_) {
        if (item->isEmpty())
            continue;
        QSize hint = item->sizeHint();
        // Width is at least 1, so a zero-width rect still gives each item a width.
        hint.setWidth(std::min(hint.width(), std::max(1, rect.width()))); // a chip wider than the row is cut
        // Wraps only past the line's first item, so each line holds at least one. For example,
        // width 100, gap 8, chips 60 wide: the first at 0, x becomes 68, 68 + 60 > 100, so the
        // second wraps.
        if (x > rect.x() && x + hint.width() > rect.right() + 1) {
            x = rect.x();
            y += line + gap_;
            line = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + gap_;
        line = std::max(line, hint.height());
    }
    // Height from the top to the last line's bottom; 0 when nothing is visible.
    return y + line - rect.y();
}

ColumnGrid::ColumnGrid(QWidget* parent, int gap, std::function<int(int)> columns)
    : QLayout(parent), gap_(gap), columns_(std::move(columns))
{
    setContentsMargins(0, 0, 0, 0);
}

ColumnGrid::~ColumnGrid()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

QLayoutItem* ColumnGrid::takeAt(int i)
{
    return i >= 0 && i < items_.size() ? items_.takeAt(i) : nullptr;
}

int ColumnGrid::columnsFor(int width) const
{
    // A missing callback, or one returning 0 or less, gives one column.
    return std::max(1, columns_ ? columns_(width) : 1);
}

int ColumnGrid::heightForWidth(int width) const
{
    return place(QRect(0, 0, width, 0), false);
}

void ColumnGrid::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    place(rect, true);
}

QSize ColumnGrid::sizeHint() const
{
    int w = 0;
    for (const QLayoutItem* item : items_)
        w = std::max(w, item->sizeHint().width());
    return {w, heightForWidth(w)};
}

QSize ColumnGrid::minimumSize() const
{
    int w = 0;
    for (const QLayoutItem* item : items_)
        w = std::max(w, item->minimumSize().width());
    // Height 0 here, since the real height comes from heightForWidth.
    return {w, 0};
}

int ColumnGrid::place(const QRect& rect, bool apply) const
{
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty())
            shown << item;
    if (shown.isEmpty())
        return 0;
    const int n = columnsFor(rect.width());
    // For example, width 300, gap 12, three columns: (300 − 24) / 3 = 92 per cell.
    const int cell = std::max(0, (rect.width() - gap_ * (n - 1)) / n);
    int y = rect.y();
    for (qsizetype start = 0; start < shown.size(); start += n) {
        const qsizetype end = std::min<qsizetype>(start + n, shown.size());
        int line = 0;
        for (qsizetype i = start; i < end; ++i) {
            QLayoutItem* item = shown[i];
            // Items with height-for-width are measured at the cell width, so wrapped text gets its
            // full height.
            const int h = item->hasHeightForWidth() ? item->heightForWidth(cell) : item->sizeHint().height();
            line = std::max(line, h);
        }
        if (apply)
            for (qsizetype i = start; i < end; ++i)
                shown[i]->setGeometry(QRect(rect.x() + int(i - start) * (cell + gap_), y, cell, line));
        y += line + gap_;
    }
    // Each row added a gap after itself; the last one is taken off.
    return y - gap_ - rect.y();
}
