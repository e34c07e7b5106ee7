/*
 * The expenses tab of the money hub: a switch between expenses and other income, a debounced
 * search, a period picker, category chips, a totals card, per-category bars and a paged list of
 * records, with an empty state when nothing matches. Every control edits filter_ and then calls
 * reload(), which reads totals and the breakdown through ExpenseQueries, hands the search to the
 * list model, and rebuilds the chips and bars. The list model reads its pages through a lambda
 * that copies filter_ at each fetch, so it always follows the latest filter. arrange() moves the
 * breakdown card between the main and side columns when the window crosses the wide width. Changes
 * to the app state reload at once when visible, or once on the next show.
 */
#include "features/money/expenses_tab.h"

#include "core/calc.h"
#include "core/constants.h"
#include "core/i18n.h"
#include "features/money/money_common.h"
#include "state/appstate.h"
#include "data/repo.h"
#include "ui/controls/buttons.h"
#include "ui/controls/daterangebutton.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/helpers.h"
#include "ui/controls/moneytext.h"
#include "ui/controls/searchbox.h"
#include "ui/controls/segmentedbutton.h"
#include "ui/filesheet.h"
#include "ui/guard.h"
#include "ui/pickers/pickerlists.h"
#include "ui/router.h"
#include "ui/tablekeys.h"
#include "ui/theme.h"
#include "ui/watch.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>

#include <limits>
#include <memory>

namespace money {

namespace {

// Translates a UTF-8 literal through i18n, so every visible string in this file passes through one
// place.
QString say(const char* text)
{
    return i18n::tr(QString::fromUtf8(text));
}

constexpr QRgb red = 0xFFE5484D;
constexpr QRgb green = 0xFF12A150;
constexpr QRgb accent = 0xFF3D3BF3;
// The most breakdown bars shown on narrow and wide layouts; chips are not limited.
constexpr int narrowBars = 6;
constexpr int wideBars = 20;
// One list row's height, used by the delegate's sizeHint, by fitList's height sum and by the
// near-end scroll distance.
constexpr int rowHeight = 64;

QColor typeColor(bool income)
{
    return QColor::fromRgba(income ? green : red);
}

// A missing or empty category reads "Uncategorised", matching the empty name under which breakdown
// groups such records.
QString categoryName(const std::optional<QString>& category)
{
    return category && !category->isEmpty() ? *category : say("Uncategorised");
}

// A frame marked with the "card" kind and a QVBoxLayout; callers add to it through layout(), which
// is why casting that layout to QVBoxLayout holds.
QWidget* card()
{
    auto* frame = new QFrame;
    frame->setProperty("kind", QStringLiteral("card"));
    auto* box = new QVBoxLayout(frame);
    box->setContentsMargins(14, 12, 14, 12);
    box->setSpacing(8);
    return frame;
}

} // namespace

// The list's records, read a page at a time for the tab's filter (the search rides in as the query).
class ExpenseListModel : public PagedRecords<Expense> {
public:
    using PagedRecords::PagedRecords;
    // Only the display role carries text (the category name); the delegate paints every other part
    // of the row from the record itself.
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DisplayRole && index.isValid())
            return categoryName(at(index.row()).category);
        return {};
    }
};

namespace {

// A row: the kind's tinted icon, the category over the date, party, mode and note, and the amount
// with the GST in it at the right.
class ExpenseTileDelegate : public QStyledItemDelegate {
public:
    // Keeps the model so paint() can read the whole Expense for a row, not just its display text.
    ExpenseTileDelegate(ExpenseListModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model) {}

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const theme::Theme& t = theme::current();
        const Expense& e = model_->at(index.row());
        const QRect r = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus))
            p->fillRect(r, theme::withAlpha(t.scheme.primary, 0.06));
        // A divider above every row but the first, starting at x+68, past the 14-pixel margin, the
        // 40-pixel icon and a gap.
        if (index.row() > 0) {
            p->setPen(t.divider);
            p->drawLine(r.left() + 68, r.top(), r.right() - 12, r.top());
        }
        const QColor tint = typeColor(e.isIncome);
        // A 40×40 icon box, 14 pixels from the left, centred vertically in the row.
        const QRect box(r.left() + 14, r.center().y() - 20, 40, 40);
        TintIcon::paint(*p, box, e.isIncome ? Icon::paymentIn : Icon::receipt, tint);

        const QFont semi = t.font(t.size(theme::Text::bodyLarge), QFont::DemiBold);
        const QFont small = t.font(t.size(theme::Text::bodySmall));
        const QFont bold = t.font(t.size(theme::Text::bodyLarge), QFont::Bold);
        const QString amount = calc::inr(e.amount);
        // Tax below 0.009 counts as none, so a rounding remainder such as 0.004 shows no GST line
        // and keeps the amount centred.
        const bool taxed = e.taxAmount > 0.009;
        const QString gst = taxed ? QStringLiteral("GST ") + calc::inr(e.taxAmount) : QString();
        // The right column is as wide as the wider of the amount and the GST line, so both
        // right-align to the same edge.
        const int amountWidth = std::max(QFontMetrics(bold).horizontalAdvance(amount),
                                         QFontMetrics(small).horizontalAdvance(gst));
        const int right = r.right() - 14;
        const int left = box.right() + 12;
        // Clamped at zero so a row narrower than the amount column draws no text instead of a
        // negative-width rect.
        const int textWidth = std::max(0, right - amountWidth - 12 - left);
        const int lineH = QFontMetrics(semi).height();
        const int smallH = QFontMetrics(small).height();
        // Centres the two text lines and their 2-pixel gap: with lineH 20, smallH 16 and centre y
        // 32, top = 32 − 38/2 = 13.
        const int top = r.center().y() - (lineH + smallH + 2) / 2;

        p->setPen(t.text);
        p->setFont(semi);
        p->drawText(QRect(left, top, textWidth, lineH), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(semi).elidedText(categoryName(e.category), Qt::ElideRight, textWidth));
        // The second line joins the date, the party if set, the payment mode and the note if set,
        // and is elided to the text width.
        QStringList parts{calc::dateStr(e.date.date())};
        if (e.partyName && !e.partyName->isEmpty())
            parts << *e.partyName;
        parts << modeName(e.mode);
        if (e.note && !e.note->isEmpty())
            parts << *e.note;
        p->setFont(small);
        p->setPen(t.textMuted);
        p->drawText(QRect(left, top + lineH + 2, textWidth, smallH), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(small).elidedText(parts.join(QStringLiteral(" · ")), Qt::ElideRight, textWidth));

        // With no GST line the amount is centred in the row; with one it lines up with the
        // category line.
        const int amountTop = taxed ? top : r.center().y() - lineH / 2;
        p->setFont(bold);
        p->setPen(t.text);
        p->drawText(QRect(right - amountWidth, amountTop, amountWidth, lineH), Qt::AlignRight | Qt::AlignVCenter, amount);
        if (taxed) {
            p->setFont(small);
            p->setPen(t.textMuted);
            p->drawText(QRect(right - amountWidth, top + lineH + 2, amountWidth, smallH), Qt::AlignRight | Qt::AlignVCenter, gst);
        }
        p->restore();
    }

    // Every row is rowHeight tall, which is what lets fitList size the list as rows × rowHeight.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        return {option.rect.width(), rowHeight};
    }

private:
    ExpenseListModel* model_;
};

} // namespace

// Column order must match the values built in expenseExportRows one for one.
QStringList expenseExportHeaders()
{
    return {QStringLiteral("Date"), QStringLiteral("Number"), QStringLiteral("Category"), QStringLiteral("Party"),
            QStringLiteral("Mode"), QStringLiteral("GST %"), QStringLiteral("GST"), QStringLiteral("Amount"),
            QStringLiteral("Note")};
}

// Absent optional fields export as empty strings, the mode as its translated label, and the rate
// and amounts as raw numbers.
QList<QVariantList> expenseExportRows(const QList<Expense>& records)
{
    QList<QVariantList> rows;
    rows.reserve(records.size());
    for (const Expense& e : records)
        rows.append({calc::dateShort(e.date.date()), e.number.value_or(QString()), e.category.value_or(QString()),
                     e.partyName.value_or(QString()), i18n::tr(constants::modeLabel(e.mode)), e.taxRate, e.taxAmount,
                     e.amount, e.note.value_or(QString())});
    return rows;
}

// Starts on the current month's preset period and on expenses, the kind button's initial value.
ExpensesTab::ExpensesTab(const AppContext& ctx, QWidget* parent)
    : QWidget(parent)
    , ctx_(ctx)
    , period_(DateRange::presets(QStringLiteral("month")))
{
    setObjectName(QStringLiteral("expenses_tab"));
    filter_.from = period_.from;
    filter_.to = period_.to;

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    columns_ = new QBoxLayout(QBoxLayout::TopToBottom, content);
    columns_->setContentsMargins(16, 12, 16, 96);   // room for the hub's add button
    columns_->setSpacing(16);
    auto* main = new QWidget;
    // The main column is capped at 800 pixels and centred while the layout is stacked.
    main->setMaximumWidth(800);
    mainColumn_ = new QVBoxLayout(main);
    mainColumn_->setContentsMargins(0, 0, 0, 0);
    mainColumn_->setSpacing(12);
    columns_->addWidget(main, 1, Qt::AlignTop | Qt::AlignHCenter);
    side_ = new QWidget;
    // The side column has a fixed width and only holds the breakdown card on wide windows.
    side_->setFixedWidth(360);
    auto* sideColumn = new QVBoxLayout(side_);
    sideColumn->setContentsMargins(0, 0, 0, 0);
    columns_->addWidget(side_, 0, Qt::AlignTop);
    scroll_ = ui::plainScroll(content);
    scroll_->setObjectName(QStringLiteral("expenses_tab_scroll"));
    outer->addWidget(scroll_);

    // The switch between the two kinds.
    kind_ = new SegmentedButton({{QStringLiteral("expenses"), say("Expenses")},
                                 {QStringLiteral("income"), say("Other income")}},
                                QStringLiteral("expenses"));
    kind_->setObjectName(QStringLiteral("expenses_tab_kind"));
    // The kind switch goes through setIncome, which also clears the chosen category.
    connect(kind_, &SegmentedButton::chosen, this, [this](const QString& v) { setIncome(v == u"income"); });
    mainColumn_->addWidget(kind_);

    // Search and period.
    auto* filters = new QWidget;
    auto* filterLine = new QHBoxLayout(filters);
    filterLine->setContentsMargins(0, 0, 0, 0);
    search_ = new SearchBox(SearchBox::Options{.hint = say("Category, vendor or note")});
    search_->setObjectName(QStringLiteral("expenses_tab_search"));
    // Debounces the search: each change restarts the 250 ms single-shot timer, so typing "rent"
    // quickly runs one reload, 250 ms after the last key.
    searchPause_ = new QTimer(this);
    searchPause_->setSingleShot(true);
    searchPause_->setInterval(250);
    connect(search_, &SearchBox::changed, this, [this] { searchPause_->start(); });
    connect(searchPause_, &QTimer::timeout, this, [this] {
        // Copies the box text into filter_.search before reload, which reads the totals and the
        // list with it.
        ui::guard(this, say("Something went wrong"), [this] {
            filter_.search = search_->text();
            reload();
        });
    });
    periodButton_ = new DateRangeButton(period_);
    periodButton_->setObjectName(QStringLiteral("expenses_tab_period"));
    connect(periodButton_, &DateRangeButton::rangeChosen, this, [this](const DateRange& r) { setPeriod(r); });
    filterLine->addWidget(search_, 1);
    filterLine->addWidget(periodButton_);
    mainColumn_->addWidget(filters);

    // The category chips, scrolling sideways.
    chips_ = new QWidget;
    chips_->setObjectName(QStringLiteral("expenses_tab_chips"));
    mainColumn_->addWidget(chipScroller(chips_));

    // The totals card.
    auto* totals = card();
    totals->setObjectName(QStringLiteral("expenses_tab_totals"));
    auto* totalsLine = new QHBoxLayout;
    auto* totalBlock = new QVBoxLayout;
    totalLabel_ = ui::label(QString(), "muted");
    total_ = new MoneyText(0, MoneyText::Options{.bold = true, .style = theme::Text::titleLarge});
    total_->setObjectName(QStringLiteral("expenses_tab_total"));
    totalBlock->addWidget(totalLabel_);
    totalBlock->addWidget(total_);
    totalsLine->addLayout(totalBlock);
    totalsLine->addStretch(1);
    credit_ = new QWidget;
    credit_->setObjectName(QStringLiteral("expenses_tab_credit"));
    auto* creditBlock = new QVBoxLayout(credit_);
    creditBlock->setContentsMargins(0, 0, 0, 0);
    auto* creditLabel = ui::label(say("GST input credit"), "muted");
    creditLabel->setAlignment(Qt::AlignRight);
    creditValue_ = new MoneyText(0, MoneyText::Options{.bold = true});
    creditValue_->setAlignment(Qt::AlignRight);
    creditBlock->addWidget(creditLabel);
    creditBlock->addWidget(creditValue_);
    totalsLine->addWidget(credit_);
    export_ = ui::iconButton(Icon::share, say("Export"));
    export_->setObjectName(QStringLiteral("expenses_tab_export"));
    connect(export_, &QToolButton::clicked, this, &ExpensesTab::exportShown);
    totalsLine->addWidget(export_);
    // card() always builds a QVBoxLayout, so this cast matches the layout it made.
    static_cast<QVBoxLayout*>(totals->layout())->addLayout(totalsLine);
    mainColumn_->addWidget(totals);

    // The breakdown card: under the totals on narrow windows, in the side column on wide ones.
    breakdownCard_ = card();
    breakdownCard_->setObjectName(QStringLiteral("expenses_tab_breakdown"));
    breakdownCard_->layout()->addWidget(ui::textLabel(say("By category"), theme::Text::titleSmall, QFont::Bold));
    bars_ = new QWidget;
    auto* barColumn = new QVBoxLayout(bars_);
    barColumn->setContentsMargins(0, 0, 0, 0);
    barColumn->setSpacing(10);
    breakdownCard_->layout()->addWidget(bars_);
    mainColumn_->addWidget(breakdownCard_);

    count_ = ui::textLabel(QString(), theme::Text::titleSmall, QFont::DemiBold);
    count_->setObjectName(QStringLiteral("expenses_tab_count"));
    mainColumn_->addWidget(count_);

    // Each page fetch copies the current filter_ and swaps in the model's query as the search, so
    // a later filter change reaches the next fetch without rebuilding the model.
    model_ = new ExpenseListModel(
        [this](const QString& query, int offset, int limit) {
            ExpenseFilter f = filter_;
            f.search = query;
            return ExpenseQueries(ctx_.state.repo().db(), ctx_.state.bizId()).page(f, offset, limit);
        },
        this);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("expenses_tab_list"));
    ui::tabLeavesTable(list_);
    list_->setModel(model_);
    list_->setItemDelegate(new ExpenseTileDelegate(model_, list_));
    list_->setProperty("kind", QStringLiteral("card"));
    // The list never scrolls itself; fitList makes it tall enough for its rows and the outer
    // scroll area scrolls the page.
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setUniformItemSizes(true);
    list_->setMouseTracking(true);
    connect(list_, &QListView::clicked, this, &ExpensesTab::open);
    connect(list_, &QListView::activated, this, &ExpensesTab::open);
    // Growing the list on reset and on each appended page keeps its height equal to its rows.
    connect(model_, &QAbstractItemModel::modelReset, this, &ExpensesTab::fitList);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &ExpensesTab::fitList);
    mainColumn_->addWidget(list_);
    // The page scrolls, not the list: the next page is read as the page's end comes into view.
    ui::onScrolledNearEnd(scroll_, rowHeight * 4, [this] {
        // Stops fetching once the model reports no more rows, so reaching the end again issues no
        // further queries.
        if (model_->hasMore())
            ui::guard(this, say("Something went wrong"), [this] { model_->fetchNext(); });
    });

    // The starting texts are those of expenses; reload rewrites the title, message, button and
    // icon for the current kind.
    empty_ = new EmptyState(Icon::receipt, QString(),
                            EmptyState::Options{.message = say("Track rent, salary, electricity and other shop costs."),
                                                .actionLabel = say("Add expense"),
                                                .action = [this] { ctx_.router.push(newRoute()); }});
    empty_->setObjectName(QStringLiteral("expenses_tab_empty"));
    mainColumn_->addWidget(empty_);
    mainColumn_->addStretch(1);

    // Fires on every width change; arrange() itself ignores changes that stay on the same side of
    // the wide threshold.
    new ui::WindowWidthWatch(this, [this](int width) { arrange(width); });
    // A hidden tab (another tab of the hub, a page pushed over it) reads once when shown again.
    ui::watchRev(this, ctx_.state, [this] {
        // Reloads right away only when visible; otherwise the read is deferred to showEvent
        // through stale_.
        if (isVisible())
            reload();
        else
            stale_ = true;
    });
    // arrange runs before the first reload, so its buildBreakdown sees an empty breakdown_ and
    // briefly shows "Nothing in this period" until reload fills it.
    arrange(width());
    reload();
}

ExpensesTab::~ExpensesTab() = default;

void ExpensesTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Clears the flag before reading, so one show runs one reload even after several state
    // changes.
    if (stale_) {
        stale_ = false;
        ui::guard(this, say("Something went wrong"), [this] { reload(); });
    }
}

// The add route for the current kind; income adds the income=1 query.
QString ExpensesTab::newRoute() const
{
    return filter_.income ? QStringLiteral("/money/expense/new?income=1") : QStringLiteral("/money/expense/new");
}

// The category is cleared because categories of one kind need not exist in the other. Setting the
// switch's value keeps it in step when this is called from outside the switch.
void ExpensesTab::setIncome(bool income)
{
    filter_.income = income;
    filter_.category.reset();
    kind_->setValue(income ? QStringLiteral("income") : QStringLiteral("expenses"));
    reload();
}

// An invalid end date becomes an open end in the filter rather than a bound.
void ExpensesTab::setPeriod(const DateRange& period)
{
    period_ = period;
    filter_.from = period.from.isValid() ? std::optional<QDate>(period.from) : std::nullopt;
    filter_.to = period.to.isValid() ? std::optional<QDate>(period.to) : std::nullopt;
    periodButton_->setRange(period);
    reload();
}

void ExpensesTab::chooseCategory(const std::optional<QString>& category)
{
    filter_.category = category;
    reload();
}

// The breakdown is stored in breakdown_ so arrange() can rebuild the bars on a width change
// without another query. Totals follow the category and search; the breakdown does not.
void ExpensesTab::reload()
{
    ExpenseQueries q(ctx_.state.repo().db(), ctx_.state.bizId());
    breakdown_ = q.breakdown(filter_);
    const ExpenseTotals totals = q.totals(filter_);
    model_->setQuery(filter_.search);

    const bool income = filter_.income;
    totalLabel_->setText(income ? say("Total other income") : say("Total expenses"));
    total_->setAmount(totals.total);
    total_->setStyleSheet(QStringLiteral("color: %1;").arg(typeColor(income).name()));
    // The input-credit block shows only for expenses with tax above 0.009; other income never
    // shows it.
    credit_->setVisible(!income && totals.tax > 0.009);
    creditValue_->setAmount(totals.tax);
    export_->setEnabled(totals.count > 0);
    count_->setText(QString::number(totals.count) + u' ' + (income ? say("entries") : say("expenses")));
    // Chooses between list and empty state from totals.count, which already applies the category
    // and search.
    list_->setVisible(totals.count > 0);
    empty_->setVisible(totals.count == 0);
    // Retitles the empty state per kind by finding its children by object name; a missing child is
    // skipped.
    if (auto* title = empty_->findChild<QLabel*>(QStringLiteral("empty_title")))
        title->setText(income ? say("No other income yet") : say("No expenses yet"));
    if (auto* message = empty_->findChild<QLabel*>(QStringLiteral("empty_message"))) {
        message->setText(income ? say("Record interest, commission, scrap sale and other non-sale income.")
                                : say("Track rent, salary, electricity and other shop costs."));
        message->setVisible(true);
    }
    if (auto* action = empty_->findChild<QPushButton*>(QStringLiteral("empty_action"))) {
        action->setText(income ? say("Add income") : say("Add expense"));
        action->setVisible(true);
    }
    if (auto* icon = empty_->findChild<ui::IconView*>())
        icon->setIcon(income ? Icon::piggyBank : Icon::receipt);
    buildChips(breakdown_);
    buildBreakdown(breakdown_);
    fitList();
}

// Deletes the previous chips and their layout items before adding new ones, so repeated reloads do
// not pile up widgets.
void ExpensesTab::buildChips(const ExpenseBreakdown& breakdown)
{
    auto* line = static_cast<QHBoxLayout*>(chips_->layout());
    while (QLayoutItem* item = line->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto addChip = [&](const QString& text, const std::optional<QString>& category) {
        // A chip starts checked when its category equals the filter's; "All categories" is checked
        // when no category is chosen.
        auto* chip = choiceChip(text, filter_.category == category);
        chip->setObjectName(QStringLiteral("expenses_tab_chip"));
        // The category is captured by value because the slot outlives this addChip call.
        // Unchecking a chip goes back to all categories.
        connect(chip, &QPushButton::clicked, this, [this, category](bool on) {
            ui::guard(this, say("Something went wrong"), [&] { chooseCategory(on ? category : std::nullopt); });
        });
        line->addWidget(chip);
    };
    addChip(say("All categories"), std::nullopt);
    for (const auto& [name, sum] : breakdown)
        addChip(name.isEmpty() ? say("Uncategorised") : name, name);
    // The row keeps every chip at its own width and scrolls sideways when they do not fit.
    chips_->adjustSize();
}

void ExpensesTab::buildBreakdown(const ExpenseBreakdown& breakdown)
{
    auto* column = static_cast<QVBoxLayout*>(bars_->layout());
    while (QLayoutItem* item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (breakdown.isEmpty()) {
        auto* none = ui::label(say("Nothing in this period"), "muted");
        none->setObjectName(QStringLiteral("expenses_tab_nothing"));
        column->addWidget(none);
        return;
    }
    // At most 20 bars on wide windows and 6 on narrow ones; the rest still have chips.
    const int shown = std::min<int>(breakdown.size(), ui::isWide(this) ? wideBars : narrowBars);
    // The breakdown is sorted largest first, so the first sum is the scale for every bar: sums 500
    // and 250 give a max of 500 for both.
    const double max = breakdown.front().second;
    for (int i = 0; i < shown; ++i) {
        const auto& [name, sum] = breakdown[i];
        // The chosen bar is drawn in the accent colour, the others in the kind's colour.
        const bool chosen = filter_.category == name;
        auto* bar = new BarRow({.label = name.isEmpty() ? say("Uncategorised") : name,
                                .value = sum,
                                .max = max,
                                .valueText = calc::inr(sum),
                                .color = chosen ? QColor::fromRgba(accent) : typeColor(filter_.income),
                                .onTap = [this, name = name, chosen] {
                                    ui::guard(this, say("Something went wrong"), [&] {
                                        // Tapping the chosen bar clears the category; tapping any
                                        // other chooses it.
                                        chooseCategory(chosen ? std::nullopt : std::optional<QString>(name));
                                    });
                                }});
        bar->setObjectName(QStringLiteral("expenses_tab_bar"));
        column->addWidget(bar);
    }
}

void ExpensesTab::arrange(int width)
{
    // Reduced to 0 or 1 and compared with arrangedWide_, whose start value of −1 forces the first
    // call to lay out.
    const int wide = ui::isWideWidth(width) ? 1 : 0;
    if (wide == arrangedWide_)
        return;
    arrangedWide_ = wide;
    columns_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (wide) {
        // Empties the side layout of any earlier stretch before adding the card and a new stretch
        // at the bottom.
        mainColumn_->removeWidget(breakdownCard_);
        auto* side = static_cast<QVBoxLayout*>(side_->layout());
        while (QLayoutItem* item = side->takeAt(0))
            delete item;   // the stretch of an earlier wide layout; the card itself is re-added
        side->addWidget(breakdownCard_);
        side->addStretch(1);
    } else {
        // Removed from both columns, then inserted just before the count label, so it sits between
        // the totals card and the list count.
        side_->layout()->removeWidget(breakdownCard_);
        mainColumn_->removeWidget(breakdownCard_);
        mainColumn_->insertWidget(mainColumn_->indexOf(count_), breakdownCard_);
    }
    side_->setVisible(wide);
    // Item 0 is the main column: centred when stacked, top-aligned beside the side column.
    columns_->itemAt(0)->setAlignment(wide ? Qt::AlignTop : Qt::AlignTop | Qt::AlignHCenter);
    // Rebuilt because the number of bars depends on the width.
    buildBreakdown(breakdown_);
}

void ExpensesTab::fitList()
{
    // With 30 loaded rows and a 1-pixel frame the list is 30 × 64 + 2 = 1922 pixels tall.
    list_->setFixedHeight(model_->rowCount() * rowHeight + 2 * list_->frameWidth());
}

void ExpensesTab::open(const QModelIndex& index)
{
    // Opens the record's edit page by its id.
    if (index.isValid())
        ctx_.router.push(QStringLiteral("/money/expense/") + model_->at(index.row()).id);
}

void ExpensesTab::exportShown()
{
    ui::guard(this, say("Could not export"), [this] {
        // Reads every record the full filter keeps, search included, with no effective limit, so
        // the export is not limited to the pages loaded so far.
        const QList<Expense> shown = ExpenseQueries(ctx_.state.repo().db(), ctx_.state.bizId())
                                         .page(filter_, 0, std::numeric_limits<int>::max());
        ui::exportTable(this, ctx_.files, expenseExportHeaders(), expenseExportRows(shown),
                        filter_.income ? QStringLiteral("Other income") : QStringLiteral("Expenses"));
    });
}

} // namespace money
