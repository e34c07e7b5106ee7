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
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace home {

namespace {

QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

constexpr int gap = 12;

} // namespace

DashboardScreen::DashboardScreen(const AppContext& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx), reader_(new BackgroundReader(ctx.state, this))
{
    setObjectName(QStringLiteral("dashboard_screen"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    column->addWidget(buildHeader());

    showHeader();

    cards_ = new TileGrid(gap);
    cards_->setObjectName(QStringLiteral("dash_cards"));
    column->addWidget(cards_);
    showCards({}, true);

    actions_ = new TileGrid(gap);
    actions_->setObjectName(QStringLiteral("dash_actions"));
    QList<QWidget*> tiles;
    for (const QuickAction& a : quickActions())
        tiles << new ActionTile(a, [this](const QString& route, bool go) { open(route, go); });
    actions_->setTiles(tiles);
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
    column->addWidget(new OmbrevaleFooter(ctx.services.urls.get()));
    column->addStretch(1);

    auto* reports = ui::iconButton(Icon::barChart, tx("Reports"));
    reports->setObjectName(QStringLiteral("dash_reports"));
    connect(reports, &QToolButton::clicked, this, [this] { open(QStringLiteral("/reports"), true); });
    auto* page = new AppPage(tx("Dashboard"), body, AppPage::Options{.actions = {reports}, .maxWidth = 1280});
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(page);

    setTabOrder(range_, cards_->tiles().value(0));

    auto* watch = new ui::WindowWidthWatch(this, [this](int width) { arrange(width); });
    QWidget* window = ctx_.router.view()->window();
    arrange(window && window->isVisible() ? window->width() : std::max(watch->width(), ctx_.router.view()->width()));

    RefreshScheduler* scheduler = ui::watchRev(this, ctx_.state, [this] { reload(); });
    scheduler->watch(&ctx_.state.businessId(), &BusinessIdNotifier::changed);
    scheduler->watch(&ctx_.state.prefs(), &AppPrefsNotifier::changed);
    reload();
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
    if (key == rangeKey_)
        return;
    rangeKey_ = key;
    range_->setValue(key);
    // The links and captions follow the range at once; the figures when they arrive.
    if (figures_)
        showCards(*figures_, false);
    ui::guard(this, tx("Something went wrong"), [this] { reload(); });
}

void DashboardScreen::reload()
{
    const std::optional<QString> biz = ctx_.state.businessId().value();
    if (!biz)
        return;
    const ReadKey key{ctx_.state.rev().value(), *biz, rangeKey_, hideProfit(), today()};
    if (lastRead_ == key)
        return;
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
    const DashRange range = dashRange(rangeKey_, today());
    showHeader();
    showCards(figures, false);
    chart_->setDays(figures.days);
    alerts_->setAlerts(figures.alerts);
    recent_->setLines(figures.recent);
    top_->setItems(figures.topItems, range);
    ++fills_;
    Q_EMIT filled();
}

void DashboardScreen::showHeader()
{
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
    for (qsizetype i = 0; same && i < wanted.size(); ++i)
        same = static_cast<TapCard*>(shown[i])->tile().key == wanted[i].key;
    if (!same) {
        shown.clear();
        for (const KpiTile& tile : wanted)
            shown << new TapCard(tile, [this](const QString& route, bool go) { open(route, go); });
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
    actions_->setColumns(next.actionColumns);
    if (!arranged_ || next.twoColumns != layout_.twoColumns) {
        for (QWidget* w : {static_cast<QWidget*>(chart_), static_cast<QWidget*>(alerts_), static_cast<QWidget*>(recent_),
                           static_cast<QWidget*>(top_)}) {
            left_->removeWidget(w);
            right_->removeWidget(w);
        }
        if (next.twoColumns) {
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
        rightColumn_->setVisible(next.twoColumns);
    }
    layout_ = next;
    arranged_ = true;
}

void DashboardScreen::open(const QString& route, bool go)
{
    ui::guard(this, tx("Something went wrong"), [&] {
        if (go)
            ctx_.router.go(route);
        else
            ctx_.router.push(route, this);
    });
}

} // namespace home
