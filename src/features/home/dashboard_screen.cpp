/*
 * Shows the home dashboard: a header with greeting, business name, date and range control, the
 * refused-copy card and the figure cards appear at once, while the shortcuts, chart, alerts,
 * recent activity and top items are built only after the greeting first paints. Figures are read
 * on a BackgroundReader; fill stores them in figures_ and spreads them over the parts, and
 * showLower applies them whenever the lower half already exists or once it is built. lastRead_
 * skips a read whose revision, business, range, profit setting and day are unchanged. arrange
 * reflows the header, the grids and the columns for each window width, remembering the layout in
 * layout_ so that a lower half built later starts right.
 */
#include "features/home/dashboard_screen.h"

#include "core/business.h"
#include "core/calc.h"
#include "core/i18n.h"
#include "features/home/dashboard_parts.h"
#include "state/appstate.h"
#include "state/backgroundreader.h"
#include "state/refreshscheduler.h"
#include "ui/brand.h"
#include "ui/controls/apppage.h"
#include "ui/controls/buttons.h"
#include "ui/controls/helpers.h"
#include "ui/controls/segmentedbutton.h"
#include "ui/guard.h"
#include "ui/router.h"
#include "ui/theme.h"
#include "ui/watch.h"
#include "platform/platform.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace home {

namespace {

QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

// The spacing between tiles in both the card grid and the shortcut grid.
constexpr int gap = 12;

} // namespace

DashboardScreen::DashboardScreen(const AppContext& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx), reader_(new BackgroundReader(ctx.state, this))
{
    setObjectName(QStringLiteral("dashboard_screen"));
    auto* body = new QWidget;
    column_ = new QVBoxLayout(body);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(16);
    column_->addWidget(buildHeader());

    // Filled before any figures arrive, so the name, greeting and date show in the first frame.
    showHeader();

    // Above the figures: a repeating bill that is not being made needs the owner before anything else.
    refused_ = new RefusedCopiesCard([this](const QString& route, bool go) { open(route, go); });
    column_->addWidget(refused_);

    cards_ = new TileGrid(gap);
    cards_->setObjectName(QStringLiteral("dash_cards"));
    column_->addWidget(cards_);
    // Empty figures with placeholders put the cards in place showing "—" until the first read
    // lands.
    showCards({}, true);
    // The stretch must stay last: ensureBuilt inserts the lower half just before it.
    column_->addStretch(1);

    auto* reports = ui::iconButton(Icon::barChart, tx("Reports"));
    reports->setObjectName(QStringLiteral("dash_reports"));
    connect(reports, &QToolButton::clicked, this, [this] { open(QStringLiteral("/reports"), true); });
    // Made in place, so that the page is not polished once more by moving into this screen.
    auto* page = new AppPage(tx("Dashboard"), body, AppPage::Options{.actions = {reports}, .maxWidth = 1280}, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);

    // kpiCards always yields at least seven cards, so the first tile exists here.
    setTabOrder(range_, cards_->tiles().value(0));

    auto* watch = new ui::WindowWidthWatch(this, [this](int width) { arrange(width); });
    QWidget* window = ctx_.router.view()->window();
    // Before the window is shown its width is not yet real, so the wider of the watcher and the
    // router view stands in.
    arrange(window && window->isVisible() ? window->width() : std::max(watch->width(), ctx_.router.view()->width()));

    // A reload follows a new revision, a switch of business, or changed preferences such as hiding
    // profit.
    RefreshScheduler* scheduler = ui::watchRev(this, ctx_.state, [this] { reload(); });
    scheduler->watch(&ctx_.state.businessId(), &BusinessIdNotifier::changed);
    scheduler->watch(&ctx_.state.prefs(), &AppPrefsNotifier::changed);
    reload();

    // The rest of the page waits for the first frame: that frame shows the header and the cards, and is
    // not held back by widgets that are mostly below the fold anyway.
    greeting_->installEventFilter(this);
}

bool DashboardScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Runs once: the filter is removed on the first paint, and the queued call lets that paint
    // finish before the lower half is built.
    if (watched == greeting_ && event->type() == QEvent::Paint) {
        greeting_->removeEventFilter(this);
        QMetaObject::invokeMethod(this, &DashboardScreen::ensureBuilt, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

void DashboardScreen::ensureBuilt()
{
    // Guarded so that a second call, direct or queued, builds nothing twice.
    if (lower_)
        return;
    // Also removed here in case the build is called before the greeting ever painted.
    greeting_->removeEventFilter(this);
    // Built apart and then put in place whole, so that the page lays itself out once.
    auto* lower = new QWidget;
    auto* column = new QVBoxLayout(lower);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    actions_ = new TileGrid(gap);
    actions_->setObjectName(QStringLiteral("dash_actions"));
    QList<QWidget*> tiles;
    for (const QuickAction& a : quickActions())
        tiles << new ActionTile(a, [this](const QString& route, bool go) { open(route, go); });
    actions_->setTiles(tiles);
    // layout_ was set by arrange in the constructor, so the shortcuts start with the current
    // width's columns.
    actions_->setColumns(layout_.actionColumns);
    column->addWidget(actions_);

    const Open opener = [this](const QString& route, bool go) { open(route, go); };
    chart_ = new SalesChart;
    alerts_ = new AlertsCard(opener);
    recent_ = new RecentCard(opener);
    top_ = new TopItemsCard(opener);
    auto* columns = new QHBoxLayout;
    columns->setSpacing(16);
    left_ = new QVBoxLayout;
    left_->setSpacing(16);
    columns->addLayout(left_, 3);
    rightColumn_ = new QWidget;
    right_ = new QVBoxLayout(rightColumn_);
    right_->setContentsMargins(0, 0, 0, 0);
    right_->setSpacing(16);
    columns->addWidget(rightColumn_, 2, Qt::AlignTop);
    column->addLayout(columns);
    placeColumns(layout_.twoColumns);
    column->addWidget(new OmbrevaleFooter(ctx_.services.urls.get()));

    // Inserted before the trailing stretch, which is the layout's last item.
    column_->insertWidget(column_->count() - 1, lower);
    lower->show();
    lower_ = lower;
    followCardsInTabOrder(lower);
    // Figures that arrived before the build were only kept in figures_; they are applied now.
    if (figures_)
        showLower(*figures_);
    Q_EMIT built();
}

void DashboardScreen::followCardsInTabOrder(QWidget* part)
{
    // Added last, the part's widgets stand at the end of the window's tab chain; Tab should reach them
    // right after the cards, in the order they were built.
    QList<QWidget*> focusable;
    QWidget* start = part->window();
    // Walking the window's focus chain collects the part's tab-focusable widgets in chain order,
    // which is the order they were built.
    for (QWidget* w = start->nextInFocusChain(); w != start; w = w->nextInFocusChain())
        if ((w->focusPolicy() & Qt::TabFocus) && part->isAncestorOf(w))
            focusable << w;
    // Falls back to the range control when there are no cards.
    QWidget* previous = cards_->tiles().isEmpty() ? range_ : cards_->tiles().last();
    for (QWidget* w : std::as_const(focusable)) {
        setTabOrder(previous, w);
        previous = w;
    }
}

DashboardScreen::~DashboardScreen() = default;

QWidget* DashboardScreen::buildHeader()
{
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("dash_header"));
    headerRow_ = new QBoxLayout(QBoxLayout::LeftToRight, header);
    headerRow_->setContentsMargins(0, 0, 0, 0);
    headerRow_->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    greeting_ = ui::label(QString(), "muted");
    greeting_->setObjectName(QStringLiteral("dash_greeting"));
    texts->addWidget(greeting_);
    auto* name = new ElidedText;
    name->setObjectName(QStringLiteral("dash_business"));
    name->setFont(theme::current().font(theme::current().size(theme::Text::headlineSmall), QFont::ExtraBold));
    // An ignored horizontal policy keeps a long business name from widening the header; the text
    // elides instead.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name_ = name;
    texts->addWidget(name_);
    date_ = ui::label(QString(), "caption");
    date_->setObjectName(QStringLiteral("dash_date"));
    texts->addWidget(date_);
    headerRow_->addLayout(texts, 1);

    QList<SegmentedButton::Segment> segments;
    for (const auto& [key, label] : rangeSegments())
        segments.append({key, label});
    range_ = new SegmentedButton(segments, rangeKey_);
    range_->setObjectName(QStringLiteral("dash_range"));
    connect(range_, &SegmentedButton::chosen, this, [this](const QString& key) { setRangeKey(key); });
    headerRow_->addWidget(range_, 0, Qt::AlignBottom);
    return header;
}

QDate DashboardScreen::today() const
{
    // The application state's clock, not the system's, decides the day for the periods and the
    // date line.
    return ctx_.state.now().date();
}

bool DashboardScreen::hideProfit() const
{
    return ctx_.state.prefs().value().hideProfit;
}

bool DashboardScreen::loading() const
{
    return reader_->busy();
}

void DashboardScreen::setRangeKey(const QString& key)
{
    // Choosing the segment already shown reads nothing.
    if (key == rangeKey_)
        return;
    rangeKey_ = key;
    range_->setValue(key);
    // The links and captions follow the range at once; the figures when they arrive.
    if (figures_)
        showCards(*figures_, false);
    // A failure while starting the read is shown as a message rather than escaping the signal
    // handler.
    ui::guard(this, tx("Something went wrong"), [this] { reload(); });
}

void DashboardScreen::reload()
{
    const std::optional<QString> biz = ctx_.state.businessId().value();
    // Without a business there is nothing to read, and the page keeps what it shows.
    if (!biz)
        return;
    // The day is part of the key, so the first reload after midnight reads again even with the
    // same revision.
    const ReadKey key{ctx_.state.rev().value(), *biz, rangeKey_, hideProfit(), today()};
    if (lastRead_ == key)
        return;
    // Set before the read starts, so repeated triggers while it runs do not start another.
    lastRead_ = key;
    const DashRange range = dashRange(rangeKey_, key.today);
    const home_queries::DashQuery query{*biz, range.from, range.to, key.today, key.hideProfit};
    reader_->run<home_queries::DashFigures>(
        [query](Repo& repo) { return home_queries::readDashboard(repo, query); },
        [this](home_queries::DashFigures figures) { fill(figures); },
        [this](const QString& reason) {
            lastRead_.reset(); // try again at the next chance
            ui::showMessage(this, tx("Something went wrong") + QStringLiteral(": ") + reason);
        });
}

void DashboardScreen::fill(const home_queries::DashFigures& figures)
{
    figures_ = figures;
    showHeader();
    // setRefusals returns true only when it rebuilt its rows, so tab order is only rewired then.
    if (refused_->setRefusals(figures.refusals)) {
        // New rows stand at the end of the tab chain; they are reached right after the range control's
        // last segment (the control itself takes no focus, so the tab order cannot start from it).
        QWidget* previous = range_;
        // Stops at the first widget outside the range control; previous ends on its last
        // tab-focusable segment.
        for (QWidget* w = range_->nextInFocusChain(); range_->isAncestorOf(w); w = w->nextInFocusChain())
            if (w->focusPolicy() & Qt::TabFocus)
                previous = w;
        for (QWidget* row : refused_->rows()) {
            setTabOrder(previous, row);
            previous = row;
        }
    }
    showCards(figures, false);
    showLower(figures);
    // A count of completed fills, advanced before filled is emitted.
    ++fills_;
    Q_EMIT filled();
}

void DashboardScreen::showLower(const home_queries::DashFigures& figures)
{
    if (!lower_)
        return; // kept in figures_ until the lower half is built
    chart_->setDays(figures.days);
    alerts_->setAlerts(figures.alerts);
    recent_->setLines(figures.recent);
    // The top items' label comes from the range key in force now.
    top_->setItems(figures.topItems, dashRange(rangeKey_, today()));
}

void DashboardScreen::showHeader()
{
    // Without a loaded business the name keeps its previous text.
    if (const auto biz = ctx_.state.business().value())
        name_->setFullText(biz->name);
    greeting_->setText(greeting(ctx_.state.now().time().hour()));
    date_->setText(calc::dateStr(today()));
}

void DashboardScreen::showCards(const home_queries::DashFigures& figures, bool placeholders)
{
    const QList<KpiTile> wanted = kpiCards(figures, dashRange(rangeKey_, today()), hideProfit());
    QList<QWidget*> shown = cards_->tiles();
    bool same = shown.size() == wanted.size();
    // Cards are kept when their keys match in order, so a refill keeps focus. Toggling hideProfit
    // changes eight cards to seven and forces new ones.
    for (qsizetype i = 0; same && i < wanted.size(); ++i)
        same = static_cast<TapCard*>(shown[i])->tile().key == wanted[i].key;
    if (!same) {
        shown.clear();
        for (const KpiTile& tile : wanted)
            shown << new TapCard(tile, [this](const QString& route, bool go) { open(route, go); });
        // setTiles deletes the cards it replaces.
        cards_->setTiles(shown);
    }
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        auto* card = static_cast<TapCard*>(shown[i]);
        card->setTile(wanted[i]);
        if (placeholders)
            card->setValue(QStringLiteral("—"));
    }
}

void DashboardScreen::arrange(int windowWidth)
{
    const DashLayout next = layoutFor(windowWidth);
    headerRow_->setDirection(next.controlBeside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    headerRow_->setAlignment(range_, next.controlBeside ? Qt::AlignBottom | Qt::AlignRight : Qt::Alignment());
    cards_->setColumns(next.kpiColumns);
    // The shortcuts and columns exist only after ensureBuilt; until then layout_ alone carries the
    // new width.
    if (lower_) {
        actions_->setColumns(next.actionColumns);
        // Widgets move only when the one- or two-column choice flips.
        if (next.twoColumns != layout_.twoColumns)
            placeColumns(next.twoColumns);
    }
    layout_ = next;
}

void DashboardScreen::placeColumns(bool twoColumns)
{
    // Removing from both layouts first lets each part be added again in its new place, wherever it
    // was.
    for (QWidget* w : {static_cast<QWidget*>(chart_), static_cast<QWidget*>(alerts_), static_cast<QWidget*>(recent_),
                       static_cast<QWidget*>(top_)}) {
        left_->removeWidget(w);
        right_->removeWidget(w);
    }
    // Two columns: chart and recent activity on the left (stretch 3), alerts and top items on the
    // right (stretch 2).
    if (twoColumns) {
        left_->addWidget(chart_);
        left_->addWidget(recent_);
        right_->addWidget(alerts_);
        right_->addWidget(top_);
    } else {
        left_->addWidget(chart_);
        left_->addWidget(alerts_);
        left_->addWidget(recent_);
        left_->addWidget(top_);
    }
    // In one column the right-hand column is empty and hidden.
    rightColumn_->setVisible(twoColumns);
}

void DashboardScreen::open(const QString& route, bool go)
{
    // go switches the shell to the route; otherwise the route opens above this screen. Router
    // errors become a message.
    ui::guard(this, tx("Something went wrong"), [&] {
        if (go)
            ctx_.router.go(route);
        else
            ctx_.router.push(route, this);
    });
}

} // namespace home
