/*
 * The parties screen: a paged, filterable list of parties with summary cards, tabs, search, sort
 * and chips, a dues view it can switch to, and on wide windows a detail pane beside the list. All
 * choices live in state_; each control writes its choice there and calls refill, which reads the
 * first rows again and then updates the count, the empty state and the marks on the controls.
 * reload is wired to the app state's watch and to business id changes, and refills at least as
 * many rows as are already shown. arrange decides between wide and narrow. open either selects a
 * party into the pane or pushes its page.
 */
#include "features/parties/parties_screen.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "features/parties/dues_view.h"
#include "features/parties/party_actions.h"
#include "features/parties/party_detail.h"
#include "features/parties/party_import_dialog.h"
#include "features/parties/party_tile.h"
#include "state/appstate.h"
#include "state/refreshscheduler.h"
#include "ui/controls/buttons.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/helpers.h"
#include "ui/controls/icons.h"
#include "ui/controls/kpicard.h"
#include "ui/controls/searchbox.h"
#include "ui/controls/segmentedbutton.h"
#include "ui/focus.h"
#include "ui/guard.h"
#include "ui/router.h"
#include "ui/theme.h"
#include "ui/watch.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace parties {

namespace {

// Every visible string in this screen passes through here, taking an English UTF-8 literal to
// i18n::tr.
QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

// The left pane's fixed width in wide mode; with the 1-pixel divider and 400 for the detail,
// wideScreenWidth comes to 821.
constexpr int listPaneWidth = 420;
// The narrowest screen that shows the detail beside the list.
constexpr int wideScreenWidth = listPaneWidth + 1 + 400;
// refill(pageSize) after any filter change drops the list back to one page; fetchMore adds pages
// of this size.
constexpr int pageSize = 50;
// How close to the end of the rows (in pixels) the next page is read.
constexpr int fetchMargin = 600;

// Chips are never checkable; markControls shows which one is on through the "selected" flag.
QPushButton* chip(const QString& text, const QString& name)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    ui::setKind(button, "chip");
    button->setCursor(Qt::PointingHandCursor);
    button->setCheckable(false);
    return button;
}

// setSort maps any other key to "name". The sort actions' object names are built from these keys,
// and markControls matches on those names to tick the current one.
const QStringList sortKeys = {QStringLiteral("name"), QStringLiteral("balance"), QStringLiteral("recent")};

} // namespace

// state_ comes from PartyListState::opening(params). The controls built below read it for their
// starting values.
PartiesScreen::PartiesScreen(const AppContext& ctx, const ListParams& params, QWidget* parent)
    : QWidget(parent)
    , ctx_(ctx)
    , actions_(std::make_unique<PartyActions>(ctx.state, ctx.router, ctx.files))
    , params_(params)
    , state_(PartyListState::opening(params))
{
    setObjectName(QStringLiteral("parties_screen"));
    setProperty("kind", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    // The panes give way to the single list as soon as the window narrows; they must not hold it wide.
    setMinimumSize(1, 1);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // buildBar casts layout() to a QVBoxLayout, so it must run after root is set on this widget
    // and before the panes are added, which keeps the bar on top.
    buildBar();

    auto* panes = new QHBoxLayout;
    panes->setContentsMargins(0, 0, 0, 0);
    panes->setSpacing(0);
    leftPane_ = new QWidget;
    leftPane_->setObjectName(QStringLiteral("parties_left"));
    auto* left = new QVBoxLayout(leftPane_);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    // Starts on state_.view; a choice goes through setView, which also updates the app bar toggle.
    viewSelector_ = new SegmentedButton({{QStringLiteral("list"), tx("Parties")}, {QStringLiteral("dues"), tx("Khata / Dues")}},
                                        state_.view);
    viewSelector_->setObjectName(QStringLiteral("parties_view_selector"));
    auto* selectorRow = new QHBoxLayout;
    selectorRow->setContentsMargins(12, 8, 12, 4);
    selectorRow->addWidget(viewSelector_);
    left->addLayout(selectorRow);
    connect(viewSelector_, &SegmentedButton::chosen, this, [this](const QString& v) {
        ui::guard(this, tx("Something went wrong"), [&] { setView(v); });
    });
    views_ = new QStackedWidget;
    // Index 0 is the list and index 1 the dues holder; setView switches by these two indices.
    views_->addWidget(buildList());
    // Stays empty until setView puts a DuesView into its layout.
    duesHolder_ = new QWidget;
    auto* duesColumn = new QVBoxLayout(duesHolder_);
    duesColumn->setContentsMargins(0, 0, 0, 0);
    views_->addWidget(duesHolder_);
    left->addWidget(views_, 1);
    panes->addWidget(leftPane_, 1);

    divider_ = ui::vdivider();
    panes->addWidget(divider_);
    detailPane_ = new QStackedWidget;
    detailPane_->setObjectName(QStringLiteral("parties_detail_pane"));
    // Index 0 of the detail pane is this placeholder; showDetail returns to it when nothing is
    // selected.
    auto* none = new EmptyState(Icon::people, tx("Select a party"), {.message = tx("Their ledger, bills and payments show here.")});
    none->setObjectName(QStringLiteral("parties_no_selection"));
    detailPane_->addWidget(none);
    panes->addWidget(detailPane_, 1);
    root->addLayout(panes, 1);

    // A child of this widget outside any layout: placeFab puts it at the bottom right. arrange
    // shows it only when narrow, where it stands in for addWide_.
    fab_ = ui::filledButton(tx("Add party"), Icon::personAdd, this);
    fab_->setObjectName(QStringLiteral("parties_fab"));
    fab_->setMinimumHeight(48);
    connect(fab_, &QPushButton::clicked, this, [this] { ui::guard(this, tx("Something went wrong"), [this] { add(); }); });

    // reload runs whenever the state watch fires, and also when the business id changes.
    RefreshScheduler* scheduler = ui::watchRev(this, ctx_.state, [this] { reload(); });
    scheduler->watch(&ctx_.state.businessId(), &BusinessIdNotifier::changed);

    new ui::WindowWidthWatch(this, [this](int width) { arrange(width); });
    QWidget* window = ctx_.router.view()->window();
    // Until the window is shown its width is not useful, so the router view's width is used for
    // the first arrange.
    arrange(window && window->isVisible() ? window->width() : ctx_.router.view()->width());
    // The stack starts on the list and no DuesView exists yet, so opening straight into dues needs
    // setView to build it.
    if (state_.view == u"dues")
        setView(state_.view);
    // The first read comes after arrange, so wide_ already decides whether the selection is
    // highlighted.
    reload();
}

PartiesScreen::~PartiesScreen() = default;

void PartiesScreen::buildBar()
{
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("app_bar"));
    bar->setProperty("kind", QStringLiteral("appbar"));
    bar->setMinimumHeight(64);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 12, 8);
    row->setSpacing(4);
    auto* title = ui::textLabel(tx("Parties"), theme::Text::titleLarge, QFont::Bold);
    title->setObjectName(QStringLiteral("app_bar_title"));
    row->addWidget(title, 1);

    toggle_ = ui::iconButton(Icon::wallet, tx("Khata / Dues"));
    toggle_->setObjectName(QStringLiteral("parties_toggle_view"));
    // Flips between the two views; setView then swaps this button's icon and tooltip.
    connect(toggle_, &QToolButton::clicked, this, [this] {
        ui::guard(this, tx("Something went wrong"),
                  [this] { setView(state_.view == u"dues" ? QStringLiteral("list") : QStringLiteral("dues")); });
    });
    row->addWidget(toggle_);

    auto* more = ui::iconButton(Icon::more, tx("More"));
    more->setObjectName(QStringLiteral("parties_more"));
    more->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(more);
    QAction* import = menu->addAction(icons::icon(Icon::upload, theme::current().text), tx("Import from Excel / CSV"));
    import->setObjectName(QStringLiteral("parties_import"));
    QAction* exportAction = menu->addAction(icons::icon(Icon::download, theme::current().text), tx("Export to Excel / CSV"));
    exportAction->setObjectName(QStringLiteral("parties_export"));
    // importParties and exportParties run their own guard, so these connections call them
    // directly.
    connect(import, &QAction::triggered, this, [this] { importParties(); });
    connect(exportAction, &QAction::triggered, this, [this] { exportParties(); });
    more->setMenu(menu);
    row->addWidget(more);

    // Shown only in wide mode, with fab_ used in narrow mode.
    addWide_ = ui::filledButton(tx("Add party"), Icon::personAdd);
    addWide_->setObjectName(QStringLiteral("parties_add"));
    connect(addWide_, &QPushButton::clicked, this, [this] { ui::guard(this, tx("Something went wrong"), [this] { add(); }); });
    row->addSpacing(8);
    row->addWidget(addWide_);
    static_cast<QVBoxLayout*>(layout())->addWidget(bar);
}

// The whole column (cards, tabs, search and sort, chips, count, list) scrolls inside listScroll_.
// The list itself never scrolls; fitList makes it as tall as its rows.
QWidget* PartiesScreen::buildList()
{
    listBody_ = new QWidget;
    listBody_->setProperty("kind", QStringLiteral("transparent"));
    listColumn_ = new QVBoxLayout(listBody_);
    listColumn_->setContentsMargins(12, 8, 12, 96);
    listColumn_->setSpacing(10);

    // The two cards cover every party, whatever the tab, search and filters.
    auto* cards = new QHBoxLayout;
    cards->setSpacing(10);
    const QColor green = theme::argb(theme::fixed::green);
    const QColor red = theme::argb(theme::fixed::red);
    // Tapping a card toggles the matching balance filter, the same state that the balance chips
    // set.
    collectCard_ = new KpiCard(tx("To collect"), calc::inr(0), {.icon = Icon::paymentIn, .color = green,
                                                               .onTap = [this] { toggleBalance(QStringLiteral("receivable")); }});
    collectCard_->setObjectName(QStringLiteral("parties_to_collect"));
    payCard_ = new KpiCard(tx("To pay"), calc::inr(0), {.icon = Icon::paymentOut, .color = red,
                                                       .onTap = [this] { toggleBalance(QStringLiteral("payable")); }});
    payCard_->setObjectName(QStringLiteral("parties_to_pay"));
    cards->addWidget(collectCard_, 1);
    cards->addWidget(payCard_, 1);
    listColumn_->addLayout(cards);

    tabs_ = new QTabBar;
    tabs_->setObjectName(QStringLiteral("parties_tabs"));
    tabs_->setExpanding(true);
    tabs_->setDrawBase(true);
    for (const char* t : {"Customers", "Suppliers", "All"})
        tabs_->addTab(tx(t));
    // Tab indices 0 to 2 match the range setTab clamps to.
    tabs_->setCurrentIndex(state_.tab);
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        ui::guard(this, tx("Something went wrong"), [&] { setTab(index); });
    });
    listColumn_->addWidget(tabs_);

    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(6);
    clear_ = ui::iconButton(Icon::close, tx("Clear"));
    clear_->setObjectName(QStringLiteral("parties_search_clear"));
    // clear_ sits inside the search box; markControls shows it only while there is a query.
    search_ = new SearchBox({.hint = tx("Name, phone, GSTIN or city"), .trailing = clear_});
    search_->setObjectName(QStringLiteral("parties_search"));
    connect(search_, &SearchBox::changed, this, [this](const QString& text) {
        ui::guard(this, tx("Something went wrong"), [&] { setQuery(text); });
    });
    connect(clear_, &QToolButton::clicked, this, [this] {
        // The box is emptied first, so setQuery finds the text already equal and does not set it
        // again.
        ui::guard(this, tx("Something went wrong"), [this] { search_->setText(QString()); setQuery(QString()); });
    });
    searchRow->addWidget(search_, 1);
    sort_ = ui::iconButton(Icon::tune, tx("Sort"));
    sort_->setObjectName(QStringLiteral("parties_sort"));
    sort_->setPopupMode(QToolButton::InstantPopup);
    auto* sortMenu = new QMenu(sort_);
    auto* sortGroup = new QActionGroup(sortMenu);
    // The actions share an exclusive group, so ticking one unticks the others; markControls ticks
    // them again after each refill.
    for (const QString& key : sortKeys) {
        QAction* a = sortMenu->addAction(sortLabel(key));
        a->setObjectName(QStringLiteral("parties_sort_") + key);
        a->setCheckable(true);
        a->setChecked(key == state_.sort);
        sortGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, key] {
            ui::guard(this, tx("Something went wrong"), [&] { setSort(key); });
        });
    }
    sort_->setMenu(sortMenu);
    searchRow->addWidget(sort_);
    listColumn_->addLayout(searchRow);

    auto* chipsHolder = new QWidget;
    chipsHolder->setProperty("kind", QStringLiteral("transparent"));
    chipRow_ = new QHBoxLayout(chipsHolder);
    chipRow_->setContentsMargins(0, 0, 0, 0);
    chipRow_->setSpacing(8);
    // The stretch stays last, because refreshChips inserts chips at positions counted from 0.
    chipRow_->addStretch(1);
    auto* chipScroll = new QScrollArea;
    ui::keepFocusInView(chipScroll);
    chipScroll->setObjectName(QStringLiteral("parties_chips"));
    chipScroll->setWidget(chipsHolder);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    chipScroll->viewport()->setAutoFillBackground(false);
    // The strip's height is fixed once, from the holder's size hint, so chips added later do not
    // change it.
    chipScroll->setFixedHeight(chipsHolder->sizeHint().height() + 44);
    listColumn_->addWidget(chipScroll);
    refreshChips();

    count_ = ui::label(QString(), "caption");
    count_->setObjectName(QStringLiteral("parties_count"));
    listColumn_->addWidget(count_);

    // With its own scrollbar off, scrolling happens in listScroll_, whose near-end signal drives
    // paging.
    list_ = new PartyTileList;
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    listColumn_->addWidget(list_);
    connect(list_, &PartyTileList::tapped, this, [this](const Party& p) {
        ui::guard(this, tx("Something went wrong"), [&] { open(p.id); });
    });
    connect(list_, &PartyTileList::quickActions, this, [this](const Party& p) {
        ui::guard(this, tx("Something went wrong"), [&] {
            const QString id = p.id;
            // The id is copied out, so the "Open" callback keeps no reference to the signal's
            // party.
            actions_->showQuickActions(this, p, [this, id] { open(id); });
        });
    });
    listColumn_->addStretch(1);

    listScroll_ = ui::plainScroll(listBody_);
    listScroll_->setObjectName(QStringLiteral("parties_scroll"));
    // Reaching within 600 pixels of the end reads the next page, but only while the last read came
    // back full.
    ui::onScrolledNearEnd(listScroll_, fetchMargin, [this] {
        if (more_)
            ui::guard(this, tx("Something went wrong"), [this] { fetchMore(); });
    });
    return listScroll_;
}

// Runs on each window width change, resize and show. Example: if ui::isWideWidth accepts the
// window but this screen gets only 800 pixels of it, then 800 < 821 keeps it narrow. Before the
// screen is visible, only the window width counts.
void PartiesScreen::arrange(int windowWidth)
{
    windowWidth_ = windowWidth;
    // Beside the navigation rail of a window just over 900 wide, the detail would have too little room:
    // the list then stands alone and a tap opens the detail page.
    const bool wide = ui::isWideWidth(windowWidth) && (!isVisible() || width() >= wideScreenWidth);
    // After the first run, nothing changes unless the mode flips.
    if (arranged_ && wide == wide_)
        return;
    arranged_ = true;
    wide_ = wide;
    // Narrow mode lifts the fixed width and the minimum, so the list pane fills the screen.
    leftPane_->setFixedWidth(wide ? listPaneWidth : QWIDGETSIZE_MAX);
    leftPane_->setMinimumWidth(wide ? listPaneWidth : 0);
    divider_->setVisible(wide);
    detailPane_->setVisible(wide);
    addWide_->setVisible(wide);
    fab_->setVisible(!wide);
    list_->tileDelegate()->setQuickActionsButton(wide);
    list_->viewport()->update();
    // state_.selectedId is kept in narrow mode; only the highlight is hidden, so it comes back
    // when the window widens.
    if (dues_)
        dues_->setSelectedId(wide ? state_.selectedId : std::nullopt);
    list_->partyModel()->setSelectedId(wide ? state_.selectedId : std::nullopt);
    // Builds or drops the detail for the new mode.
    showDetail();
    placeFab();
}

// This widget's own width is part of the wide test, so a resize checks the mode again with the
// last known window width. Before the first arrange it only places the button.
void PartiesScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (arranged_)
        arrange(windowWidth_);
    placeFab();
}

// isVisible() is part of the wide test, so the mode is checked again once the screen is shown.
void PartiesScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    arrange(windowWidth_);
}

// Keeps the button 16 pixels from the bottom-right corner, raised above the panes.
void PartiesScreen::placeFab()
{
    fab_->adjustSize();
    fab_->move(width() - fab_->width() - 16, height() - fab_->height() - 16);
    fab_->raise();
}

// state_.follow applies the route's new parameters against the old ones; afterwards, only a
// changed view or a changed selection is acted on.
void PartiesScreen::followRoute(const RouteMatch& match)
{
    const ListParams params = ListParams::of(match);
    ui::guard(this, tx("Something went wrong"), [&] {
        const QString view = state_.view;
        const std::optional<QString> selected = state_.selectedId;
        state_.follow(params_, params);
        params_ = params;
        if (state_.view != view)
            setView(state_.view);
        if (state_.selectedId != selected)
            select(state_.selectedId);
    });
}

// Any value but "dues" means the list. Leaving dues deletes its view, so returning builds a new
// one that reads afresh.
void PartiesScreen::setView(const QString& view)
{
    state_.view = view == u"dues" ? QStringLiteral("dues") : QStringLiteral("list");
    viewSelector_->setValue(state_.view);
    const bool dues = state_.view == u"dues";
    ui::setThemedIcon(toggle_, dues ? Icon::people : Icon::wallet, theme::Role::text);
    toggle_->setToolTip(dues ? tx("All parties") : tx("Khata / Dues"));
    // The dues book starts afresh each time it is shown.
    if (dues && !dues_) {
        dues_ = new DuesView(ctx_.state, *actions_);
        dues_->setOnOpen([this](const QString& id) { open(id); });
        // A new dues view gets the current highlight at once, and the same wide-only rule applies.
        dues_->setSelectedId(wide_ ? state_.selectedId : std::nullopt);
        duesHolder_->layout()->addWidget(dues_);
    } else if (!dues && dues_) {
        dues_->hide();
        dues_->deleteLater();
        dues_ = nullptr;
    }
    views_->setCurrentIndex(dues ? 1 : 0);
}

void PartiesScreen::setTab(int tab)
{
    // Out-of-range tabs are clamped; for example, 5 becomes 2, "All". The tab bar is set only when
    // it differs, so a call that came from its own currentChanged does not set it again.
    state_.tab = std::clamp(tab, 0, 2);
    if (tabs_->currentIndex() != state_.tab)
        tabs_->setCurrentIndex(state_.tab);
    refill(pageSize);
}

void PartiesScreen::setQuery(const QString& text)
{
    state_.query = text;
    // Same guard as setTab: the box is written only when its text differs from the new query.
    if (search_->text() != text)
        search_->setText(text);
    refill(pageSize);
}

void PartiesScreen::setSort(const QString& key)
{
    // Unknown keys fall back to "name".
    state_.sort = sortKeys.contains(key) ? key : QStringLiteral("name");
    refill(pageSize);
}

void PartiesScreen::toggleBalance(const QString& key)
{
    state_.toggleBalance(key);
    refill(pageSize);
}

void PartiesScreen::setGroupChip(const QString& name, bool selected)
{
    state_.setGroupChip(name, selected);
    refill(pageSize);
}

// In wide mode the party opens in the pane beside the list; in narrow mode its page is pushed as
// "/parties/<id>".
void PartiesScreen::open(const QString& partyId)
{
    if (wide_)
        select(partyId);
    else
        ctx_.router.push(QStringLiteral("/parties/") + partyId);
}

// The pushed page reports the new party's id; in wide mode it is selected at once, and an empty
// result changes nothing.
void PartiesScreen::add()
{
    ctx_.router.push(state_.addLocation(), this, [this](const QVariant& result) {
        const QString id = result.toString();
        if (!id.isEmpty() && wide_)
            select(id);
    });
}

void PartiesScreen::importParties()
{
    // New parties are imported with the type that state_ derives from the current choices.
    ui::guard(this, tx("Something went wrong"),
              [this] { importPartiesFlow(this, ctx_.state, ctx_.files, state_.newPartyType()); });
}

void PartiesScreen::exportParties()
{
    ui::guard(this, tx("Could not save"), [this] {
        Repo& repo = ctx_.state.repo();
        const QString biz = ctx_.state.bizId();
        // In the dues view, every party of the business is exported; in the list view, only those
        // matching the current query.
        exportPartiesFile(this, ctx_.files, state_.view == u"dues" ? repo.parties(biz) : repo.parties(biz, state_.partyQuery()));
    });
}

// A group filter whose group no longer exists is dropped before refill builds its query. Chips are
// rebuilt only when the group list changed.
void PartiesScreen::reload()
{
    Repo& repo = ctx_.state.repo();
    const QString biz = ctx_.state.bizId();
    const QStringList groups = repo.partyGroups(biz);
    if (state_.group && !groups.contains(*state_.group))
        state_.group.reset();
    if (groups != groups_) {
        groups_ = groups;
        refreshChips();
    }
    const PartySummary summary = repo.partiesSummary(biz);
    collectCard_->setValue(calc::inr(summary.receivable));
    collectCard_->setCaption(summaryCaption(summary.receivableCount));
    payCard_->setValue(calc::inr(summary.payable));
    payCard_->setCaption(summaryCaption(summary.payableCount));
    // A selected party that is no longer live is cleared, which returns the pane to its
    // placeholder.
    if (wide_ && state_.selectedId && !isLiveParty(repo, biz, *state_.selectedId))
        select(std::nullopt);
    // Keeps pages already read: if 120 rows are shown, 120 are read again rather than 50.
    refill(std::max(pageSize, list_->partyModel()->rowCount()));
}

// Always reads from offset 0. A full page means there may be more: for rows of 50, a page of 50
// sets more_, while 37 clears it.
void PartiesScreen::refill(int rows)
{
    Repo& repo = ctx_.state.repo();
    const QString biz = ctx_.state.bizId();
    const PartyQuery query = state_.partyQuery();
    QList<Party> page = repo.partiesPage(biz, query, 0, rows);
    more_ = page.size() >= rows;
    list_->partyModel()->setRows(std::move(page));
    list_->partyModel()->setSelectedId(wide_ ? state_.selectedId : std::nullopt);
    const int count = repo.partiesCount(biz, query);
    count_->setText(partyCountText(count));
    count_->setVisible(count > 0);
    fitList();
    // With no filtered match, the unfiltered count tells an empty book from a failed search. For
    // example, 0 matches out of 12 parties gives "nomatch".
    refreshEmpty(count > 0 ? count : repo.partiesCount(biz, {}));
    markControls();
}

// The next page starts at the current row count.
void PartiesScreen::fetchMore()
{
    if (!more_)
        return;
    PartyListModel* model = list_->partyModel();
    const QList<Party> next = ctx_.state.repo().partiesPage(ctx_.state.bizId(), state_.partyQuery(), model->rowCount(), pageSize);
    more_ = next.size() >= pageSize;
    model->appendRows(next);
    fitList();
}

// The height is the row count times row 0's height hint, so every row is taken to be as tall as
// the first. An empty list is hidden.
void PartiesScreen::fitList()
{
    const int rows = list_->partyModel()->rowCount();
    list_->setFixedHeight(rows > 0 ? rows * list_->sizeHintForRow(0) : 0);
    list_->setVisible(rows > 0);
}

// Old chips are deleted and new ones inserted at the front: the two balance chips, then one per
// group. All group chips share one object name and are told apart by their "group" property.
void PartiesScreen::refreshChips()
{
    for (QPushButton* c : std::as_const(chips_))
        delete c;
    chips_.clear();
    int at = 0;
    const auto addChip = [&](QPushButton* c) {
        chipRow_->insertWidget(at++, c);
        chips_.append(c);
    };
    for (const auto& [key, label] : {std::pair{QStringLiteral("receivable"), tx("Receivable")},
                                     std::pair{QStringLiteral("payable"), tx("Payable")}}) {
        QPushButton* c = chip(label, QStringLiteral("parties_chip_") + key);
        c->setProperty("balanceKey", key);
        connect(c, &QPushButton::clicked, this, [this, key] {
            ui::guard(this, tx("Something went wrong"), [&] {
                // Tapping the balance that is already on turns it off; tapping the other one
                // switches to it.
                state_.setBalanceChip(key, state_.balance != key);
                refill(pageSize);
            });
        });
        addChip(c);
    }
    for (const QString& group : std::as_const(groups_)) {
        QPushButton* c = chip(group, QStringLiteral("parties_chip_group"));
        c->setProperty("group", group);
        ui::setThemedIcon(c, Icon::category, theme::Role::muted);
        connect(c, &QPushButton::clicked, this, [this, group] {
            // The group chip toggles in the same way: on unless it is the current group.
            ui::guard(this, tx("Something went wrong"), [&] { setGroupChip(group, state_.group != group); });
        });
        addChip(c);
    }
    markControls();
}

void PartiesScreen::markControls()
{
    for (QPushButton* c : std::as_const(chips_)) {
        const QVariant key = c->property("balanceKey");
        // A chip with a "balanceKey" property matches state_.balance; any other chip matches
        // state_.group, which never matches while no group is set.
        const bool on = key.isValid() ? state_.balance == key.toString() : state_.group == c->property("group").toString();
        ui::setFlag(c, "selected", on);
    }
    clear_->setVisible(!state_.query.isEmpty());
    for (QAction* a : sort_->menu()->actions())
        a->setChecked(a->objectName() == QStringLiteral("parties_sort_") + state_.sort);
}

// The key is empty while rows exist, "none" when the business has no parties and "nomatch"
// otherwise. The widget is rebuilt only when the key changes, and it goes just below the list.
void PartiesScreen::refreshEmpty(int total)
{
    QString key;
    if (list_->partyModel()->rowCount() == 0)
        key = total == 0 ? QStringLiteral("none") : QStringLiteral("nomatch");
    if (key == emptyKey_)
        return;
    emptyKey_ = key;
    delete empty_;
    empty_ = nullptr;
    if (key.isEmpty())
        return;
    const auto addAction = [this] { ui::guard(this, tx("Something went wrong"), [this] { add(); }); };
    if (key == u"none") {
        empty_ = new EmptyState(Icon::people, tx("No parties yet"),
                                {.message = tx("Add your customers and suppliers to track who owes you and whom you owe."),
                                 .actionLabel = tx("Add party"), .action = addAction});
        auto* import = ui::textButton(tx("Import from Excel / CSV"), Icon::upload);
        import->setObjectName(QStringLiteral("parties_empty_import"));
        connect(import, &QPushButton::clicked, this, [this] { importParties(); });
        // The "none" state adds a second action, importing, under the add button.
        empty_->layout()->addWidget(import);
        empty_->layout()->setAlignment(import, Qt::AlignHCenter);
    } else {
        empty_ = new EmptyState(Icon::searchOff, tx("No matching parties"),
                                {.message = tx("Try another search or clear the filters."), .actionLabel = tx("Add party"),
                                 .action = addAction});
    }
    empty_->setObjectName(QStringLiteral("parties_empty"));
    listColumn_->insertWidget(listColumn_->indexOf(list_) + 1, empty_);
}

// The id is always stored; in wide mode it is also highlighted and the detail pane follows it.
void PartiesScreen::select(const std::optional<QString>& id)
{
    state_.selectedId = id;
    list_->partyModel()->setSelectedId(wide_ ? id : std::nullopt);
    if (dues_)
        dues_->setSelectedId(wide_ ? id : std::nullopt);
    showDetail();
}

void PartiesScreen::dropDetail()
{
    ui::retirePaneView(detailPane_, detail_);
}

// A detail already showing the selected id is kept. Views are tagged with "partyId" for this
// check, so a reload does not rebuild the pane.
void PartiesScreen::showDetail()
{
    if (!wide_) {
        // The detail lives only beside the list; the selection is kept for when the window widens.
        dropDetail();
        return;
    }
    const std::optional<QString> id = state_.selectedId;
    if (detail_ && id && detail_->property("partyId").toString() == *id)
        return;
    dropDetail();
    if (!id) {
        detailPane_->setCurrentIndex(0);
        return;
    }
    // The callback clears the selection, which returns the pane to the placeholder.
    detail_ = new PartyDetailView(ctx_, *id, true, [this] { select(std::nullopt); });
    detail_->setProperty("partyId", *id);
    detailPane_->addWidget(detail_);
    detailPane_->setCurrentWidget(detail_);
}

} // namespace parties
