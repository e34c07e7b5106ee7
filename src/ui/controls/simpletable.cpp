/*
 * Shows rows of strings in a read-only table card, with an optional bold totals row after the
 * data. SimpleTableModel holds the rows, the totals and the set of numeric columns, which are
 * right-aligned; SimpleTable wraps a QTableView on it. setRows resets the model and measures each
 * column's natural width from its contents. fitColumns then shrinks or spreads those widths to fit
 * the viewport, and fitHeight fixes the view's height to show every row unless fillHeight is set.
 * Resizes of the card or of the viewport run the fitting again.
 */
#include "ui/controls/simpletable.h"

#include "ui/tablekeys.h"
#include "ui/theme.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>

SimpleTableModel::SimpleTableModel(QStringList columns, QSet<int> numeric, QObject* parent)
    : QAbstractTableModel(parent), columns_(std::move(columns)), numeric_(std::move(numeric))
{
}

void SimpleTableModel::setRows(QList<QStringList> rows, std::optional<QStringList> totals)
{
    // The reset tells the view to drop all cached rows and columns at once.
    beginResetModel();
    rows_ = std::move(rows);
    totals_ = std::move(totals);
    endResetModel();
}

int SimpleTableModel::rowCount(const QModelIndex& parent) const
{
    // A totals row, when present, is counted after the data rows.
    return parent.isValid() ? 0 : dataRowCount() + (totals_ ? 1 : 0);
}

int SimpleTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant SimpleTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    // The totals are read for the totals row and the data list for every other row.
    const QStringList& row = isTotalsRow(index.row()) ? *totals_ : rows_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        // A row shorter than the header shows empty cells in its missing columns.
        return index.column() < row.size() ? row.at(index.column()) : QString();
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (numeric_.contains(index.column()) ? Qt::AlignRight : Qt::AlignLeft));
    case Qt::FontRole:
        if (isTotalsRow(index.row()))
            return theme::current().font(14, QFont::Bold);
        return {};
    default:
        return {};
    }
}

QVariant SimpleTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal sections within the column list have a header.
    if (orientation != Qt::Horizontal || section < 0 || section >= columns_.size())
        return {};
    if (role == Qt::DisplayRole)
        return columns_.at(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignVCenter | (numeric_.contains(section) ? Qt::AlignRight : Qt::AlignLeft));
    return {};
}

Qt::ItemFlags SimpleTableModel::flags(const QModelIndex& index) const
{
    // The totals row stays enabled but cannot be selected.
    if (!index.isValid() || isTotalsRow(index.row()))
        return Qt::ItemIsEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

SimpleTable::SimpleTable(const QStringList& columns, const QList<QStringList>& rows, const Options& options, QWidget* parent)
    : QFrame(parent), options_(options)
{
    setObjectName(QStringLiteral("simple_table"));
    setProperty("kind", QStringLiteral("card"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(1, 1, 1, 1);
    model_ = new SimpleTableModel(columns, options.numeric, this);
    view_ = new QTableView;
    view_->setObjectName(QStringLiteral("table_view"));
    view_->setProperty("kind", QStringLiteral("table"));
    view_->setModel(model_);
    view_->verticalHeader()->hide();
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->verticalHeader()->setDefaultSectionSize(44);
    view_->horizontalHeader()->setHighlightSections(false);
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view_->horizontalHeader()->setMinimumSectionSize(64);
    view_->setShowGrid(false);
    view_->setWordWrap(false);
    view_->setTextElideMode(Qt::ElideRight);
    // Every table takes the keyboard: Tab reaches it (and leaves it: Tab does not walk its cells) and the
    // arrow keys move through the rows, the page scrolling along; the row the keys are on is marked.
    view_->setFocusPolicy(Qt::StrongFocus);
    ui::tabLeavesTable(view_);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Without fillHeight the view is made tall enough for every row, so it never needs a vertical
    // scroll bar.
    view_->setVerticalScrollBarPolicy(options.fillHeight ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    view_->setMouseTracking(true);
    if (options.onRowTap)
        view_->viewport()->setCursor(Qt::PointingHandCursor);
    connect(view_, &QTableView::clicked, this, [this](const QModelIndex& index) {
        if (!options_.onRowTap || model_->isTotalsRow(index.row()))
            return;
        options_.onRowTap(index.row());
        Q_EMIT rowTapped(index.row());
    });
    // Keyboard activation is passed on as a click, so both paths go through the handler above; it
    // only acts on data rows while the table has focus.
    connect(view_, &QTableView::activated, this, [this](const QModelIndex& index) {
        if (options_.onRowTap && !model_->isTotalsRow(index.row()) && view_->hasFocus())
            view_->clicked(index);
    });
    column->addWidget(view_);
    // The columns share the viewport's width: it may settle after the card's own resize (a table shown
    // while its page is still being laid out).
    view_->viewport()->installEventFilter(this);
    // Called last, after the view and the filter are set up, since the fitting reads the view's
    // widths.
    setRows(rows, options.totals);
}

void SimpleTable::setRows(const QList<QStringList>& rows, std::optional<QStringList> totals)
{
    model_->setRows(rows, std::move(totals));
    view_->resizeColumnsToContents();
    natural_.clear();
    for (int c = 0; c < model_->columnCount(); ++c)
        natural_ << view_->columnWidth(c) + 8;
    fitColumns();
    fitHeight();
}

void SimpleTable::fitColumns()
{
    if (natural_.isEmpty())
        return;
    int total = 0;
    for (int w : natural_)
        total += w;
    const int available = view_->viewport()->width();
    // Too wide for the card: long texts (a party's full name) give way first, down to a readable width and
    // cut with an ellipsis, so that the figures stay in sight before the table has to scroll sideways.
    QList<int> widths = natural_;
    constexpr int textFloor = 160;
    // Natural widths {300, 90} with column 1 numeric in 250 pixels overflow by 140. Column 0 gives
    // min(140, 300 − max(160, header)) = 140 if its header is narrower than 160, leaving {160,
    // 90}.
    int overflow = total - available;
    for (int c = 0; c < widths.size() && overflow > 0; ++c) {
        // Numeric columns and text columns already at or under 160 keep their natural width.
        if (options_.numeric.contains(c) || widths[c] <= textFloor)
            continue;
        const QString title = model_->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // The header's title plus 32 is a second floor, so a text column never becomes narrower
        // than its own title.
        const int header = view_->horizontalHeader()->fontMetrics().horizontalAdvance(title) + 32;
        const int give = std::min(overflow, widths[c] - std::max(textFloor, header));
        if (give > 0) {
            widths[c] -= give;
            overflow -= give;
            total -= give;
        }
    }
    // Spare width is shared by the text columns, so that figures stay together at the right.
    QList<int> grow;
    for (int c = 0; c < natural_.size(); ++c)
        if (!options_.numeric.contains(c))
            grow << c;
    // When every column is numeric, column 0 takes the spare width.
    if (grow.isEmpty())
        grow << 0;
    const int spare = std::max(0, available - total);
    for (int c = 0; c < natural_.size(); ++c) {
        const int i = static_cast<int>(grow.indexOf(c));
        // The first growing column also takes the remainder: 10 spare pixels over three text
        // columns give 4, 3 and 3.
        const int extra = i < 0 ? 0 : spare / static_cast<int>(grow.size()) + (i == 0 ? spare % static_cast<int>(grow.size()) : 0);
        view_->setColumnWidth(c, widths.at(c) + extra);
    }
}

void SimpleTable::fitHeight()
{
    // A table that fills its height keeps the height its layout gives it.
    if (options_.fillHeight)
        return;
    const int header = view_->horizontalHeader()->sizeHint().height();
    const int rows = model_->rowCount() * view_->verticalHeader()->defaultSectionSize();
    int total = 0;
    for (int c = 0; c < model_->columnCount(); ++c)
        total += view_->columnWidth(c);
    // Columns wider than the view less 2 pixels need a horizontal scroll bar, whose height is
    // added.
    const bool sideways = total > view_->width() - 2;
    const int scroll = sideways ? view_->horizontalScrollBar()->sizeHint().height() : 0;
    // With a 40-pixel header, three data rows and a totals row this gives 40 + 4 × 44 + 2 = 218.
    view_->setFixedHeight(header + rows + scroll + 2);
}

bool SimpleTable::eventFilter(QObject* watched, QEvent* event)
{
    // The viewport's width can settle after the card's own resize, so the columns are fitted again
    // then.
    if (watched == view_->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    return QFrame::eventFilter(watched, event);
}

void SimpleTable::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // Columns are fitted before the height, since fitHeight reads the column widths to decide on a
    // scroll bar.
    fitColumns();
    fitHeight();
}
