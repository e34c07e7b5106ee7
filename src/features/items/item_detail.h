#pragma once

#include "core/item.h"
#include "core/money_records.h"
#include "features/items/item_detail_rules.h"
#include "features/items/item_queries.h"
#include "ui/appcontext.h"

#include <QStandardItemModel>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>

class AppPage;
class QFrame;
class QGridLayout;
class QLabel;
class QListView;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;
class SegmentedButton;
class StatusChip;

namespace items {

// The rows of the item page's chosen tab. The moves tab reads a page at a time, newest first, each
// page carrying the balance on from the one before; the other tabs hold all their rows.
class DetailRowsModel : public QStandardItemModel {
    Q_OBJECT
public:
    enum Role {
        subtitleRole = Qt::UserRole + 1,
        rightRole,
        rightColorRole,
        right2Role,
        right2ColorRole,
        targetRole,     // the address a tap opens; none: the row opens nothing
        badgeRole,      // moves: +1 stock in, -1 stock out; 0 without a badge
        pillRole,       // a pill's text: before the subtitle, or in place of the right texts with pillEndRole
        pillColorRole,
        pillEndRole,
        keyRole,        // godowns: the godown's id, "deleted" or "unassigned"
        iconRole,       // an Icon shown before the title; none without
    };
    using QStandardItemModel::QStandardItemModel;
};

// One item's page body: the header with its figures, the actions, the tab strip and the chosen tab.
// Shown beside the item list (embedded) and as the page "/items/:id". Re-reads after every committed
// write, on a change of business and of the hide-profit preference. An item of another business, or
// an id naming no item, shows "Item not found".
class ItemDetailView : public QWidget {
    Q_OBJECT
public:
    static constexpr int movesPageSize = 50;

    ItemDetailView(const AppContext& ctx, const QString& itemId, bool embedded, std::function<void()> onDeleted,
                   QWidget* parent = nullptr);

    [[nodiscard]] const std::optional<Item>& item() const { return item_; }
    [[nodiscard]] const QStringList& tabs() const { return tabs_; }
    [[nodiscard]] const QString& tab() const { return tab_; }
    [[nodiscard]] DetailRowsModel* rows() const { return rows_; }
    // The keys of the action buttons shown, in order.
    [[nodiscard]] QStringList actions() const;

    void chooseTab(const QString& key);
    void setSerialFilter(const QString& filter);
    void setShowPurchases(bool purchases);
    // Runs one action of the bar by its key ("adjust", "transfer", "assemble", "labels", "edit",
    // "duplicate", "delete") or "open" (the full page).
    void act(const QString& key);
    // Opens what the row of the chosen tab points at, when anything.
    void openRow(int row);
    // Reads the next page of moves, when there is one.
    void fetchMore();
    [[nodiscard]] bool hasMore() const { return next_.has_value(); }

Q_SIGNALS:
    // After every read; the page's title follows the item's name through it.
    void refreshed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildHeader();
    QWidget* buildActions();
    QWidget* buildTabArea();
    void reload();
    void fillHeader(double soldThisYear, bool hideProfit, bool wholesaleOn, bool gst);
    void fillTabs();
    void fillTab(bool keepRows);
    void fillMoves(bool keepRows);
    void appendMoves(const MovesRows& read);
    void fillBatches();
    void fillSerials();
    void fillGodowns();
    void fillHistory();
    void fillComponents();
    void setEmpty(const QString& key, const QString& title, const QString& message = {});
    void fitList();
    void arrange();

    AppContext ctx_;
    QString itemId_;
    bool embedded_;
    std::function<void()> onDeleted_;

    std::optional<Item> item_;
    QList<Component> components_;
    QList<Godown> godowns_;
    bool godownsOn_ = false;
    bool hideProfit_ = false;
    QStringList tabs_;
    QString tab_ = QStringLiteral("moves");
    QString serialFilter_ = QStringLiteral("in_stock");
    bool showPurchases_ = false;
    std::optional<MoveCursor> next_;
    QHash<QString, QString> godownNames_;

    QStackedWidget* pages_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* avatarSlot_ = nullptr;
    QWidget* avatar_ = nullptr;
    QLabel* name_ = nullptr;
    StatusChip* inactive_ = nullptr;
    QLabel* detail_ = nullptr;
    QLabel* altUnit_ = nullptr;
    QLabel* low_ = nullptr;
    QLabel* description_ = nullptr;
    QGridLayout* statsGrid_ = nullptr;
    QList<QWidget*> stats_;
    QGridLayout* actionGrid_ = nullptr;
    QList<QPushButton*> actionButtons_;
    QTabBar* tabBar_ = nullptr;
    QWidget* serialChips_ = nullptr;
    QList<QPushButton*> serialButtons_;
    SegmentedButton* historyChoice_ = nullptr;
    QLabel* kitNote_ = nullptr;
    QFrame* listCard_ = nullptr;
    QListView* list_ = nullptr;
    DetailRowsModel* rows_ = nullptr;
    QLabel* capacity_ = nullptr;
    QVBoxLayout* tabColumn_ = nullptr;
    QWidget* empty_ = nullptr;
    QString emptyKey_;
    int columns_ = 0;
};

// The page of "/items/:id": the item's name as its title with an Edit button, the view beneath, at most
// 1000 wide; "Item not found" under the title "Item" when there is no such item here.
class ItemDetailScreen : public QWidget {
    Q_OBJECT
public:
    ItemDetailScreen(const AppContext& ctx, const QString& id, QWidget* parent = nullptr);
    [[nodiscard]] ItemDetailView* view() const { return view_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ItemDetailView* view_;
    QWidget* viewport_ = nullptr;
};

} // namespace items
