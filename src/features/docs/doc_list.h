#pragma once

#include "features/docs/doc_list_rules.h"
#include "ui/appcontext.h"
#include "ui/date_range.h"
#include "ui/pagestate.h"
#include "ui/pickers/pickerlists.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class AppPage;
class BackgroundReader;
class DateRangeButton;
class QLabel;
class QListView;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;
class SearchBox;
class SegmentedButton;

namespace docs {

// The documents of the list, read a page at a time as the view scrolls.
// The view never pulls pages by itself (it is as tall as its rows, so it would pull them all): the
// screen asks for the next one as the page nears its end.
class DocListModel : public ui::pickers::RecordListModel<Doc> {
public:
    using RecordListModel::RecordListModel;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] bool canFetchMore(const QModelIndex& parent) const override;
    // Reads the next page, when there is one.
    void fetchNext();

private:
    bool opened_ = false;
};

// The "Sales" or "Purchases" tab: the side's documents narrowed by a type group, a search text (applied
// after a short pause in typing), a status and a period, with the summary tiles of what is listed (read
// by aggregates beside the window once the first page is shown; a newer keystroke or filter drops a
// count still running), row actions, export and the buttons that start new documents. Re-reads after
// every committed write and every change of business, keeping its filters.
class DocListScreen : public QWidget, public PageStateKeeper {
    Q_OBJECT
public:
    static constexpr int searchDelayMs = 150;

    DocListScreen(const AppContext& ctx, bool sales, QWidget* parent = nullptr);

    [[nodiscard]] bool sales() const { return sales_; }
    [[nodiscard]] const DocGroup& group() const { return group_; }
    [[nodiscard]] const std::optional<QString>& status() const { return status_; }
    [[nodiscard]] const DateRange& range() const { return range_; }
    [[nodiscard]] QString searchText() const;
    [[nodiscard]] DocListModel* model() const { return model_; }
    [[nodiscard]] const QList<SumTile>& tiles() const { return tiles_; }
    // Whether the rows are the wide table rows (windows from 900 wide) rather than phone cards.
    [[nodiscard]] bool wideRows() const { return wide_; }

    void setGroup(const QString& key);
    void setStatus(const std::optional<QString>& status);
    void setRange(const DateRange& range);
    // Runs a search typed moments ago at once instead of after the pause.
    void applySearchNow();
    // The same screen turned to the other side: group and status start over, search and period stay.
    void setSide(bool sales);
    // The entries of a row's menu: (key, English text); and running one ("open", "edit", "print",
    // "share", "dup").
    [[nodiscard]] QList<std::pair<QString, QString>> rowMenu(int row) const;
    void rowAction(int row, const QString& key);
    void openRow(int row);
    // The listed documents (every page) as the export writes them.
    void exportList();

    [[nodiscard]] QVariant pageState() const override;
    void restorePageState(const QVariant& state) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build();
    QWidget* buildFilters();
    QWidget* buildSummary();
    void reload();
    void requery();
    // The first page of the filters of this moment; false without a business.
    bool requeryRows();
    void readTiles();
    void fillSummary(QList<SumTile> tiles);
    void showEmptyOrList();
    void arrange(int width);
    void fillStatusChip();
    void fillGroupChips();
    void switchSide(bool sales);
    void fitList();
    void fetchIfNearEnd();
    [[nodiscard]] DocQuery query(const QString& search) const;
    [[nodiscard]] bool filterActive() const;

    AppContext ctx_;
    bool sales_;
    DocGroup group_;
    std::optional<QString> status_;
    DateRange range_;

    AppPage* page_ = nullptr;
    QWidget* content_ = nullptr;
    SearchBox* search_ = nullptr;
    QTimer* searchTimer_ = nullptr;
    QTimer* tilesTimer_ = nullptr;
    BackgroundReader* tilesReader_ = nullptr;
    DateRangeButton* rangeButton_ = nullptr;
    QPushButton* statusChip_ = nullptr;
    QToolButton* statusClear_ = nullptr;
    QWidget* filterRow_ = nullptr;
    QList<QPushButton*> groupChips_;
    QWidget* groupRow_ = nullptr;
    QList<QLabel*> tileLabels_;
    QList<QLabel*> tileAmounts_;
    QList<QWidget*> tileBoxes_;
    QList<QWidget*> tileDividers_;
    QList<SumTile> tiles_;
    QStackedWidget* listOrEmpty_ = nullptr;
    QWidget* header_ = nullptr;
    QListView* list_ = nullptr;
    DocListModel* model_ = nullptr;
    QWidget* emptyHolder_ = nullptr;
    QToolButton* exportButton_ = nullptr;
    QPushButton* newButton_ = nullptr;
    QToolButton* newMenuButton_ = nullptr;
    SegmentedButton* sideSwitch_ = nullptr;
    bool wide_ = false;
    bool tablet_ = false;
};

} // namespace docs
