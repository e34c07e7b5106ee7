/*
 * Runs the items screen: a column of summary cards, a debounced search box, sort and filter chips,
 * a category strip and a paged list of items, with the chosen item's page beside the list on wide
 * windows. Every control writes its change into state_ and then calls refill, which reads the
 * first page for state_.query() into ItemRowsModel and calls markControls to bring the chips,
 * bars, row marks and list height back in line with state_. ItemRowDelegate paints each row itself
 * from the model's Item, so its sizeHint and paint must measure with the same fonts. arrange
 * decides wide_ from the window width and this widget's width, and showDetail builds or drops the
 * pane to match. reload runs on construction, on state changes and on a business or preference
 * switch; the summary figures follow one event-loop turn later.
 */
#include "features/items/items_screen.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "features/items/item_bulk.h"
#include "features/items/item_detail.h"
#include "features/items/item_import_dialog.h"
#include "features/items/item_queries.h"
#include "features/items/item_widgets.h"
#include "platform/platform.h"
#include "state/appstate.h"
#include "state/refreshscheduler.h"
#include "ui/controls/buttons.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/helpers.h"
#include "ui/controls/icons.h"
#include "ui/controls/kpicard.h"
#include "ui/controls/searchbox.h"
#include "ui/dialogs.h"
#include "ui/focus.h"
#include "ui/guard.h"
#include "ui/pickers/pickers.h"
#include "ui/route.h"
#include "ui/router.h"
#include "ui/tablekeys.h"
#include "ui/theme.h"
#include "ui/watch.h"

#include <QActionGroup>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace items {

namespace {

// Decodes a UTF-8 literal and passes it through i18n::tr, so the literals in this file can be
// written as plain English.
QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

// When the screen is wide, arrange pins the list to exactly this width. Adding 1 for the divider
// and the 400 the item's page needs gives wideScreenWidth = 461 + 400 = 861.
constexpr int listPaneWidth = 460;
// The narrowest screen that shows the item beside the list: the item's page needs 400 of width.
constexpr int wideScreenWidth = listPaneWidth + 1 + 400;
// Rows per read. refill asks for at least this many and fetchMore appends this many; a read that
// returns fewer (say 37 of 50) sets more_ false, which stops further paging.
constexpr int pageSize = 50;
// How close to the end of the rows (in pixels) the next page is read.
constexpr int fetchMargin = 600;
// The pause after the last keystroke before the list is read again.
constexpr int searchDelayMs = 250;
// Used as the row's side inset, as the inset of the avatar inside it, and twice as the vertical
// padding in sizeHint.
constexpr int rowPad = 8;
// Side of the square that holds the avatar, or the check box in selection mode. With rowPad it
// sets the minimum row height: 44 + 2 * 8 = 60.
constexpr int avatarSize = 44;

// sizeHint and paint both measure with these three fonts, so changing one changes the row height
// and the text layout together.
QFont nameFont()
{
    return theme::current().font(15, QFont::DemiBold);
}

QFont smallFont()
{
    return theme::current().font(12.5);
}

QFont priceFont()
{
    return theme::current().font(15, QFont::Bold);
}

// A fixed-size chip for the sideways strips. The caller keeps the button and marks its "selected"
// flag in markControls.
QPushButton* chip(const QString& text, const QString& name)
{
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    ui::setKind(button, "chip");
    button->setCursor(Qt::PointingHandCursor);
    // The strip scrolls sideways; its chips never squeeze their text. The minimum rides on the chip's
    // own style, since every restyle (selected or not) would reset a plain minimum width.
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The text is measured in the 13-point medium font and given 4 pixels of slack, so the chip's
    // minimum fits its label.
    const int textWidth = QFontMetrics(theme::current().font(13, QFont::Medium)).horizontalAdvance(text);
    button->setStyleSheet(QStringLiteral("min-width: %1px;").arg(textWidth + 4));
    return button;
}

// A strip of controls 40 high that scrolls sideways.
QScrollArea* strip(QWidget* content, const QString& name)
{
    auto* area = new QScrollArea;
    ui::keepFocusInView(area);
    area->setObjectName(name);
    area->setWidget(content);
    // With resizing off, the content keeps the size fitStrip sets instead of being squeezed to the
    // viewport, and that is what lets the strip scroll.
    area->setWidgetResizable(false);
    area->setFrameShape(QFrame::NoFrame);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area->viewport()->setAutoFillBackground(false);
    area->setFixedHeight(40 + 12);
    return area;
}

// The strip's content takes the width its controls ask for (once they are styled), so that it scrolls
// instead of squeezing them.
void fitStrip(QHBoxLayout* row)
{
    // The content is the widget that owns the row's layout, and it is the widget whose size is
    // fixed.
    QWidget* content = row->parentWidget();
    // Invalidates the layout so the hint counts the current chips, then takes the wider of the
    // hint and the minimum. The height stays fixed at 40.
    const auto fit = [row, content] {
        row->invalidate();
        content->setFixedSize(std::max(row->sizeHint().width(), row->minimumSize().width()), 40);
    };
    // Fits now and once more after the event loop turns, when the chips have taken their styled
    // sizes. Because the content is the timer's context, the deferred fit is dropped if the
    // content is deleted first.
    fit();
    QTimer::singleShot(0, content, fit);
}

} // namespace

// --- ItemRowsModel ---------------------------------------------------------------------------------

void ItemRowsModel::setRows(QList<Item> rows)
{
    // A full reset. The view forgets its rows and asks rowCount again; refill uses this whenever
    // the query changes.
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// Appending nothing returns early, since an insert range whose last row is before its first is
// invalid.
void ItemRowsModel::appendRows(const QList<Item>& more)
{
    if (more.isEmpty())
        return;
    // The new rows take the indexes after the old ones: with 50 rows and 50 more, rows 50 to 99.
    beginInsertRows({}, int(rows_.size()), int(rows_.size() + more.size()) - 1);
    rows_.append(more);
    endInsertRows();
}

// Stores the selection marks and the highlighted id, then reports every row as changed, so the
// delegate repaints check boxes and highlight without resetting the rows.
void ItemRowsModel::setMarks(bool selecting, const QStringList& selected, const std::optional<QString>& highlighted)
{
    selecting_ = selecting;
    selected_ = selected;
    highlighted_ = highlighted;
    // With no rows there is no range to report; index(-1) would be invalid.
    if (!rows_.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(rows_.size()) - 1));
}

// A flat list: only the invisible root has children.
int ItemRowsModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ItemRowsModel::data(const QModelIndex& index, int role) const
{
    // An index past the stored rows yields an empty value instead of reading out of range.
    if (!index.isValid() || index.row() >= rows_.size())
        return {};
    const Item& it = rows_.at(index.row());
    // The delegate draws rows itself, so this text is what assistive tools and anything else
    // reading the display role get: the name, the sale price from calc::inr and the stock line,
    // joined by ", ".
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return QString(it.name + QStringLiteral(", ") + calc::inr(it.salePrice) + QStringLiteral(", ") + stockLook(it).text);
    // The item's id, for callers that need the row's identity.
    if (role == Qt::UserRole)
        return it.id;
    // A check state is reported only in selection mode; otherwise the role stays empty.
    if (role == Qt::CheckStateRole && selecting_)
        return selected_.contains(it.id) ? Qt::Checked : Qt::Unchecked;
    return {};
}

// --- ItemRowDelegate -------------------------------------------------------------------------------

ItemRowDelegate::ItemRowDelegate(ItemRowsModel* model, QObject* parent) : QStyledItemDelegate(parent), model_(model)
{
}

// The width follows the view. The height is the largest of 60, the name over the detail line, the
// price over the stock line, and the avatar, each with rowPad above and below. With uniform item
// sizes every row takes this height, and markControls multiplies it by the row count.
QSize ItemRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // The 2 is the same gap paint leaves between the name and the detail line.
    const int text = QFontMetrics(nameFont()).height() + 2 + QFontMetrics(smallFont()).height();
    const int figures = QFontMetrics(priceFont()).height() + QFontMetrics(smallFont()).height();
    return {option.rect.width(), std::max({60, text + 2 * rowPad, figures + 2 * rowPad, avatarSize + 2 * rowPad})};
}

void ItemRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const theme::Theme& t = theme::current();
    const Item& it = model_->item(index.row());
    // The row's hover and highlight background is inset rowPad from each side of the view.
    const QRect r = option.rect.adjusted(rowPad, 0, -rowPad, 0);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The highlighted row, the item shown in the pane, takes precedence over the hover tint.
    if (model_->isHighlighted(index.row())) {
        p->setPen(Qt::NoPen);
        p->setBrush(theme::withAlpha(t.scheme.primary, 0.08));
        p->drawRoundedRect(r, 12, 12);
    } else if (option.state & QStyle::State_MouseOver) {
        p->setPen(Qt::NoPen);
        p->setBrush(theme::withAlpha(t.text, 0.03));
        p->drawRoundedRect(r, 12, 12);
    }

    // The avatar, or the check box in selection mode.
    const QRect lead(r.left() + rowPad, r.center().y() - avatarSize / 2, avatarSize, avatarSize);
    // The check box is a 20-pixel rounded square centred in the lead square, filled with the
    // primary colour and topped by a check icon inset 2 pixels when the item is picked.
    if (model_->selecting()) {
        const QRect box(lead.center() - QPoint(10, 10), QSize(20, 20));
        const bool on = model_->isPicked(index.row());
        p->setPen(QPen(on ? t.scheme.primary : t.textMuted, 2));
        p->setBrush(on ? t.scheme.primary : Qt::transparent);
        p->drawRoundedRect(box, 4, 4);
        if (on)
            p->drawPixmap(box.adjusted(2, 2, -2, -2),
                          icons::pixmap(Icon::check, t.scheme.onPrimary, 16, false, p->device()->devicePixelRatioF()));
    } else {
        // A service gets a teal tint with the service icon at half the square's size; anything
        // else gets the primary tint with the item's initials. The corners are rounded at 24% of
        // the square's size.
        const bool service = it.type == u"service";
        const QColor base = service ? theme::argb(theme::fixed::teal) : t.scheme.primary;
        p->setPen(Qt::NoPen);
        p->setBrush(theme::withAlpha(base, 0.12));
        p->drawRoundedRect(lead, avatarSize * 0.24, avatarSize * 0.24);
        if (service) {
            const int s = avatarSize / 2;
            p->drawPixmap(QRect(lead.center() - QPoint(s / 2, s / 2), QSize(s, s)),
                          icons::pixmap(Icon::designServices, base, s, false, p->device()->devicePixelRatioF()));
        } else {
            p->setPen(base);
            // The initials are 34% of the square's size: about 15 for a square of 44.
            QFont f = t.font(avatarSize * 0.34, QFont::ExtraBold);
            p->setFont(f);
            p->drawText(lead, Qt::AlignCenter, ItemAvatar::initials(it.name));
        }
    }

    // Price over stock, at the right.
    const StockLook stock = stockLook(it);
    const QString price = calc::inr(it.salePrice);
    const QFontMetrics pm(priceFont());
    const QFontMetrics sm(smallFont());
    const int figuresWidth = std::max(pm.horizontalAdvance(price), sm.horizontalAdvance(stock.text));
    const int right = r.right() - rowPad;
    // The price and stock lines are centred as one block on the row's middle.
    const int figuresTop = r.center().y() - (pm.height() + sm.height()) / 2;
    p->setFont(priceFont());
    p->setPen(t.text);
    p->drawText(QRect(right - figuresWidth, figuresTop, figuresWidth, pm.height()), Qt::AlignRight | Qt::AlignVCenter, price);
    QFont stockFont = smallFont();
    if (stock.figure)
        stockFont.setWeight(QFont::DemiBold);
    p->setFont(stockFont);
    // An invalid stock colour means the theme's text colour, as StockLook defines.
    p->setPen(stock.color.isValid() ? stock.color : t.text);
    p->drawText(QRect(right - figuresWidth, figuresTop + pm.height(), figuresWidth, sm.height()),
                Qt::AlignRight | Qt::AlignVCenter, stock.text);

    // Name over the detail line.
    const int left = lead.right() + 13;
    // The width keeps an 8-pixel gap before the figures and is clamped at 0 when the figures leave
    // no room; elision then shows nothing.
    const int width = std::max(0, right - figuresWidth - 8 - left);
    const QFontMetrics nm(nameFont());
    const QString detail = itemDetailLine(it);
    // Without a detail line the name alone is centred; with one, both lines are centred as a
    // block.
    const int textHeight = nm.height() + (detail.isEmpty() ? 0 : 2 + sm.height());
    const int textTop = r.center().y() - textHeight / 2;
    p->setFont(nameFont());
    // An inactive item's name is drawn in grey.
    p->setPen(it.isActive ? t.text : theme::argb(theme::fixed::grey));
    p->drawText(QRect(left, textTop, width, nm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                nm.elidedText(it.name, Qt::ElideRight, width));
    if (!detail.isEmpty()) {
        p->setFont(smallFont());
        p->setPen(t.textMuted);
        p->drawText(QRect(left, textTop + nm.height() + 2, width, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                    sm.elidedText(detail, Qt::ElideRight, width));
    }
    // The divider starts past the avatar.
    if (index.row() + 1 < model_->rowCount()) {
        p->setPen(QPen(t.scheme.outlineVariant, 1));
        p->drawLine(option.rect.left() + 72, option.rect.bottom(), option.rect.right() - rowPad, option.rect.bottom());
    }
    p->restore();
}

// --- ItemsScreen -----------------------------------------------------------------------------------

ItemsScreen::ItemsScreen(const AppContext& ctx, const ItemListParams& params, QWidget* parent)
    : QWidget(parent)
    , ctx_(ctx)
    , params_(params)
    , state_(ItemListState::opening(params))
{
    setObjectName(QStringLiteral("items_screen"));
    setProperty("kind", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    setMinimumSize(1, 1);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // The bars go into the root layout first, so they sit above the panes.
    buildBars(root);

    auto* panes = new QHBoxLayout;
    panes->setContentsMargins(0, 0, 0, 0);
    panes->setSpacing(0);
    // The list pane and the detail stack share any spare width; arrange fixes the list's width
    // when wide.
    leftPane_ = buildListPane();
    panes->addWidget(leftPane_, 1);
    divider_ = ui::vdivider();
    panes->addWidget(divider_);
    auto* none = new EmptyState(Icon::inventory, tx("Select an item"), {.message = tx("Its stock, batches and history show here.")});
    none->setObjectName(QStringLiteral("items_no_selection"));
    detailPane_ = new QStackedWidget;
    detailPane_->setObjectName(QStringLiteral("items_detail_pane"));
    // Index 0 of the stack is always the "Select an item" placeholder, which showDetail returns to
    // when no item is chosen.
    detailPane_->addWidget(none);
    panes->addWidget(detailPane_, 1);
    root->addLayout(panes, 1);

    // The button has no layout; placeFab positions it over the screen by hand.
    fab_ = ui::filledButton(tx("Add item"), Icon::add, this);
    fab_->setObjectName(QStringLiteral("items_fab"));
    fab_->setMinimumHeight(48);
    connect(fab_, &QPushButton::clicked, this, [this] { ctx_.router.push(QStringLiteral("/items/new")); });

    // Both shortcuts fire only while focus is inside this screen, so other screens can bind the
    // same keys.
    auto* find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    find->setContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QShortcut::activated, this, [this] { search_->lineEdit()->setFocus(Qt::ShortcutFocusReason); });
    auto* add = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_I), this);
    add->setContext(Qt::WidgetWithChildrenShortcut);
    connect(add, &QShortcut::activated, this, [this] { ctx_.router.push(QStringLiteral("/items/new")); });

    // The scheduler returned by ui::watchRev runs reload. It also watches the business id and the
    // preferences, so a business switch or a changed preference, such as the hideProfit read in
    // fillSummary, reads the list and the figures again.
    RefreshScheduler* scheduler = ui::watchRev(this, ctx_.state, [this] { reload(); });
    scheduler->watch(&ctx_.state.businessId(), &BusinessIdNotifier::changed);
    scheduler->watch(&ctx_.state.prefs(), &AppPrefsNotifier::changed);

    // Every change of the window's width goes through arrange, which decides whether the item
    // shows beside the list.
    new ui::WindowWidthWatch(this, [this](int width) { arrange(width); });
    QWidget* window = ctx_.router.view()->window();
    // Before the window is shown its width is not settled, so the router view's width stands in.
    arrange(window && window->isVisible() ? window->width() : ctx_.router.view()->width());
    // reload runs after arrange, so wide_ is known when markControls decides whether to highlight
    // the item in the pane.
    reload();
}

ItemsScreen::~ItemsScreen() = default;

// Builds two bars in the same place: the normal one with the title and menu, and the selection bar
// with the count and bulk actions. markControls shows exactly one of them depending on
// state_.selecting.
void ItemsScreen::buildBars(QVBoxLayout* root)
{
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("app_bar"));
    bar->setProperty("kind", QStringLiteral("appbar"));
    bar->setMinimumHeight(64);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 12, 8);
    row->setSpacing(4);
    auto* title = ui::textLabel(tx("Items"), theme::Text::titleLarge, QFont::Bold);
    title->setObjectName(QStringLiteral("app_bar_title"));
    row->addWidget(title, 1);
    selectButton_ = ui::iconButton(Icon::check, tx("Select items"));
    selectButton_->setObjectName(QStringLiteral("items_select"));
    connect(selectButton_, &QToolButton::clicked, this, [this] { startSelecting(); });
    row->addWidget(selectButton_);
    auto* more = ui::iconButton(Icon::more, tx("More"));
    more->setObjectName(QStringLiteral("items_more"));
    more->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(more);
    // Each menu entry runs inside ui::guard, so a failure surfaces as the generic message instead
    // of escaping the slot.
    const auto entry = [&](const char* text, Icon icon, const QString& name, std::function<void()> run) {
        QAction* a = menu->addAction(icons::icon(icon, theme::current().text), tx(text));
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, [this, run] { ui::guard(this, tx("Something went wrong"), run); });
    };
    entry("Import from Excel / CSV", Icon::upload, QStringLiteral("items_import"),
          [this] { importItemsFlow(this, ctx_.state, ctx_.files); });
    entry("Export items", Icon::download, QStringLiteral("items_export"), [this] {
        // The export reads every item of the business, inactive ones included, regardless of the
        // search and filters.
        exportItems(this, ctx_.state, ctx_.files, ctx_.state.repo().items(ctx_.state.bizId(), {.includeInactive = true}));
    });
    entry("Print barcode labels", Icon::qrCode, QStringLiteral("items_labels"),
          [this] { ctx_.router.push(QStringLiteral("/items/labels")); });
    entry("Categories", Icon::category, QStringLiteral("items_categories"),
          [this] { ctx_.router.push(QStringLiteral("/items/categories")); });
    more->setMenu(menu);
    row->addWidget(more);
    normalBar_ = bar;
    root->addWidget(bar);

    auto* sel = new QFrame;
    sel->setObjectName(QStringLiteral("items_select_bar"));
    sel->setProperty("kind", QStringLiteral("appbar"));
    sel->setMinimumHeight(64);
    auto* srow = new QHBoxLayout(sel);
    srow->setContentsMargins(8, 8, 12, 8);
    srow->setSpacing(4);
    auto* close = ui::iconButton(Icon::close, tx("Close"));
    close->setObjectName(QStringLiteral("items_select_close"));
    connect(close, &QToolButton::clicked, this, [this] { exitSelect(); });
    srow->addWidget(close);
    selectTitle_ = ui::textLabel(QString(), theme::Text::titleMedium, QFont::Bold);
    selectTitle_->setObjectName(QStringLiteral("items_select_title"));
    srow->addWidget(selectTitle_, 1);
    // Each icon action is named items_bulk_<key> and hands that key to bulk.
    const auto action = [this](Icon icon, const char* tip, const QString& key) {
        auto* b = ui::iconButton(icon, tx(tip));
        b->setObjectName(QStringLiteral("items_bulk_") + key);
        connect(b, &QToolButton::clicked, this, [this, key] { bulk(key); });
        return b;
    };
    srow->addWidget(action(Icon::qrCode, "Print labels", QStringLiteral("labels")));
    srow->addWidget(action(Icon::rupee, "Update prices", QStringLiteral("price")));
    auto* smore = ui::iconButton(Icon::more, tx("More"));
    smore->setObjectName(QStringLiteral("items_select_more"));
    smore->setPopupMode(QToolButton::InstantPopup);
    auto* smenu = new QMenu(smore);
    // The key lives in a property that is read when the action triggers, so markControls can turn
    // the same action between "activate" and "deactivate" without reconnecting it.
    const auto sentry = [&](const QString& text, const QString& key) {
        QAction* a = smenu->addAction(text);
        a->setObjectName(QStringLiteral("items_bulk_") + key);
        connect(a, &QAction::triggered, this, [this, a] { bulk(a->property("key").toString()); });
        a->setProperty("key", key);
        return a;
    };
    sentry(tx("Select all"), QStringLiteral("all"));
    sentry(tx("Change category"), QStringLiteral("category"));
    activeAction_ = sentry(tx("Deactivate"), QStringLiteral("deactivate"));
    QAction* del = sentry(tx("Delete"), QStringLiteral("delete"));
    del->setIcon(icons::icon(Icon::trash, theme::argb(theme::fixed::red)));
    smore->setMenu(smenu);
    srow->addWidget(smore);
    selectBar_ = sel;
    // The screen opens out of selection mode.
    sel->hide();
    root->addWidget(sel);
}

QWidget* ItemsScreen::buildListPane()
{
    auto* body = new QWidget;
    body->setProperty("kind", QStringLiteral("transparent"));
    column_ = new QVBoxLayout(body);
    column_->setContentsMargins(16, 8, 16, 96);
    column_->setSpacing(0);

    cardsHolder_ = new QWidget;
    cardsHolder_->setObjectName(QStringLiteral("items_summary"));
    cardsGrid_ = new QGridLayout(cardsHolder_);
    cardsGrid_->setContentsMargins(0, 0, 0, 0);
    cardsGrid_->setSpacing(10);
    // The low stock and expiring cards can be tapped and run their handlers through ui::guard. The
    // value and expiring cards may be hidden later by layoutCards.
    itemsCard_ = new KpiCard(tx("Items"), QStringLiteral("0"), {.icon = Icon::inventory}, cardsHolder_);
    itemsCard_->setObjectName(QStringLiteral("items_card_count"));
    valueCard_ = new KpiCard(tx("Stock value"), calc::inr(0),
                             {.icon = Icon::rupee, .color = theme::argb(theme::fixed::green), .caption = tx("at cost")},
                             cardsHolder_);
    valueCard_->setObjectName(QStringLiteral("items_card_value"));
    lowCard_ = new KpiCard(tx("Low stock"), QStringLiteral("0"), {.icon = Icon::warning, .onTap = [this] {
        ui::guard(this, tx("Something went wrong"), [this] { showLowOnly(); });
    }}, cardsHolder_);
    lowCard_->setObjectName(QStringLiteral("items_card_low"));
    expiringCard_ = new KpiCard(tx("Expiring soon"), QStringLiteral("0"), {.icon = Icon::calendar, .onTap = [this] {
        ui::guard(this, tx("Something went wrong"), [this] { showExpiring(); });
    }}, cardsHolder_);
    expiringCard_->setObjectName(QStringLiteral("items_card_expiring"));
    column_->addWidget(cardsHolder_);
    column_->addSpacing(12);

    auto* scanButton = ui::iconButton(Icon::scan, tx("Scan barcode"));
    scanButton->setObjectName(QStringLiteral("items_scan"));
    connect(scanButton, &QToolButton::clicked, this, [this] { ui::guard(this, tx("Something went wrong"), [this] { scan(); }); });
    search_ = new SearchBox({.hint = tx("Name, code, barcode or HSN"), .trailing = scanButton});
    search_->setObjectName(QStringLiteral("items_search"));
    // Debounce: each change restarts the single-shot timer, so only a 250 ms pause after the last
    // keystroke reads the list. Typing "rice" quickly gives one read, 250 ms after the "e".
    searchTimer_ = new QTimer(this);
    searchTimer_->setSingleShot(true);
    searchTimer_->setInterval(searchDelayMs);
    connect(searchTimer_, &QTimer::timeout, this,
            [this] { ui::guard(this, tx("Something went wrong"), [this] { setSearch(search_->text()); }); });
    connect(search_, &SearchBox::changed, this, [this] { searchTimer_->start(); });
    // Enter looks for an item whose code matches the text exactly, and opens it if found.
    connect(search_, &SearchBox::submitted, this,
            [this](const QString& text) { ui::guard(this, tx("Something went wrong"), [&] { submitSearch(text); }); });
    column_->addWidget(search_);
    column_->addSpacing(10);

    // First strip: the sort and the filter chips.
    auto* first = new QWidget;
    first->setProperty("kind", QStringLiteral("transparent"));
    auto* firstRow = new QHBoxLayout(first);
    firstRow->setContentsMargins(0, 0, 0, 0);
    firstRow->setSpacing(8);
    sortButton_ = new QToolButton;
    sortButton_->setObjectName(QStringLiteral("items_sort"));
    ui::setKind(sortButton_, "chip");
    sortButton_->setToolTip(tx("Sort"));
    sortButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    sortButton_->setPopupMode(QToolButton::InstantPopup);
    ui::setThemedIcon(sortButton_, Icon::tune, theme::Role::text);
    auto* sortMenu = new QMenu(sortButton_);
    // The group makes the sort actions exclusive; markControls checks the one matching
    // state_.sort.
    auto* group = new QActionGroup(sortMenu);
    for (const QString& key : itemSortKeys()) {
        QAction* a = sortMenu->addAction(itemSortLabel(key));
        a->setObjectName(QStringLiteral("items_sort_") + key);
        a->setCheckable(true);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, key] { ui::guard(this, tx("Something went wrong"), [&] { setSort(key); }); });
    }
    sortButton_->setMenu(sortMenu);
    firstRow->addWidget(sortButton_);
    // Chips are stored in the order of itemFilterKeys, and markControls relies on that, pairing
    // chip i with key i.
    for (const QString& key : itemFilterKeys()) {
        QPushButton* c = chip(itemFilterLabel(key), QStringLiteral("items_filter_") + key);
        connect(c, &QPushButton::clicked, this, [this, key] { ui::guard(this, tx("Something went wrong"), [&] { toggleFilter(key); }); });
        firstRow->addWidget(c);
        filterChips_.append(c);
    }
    firstRow->addStretch(1);
    column_->addWidget(strip(first, QStringLiteral("items_filters")));
    // The content's width is fitted after all its chips and the stretch are in the row.
    fitStrip(firstRow);

    // Second strip: the categories, shown only when there are some.
    auto* second = new QWidget;
    second->setProperty("kind", QStringLiteral("transparent"));
    // The row starts as a 4-pixel spacing, the manage button and a stretch. refreshCategories
    // inserts "All" and the category chips in front of these, so the manage button always comes
    // after the chips.
    categoryRow_ = new QHBoxLayout(second);
    categoryRow_->setContentsMargins(0, 0, 0, 0);
    categoryRow_->setSpacing(8);
    categoryRow_->addSpacing(4);
    auto* manage = ui::iconButton(Icon::edit, tx("Manage categories"));
    manage->setObjectName(QStringLiteral("items_manage_categories"));
    connect(manage, &QToolButton::clicked, this, [this] { ctx_.router.push(QStringLiteral("/items/categories")); });
    categoryRow_->addWidget(manage);
    categoryRow_->addStretch(1);
    categoryStrip_ = strip(second, QStringLiteral("items_categories_strip"));
    column_->addWidget(categoryStrip_);
    column_->addSpacing(6);

    // The list never scrolls by itself: markControls fixes its height to all of its rows, and
    // scroll_ scrolls the whole column, cards and strips included.
    model_ = new ItemRowsModel(this);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("items_list"));
    ui::tabLeavesTable(list_);
    list_->setModel(model_);
    list_->setItemDelegate(new ItemRowDelegate(model_, list_));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setUniformItemSizes(true);
    list_->setMouseTracking(true);
    list_->viewport()->setAutoFillBackground(false);
    list_->setContextMenuPolicy(Qt::CustomContextMenu);
    // A secondary click stands for the long press of a touch screen.
    connect(list_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        const QModelIndex index = list_->indexAt(pos);
        if (index.isValid())
            ui::guard(this, tx("Something went wrong"), [&] { holdItem(model_->item(index.row()).id); });
    });
    // clicked and activated can both fire for one mouse click. The activated handler acts only
    // when no mouse button is down and the list has focus, which leaves keyboard activation to it.
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        ui::guard(this, tx("Something went wrong"), [&] { openItem(model_->item(index.row()).id); });
    });
    connect(list_, &QListView::activated, this, [this](const QModelIndex& index) {
        // Enter on a row; a click already went through clicked.
        if (QGuiApplication::mouseButtons() == Qt::NoButton && list_->hasFocus())
            ui::guard(this, tx("Something went wrong"), [&] { openItem(model_->item(index.row()).id); });
    });
    column_->addWidget(list_);
    column_->addStretch(1);

    scroll_ = ui::plainScroll(body);
    scroll_->setObjectName(QStringLiteral("items_scroll"));
    // Near the end of the column the next page is read, but only while the last read came back
    // full.
    ui::onScrolledNearEnd(scroll_, fetchMargin, [this] {
        if (more_)
            ui::guard(this, tx("Something went wrong"), [this] { fetchMore(); });
    });
    return scroll_;
}

// Records the window width, so resizeEvent can run arrange again, then sets the pane widths, the
// cards, the button and the detail pane to match.
void ItemsScreen::arrange(int windowWidth)
{
    windowWidth_ = windowWidth;
    // Beside the navigation rail of a window just over 900 wide the item would have too little room:
    // the list then stands alone and a tap opens the item's page.
    wide_ = ui::isWideWidth(windowWidth) && (!isVisible() || width() >= wideScreenWidth);
    // A narrow screen lets the list grow up to 900 wide with no minimum.
    leftPane_->setMaximumWidth(wide_ ? listPaneWidth : 900);
    leftPane_->setMinimumWidth(wide_ ? listPaneWidth : 0);
    divider_->setVisible(wide_);
    detailPane_->setVisible(wide_);
    layoutCards();
    placeFab();
    // showDetail comes last so the pane is built for or dropped by the new wide_.
    showDetail();
}

// wide_ depends on this widget's own width as well as the window's, so once a window width is
// known and the screen is visible, a resize runs the whole arrange. Before that, only the cards
// and the button are placed.
void ItemsScreen::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (windowWidth_ > 0 && isVisible())
        arrange(windowWidth_);
    else {
        layoutCards();
        placeFab();
    }
}

void ItemsScreen::keyPressEvent(QKeyEvent* event)
{
    // Escape leaves selection mode.
    if (event->key() == Qt::Key_Escape && state_.selecting) {
        exitSelect();
        return;
    }
    QWidget::keyPressEvent(event);
}

// The button hides in selection mode and sits 16 pixels in from the bottom and right edges.
void ItemsScreen::placeFab()
{
    fab_->setVisible(!state_.selecting);
    fab_->adjustSize();
    // Beside the item's pane the button floats over the list, clear of the pane's own buttons and rows.
    const int right = wide_ ? leftPane_->geometry().right() + 1 : width();
    fab_->move(right - fab_->width() - 16, height() - fab_->height() - 16);
    fab_->raise();
}

void ItemsScreen::followRoute(const RouteMatch& match)
{
    // Every opening from the menu or an address starts the list afresh: the filters, search and sheets
    // of the last visit would hide what the owner now looks for; the address's category or filter
    // applies.
    const ItemListParams params = ItemListParams::of(match);
    // Open panels and sheets from the last visit are dismissed before the state is replaced.
    for (ui::Overlay* open : ui::openOverlays(this))
        open->dismiss();
    params_ = params;
    state_ = ItemListState::opening(params);
    // The search box is emptied and any pending debounce is stopped, so no search from before runs
    // over the fresh state.
    search_->setText(QString());
    searchTimer_->stop();
    ui::guard(this, tx("Something went wrong"), [this] {
        showDetail();
        reload();
    });
}

// Also reached from a scan, which passes text the box does not yet show. The timer is stopped so a
// pending debounce does not read again, and the box is written only when its text differs.
void ItemsScreen::setSearch(const QString& text)
{
    searchTimer_->stop();
    state_.search = text;
    if (search_->text() != text)
        search_->setText(text);
    refill(pageSize);
}

// Nothing happens without an exact code match; the typed text already filters the list through the
// debounce.
void ItemsScreen::submitSearch(const QString& text)
{
    if (const std::optional<Item> found = ctx_.state.repo().itemByCode(ctx_.state.bizId(), text))
        openItem(found->id);
}

void ItemsScreen::scan()
{
    // Without a scanner service the button does nothing.
    if (!ctx_.services.scanner)
        return;
    // The scan answers later; the guarded pointer drops the answer if the screen is gone by then.
    // A cancelled or blank scan is ignored.
    QPointer<ItemsScreen> self(this);
    ui::scanBarcode(this, *ctx_.services.scanner, [self](std::optional<QString> code) {
        if (!self || !code || code->trimmed().isEmpty())
            return;
        ui::guard(self, tx("Something went wrong"), [&] {
            if (const std::optional<Item> found = self->ctx_.state.repo().itemByCode(self->ctx_.state.bizId(), *code)) {
                self->openItem(found->id);
                return;
            }
            // An unknown code becomes the search, so the owner sees what partly matches.
            self->setSearch(*code);
            ui::toast(self, tx("No item with this barcode"));
        });
    });
}

// Each of these handlers changes state_ and reads the list from the first page again, so rows
// paged in earlier are dropped.
void ItemsScreen::toggleFilter(const QString& key)
{
    state_.toggleFilter(key);
    refill(pageSize);
}

void ItemsScreen::chooseCategory(const std::optional<QString>& name)
{
    state_.chooseCategory(name);
    refill(pageSize);
}

void ItemsScreen::setSort(const QString& key)
{
    // An unknown sort key falls back to "name".
    state_.sort = itemSortKeys().contains(key) ? key : QStringLiteral("name");
    refill(pageSize);
}

void ItemsScreen::showLowOnly()
{
    state_.showLowOnly();
    refill(pageSize);
}

// In selection mode a tap toggles the pick instead of opening the item.
void ItemsScreen::openItem(const QString& id)
{
    if (state_.selecting) {
        state_.toggleSelected(id);
        markControls();
        return;
    }
    // Beside a wide list the item shows in the pane; otherwise its page opens over the list.
    if (wide_) {
        state_.detailId = id;
        markControls();
        showDetail();
        return;
    }
    ctx_.router.push(QStringLiteral("/items/") + id);
}

// Hands the current detail view to ui::retirePaneView; showDetail calls this before it builds
// another.
void ItemsScreen::dropDetail()
{
    ui::retirePaneView(detailPane_, detail_);
}

// Builds the detail view for state_.detailId in the stack, or shows the placeholder when no item
// is chosen.
void ItemsScreen::showDetail()
{
    if (!wide_) {
        // The pane lives only beside a wide list; the choice is kept for when the window widens.
        dropDetail();
        return;
    }
    const std::optional<QString> id = state_.detailId;
    // The same item already shown keeps its view, so a reload does not rebuild the pane.
    if (detail_ && id && detail_->property("itemId").toString() == *id)
        return;
    dropDetail();
    if (!id) {
        detailPane_->setCurrentIndex(0);
        return;
    }
    QPointer<ItemsScreen> self(this);
    // The view's close callback clears the choice and shows the placeholder; the guarded pointer
    // makes it a no-op once the screen is gone.
    detail_ = new ItemDetailView(ctx_, *id, true, [self] {
        if (!self)
            return;
        self->state_.detailId.reset();
        self->markControls();
        self->showDetail();
    });
    // The id stored here is what the same-item check above compares.
    detail_->setProperty("itemId", *id);
    detailPane_->addWidget(detail_);
    detailPane_->setCurrentWidget(detail_);
}

void ItemsScreen::holdItem(const QString& id)
{
    state_.holdItem(id);
    markControls();
}

// Selection needs rows; with none, markControls also disables the button.
void ItemsScreen::startSelecting()
{
    if (model_->rowCount() == 0)
        return;
    state_.selecting = true;
    markControls();
}

void ItemsScreen::exitSelect()
{
    state_.exitSelect();
    markControls();
}

// Every id matching the current search, filters and category, not just the rows paged in so far.
QStringList ItemsScreen::listedIds()
{
    return ctx_.state.repo().itemIds(ctx_.state.bizId(), state_.query());
}

// Every action, "all" included, needs at least one picked item.
void ItemsScreen::bulk(const QString& action)
{
    if (state_.selected.isEmpty())
        return;
    ui::guard(this, tx("Could not save"), [&] {
        Repo& repo = ctx_.state.repo();
        const QString biz = ctx_.state.bizId();
        // The matching ids are read once and shared by "all", which picks them, and by the other
        // actions, which narrow the picks to them.
        const QStringList listed = listedIds();
        if (action == u"all") {
            state_.selectAll(listed);
            markControls();
            return;
        }
        // Only the picked items the list still shows under the current search and filters.
        const QStringList ids = state_.actionIds(listed);
        if (ids.isEmpty())
            return;
        // The dialogs answer later, so the callbacks hold a guarded pointer.
        QPointer<ItemsScreen> self(this);
        if (action == u"labels") {
            // The labels route receives the ids comma-joined in its query.
            ctx_.router.push(QStringLiteral("/items/labels?ids=") + ids.join(u','));
        } else if (action == u"price") {
            showBulkPriceDialog(this, repo, biz, ids, [self](bool done) {
                if (done && self)
                    ui::toast(self, tx("Prices updated"));
            });
        } else if (action == u"category") {
            // No name means the picker was cancelled. An empty name clears the category, passed on
            // as nullopt.
            pickCategory(this, repo, biz, std::nullopt, [self, ids](std::optional<QString> name) {
                if (!name || !self)
                    return;
                ui::guard(self, tx("Could not save"), [&] {
                    ItemQueries(self->ctx_.state.repo())
                        .setItemsCategory(ids, name->isEmpty() ? std::nullopt : std::optional(*name));
                    ui::toast(self, tx("Category changed"));
                });
            });
        } else if (action == u"deactivate" || action == u"activate") {
            const bool on = action == u"activate";
            ItemQueries(repo).setItemsActive(ids, on);
            exitSelect();
            ui::toast(this, QString::number(ids.size()) + u' ' + tx(on ? "items activated" : "items deactivated"));
        } else if (action == u"delete") {
            ui::confirm(this, tx("Delete") + u' ' + QString::number(ids.size()) + u' ' + tx("items") + u'?', tx("Delete"),
                        [self, ids](bool yes) {
                if (!yes || !self)
                    return;
                ui::guard(self, tx("Could not save"), [&] {
                    ItemQueries(self->ctx_.state.repo()).deleteItems(ids);
                    // A deleted item shown in the pane is cleared from it before selection mode
                    // ends.
                    if (self->state_.detailId && ids.contains(*self->state_.detailId)) {
                        self->state_.detailId.reset();
                        self->showDetail();
                    }
                    self->exitSelect();
                    ui::toast(self, tx("Items deleted"));
                });
            }, {.danger = true, .message = tx("They move to the recycle bin. Past bills keep their lines.")});
        }
    });
}

// The batches are read once, before the panel is built, and copied into its builder. A tapped row
// finishes the panel with its item id, and the result callback opens that item's page. A row
// without an expiry date shows the chip's no-expiry look.
void ItemsScreen::showExpiring()
{
    const Rows rows = ctx_.state.repo().expiringBatches(ctx_.state.bizId());
    QPointer<ItemsScreen> self(this);
    ui::showPanel(this, [rows](ui::Overlay* panel) -> QWidget* {
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("items_expiring"));
        auto* col = new QVBoxLayout(content);
        col->setContentsMargins(16, 16, 16, 16);
        auto* head = new QHBoxLayout;
        head->addWidget(ui::textLabel(tx("Expiring in 30 days"), theme::Text::titleLarge, QFont::Bold), 1);
        auto* close = ui::iconButton(Icon::close, tx("Close"));
        QObject::connect(close, &QToolButton::clicked, panel, [panel] { panel->dismiss(); });
        head->addWidget(close);
        col->addLayout(head);
        if (rows.isEmpty()) {
            col->addWidget(new EmptyState(Icon::verified, tx("Nothing expiring soon")));
            return content;
        }
        for (const Row& r : rows) {
            auto* line = new QPushButton;
            ui::setKind(line, "transparent");
            line->setObjectName(QStringLiteral("items_expiring_row"));
            auto* rl = new QHBoxLayout(line);
            auto* texts = new QVBoxLayout;
            texts->addWidget(ui::textLabel(r.value(u"item_name").toString(), theme::Text::bodyLarge, QFont::DemiBold));
            texts->addWidget(ui::label(tx("Batch") + u' ' + r.value(u"batch_no").toString() + QStringLiteral(" \u00B7 ")
                                           + calc::qtyStr(r.value(u"qty").toDouble()) + u' ' + r.value(u"unit").toString(),
                                       "muted"));
            rl->addLayout(texts, 1);
            const QVariant expiry = r.value(u"expiry_date");
            rl->addWidget(new ExpiryChip(expiry.isNull() ? std::nullopt : std::optional(expiry.toString())));
            line->setMinimumHeight(56);
            const QString itemId = r.value(u"item_id").toString();
            QObject::connect(line, &QPushButton::clicked, panel, [panel, itemId] { panel->finish(itemId); });
            col->addWidget(line);
            col->addWidget(ui::divider());
        }
        col->addStretch(1);
        return ui::plainScroll(content);
    }, [self](const QVariant& v) {
        if (self && !v.isNull())
            self->ctx_.router.push(QStringLiteral("/items/") + v.toString());
    });
}

// Reads the categories, checks the item shown in the pane, refills the rows, and then queues the
// summary.
void ItemsScreen::reload()
{
    Repo& repo = ctx_.state.repo();
    const QString biz = ctx_.state.bizId();
    const QStringList names = repo.itemCategories(biz);
    // The category chips are rebuilt only when the list of names changed.
    if (names != categories_) {
        categories_ = names;
        refreshCategories();
    }
    // An item gone for good, or one of the business left behind by a switch, leaves the pane empty.
    if (state_.detailId) {
        const std::optional<Item> shown = repo.item(*state_.detailId);
        if (!shown || shown->businessId != biz) {
            state_.detailId.reset();
            showDetail();
        }
    }
    // A reload keeps at least as many rows as are already paged in, so the list does not shrink
    // under the owner: with 130 rows loaded it reads 130, and more_ stays true only if all 130
    // come back.
    refill(std::max(pageSize, model_->rowCount()));
    // The figures come after the first rows are on screen.
    QTimer::singleShot(0, this, [this] {
        ui::guard(this, tx("Something went wrong"), [this] {
            if (ctx_.state.businessId().value())
                fillSummary();
        });
    });
}

// setRows comes before refreshEmpty and markControls, because both read the new row count and
// markControls sizes the list from it.
void ItemsScreen::refill(int rows)
{
    Repo& repo = ctx_.state.repo();
    const QString biz = ctx_.state.bizId();
    QList<Item> page = repo.itemsPage(biz, state_.query(), 0, rows);
    more_ = page.size() >= rows;
    model_->setRows(std::move(page));
    refreshEmpty(model_->rowCount());
    markControls();
}

// The next page starts at the number of rows already held.
void ItemsScreen::fetchMore()
{
    if (!more_)
        return;
    const QList<Item> next = ctx_.state.repo().itemsPage(ctx_.state.bizId(), state_.query(), model_->rowCount(), pageSize);
    more_ = next.size() >= pageSize;
    model_->appendRows(next);
    markControls();
}

// The value card shows only when profit is not hidden, and the expiring card only when the
// business keeps batches; the expiring batches are read only in that case. A low or expiring count
// above zero turns its card red or amber.
void ItemsScreen::fillSummary()
{
    Repo& repo = ctx_.state.repo();
    const QString biz = ctx_.state.bizId();
    const ItemSummary s = repo.itemsSummary(biz);
    const bool hideProfit = ctx_.state.prefs().value().hideProfit;
    const std::shared_ptr<const Business> business = ctx_.state.business().value();
    const bool batches = business && business->enableBatch();
    itemsCard_->setValue(QString::number(s.activeCount));
    valueCard_->setValue(calc::inr(s.stockValue, false));
    lowCard_->setValue(QString::number(s.lowCount));
    const QColor grey = theme::argb(theme::fixed::grey);
    lowCard_->setColor(s.lowCount > 0 ? theme::argb(theme::fixed::red) : grey);
    showValue_ = !hideProfit;
    showExpiring_ = batches;
    if (batches)
    {
        const qsizetype expiring = repo.expiringBatches(biz).size();
        expiringCard_->setValue(QString::number(expiring));
        expiringCard_->setColor(expiring > 0 ? theme::argb(theme::fixed::amber) : grey);
    }
    layoutCards();
}

// The grid may not be built yet when this is first reached. Each card is taken out and the visible
// ones are put back in order, row by row: three cards at two per row land at (0,0), (0,1) and
// (1,0).
void ItemsScreen::layoutCards()
{
    if (!cardsGrid_)
        return;
    QList<KpiCard*> shown;
    for (KpiCard* c : {itemsCard_, valueCard_, lowCard_, expiringCard_}) {
        cardsGrid_->removeWidget(c);
        const bool on = (c != valueCard_ || showValue_) && (c != expiringCard_ || showExpiring_);
        c->setVisible(on);
        if (on)
            shown.append(c);
    }
    // The 32 is the column's 16-pixel margins on both sides.
    const int stripWidth = leftPane_ ? leftPane_->width() - 32 : 0;
    const int perRow = summaryCardsPerRow(wide_, int(shown.size()), stripWidth);
    for (int i = 0; i < shown.size(); ++i)
        cardsGrid_->addWidget(shown[i], i / perRow, i % perRow);
    // Only the columns in use stretch, so with two per row the two cards share the width and the
    // spare columns take none.
    for (int c = 0; c < 4; ++c)
        cardsGrid_->setColumnStretch(c, c < perRow ? 1 : 0);
    cardsHolder_->setProperty("perRow", perRow);
}

// Deletes and rebuilds the category chips. "All" always comes first, followed by the names in the
// order of categories_.
void ItemsScreen::refreshCategories()
{
    for (QPushButton* c : std::as_const(categoryChips_))
        delete c;
    categoryChips_.clear();
    // A chosen category that is not among the business's categories, such as one from an address,
    // still gets a chip, so the choice shows as selected.
    if (state_.category && !categories_.contains(*state_.category))
        categories_.append(*state_.category);
    QPushButton* all = chip(tx("All"), QStringLiteral("items_category_all"));
    connect(all, &QPushButton::clicked, this, [this] { ui::guard(this, tx("Something went wrong"), [this] { chooseCategory(std::nullopt); }); });
    categoryRow_->insertWidget(0, all);
    categoryChips_.append(all);
    int at = 1;
    for (const QString& name : std::as_const(categories_)) {
        QPushButton* c = chip(name, QStringLiteral("items_category_chip"));
        c->setProperty("category", name);
        connect(c, &QPushButton::clicked, this, [this, name] {
            ui::guard(this, tx("Something went wrong"), [&] { chooseCategory(name); });
        });
        categoryRow_->insertWidget(at++, c);
        categoryChips_.append(c);
    }
    // The strip is refitted to the new chips and is hidden when there are no categories.
    fitStrip(categoryRow_);
    categoryStrip_->setVisible(!categories_.isEmpty());
    markControls();
}

// Brings every control into line with state_: chip flags, sort text and check, which bar shows,
// the selection count, the active action's text and key, the model's marks, and the list's height.
void ItemsScreen::markControls()
{

    for (int i = 0; i < filterChips_.size(); ++i)
        ui::setFlag(filterChips_[i], "selected", state_.filters.contains(itemFilterKeys().at(i)));
    for (QPushButton* c : std::as_const(categoryChips_)) {
        const QVariant name = c->property("category");
        // Only category chips carry the "category" property; "All" has none, so it is selected
        // when no category is chosen.
        ui::setFlag(c, "selected", name.isValid() ? state_.category == name.toString() : !state_.category);
    }
    sortButton_->setText(itemSortLabel(state_.sort));
    for (QAction* a : sortButton_->menu()->actions())
        a->setChecked(a->objectName() == QStringLiteral("items_sort_") + state_.sort);
    normalBar_->setVisible(!state_.selecting);
    selectBar_->setVisible(state_.selecting);
    selectTitle_->setText(QString::number(state_.selected.size()) + u' ' + tx("selected"));
    const bool inactive = state_.filters.contains(u"inactive");
    // With the inactive filter on, the bulk action offers to mark items active instead.
    activeAction_->setText(inactive ? tx("Mark active") : tx("Deactivate"));
    activeAction_->setProperty("key", inactive ? QStringLiteral("activate") : QStringLiteral("deactivate"));
    selectButton_->setEnabled(model_->rowCount() > 0);
    // The pane's item is highlighted only when the pane is shown.
    model_->setMarks(state_.selecting, state_.selected, wide_ ? state_.detailId : std::nullopt);
    const int rows = model_->rowCount();
    // The list's height is fixed to the height of all its rows, so the outer scroll area scrolls
    // them: 50 rows of 60 pixels make 3000. With no rows the list is hidden.
    list_->setFixedHeight(rows > 0 ? rows * list_->sizeHintForRow(0) : 0);
    list_->setVisible(rows > 0);
    placeFab();
}

// Chooses the empty state from the total number of items, inactive ones included, and whether a
// search or filter is on. An unchanged kind keeps the widget; rows on screen give an empty kind,
// which removes it. "none" offers to add an item, "nomatch" suggests clearing the filters, and any
// other kind shows plain "No items". The widget goes right after the list.
void ItemsScreen::refreshEmpty(int listed)
{
    QString key;
    if (listed == 0)
        key = itemEmptyKind(ctx_.state.repo().itemsCount(ctx_.state.bizId(), {.includeInactive = true}), state_.filtered());
    if (key == emptyKey_)
        return;
    emptyKey_ = key;
    delete empty_;
    empty_ = nullptr;
    if (key.isEmpty())
        return;
    if (key == u"none") {
        empty_ = new EmptyState(Icon::inventory, tx("No items yet"),
                                {.message = tx("Add the products and services you sell. You can also import them from Excel."),
                                 .actionLabel = tx("Add item"),
                                 .action = [this] { ctx_.router.push(QStringLiteral("/items/new")); }});
    } else if (key == u"nomatch") {
        empty_ = new EmptyState(Icon::searchOff, tx("No items match"), {.message = tx("Try a different search or clear the filters.")});
    } else {
        empty_ = new EmptyState(Icon::searchOff, tx("No items"));
    }
    empty_->setObjectName(QStringLiteral("items_empty"));
    empty_->setProperty("emptyKind", key);
    column_->insertWidget(column_->indexOf(list_) + 1, empty_);
}

} // namespace items
