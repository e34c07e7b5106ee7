#pragma once

#include "core/item.h"
#include "features/items/item_list.h"
#include "ui/appcontext.h"
#include "ui/routefollower.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <QWidget>

class EmptyState;
class KpiCard;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class SearchBox;
class QTimer;

namespace items {

class ItemDetailView;

// The listed items, a page at a time, with the selection marks and the item shown beside the list.
class ItemRowsModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setRows(QList<Item> rows);
    void appendRows(const QList<Item>& more);
    // Selection mode, the picked ids and the highlighted id; repaints the rows.
    void setMarks(bool selecting, const QStringList& selected, const std::optional<QString>& highlighted);

    [[nodiscard]] const Item& item(int row) const { return rows_.at(row); }
    [[nodiscard]] const QList<Item>& rows() const { return rows_; }
    [[nodiscard]] bool selecting() const { return selecting_; }
    [[nodiscard]] bool isPicked(int row) const { return selected_.contains(rows_.at(row).id); }
    [[nodiscard]] bool isHighlighted(int row) const { return highlighted_ && rows_.at(row).id == *highlighted_; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

private:
    QList<Item> rows_;
    bool selecting_ = false;
    QStringList selected_;
    std::optional<QString> highlighted_;
};

// Paints one item row: the initials square (a check box in selection mode), the name over the grey
// detail line, the sale price over the stock line. Only the rows on screen are painted.
class ItemRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ItemRowDelegate(ItemRowsModel* model, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    ItemRowsModel* model_;
};

// The "Items" tab: figure cards, the search, the sort, filter and category chips, and the item rows
// read a page at a time; selection mode with the bulk actions. Re-reads after every committed write and
// on a change of business or of the hide-profit preference. Another address of "/items" (another
// category or filter) starts the list afresh.
class ItemsScreen : public QWidget, public RouteFollower {
    Q_OBJECT
public:
    ItemsScreen(const AppContext& ctx, const ItemListParams& params, QWidget* parent = nullptr);
    ~ItemsScreen() override;

    void followRoute(const RouteMatch& match) override;

    [[nodiscard]] const ItemListState& listState() const { return state_; }
    [[nodiscard]] ItemRowsModel* model() const { return model_; }
    [[nodiscard]] QListView* list() const { return list_; }
    // The item shown beside the list on a wide window; null otherwise.
    [[nodiscard]] ItemDetailView* detail() const { return detail_; }

    // The screen's operations, as its controls run them.
    void setSearch(const QString& text);
    void submitSearch(const QString& text);
    void toggleFilter(const QString& key);
    void chooseCategory(const std::optional<QString>& name);
    void setSort(const QString& key);
    void showLowOnly();
    void openItem(const QString& id);
    void holdItem(const QString& id);
    void startSelecting();
    void exitSelect();
    // One of "labels", "price", "category", "deactivate", "activate", "delete", "all".
    void bulk(const QString& action);
    void showExpiring();
    void scan();
    // Reads the next page of rows, when there is one.
    void fetchMore();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildBars(QVBoxLayout* root);
    QWidget* buildListPane();
    void arrange(int windowWidth);
    void reload();
    void refill(int rows);
    void fillSummary();
    void layoutCards();
    void refreshCategories();
    void refreshEmpty(int listed);
    void markControls();
    void placeFab();
    [[nodiscard]] QStringList listedIds();
    void showDetail();
    void dropDetail();

    AppContext ctx_;
    ItemListParams params_;
    ItemListState state_;
    bool wide_ = false;
    int windowWidth_ = 0;
    bool more_ = false;
    QStringList categories_;
    QString emptyKey_;
    bool showValue_ = true;
    bool showExpiring_ = false;

    QWidget* normalBar_ = nullptr;
    QWidget* selectBar_ = nullptr;
    QLabel* selectTitle_ = nullptr;
    QToolButton* selectButton_ = nullptr;
    QAction* activeAction_ = nullptr;
    QPushButton* fab_ = nullptr;
    QWidget* leftPane_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    QWidget* cardsHolder_ = nullptr;
    QGridLayout* cardsGrid_ = nullptr;
    KpiCard* itemsCard_ = nullptr;
    KpiCard* valueCard_ = nullptr;
    KpiCard* lowCard_ = nullptr;
    KpiCard* expiringCard_ = nullptr;
    SearchBox* search_ = nullptr;
    QTimer* searchTimer_ = nullptr;
    QToolButton* sortButton_ = nullptr;
    QList<QPushButton*> filterChips_;
    QWidget* categoryStrip_ = nullptr;
    QHBoxLayout* categoryRow_ = nullptr;
    QList<QPushButton*> categoryChips_;
    QListView* list_ = nullptr;
    ItemRowsModel* model_ = nullptr;
    EmptyState* empty_ = nullptr;
    QWidget* divider_ = nullptr;
    QStackedWidget* detailPane_ = nullptr;
    ItemDetailView* detail_ = nullptr;
};

} // namespace items
