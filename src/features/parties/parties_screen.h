#pragma once

#include "features/parties/party_list.h"
#include "ui/appcontext.h"
#include "ui/routefollower.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class EmptyState;
class KpiCard;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QVBoxLayout;
class SearchBox;
class SegmentedButton;

namespace parties {

class DuesView;
class PartyActions;
class PartyDetailView;
class PartyTileList;

// The "Parties" tab: the summary cards, the type tabs, the search, the balance and group chips, the
// sort and the party rows (read a page at a time), or the dues book; on wide windows the chosen party's
// detail beside a 420-wide list. Re-reads after every committed write; a new address of "/parties"
// reaches the open screen as changed parameters.
class PartiesScreen : public QWidget, public RouteFollower {
    Q_OBJECT
public:
    PartiesScreen(const AppContext& ctx, const ListParams& params, QWidget* parent = nullptr);
    ~PartiesScreen() override;

    void followRoute(const RouteMatch& match) override;

    [[nodiscard]] const PartyListState& listState() const { return state_; }
    [[nodiscard]] bool isWideLayout() const { return wide_; }
    [[nodiscard]] PartyTileList* list() const { return list_; }
    [[nodiscard]] DuesView* duesView() const { return dues_; }
    [[nodiscard]] PartyDetailView* detailView() const { return detail_; }

    // The screen's operations, as its controls run them.
    void setView(const QString& view);
    void setTab(int tab);
    void setQuery(const QString& text);
    void setSort(const QString& key);
    void toggleBalance(const QString& key);
    void setGroupChip(const QString& name, bool selected);
    void open(const QString& partyId);
    void add();
    void importParties();
    void exportParties();
    // Reads the next page of rows, when there is one.
    void fetchMore();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildBar();
    void placeFab();
    void dropDetail();
    QWidget* buildList();
    void arrange(int windowWidth);
    void reload();
    void refill(int rows);
    void refreshChips();
    void refreshEmpty(int total);
    void markControls();
    void select(const std::optional<QString>& id);
    void showDetail();
    void fitList();

    AppContext ctx_;
    std::unique_ptr<PartyActions> actions_;
    ListParams params_;
    PartyListState state_;
    bool wide_ = false;
    int windowWidth_ = 0;
    bool arranged_ = false;
    bool more_ = false;
    QStringList groups_;

    QToolButton* toggle_ = nullptr;
    QPushButton* addWide_ = nullptr;
    QPushButton* fab_ = nullptr;
    SegmentedButton* viewSelector_ = nullptr;
    QWidget* leftPane_ = nullptr;
    QStackedWidget* views_ = nullptr;
    QScrollArea* listScroll_ = nullptr;
    QWidget* listBody_ = nullptr;
    QVBoxLayout* listColumn_ = nullptr;
    KpiCard* collectCard_ = nullptr;
    KpiCard* payCard_ = nullptr;
    QTabBar* tabs_ = nullptr;
    SearchBox* search_ = nullptr;
    QToolButton* clear_ = nullptr;
    QToolButton* sort_ = nullptr;
    QHBoxLayout* chipRow_ = nullptr;
    QList<QPushButton*> chips_;
    QLabel* count_ = nullptr;
    PartyTileList* list_ = nullptr;
    EmptyState* empty_ = nullptr;
    QString emptyKey_;
    QWidget* duesHolder_ = nullptr;
    DuesView* dues_ = nullptr;
    QWidget* divider_ = nullptr;
    QStackedWidget* detailPane_ = nullptr;
    QPointer<PartyDetailView> detail_;
};

} // namespace parties
