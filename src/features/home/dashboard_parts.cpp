/*
 * Builds the parts of the home dashboard: labels that cut their text to fit, a grid that lays
 * tiles into equal columns, cards and rows that call an `Open` callback with a route when tapped
 * or activated by keyboard, a 30-day sales bar chart, and cards for alerts, refused repeating
 * bills, recent activity and top items. Data comes in through the setters (`setDays`, `setAlerts`,
 * `setRefusals`, `setLines`, `setItems`), which clear the card's rows and rebuild them from the
 * new values. Colours come from `theme::current()` at build time; only the chart repaints itself
 * when the theme changes.
 */
#include "features/home/dashboard_parts.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "core/models.h"
#include "ui/controls/buttons.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/moneytext.h"
#include "ui/controls/statuschip.h"
#include "ui/theme.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QToolTip>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace home {

namespace {

// Translates an English UTF-8 literal through `i18n::tr`; every user-facing string in this file
// goes through it.
QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

// An icon on its colour at 12 %, in a rounded square (radius < half the box) or a circle; painted
// rather than styled, as a page holds many of them.
class TintBox : public QWidget {
public:
    // `box` fixes a square widget size, `glyph` is the icon's pixel size and `radius` the corner
    // radius; a radius of half the box gives a circle (38 and 19 in the recent rows).
    TintBox(Icon icon, const QColor& color, int box, int glyph, int radius)
        : icon_(icon), color_(color), glyph_(glyph), radius_(radius)
    {
        setFixedSize(box, box);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::withAlpha(color_, 0.12));
        p.drawRoundedRect(QRectF(rect()), radius_, radius_);
        // Centres the glyph, for example box 40 and glyph 22 give an offset of 9; the same offset
        // serves for y because the box is square.
        const int at = (width() - glyph_) / 2;
        // The pixmap is asked for at the widget's device pixel ratio, so the icon is drawn at the
        // screen's real resolution.
        p.drawPixmap(at, at, icons::pixmap(icon_, color_, glyph_, false, devicePixelRatioF()));
    }

private:
    Icon icon_;
    QColor color_;
    int glyph_;
    int radius_;
};

// Returns an unparented widget; the layout it is added to gives it its parent.
QWidget* tintedIcon(Icon icon, const QColor& color, int box, int glyph, int radius)
{
    return new TintBox(icon, color, box, glyph, radius);
}

// Takes the font by value and returns the changed copy, so a label's own font is not touched until
// it is set back.
QFont weighted(QFont font, int weight)
{
    font.setWeight(QFont::Weight(weight));
    return font;
}

QLabel* bold(const QString& text)
{
    return ui::textLabel(text, theme::Text::titleMedium, QFont::Bold);
}

// Empties the layout one item at a time; only widget items get `deleteLater`, so a row can be
// cleared while one of its own events is still being handled, and each layout item itself is
// deleted at once.
void clear(QVBoxLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
}

QWidget* chevron()
{
    return new ui::IconView(Icon::chevronRight, 20, theme::argb(theme::fixed::grey));
}

} // namespace

// ---- ElidedText

ElidedText::ElidedText(const QString& text, const char* kind, Qt::TextElideMode mode) : mode_(mode)
{
    // A null kind leaves the label without a kind property, as the titles and action labels pass.
    if (kind)
        ui::setKind(this, kind);
    // The ignored horizontal policy lets the layout shrink the label below its text width, which
    // is what gives `elide` something to cut.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidedText::setFullText(const QString& text)
{
    // `full_` keeps the uncut text; the shown text is derived from it again at every resize, and
    // the tooltip always shows it whole.
    full_ = text;
    setToolTip(text);
    elide();
}

void ElidedText::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedText::elide()
{
    // The width is clamped at 0 so a collapsed label asks `elidedText` for no room rather than a
    // negative one.
    const int room = std::max(0, contentsRect().width());
    const QFontMetrics fm = fontMetrics();
    // Mid-cut texts made of " · " parts keep their last part (a date) whole and cut the parts before it.
    const qsizetype dot = mode_ == Qt::ElideMiddle ? full_.lastIndexOf(QStringLiteral(" · ")) : -1;
    // Only when the whole text is too wide; `dot > 0` leaves out a separator at the very start.
    // Example: text 200 px, room 150 px, tail 40 px, so the head is cut to 110 px and the tail
    // appended uncut.
    if (dot > 0 && fm.horizontalAdvance(full_) > room) {
        const QString tail = full_.mid(dot);
        // The head's budget stops at 0, so a tail wider than the room is still shown whole.
        setText(fm.elidedText(full_.left(dot), Qt::ElideRight, std::max(0, room - fm.horizontalAdvance(tail))) + tail);
        return;
    }
    // Text that fits comes back from `elidedText` unchanged.
    setText(fm.elidedText(full_, mode_, room));
}

// ---- TileGrid

TileGrid::TileGrid(int spacing, QWidget* parent) : QWidget(parent), spacing_(spacing)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

// Tiles that are in the new list are kept and reused; only those no longer listed are deleted
// later. Each tile is reparented and filtered so its layout requests reach `eventFilter`.
void TileGrid::setTiles(const QList<QWidget*>& tiles)
{
    for (QWidget* old : std::as_const(tiles_))
        if (!tiles.contains(old))
            old->deleteLater();
    tiles_ = tiles;
    // A grid not on screen yet shows and places its tiles when it is shown: doing it now would polish
    // them early, and every move of the page into its place would polish them again.
    for (QWidget* t : tiles_) {
        t->setParent(this);
        t->installEventFilter(this);
        if (isVisible())
            t->show();
    }
    // Tells the parent layout to ask `heightForWidth` again, as the tile count changes the grid's
    // height.
    updateGeometry();
    if (isVisible())
        place(width(), true);
}

// The early return compares the raw request, while the stored value is clamped to at least 1, so a
// request of 0 or below still gives one column.
void TileGrid::setColumns(int columns)
{
    if (columns == columns_)
        return;
    columns_ = std::max(1, columns);
    updateGeometry();
    if (isVisible())
        place(width(), true);
}

// One routine both measures (`move` false) and places (`move` true), so the height the layout is
// told and the one the tiles take always agree. Example: width 620, spacing 12, three columns give
// cells of (620 - 24) / 3 = 198 px at x 0, 210 and 420. Returns 0 for no tiles or no width.
int TileGrid::place(int width, bool move) const
{
    if (tiles_.isEmpty() || width <= 0)
        return 0;
    const int cell = std::max(1, (width - spacing_ * (columns_ - 1)) / columns_);
    int y = 0;
    for (qsizetype start = 0; start < tiles_.size(); start += columns_) {
        int rowHeight = 0;
        // The last row may be short: 7 tiles in 3 columns give rows of 3, 3 and 1, and the single
        // tile keeps the cell width rather than stretching.
        const qsizetype end = std::min<qsizetype>(start + columns_, tiles_.size());
        for (qsizetype i = start; i < end; ++i) {
            const QWidget* t = tiles_[i];
            // A row is as tall as its tallest tile, measured at the cell width when the tile
            // supports height-for-width, and never below any tile's minimum size hint.
            const int h = t->hasHeightForWidth() ? t->heightForWidth(cell) : t->sizeHint().height();
            rowHeight = std::max({rowHeight, h, t->minimumSizeHint().height()});
        }
        if (move)
            for (qsizetype i = start; i < end; ++i)
                tiles_[i]->setGeometry(int(i - start) * (cell + spacing_), y, cell, rowHeight);
        y += rowHeight + spacing_;
    }
    // Drops the spacing added after the last row: rows of 100 and 80 with spacing 12 leave y at
    // 204 and return 192.
    return y - spacing_;
}

int TileGrid::heightForWidth(int width) const
{
    return place(width, false);
}

QSize TileGrid::sizeHint() const
{
    // Before the grid has a width of its own, its hint is measured at 300 px.
    const int w = std::max(width(), 300);
    return {w, heightForWidth(w)};
}

QSize TileGrid::minimumSizeHint() const
{
    // A minimum width of 0 lets the grid shrink as far as the page needs; its minimum height is
    // the one at its current width.
    return {0, heightForWidth(std::max(width(), 1))};
}

void TileGrid::resizeEvent(QResizeEvent*)
{
    place(width(), true);
}

void TileGrid::showEvent(QShowEvent*)
{
    place(width(), true);
}

// When a tile's own layout changes, the grid measures again and, if shown, re-places all tiles;
// the event is still passed on, not consumed.
bool TileGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest && tiles_.contains(static_cast<QWidget*>(watched))) {
        updateGeometry();
        if (isVisible())
            place(width(), true);
    }
    return QWidget::eventFilter(watched, event);
}

// ---- cards and tiles that open something

TapCard::TapCard(const KpiTile& tile, Open open, QWidget* parent)
    : KpiCard(tile.label, calc::inr(tile.value),
              KpiCard::Options{.icon = tile.icon, .color = tile.color, .onTap = [this] { activate(); }, .caption = tile.caption},
              parent),
      tile_(tile),
      open_(std::move(open))
{
    // The object name carries the tile key, so each card can be found as `kpi_<key>`.
    setObjectName(QStringLiteral("kpi_") + tile.key);
    setFocusPolicy(Qt::StrongFocus);
    // A caption such as "Margin 17.2% · This month" wraps in a narrow card instead of being cut.
    if (auto* caption = findChild<QLabel*>(QStringLiteral("kpi_caption")))
        caption->setWordWrap(true);
    setAccessibleName(tile.label);
}

// Changes value, caption and colour in place; the label and icon stay as built, while the route
// and `go` flag used by `activate` come from the new tile.
void TapCard::setTile(const KpiTile& tile)
{
    tile_ = tile;
    setValue(calc::inr(tile.value));
    setCaption(tile.caption);
    setColor(tile.color);
}

// Does nothing without a callback or with an empty route; both a tap (through `onTap`) and the
// keys below end here.
void TapCard::activate()
{
    if (open_ && !tile_.route.isEmpty())
        open_(tile_.route, tile_.go);
}

// Return, Enter and Space open the card like a tap and are not passed on; every other key goes to
// `KpiCard`.
void TapCard::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        activate();
        return;
    }
    KpiCard::keyPressEvent(event);
}

// Without an action the frame takes no focus and shows the normal cursor, so plain rows look and
// behave as static.
Tappable::Tappable(std::function<void()> action, QWidget* parent) : QFrame(parent), action_(std::move(action))
{
    if (action_) {
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
    }
}

void Tappable::activate()
{
    if (action_)
        action_();
}

void Tappable::mouseReleaseEvent(QMouseEvent* event)
{
    // The release must land inside the frame, so pressing and then dragging off cancels the tap;
    // the event is passed on either way.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        activate();
    QFrame::mouseReleaseEvent(event);
}

void Tappable::keyPressEvent(QKeyEvent* event)
{
    // With no action these keys fall through to `QFrame` like any other.
    if (action_ && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        activate();
        return;
    }
    QFrame::keyPressEvent(event);
}

// The callback and route are captured by value, so the tile does not depend on the `QuickAction`
// after construction; quick actions always open with `go` false.
ActionTile::ActionTile(const QuickAction& action, Open open, QWidget* parent)
    : Tappable([open = std::move(open), route = action.route] { open(route, false); }, parent)
{
    setObjectName(QStringLiteral("action_") + action.key);
    setProperty("kind", QStringLiteral("card"));
    setAccessibleName(action.label);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 12, 6, 10);
    column->setSpacing(8);
    // Radius 12 in a 40 px box is under half, so this is a rounded square.
    column->addWidget(tintedIcon(action.icon, action.color, 40, 22, 12), 0, Qt::AlignHCenter);
    auto* label = new ElidedText(action.label, nullptr);
    label->setAlignment(Qt::AlignHCenter);
    label->setFont(theme::current().font(13, QFont::DemiBold));
    column->addWidget(label);
}

// ---- the 30-day chart

SalesChart::SalesChart(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("sales_chart"));
    setProperty("kind", QStringLiteral("card"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 10);
    column->setSpacing(6);
    auto* head = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(bold(tx("Sales · last 30 days")));
    average_ = ui::label(QString(), "caption");
    average_->setObjectName(QStringLiteral("chart_average"));
    texts->addWidget(average_);
    head->addLayout(texts, 1);
    sum_ = new MoneyText(0, MoneyText::Options{.bold = true, .style = theme::Text::titleMedium});
    sum_->setObjectName(QStringLiteral("chart_sum"));
    head->addWidget(sum_, 0, Qt::AlignTop);
    column->addLayout(head);

    // Kept so `ensureChart` can later insert the chart view above the empty message.
    chartColumn_ = column;
    empty_ = ui::label(tx("No sales in the last 30 days"), "muted");
    empty_->setObjectName(QStringLiteral("chart_empty"));
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    // Same fixed height as the chart view, so the card keeps its height whether the chart or this
    // message is shown.
    empty_->setFixedHeight(190);
    column->addWidget(empty_);
    // Theme changes repaint the chart; `recolour` returns at once while no chart exists.
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, &SalesChart::recolour);
}

// Builds the chart at most once; `view_` being set marks it as built.
void SalesChart::ensureChart()
{
    if (view_)
        return;
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    // Room at the sides for the labels centred under the first and last bars.
    chart->setMargins(QMargins(10, 4, 16, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setAnimationOptions(QChart::NoAnimation);
    series_ = new QBarSeries;
    series_->setBarWidth(0.72);
    bars_ = new QBarSet(QString());
    series_->append(bars_);
    chart->addSeries(series_);
    dayAxis_ = new QCategoryAxis;
    // Labels sit on values, so a label appended at index i lands under bar i.
    dayAxis_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    dayAxis_->setGridLineVisible(false);
    dayAxis_->setLineVisible(false);
    // A range of -0.5 to 29.5 puts the 30 bars' centres on the whole numbers 0 to 29.
    dayAxis_->setRange(-0.5, 29.5);
    chart->addAxis(dayAxis_, Qt::AlignBottom);
    series_->attachAxis(dayAxis_);
    valueAxis_ = new QValueAxis;
    valueAxis_->setLabelsVisible(false);
    valueAxis_->setLineVisible(false);
    valueAxis_->setTickType(QValueAxis::TicksDynamic);
    // Anchoring the dynamic ticks at 0 makes every grid line a whole multiple of the tick
    // interval.
    valueAxis_->setTickAnchor(0);
    chart->addAxis(valueAxis_, Qt::AlignLeft);
    series_->attachAxis(valueAxis_);
    view_ = new QChartView(chart);
    view_->setObjectName(QStringLiteral("chart_view"));
    view_->setRenderHint(QPainter::Antialiasing);
    view_->setFrameShape(QFrame::NoFrame);
    view_->setStyleSheet(QStringLiteral("background: transparent;"));
    view_->setFixedHeight(190);
    view_->setFocusPolicy(Qt::NoFocus);
    // Inserted just before the empty message, so the chart sits where that message is.
    chartColumn_->insertWidget(chartColumn_->indexOf(empty_), view_);
    // Hovering a bar outside `days_` hides the tooltip; otherwise it shows that day's date and
    // amount, kept while the cursor stays inside the view.
    connect(series_, &QBarSeries::hovered, this, [this](bool on, int index, QBarSet*) {
        if (!on || index < 0 || index >= days_.size()) {
            QToolTip::hideText();
            return;
        }
        const DaySales& d = days_[index];
        QToolTip::showText(QCursor::pos(), calc::dateStr(d.day) + QStringLiteral("\n") + calc::inr(d.amount), view_,
                           view_->rect());
    });
    // Colours are applied once here, as a theme change signalled before the chart existed did
    // nothing.
    recolour();
}

void SalesChart::recolour()
{
    if (!view_)
        return;
    const theme::Theme& t = theme::current();
    // Bars are the primary colour at 45 % on a dark theme and 35 % on a light one; the selected
    // bar (the latest day) is drawn in full primary.
    bars_->setColor(theme::withAlpha(t.scheme.primary, t.isDark() ? 0.45 : 0.35));
    bars_->setBorderColor(Qt::transparent);
    bars_->setSelectedColor(t.scheme.primary);
    QPen grid(theme::withAlpha(t.textMuted, 0.25));
    grid.setStyle(Qt::DashLine);
    grid.setWidthF(1);
    valueAxis_->setGridLinePen(grid);
    QFont small = t.font(11);
    dayAxis_->setLabelsFont(small);
    dayAxis_->setLabelsColor(t.textMuted);
}

void SalesChart::setDays(const QList<DaySales>& days)
{
    // Average and sum texts are set from `chartShape` even when no chart exists, so a period
    // without bars still shows them.
    days_ = days;
    shape_ = chartShape(days);
    // The chart is made when there is a bar to draw: a new shop, and the first frame of every start,
    // never pay for it.
    if (shape_.hasBars())
        ensureChart();
    average_->setText(tx("Average") + QLatin1Char(' ') + calc::inr(shape_.average, false) + QStringLiteral(" / ") + tx("day"));
    sum_->setAmount(shape_.sum);

    empty_->setVisible(!shape_.hasBars());
    // No view means no period so far has had a bar, so there is no series to fill.
    if (!view_)
        return;
    QList<qreal> values;
    values.reserve(days.size());
    for (const DaySales& d : days)
        values << d.amount;
    // The old values are all removed before the new ones are appended, so a shorter period leaves
    // no stale bars.
    bars_->remove(0, bars_->count());
    bars_->append(values);
    bars_->deselectAllBars();
    // Selecting the last bar draws the most recent day in the selected colour.
    if (!days.isEmpty())
        bars_->selectBar(int(days.size() - 1));

    // Every old category label is removed first; empty labels from the shape are skipped, so only
    // some days get a label under them.
    for (const QString& label : dayAxis_->categoriesLabels())
        dayAxis_->remove(label);
    // The range follows the day count, for example 30 days give -0.5 to 29.5.
    dayAxis_->setRange(-0.5, double(days.size()) - 0.5);
    for (qsizetype i = 0; i < shape_.labels.size(); ++i)
        if (!shape_.labels[i].isEmpty())
            dayAxis_->append(shape_.labels[i], double(i));
    if (shape_.hasBars()) {
        // The axis lays out its ticks at each of the two changes. A wider range at the old, finer
        // spacing would lay out thousands first (and a finer spacing over the old range alike), holding
        // the window for seconds: the coarser spacing always goes in first, so that neither step lays
        // out more ticks than the old chart or the new one.
        if (shape_.tickInterval >= valueAxis_->tickInterval()) {
            valueAxis_->setTickInterval(shape_.tickInterval);
            valueAxis_->setRange(shape_.axisMin, shape_.axisMax);
        } else {
            valueAxis_->setRange(shape_.axisMin, shape_.axisMax);
            valueAxis_->setTickInterval(shape_.tickInterval);
        }
    }
    // A chart built for an earlier period is hidden, not destroyed, when the new one has no bars.
    view_->setVisible(shape_.hasBars());
}

// ---- needs attention

namespace {

// A list row: the icon in a tinted box, title and subtitle, and a chevron.
Tappable* alertRow(const AlertRow& row, const Open& open)
{
    // Open, route and `go` are captured by value so the row keeps working after the `AlertRow` is
    // gone.
    auto* w = new Tappable([open, route = row.route, go = row.go] { open(route, go); });
    w->setObjectName(QStringLiteral("alert_") + row.key);
    auto* line = new QHBoxLayout(w);
    line->setContentsMargins(0, 8, 0, 8);
    line->setSpacing(12);
    line->addWidget(tintedIcon(row.icon, row.color, 38, 20, 10));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    // The narrow column of a wide window wraps these rather than cut the amount.
    auto* title = ui::label(row.title);
    title->setObjectName(QStringLiteral("alert_title"));
    title->setWordWrap(true);
    title->setFont(weighted(title->font(), QFont::DemiBold));
    texts->addWidget(title);
    auto* sub = ui::label(row.subtitle, "muted");
    sub->setObjectName(QStringLiteral("alert_subtitle"));
    sub->setWordWrap(true);
    texts->addWidget(sub);
    line->addLayout(texts, 1);
    line->addWidget(chevron());
    return w;
}

} // namespace

namespace {

// Lays out a card of rows under a bold title; `beforeRows` adds what goes between the title and the rows.
void titledRowsCard(QFrame* card, const QString& name, const QString& title, QVBoxLayout*& rows,
                            const std::function<void(QVBoxLayout*)>& beforeRows = {})
{
    // Shared by the alerts and refused-copies cards; `rows` is written through the reference, so
    // the caller's layout pointer is valid only once this returns.
    card->setObjectName(name);
    card->setProperty("kind", QStringLiteral("card"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 8);
    column->setSpacing(4);
    column->addWidget(bold(title));
    // The optional callback adds widgets between the title and the rows, such as the help text of
    // the refused copies.
    if (beforeRows)
        beforeRows(column);
    rows = new QVBoxLayout;
    rows->setSpacing(0);
    column->addLayout(rows);
}

} // namespace

AlertsCard::AlertsCard(Open open, QWidget* parent) : QFrame(parent), open_(std::move(open))
{
    titledRowsCard(this, QStringLiteral("alerts_card"), tx("Needs attention"), rows_);
}

// Rebuilds every row from `alertRows`; when there are none, a single "all clear" row with a green
// check replaces them.
void AlertsCard::setAlerts(const home_queries::DashAlerts& alerts)
{
    clear(rows_);
    const QList<AlertRow> rows = alertRows(alerts);
    for (const AlertRow& row : rows)
        rows_->addWidget(alertRow(row, open_));
    if (rows.isEmpty()) {
        auto* clearRow = new QWidget;
        clearRow->setObjectName(QStringLiteral("alerts_clear"));
        auto* line = new QHBoxLayout(clearRow);
        line->setContentsMargins(0, 8, 0, 10);
        line->setSpacing(10);
        line->addWidget(new ui::IconView(Icon::check, 24, theme::argb(theme::fixed::green)), 0, Qt::AlignTop);
        auto* text = ui::label(tx("All clear. Nothing overdue, nothing running low."));
        text->setWordWrap(true);
        line->addWidget(text, 1);
        rows_->addWidget(clearRow);
    }
}

// ---- refused copies of repeating bills

RefusedCopiesCard::RefusedCopiesCard(Open open, QWidget* parent) : QFrame(parent), open_(std::move(open))
{
    // The help text goes between the title and the rows through the `beforeRows` callback.
    titledRowsCard(this, QStringLiteral("refused_copies_card"), tx("Repeating bills not made"), rows_,
                   [](QVBoxLayout* column) {
                       auto* help = ui::label(
                           tx("Open the bill to correct it or stop repeating it. The copy is tried again at the next start."),
                           "muted");
                       help->setObjectName(QStringLiteral("refused_copies_help"));
                       help->setWordWrap(true);
                       column->addWidget(help);
                   });
    // Hidden until `setRefusals` is given at least one refusal.
    setVisible(false);
}

// Returns false and keeps the widgets when the list equals the one shown and the row count still
// matches; otherwise it rebuilds, shows the card only for a non-empty list, and returns true.
bool RefusedCopiesCard::setRefusals(const QList<home_queries::RefusedCopy>& refusals)
{
    if (refusals == shown_ && rows_->count() == refusals.size())
        return false;
    shown_ = refusals;
    clear(rows_);
    for (const AlertRow& row : refusalRows(refusals))
        rows_->addWidget(alertRow(row, open_));
    setVisible(!refusals.isEmpty());
    return true;
}

// Collects only the widget items, skipping any layout item without a widget.
QList<QWidget*> RefusedCopiesCard::rows() const
{
    QList<QWidget*> out;
    for (int i = 0; i < rows_->count(); ++i)
        if (QWidget* w = rows_->itemAt(i)->widget())
            out << w;
    return out;
}

// ---- recent activity

namespace {

// Kind "in" gets a green incoming-payment icon, "out" a red outgoing one, and anything else a
// receipt in the primary colour; radius 19 in a 38 px box makes each a circle.
Tappable* recentRow(const home_queries::RecentTx& tx, const Open& open)
{
    auto* w = new Tappable([open, link = tx.link] { open(link, false); });
    w->setObjectName(QStringLiteral("recent_row"));
    // The link is also kept as a property, so the row's target can be read without tapping it.
    w->setProperty("link", tx.link);
    const theme::Theme& t = theme::current();
    auto* line = new QHBoxLayout(w);
    line->setContentsMargins(0, 8, 0, 8);
    line->setSpacing(12);
    const bool in = tx.kind == u"in";
    const bool out = tx.kind == u"out";
    const QColor tint = in ? theme::argb(theme::fixed::green) : out ? theme::argb(theme::fixed::red) : t.scheme.primary;
    line->addWidget(tintedIcon(in ? Icon::paymentIn : out ? Icon::paymentOut : Icon::receipt, tint, 38, 20, 19));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* title = new ElidedText(tx.title, nullptr);
    title->setObjectName(QStringLiteral("recent_title"));
    title->setFont(weighted(title->font(), QFont::DemiBold));
    texts->addWidget(title);
    // A long party name is cut, never the date at the end.
    auto* sub = new ElidedText(tx.subtitle, "muted", Qt::ElideMiddle);
    sub->setObjectName(QStringLiteral("recent_subtitle"));
    texts->addWidget(sub);
    line->addLayout(texts, 1);
    auto* right = new QVBoxLayout;
    right->setSpacing(3);
    // Money paid out is red whatever its sign; money received green; documents in the text colour.
    auto* amount = new MoneyText(tx.amount, MoneyText::Options{.signColor = in || out,
                                                                .positive = out ? theme::argb(theme::fixed::red) : QColor(),
                                                                .bold = true});
    amount->setObjectName(QStringLiteral("recent_amount"));
    right->addWidget(amount, 0, Qt::AlignRight);
    // A status chip is added only when the transaction has a status.
    if (tx.status)
        right->addWidget(new StatusChip(*tx.status), 0, Qt::AlignRight);
    line->addLayout(right);
    return w;
}

} // namespace

RecentCard::RecentCard(Open open, QWidget* parent) : QFrame(parent), open_(std::move(open))
{
    setObjectName(QStringLiteral("recent_card"));
    setProperty("kind", QStringLiteral("card"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 8, 8);
    column->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->addWidget(bold(tx("Recent activity")), 1);
    auto* seeAll = ui::textButton(tx("See all"));
    seeAll->setObjectName(QStringLiteral("recent_see_all"));
    connect(seeAll, &QPushButton::clicked, this, [this] { open_(QStringLiteral("/reports/all_transactions"), false); });
    head->addWidget(seeAll);
    column->addLayout(head);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(0);
    rows_->setContentsMargins(0, 0, 8, 0);
    column->addLayout(rows_);
}

void RecentCard::setLines(const QList<home_queries::RecentTx>& lines)
{
    clear(rows_);
    // Dividers go only between rows, never before the first or after the last.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            rows_->addWidget(ui::divider());
        rows_->addWidget(recentRow(lines[i], open_));
    }
    // With no transactions, an empty state offers to open a new sale document instead.
    if (lines.isEmpty()) {
        auto* empty = new EmptyState(Icon::receipt, tx("No bills yet"),
                                     EmptyState::Options{.message = tx("Your bills and payments will show up here."),
                                                         .actionLabel = tx("New invoice"),
                                                         .action = [open = open_] { open(QStringLiteral("/doc/new?type=sale"), false); }});
        empty->setObjectName(QStringLiteral("recent_empty"));
        rows_->addWidget(empty);
    }
}

// ---- top items

namespace {

// A thin bar with rounded ends, filled to a share of its width.
class ShareBar : public QWidget {
public:
    // Shares outside 0 to 1 are clamped, so the bar never overflows its track or fills backwards.
    explicit ShareBar(double share) : share_(std::clamp(share, 0.0, 1.0))
    {
        setFixedHeight(6);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setObjectName(QStringLiteral("top_item_bar"));
        // The clamped share is also exposed as a property, so it can be read without painting.
        setProperty("share", share_);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        const QColor primary = theme::current().scheme.primary;
        const QRectF r = rect();
        p.setBrush(theme::withAlpha(primary, 0.12));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        // A share of 0 draws only the faint track.
        if (share_ > 0) {
            p.setBrush(primary);
            // The fill is never narrower than the bar is tall, so a tiny share shows as a round
            // dot: width 200 and share 0.01 give 2 px, raised to 6.
            p.drawRoundedRect(QRectF(r.left(), r.top(), std::max(r.height(), r.width() * share_), r.height()), r.height() / 2,
                              r.height() / 2);
        }
    }

private:
    double share_;
};

} // namespace

TopItemsCard::TopItemsCard(Open open, QWidget* parent) : QFrame(parent), open_(std::move(open))
{
    setObjectName(QStringLiteral("top_items_card"));
    setProperty("kind", QStringLiteral("card"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 8, 12);
    column->setSpacing(4);
    auto* head = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(bold(tx("Top items")));
    rangeLabel_ = ui::label(QString(), "caption");
    texts->addWidget(rangeLabel_);
    head->addLayout(texts, 1);
    auto* seeAll = ui::textButton(tx("See all"));
    seeAll->setObjectName(QStringLiteral("top_items_see_all"));
    // The route reads `rangeKey_` at click time, so it follows the range of the latest `setItems`.
    connect(seeAll, &QPushButton::clicked, this,
            [this] { open_(QStringLiteral("/reports/sales_items?range=") + rangeKey_, false); });
    seeAll_ = seeAll;
    head->addWidget(seeAll, 0, Qt::AlignTop);
    column->addLayout(head);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(2);
    rows_->setContentsMargins(0, 0, 8, 0);
    column->addLayout(rows_);
}

// Each bar is scaled to the largest amount in the list: amounts 500 and 250 give shares 1.0 and
// 0.5, and a largest of 0 gives every bar 0. Ranks count from 1 in the order given.
void TopItemsCard::setItems(const Rows& rows, const DashRange& range)
{
    rangeKey_ = range.key;
    rangeLabel_->setText(range.label);
    clear(rows_);
    double largest = 0;
    for (const Row& r : rows)
        largest = std::max(largest, models::d(r[u"amount"]));
    int position = 0;
    for (const Row& r : rows) {
        ++position;
        const QVariant itemId = r[u"item_id"];
        const double amount = models::d(r[u"amount"]);
        std::function<void()> action;
        // A row with a null item id gets no action, so it cannot be tapped or focused.
        if (!models::isNull(itemId))
            action = [open = open_, route = QStringLiteral("/items/") + itemId.toString()] { open(route, false); };
        auto* w = new Tappable(action);
        w->setObjectName(QStringLiteral("top_item"));
        auto* line = new QHBoxLayout(w);
        line->setContentsMargins(0, 8, 0, 8);
        line->setSpacing(12);
        auto* rank = ui::label(QString::number(position), "muted");
        rank->setFont(weighted(rank->font(), QFont::Bold));
        rank->setFixedWidth(14);
        line->addWidget(rank);
        auto* middle = new QVBoxLayout;
        middle->setSpacing(6);
        // A null name shows as an empty label rather than the null value's text.
        auto* name = new ElidedText(models::isNull(r[u"name"]) ? QString() : r[u"name"].toString(), nullptr);
        name->setFont(weighted(name->font(), QFont::DemiBold));
        middle->addWidget(name);
        middle->addWidget(new ShareBar(largest > 0 ? amount / largest : 0));
        line->addLayout(middle, 1);
        auto* right = new QVBoxLayout;
        right->setSpacing(1);
        right->addWidget(new MoneyText(amount, MoneyText::Options{.bold = true}), 0, Qt::AlignRight);
        right->addWidget(ui::label(calc::qtyStr(models::d(r[u"qty"])) + QLatin1Char(' ') + tx("sold"), "caption"), 0, Qt::AlignRight);
        line->addLayout(right);
        rows_->addWidget(w);
    }
    // An empty list shows a single muted message in place of the rows.
    if (rows.isEmpty()) {
        auto* none = ui::label(tx("No items sold in this period."), "muted");
        none->setObjectName(QStringLiteral("top_items_none"));
        none->setContentsMargins(0, 8, 0, 8);
        rows_->addWidget(none);
    }
}

} // namespace home
