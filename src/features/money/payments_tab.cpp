/*
 * Lists the payments of one direction (in or out) for the current business, narrowed by a search
 * text, a period and an optional payment mode, with totals above the list. Every filter setter
 * changes filter_ and then calls reload, which recomputes the totals, hands the search to the
 * paging model, drops a selection the filter no longer lists, rebuilds the mode chips, refits the
 * list height and refreshes the detail pane. The model pulls pages through a fetch function that
 * reads filter_ at call time. In a wide window a tapped payment opens in a detail pane beside the
 * list; otherwise tapping navigates to the payment's own route.
 */
#include "features/money/payments_tab.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "features/money/money_common.h"
#include "features/money/payment_detail.h"
#include "state/appstate.h"
#include "state/refreshscheduler.h"
#include "ui/controls/buttons.h"
#include "ui/controls/daterangebutton.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/helpers.h"
#include "ui/controls/moneytext.h"
#include "ui/controls/searchbox.h"
#include "ui/controls/segmentedbutton.h"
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
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>

#include <memory>

namespace money {

namespace {

// Looks up the translation of an English source string given as UTF-8.
QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

// Together these set the wide threshold in arrange: side by side only from 460 + 380 = 840 pixels
// of tab width.
constexpr int listPaneWidth = 460;
constexpr int detailMinWidth = 380;

} // namespace

// Display and accessible text are the party name (empty when absent), a comma and the amount
// formatted by calc::inr; other roles and rows past rowCount give an empty variant.
QVariant PaymentListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Payment& p = at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString(p.partyName.value_or(QString()) + QStringLiteral(", ") + calc::inr(p.amount));
    return {};
}

// ---- one row

PaymentTile::PaymentTile(PaymentListModel* model, std::function<QString()> selected, QObject* parent)
    : QStyledItemDelegate(parent)
    , model_(model)
    , selected_(std::move(selected))
{
}

// Number and reference appear only when present and non-empty, while date and mode are always
// there, e.g. a payment numbered "P-12" with no reference gives "P-12 · <date> · <mode>".
QString PaymentTile::subtitle(const Payment& payment)
{
    QStringList parts;
    if (payment.number && !payment.number->isEmpty())
        parts << *payment.number;
    parts << calc::dateStr(payment.date.date()) << modeName(payment.mode);
    if (payment.reference && !payment.reference->isEmpty())
        parts << *payment.reference;
    return parts.join(QStringLiteral(" \u00b7 "));
}

// The row is drawn by hand: a highlight, a divider, a tinted mode icon, the party and subtitle on
// the left, and the amount on the right in the direction's colour.
void PaymentTile::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const theme::Theme& t = theme::current();
    const Payment& pay = model_->at(index.row());
    const QRect r = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The selected() callback yields an empty id in a narrow window, so the strong highlight
    // appears only while a detail pane is showing; otherwise hover or focus gets a fainter fill.
    if (selected_ && selected_() == pay.id)
        p->fillRect(r, theme::withAlpha(t.scheme.primary, 0.12));
    else if (option.state & (QStyle::State_MouseOver | QStyle::State_HasFocus))
        p->fillRect(r, theme::withAlpha(t.scheme.primary, 0.06));
    // The first row gets no divider; the others start it at 68 px, past the icon column.
    if (index.row() > 0) {
        p->setPen(t.divider);
        p->drawLine(r.left() + 68, r.top(), r.right() - 12, r.top());
    }
    const QColor tint = directionColor(pay.direction);
    // A 40×40 icon box 14 px in from the left, centred vertically on the row.
    const QRect box(r.left() + 14, r.center().y() - 20, 40, 40);
    TintIcon::paint(*p, box, modeIcon(pay.mode), tint);

    const QFont semi = t.font(t.size(theme::Text::bodyLarge), QFont::DemiBold);
    const QFont small = t.font(t.size(theme::Text::bodySmall));
    const QFont bold = t.font(t.size(theme::Text::bodyLarge), QFont::Bold);
    const QString amount = MoneyText::textFor(pay.amount);
    const int amountWidth = QFontMetrics(bold).horizontalAdvance(amount);
    const int right = r.right() - 14;
    const int left = box.right() + 12;
    // Text width is what lies between the icon and the amount with a 12 px gap, clamped at zero.
    // E.g. a row from x 0 to 459 gives right 445 and left 65; an amount 80 px wide leaves 445 - 80
    // - 12 - 65 = 288 px for text.
    const int textWidth = std::max(0, right - amountWidth - 12 - left);
    const int lineH = QFontMetrics(semi).height();
    const int smallH = QFontMetrics(small).height();
    // Centres the two text lines plus their 2 px gap on the row's middle.
    const int top = r.center().y() - (lineH + smallH + 2) / 2;

    // An absent or empty party name falls back to "No party".
    const QString party = pay.partyName && !pay.partyName->isEmpty() ? *pay.partyName : tx("No party");
    p->setPen(t.text);
    p->setFont(semi);
    p->drawText(QRect(left, top, textWidth, lineH), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(semi).elidedText(party, Qt::ElideRight, textWidth));
    p->setFont(small);
    p->setPen(t.textMuted);
    p->drawText(QRect(left, top + lineH + 2, textWidth, smallH), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(small).elidedText(subtitle(pay), Qt::ElideRight, textWidth));
    p->setFont(bold);
    p->setPen(tint);
    // The amount is right-aligned against the right edge and centred on the row's middle,
    // independent of the two text lines.
    p->drawText(QRect(right - amountWidth, r.center().y() - lineH / 2, amountWidth, lineH),
                Qt::AlignRight | Qt::AlignVCenter, amount);
    p->restore();
}

// Every row has the fixed rowHeight; fitList relies on this to size the list as rowCount ×
// rowHeight.
QSize PaymentTile::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return {option.rect.width(), PaymentsTab::rowHeight};
}

// ---- the tab

PaymentsTab::PaymentsTab(const AppContext& ctx, QWidget* parent)
    : QWidget(parent)
    , ctx_(ctx)
    , period_(DateRange::presets(QStringLiteral("month")))
{
    setObjectName(QStringLiteral("payments_tab"));
    // The list and the payment beside it need more room than a narrow window has; they give way to the
    // list alone as soon as the window narrows, so they must not hold the window wide meanwhile (nor,
    // while another tab is shown and this one waits unarranged, the money screen).
    setMinimumWidth(1);
    // The filter starts on the "month" preset's dates.
    filter_.from = period_.from;
    filter_.to = period_.to;

    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    QVBoxLayout* column = nullptr;
    // scrollingColumn returns the scrolling pane and hands back, through column, the layout the
    // list-side widgets go into.
    listPane_ = scrollingColumn(800, column);
    listPane_->setObjectName(QStringLiteral("payments_list_pane"));
    root->addWidget(listPane_, 1);
    split_ = ui::vdivider();
    root->addWidget(split_);
    detailPane_ = new QWidget;
    detailPane_->setObjectName(QStringLiteral("payments_detail_pane"));
    detailLayout_ = new QVBoxLayout(detailPane_);
    detailLayout_->setContentsMargins(0, 0, 0, 0);
    root->addWidget(detailPane_, 1);

    direction_ = new SegmentedButton({{QStringLiteral("in"), tx("Payment in"), Icon::paymentIn},
                                      {QStringLiteral("out"), tx("Payment out"), Icon::paymentOut}},
                                     filter_.direction);
    direction_->setObjectName(QStringLiteral("payments_direction"));
    // Each user action runs inside ui::guard with a generic error message.
    connect(direction_, &SegmentedButton::chosen, this,
            [this](const QString& v) { ui::guard(this, tx("Something went wrong"), [&] { setDirection(v); }); });
    column->addWidget(direction_);

    auto* filters = new QHBoxLayout;
    search_ = new SearchBox(SearchBox::Options{.hint = tx("Party, number or reference")});
    search_->setObjectName(QStringLiteral("payments_search"));
    // Typing restarts a 250 ms single-shot timer, so the filter is applied only once the user
    // pauses, not on each keystroke.
    searchPause_ = new QTimer(this);
    searchPause_->setSingleShot(true);
    searchPause_->setInterval(250);
    connect(search_, &SearchBox::changed, this, [this] { searchPause_->start(); });
    connect(searchPause_, &QTimer::timeout, this,
            [this] { ui::guard(this, tx("Something went wrong"), [this] { setSearch(search_->text()); }); });
    periodButton_ = new DateRangeButton(period_);
    periodButton_->setObjectName(QStringLiteral("payments_period"));
    connect(periodButton_, &DateRangeButton::rangeChosen, this,
            [this](const DateRange& r) { ui::guard(this, tx("Something went wrong"), [&] { setPeriod(r); }); });
    filters->addWidget(search_, 1);
    filters->addWidget(periodButton_);
    column->addLayout(filters);

    chips_ = new QWidget;
    chips_->setObjectName(QStringLiteral("payments_chips"));
    column->addWidget(chipScroller(chips_));

    auto* totals = new QFrame;
    totals->setObjectName(QStringLiteral("payments_totals"));
    ui::setKind(totals, "card");
    auto* totalsLine = new QHBoxLayout(totals);
    totalsLine->setContentsMargins(14, 12, 14, 12);
    auto* totalBlock = new QVBoxLayout;
    totalLabel_ = ui::label(QString(), "muted");
    totalLabel_->setObjectName(QStringLiteral("payments_total_label"));
    totalBlock->addWidget(totalLabel_);
    totalBlock_ = totalBlock;
    totalsLine->addLayout(totalBlock);
    totalsLine->addStretch(1);
    modeTotals_ = ui::label(QString(), "muted");
    modeTotals_->setObjectName(QStringLiteral("payments_mode_totals"));
    modeTotals_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totalsLine->addWidget(modeTotals_);
    column->addWidget(totals);

    count_ = ui::textLabel(QString(), theme::Text::titleSmall, QFont::DemiBold);
    count_->setObjectName(QStringLiteral("payments_count"));
    column->addWidget(count_);

    // The fetch function copies filter_ at call time and swaps in the query the model passes, so
    // each page follows the current filter; with no business id it returns no rows.
    model_ = new PaymentListModel(
        [this](const QString& query, int offset, int limit) {
            PaymentFilter f = filter_;
            f.search = query;
            const QString bid = ctx_.state.bizId();
            return bid.isEmpty() ? QList<Payment>{} : MoneyQueries(ctx_.state.repo(), bid).paymentsPage(f, offset, limit);
        },
        this);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("payments_list"));
    ui::tabLeavesTable(list_);
    list_->setModel(model_);
    // The delegate reads the selection through a callback so it always sees the current selected_
    // and wide_.
    list_->setItemDelegate(new PaymentTile(model_, [this] { return wide_ ? selected_ : QString(); }, list_));
    ui::setKind(list_, "card");
    // Scroll bars are off because fitList makes the list as tall as its rows and the surrounding
    // pane does the scrolling.
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setUniformItemSizes(true);
    list_->setMouseTracking(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    // Shared by click and activation so mouse and keyboard open a payment alike; an invalid index
    // does nothing.
    const auto tapped = [this](const QModelIndex& i) {
        if (i.isValid())
            ui::guard(this, tx("Something went wrong"), [&] { tap(model_->at(i.row()).id); });
    };
    connect(list_, &QListView::clicked, this, tapped);
    connect(list_, &QListView::activated, this, tapped);
    // Refitting on reset and on appended rows keeps the list's height equal to all rows loaded,
    // page by page.
    connect(model_, &QAbstractItemModel::modelReset, this, &PaymentsTab::fitList);
    connect(model_, &QAbstractItemModel::rowsInserted, this, &PaymentsTab::fitList);
    column->addWidget(list_);
    // The page scrolls, not the list: the next page is read as the page's end comes into view.
    ui::onScrolledNearEnd(listPane_, rowHeight * 4, [this] {
        // Nothing is fetched once the model reports no more pages.
        if (model_->hasMore())
            ui::guard(this, tx("Something went wrong"), [this] { model_->fetchNext(); });
    });

    empty_ = new EmptyState(Icon::paymentIn, tx("No payments received"),
                            EmptyState::Options{.message = tx("Try a different date range, or record a payment now."),
                                                .actionLabel = tx("Payment in"),
                                                .action = [this] {
                                                    // The route is built at click time, so it carries
                                                    // whatever direction is then filtered.
                                                    ctx_.router.push(QStringLiteral("/money/payment/new?dir=") + filter_.direction);
                                                }});
    empty_->setObjectName(QStringLiteral("payments_empty"));
    column->addWidget(empty_);
    column->addStretch(1);

    // Any state revision reloads the tab, and so does a change of business id.
    auto* scheduler = ui::watchRev(this, ctx_.state, [this] { reload(); });
    scheduler->watch(&ctx_.state.businessId(), &BusinessIdNotifier::changed);
    // arrange runs before reload so wide_ is settled before reload calls showDetail.
    arrange();
    reload();
}

PaymentsTab::~PaymentsTab() = default;

void PaymentsTab::setDirection(const QString& direction)
{
    filter_.direction = direction;
    direction_->setValue(direction);
    // The selection belongs to the old direction's list, so it is cleared.
    selected_.clear();
    reload();
}

void PaymentsTab::setSearch(const QString& text)
{
    filter_.search = text;
    // The box is rewritten only when its text differs, and stopping the timer drops any pending
    // pause so one search does not reload twice.
    if (search_->text() != text)
        search_->setText(text);
    searchPause_->stop();
    reload();
}

void PaymentsTab::setMode(const std::optional<QString>& mode)
{
    filter_.mode = mode;
    reload();
}

void PaymentsTab::setPeriod(const DateRange& period)
{
    period_ = period;
    // An invalid date in the range means no bound on that side.
    filter_.from = period.from.isValid() ? std::optional<QDate>(period.from) : std::nullopt;
    filter_.to = period.to.isValid() ? std::optional<QDate>(period.to) : std::nullopt;
    periodButton_->setRange(period);
    reload();
}

void PaymentsTab::tap(const QString& paymentId)
{
    // In a narrow window there is no detail pane, so tapping navigates instead of selecting.
    if (!wide_) {
        ctx_.router.push(QStringLiteral("/money/payment/") + paymentId);
        return;
    }
    selected_ = paymentId;
    // Repaints the rows so the highlight moves to the new selection.
    list_->viewport()->update();
    showDetail();
}

void PaymentsTab::reload()
{
    const QString bid = ctx_.state.bizId();
    MoneyQueries q(ctx_.state.repo(), bid);
    totals_ = bid.isEmpty() ? PaymentTotals{} : q.paymentsTotals(filter_);
    model_->setQuery(filter_.search);
    // A selection is cleared when there is no business or when the payment is no longer listed
    // under the current filter, so the pane never shows a hidden payment.
    if (!selected_.isEmpty() && (bid.isEmpty() || !q.paymentListed(filter_, selected_)))
        selected_.clear();
    showTotals();
    buildChips();
    fitList();
    showDetail();
}

void PaymentsTab::showTotals()
{
    const bool in = filter_.direction == u"in";
    totalLabel_->setText(in ? tx("Total received") : tx("Total paid"));
    // The total's colour is fixed when the MoneyText is built, so the widget is replaced only when
    // the direction changes, and kept otherwise.
    if (!total_ || totalDirection_ != filter_.direction) {
        // The colour belongs to the direction: green for money received, red for money paid.
        delete total_;
        total_ = new MoneyText(0, MoneyText::Options{.signColor = true, .positive = directionColor(filter_.direction),
                                                     .bold = true, .style = theme::Text::titleLarge});
        total_->setObjectName(QStringLiteral("payments_total"));
        totalBlock_->addWidget(total_);
        totalDirection_ = filter_.direction;
    }
    total_->setAmount(totals_.total);
    QStringList lines;
    // At most shownModes per-mode lines are listed, one per line, in the order totals_.byMode
    // gives.
    for (qsizetype i = 0; i < totals_.byMode.size() && i < shownModes; ++i)
        lines << modeName(totals_.byMode[i].first) + QStringLiteral("  ") + calc::inr(totals_.byMode[i].second);
    modeTotals_->setText(lines.join(u'\n'));
    // "payment" is used only for exactly one; zero and other counts get "payments".
    count_->setText(QString::number(totals_.count) + u' ' + (totals_.count == 1 ? tx("payment") : tx("payments")));

    // The list and the empty state swap on the filtered count, not on rows loaded.
    const bool any = totals_.count > 0;
    list_->setVisible(any);
    empty_->setVisible(!any);
    // The empty state's title, action and icon are found among its children and retitled to suit
    // the direction.
    if (auto* title = empty_->findChild<QLabel*>(QStringLiteral("empty_title")))
        title->setText(in ? tx("No payments received") : tx("No payments made"));
    if (auto* action = empty_->findChild<QPushButton*>(QStringLiteral("empty_action")))
        action->setText(in ? tx("Payment in") : tx("Payment out"));
    if (auto* icon = empty_->findChild<ui::IconView*>())
        icon->setIcon(in ? Icon::paymentIn : Icon::paymentOut);
}

void PaymentsTab::buildChips()
{
    // The old chips are cleared and a fresh set built each reload so the checked chip always
    // matches filter_.mode.
    auto* line = static_cast<QHBoxLayout*>(chips_->layout());
    clearLater(line);
    const auto addChip = [&](const QString& text, const std::optional<QString>& mode) {
        auto* chip = choiceChip(text, filter_.mode == mode);
        chip->setObjectName(QStringLiteral("payments_chip_") + mode.value_or(QStringLiteral("all")));
        connect(chip, &QPushButton::clicked, this, [this, mode](bool on) {
            // Clicking the checked chip again unchecks it and falls back to all modes.
            ui::guard(this, tx("Something went wrong"), [&] { setMode(on ? mode : std::nullopt); });
        });
        line->addWidget(chip);
    };
    addChip(tx("All modes"), std::nullopt);
    for (const QString& mode : payModes())
        addChip(modeName(mode), mode);
    chips_->adjustSize();
}

void PaymentsTab::fitList()
{
    // E.g. 5 rows in a list with a 1 px frame get 5 × rowHeight + 2 pixels.
    list_->setFixedHeight(model_->rowCount() * rowHeight + 2 * list_->frameWidth());
}

void PaymentsTab::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

void PaymentsTab::arrange()
{
    // Side by side only in a wide window and when the detail beside the list has room of its own
    // (the navigation rail takes part of a window just 900 wide).
    const bool wide = ui::isWide(this) && width() >= listPaneWidth + detailMinWidth;
    // Only a change between wide and narrow does work, but the first call always does, since
    // arranged_ starts false.
    if (arranged_ && wide == wide_)
        return;
    arranged_ = true;
    wide_ = wide;
    // When wide the list pane is pinned to 460 px with no stretch so the detail pane takes the
    // rest; when narrow its bounds are lifted and it fills the tab.
    listPane_->setMinimumWidth(wide ? listPaneWidth : 0);
    listPane_->setMaximumWidth(wide ? listPaneWidth : QWIDGETSIZE_MAX);
    if (auto* box = qobject_cast<QHBoxLayout*>(layout()))
        box->setStretchFactor(listPane_, wide ? 0 : 1);
    split_->setVisible(wide);
    detailPane_->setVisible(wide);
    list_->viewport()->update();
    showDetail();
}

void PaymentsTab::showDetail()
{
    // A narrow window wants no detail, whatever is selected.
    const QString wanted = wide_ ? selected_ : QString();
    const bool hasPane = detailLayout_->count() > 0;
    // The pane is left alone when it already holds the wanted payment or placeholder in a wide
    // window, or holds no body in a narrow one.
    if (hasPane && detailId_ == wanted && (wide_ || !detail_))
        return;
    clearLater(detailLayout_);
    detail_ = nullptr;
    detailId_ = wanted;
    // In a narrow window the pane stays empty; it is hidden anyway.
    if (!wide_)
        return;
    // With nothing selected, a placeholder asks the user to pick a payment.
    if (wanted.isEmpty()) {
        auto* none = new EmptyState(Icon::receipt, tx("Select a payment to see details"));
        none->setObjectName(QStringLiteral("payments_select"));
        detailLayout_->addWidget(none, 0, Qt::AlignTop);
        return;
    }
    // A fresh body for each payment.
    detail_ = new PaymentDetailBody(ctx_, wanted, true);
    // The body is wrapped in a scroll area so a long payment scrolls inside the pane.
    detailLayout_->addWidget(ui::plainScroll(detail_));
}

} // namespace money
