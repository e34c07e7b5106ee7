#pragma once

#include "core/db.h"
#include "core/item.h"
#include "features/pos/pos_cart.h"

#include <QAbstractListModel>
#include <QIcon>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QToolButton;
class EmptyState;
class SearchBox;

namespace pos {

// A pause sign in a circle: held bills and the hold button.
[[nodiscard]] QIcon pauseIcon(int size, const QColor& color);

// The open bills and the held bills not open, as chips in one sideways-scrolling row. Chips are kept
// and re-filled on each refresh.
class TabStrip : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(int)> select;
        std::function<void(int)> close;
        std::function<void(const Row&)> resume;
        std::function<void(const Row&)> dropHeld;
    };
    TabStrip(PosController& controller, Actions actions, QWidget* parent = nullptr);
    void fill(const Rows& held);
    [[nodiscard]] QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PosController& controller_;
    Actions actions_;
    Rows held_;
    QHBoxLayout* row_;
    QScrollArea* scroll_;
    QList<QWidget*> cartChips_;
    QWidget* divider_;
    QList<QPushButton*> heldChips_;
};

// The items of the grid with what each tile shows: price for the bill's customer and the quantity
// already in the bill are worked out when a tile is drawn, so a bill change only repaints.
class ItemTileModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Roles { itemRole = Qt::UserRole + 1, priceRole, inCartRole };
    explicit ItemTileModel(const PosController& controller, QObject* parent = nullptr);
    // A list of other items resets the grid; the same items re-filled only repaint.
    void setItems(const QList<Item>& items);
    [[nodiscard]] const Item& itemAt(int row) const { return items_.at(row); }
    // The bill changed: every tile repaints.
    void cartChanged();
    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

private:
    const PosController& controller_;
    QList<Item> items_;
};

// Paints one tile: name (two lines), the in-bill badge, the price and the remaining stock, tinted by
// the stock state.
class ItemTileDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setTileSize(QSize size) { size_ = size; }

private:
    QSize size_{190, 104};
};

// The grid of item tiles: a tap adds, a long press adds and opens the line editor.
class ItemGrid : public QListView {
    Q_OBJECT
public:
    explicit ItemGrid(QWidget* parent = nullptr);
    void setMaxTileWidth(int width);
    [[nodiscard]] QSize tileSize() const { return tile_; }

Q_SIGNALS:
    void tapped(int row);
    void longPressed(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayoutTiles();
    ItemTileDelegate* delegate_;
    QTimer* hold_;
    QPersistentModelIndex pressed_;
    bool held_ = false;
    int maxTile_ = 190;
    QSize tile_{190, 104};
};

// The left (or only) pane of the counter: search row with the scan button, category chips, the grid
// or its empty state, and on wide windows the shortcut hint.
class ItemsPane : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString&)> queryChanged;
        std::function<void(const QString&)> submit;
        std::function<void()> clear;
        std::function<void()> scan;
        std::function<void(const std::optional<QString>&)> category;
        std::function<void(int row, bool edit)> add;
        std::function<void(const QString& name)> quickAdd;
    };
    ItemsPane(PosController& controller, Actions actions, QWidget* parent = nullptr);

    void setCompact(bool compact);
    // Shows the items (at most the tile limit is given) for the query and category.
    void fill(const QList<Item>& items, const QString& query, const std::optional<QString>& category);
    void setCategories(const QStringList& categories, const std::optional<QString>& current);
    void setHint(const QString& hint);
    void cartChanged() { model_->cartChanged(); }
    [[nodiscard]] SearchBox* search() const { return search_; }
    [[nodiscard]] ItemGrid* grid() const { return grid_; }
    [[nodiscard]] ItemTileModel* model() const { return model_; }

private:
    PosController& controller_;
    Actions actions_;
    bool compact_ = false;
    SearchBox* search_;
    QToolButton* clear_;
    QToolButton* scan_;
    QScrollArea* chipScroll_;
    QWidget* chipBox_;
    QHBoxLayout* chipRow_;
    QStringList categories_;
    QList<QPushButton*> chips_;
    QStackedWidget* stack_;
    ItemGrid* grid_;
    ItemTileModel* model_;
    QWidget* emptyBox_;
    EmptyState* empty_ = nullptr;
    QString emptyKey_;
    QLabel* hint_;
};

} // namespace pos
