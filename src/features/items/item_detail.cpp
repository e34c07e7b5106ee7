/*
 * Shows one item of the current business: a header card (avatar, name, grey lines, figures), a
 * wrapping grid of action buttons, and a tab bar over a list of rows that DetailRowDelegate paints
 * from the roles of a DetailRowsModel. reload reads the whole page through readItemPage and
 * refills the header, the offered actions, the tabs and the current tab. It runs once at
 * construction and again on each change the refresh scheduler reports, which includes the business
 * id and the prefs. fillTab clears the list and hands over to one fill method per tab key; only
 * the moves tab reads in pages, with the next page read through next_ when the scroll area nears
 * its end. A clicked row pushes its target route, and each button key goes through act.
 * ItemDetailScreen puts the view in an AppPage, keeps the page title and edit button in step with
 * refreshed, and holds the view at the viewport's height.
 */
#include "features/items/item_detail.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "data/repo.h"
#include "features/items/item_detail_rules.h"
#include "features/items/item_widgets.h"
#include "features/items/stock_dialogs.h"
#include "state/appstate.h"
#include "state/refreshscheduler.h"
#include "ui/controls/apppage.h"
#include "ui/controls/buttons.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/helpers.h"
#include "ui/controls/icons.h"
#include "ui/controls/segmentedbutton.h"
#include "ui/controls/statuschip.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/router.h"
#include "ui/tablekeys.h"
#include "ui/theme.h"
#include "ui/watch.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace items {

namespace {

// Decodes the English literal as UTF-8 and translates it through i18n::tr; every label in this
// file goes through here.
QString tx(const char* english)
{
    return i18n::tr(QString::fromUtf8(english));
}

// Turns a fixed palette value (green, red, grey) into a QColor through the theme.
QColor fixedColor(QRgb c)
{
    return theme::argb(c);
}

// How close to the end of the page (in pixels) the next page of moves is read.
constexpr int fetchMargin = 600;
// Inset of row content from both edges. Divider lines of rows without a badge also start here.
constexpr int rowPad = 14;
// Diameter of the in/out circle. It also sets the least row height in sizeHint (36 + 16 = 52) and
// the start of the divider under badge rows.
constexpr int badgeSize = 36;
// The narrowest cell of the figure and action grids.
constexpr int statCell = 150;
// The narrowest cell of the action grid: an inner width of 700 gives 700 / 170 = 4 columns.
constexpr int actionCell = 170;

// One action button: key is what act and detailActions match on and ends the object name
// "item_action_<key>"; label is translated through tx.
struct ActionSpec {
    const char* key;
    const char* label;
    Icon icon;
};
// The order here is the order the buttons are laid out in. detailActions decides which of them
// reload leaves visible.
constexpr ActionSpec actionSpecs[] = {
    {"adjust", "Adjust stock", Icon::tune},      {"transfer", "Transfer", Icon::swap},
    {"assemble", "Assemble", Icon::designServices}, {"labels", "Print labels", Icon::qrCode},
    {"edit", "Edit", Icon::edit},                {"duplicate", "Duplicate", Icon::addBox},
    {"delete", "Delete", Icon::trash},
};

// One row of a tab: an optional in/out badge, a semi-bold title over a grey line (after an optional
// pill), and on the right a bold figure over a small second line, or a pill. Rows are divided by thin
// lines that start past the badge.
class DetailRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Paints from the left (badge or icon, then text) and from the right (pill or figures). The
    // title and subtitle text takes whatever width is left between the two.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        using R = DetailRowsModel;
        const theme::Theme& t = theme::current();
        const QRect r = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // Only rows with a target get the hover tint, and only those rows navigate in openRow.
        if (option.state & QStyle::State_MouseOver && index.data(R::targetRole).isValid())
            p->fillRect(r, theme::withAlpha(t.scheme.primary, 0.05));
        const QFont title = t.font(t.size(theme::Text::bodyMedium), QFont::DemiBold);
        const QFont small = t.font(t.size(theme::Text::bodySmall));
        const QFont figure = t.font(t.size(theme::Text::bodyMedium), QFont::Bold);
        const QFont pillFont = t.font(11.5, QFont::Bold);
        const QFontMetrics tm(title), sm(small), fm(figure);
        // Top of the two-line block, so that title, a 2 px gap and the small line are centred
        // together. With a title height of 20 and a small height of 16 the block is 38 high and
        // starts 19 above the centre.
        const int top = r.center().y() - (tm.height() + 2 + sm.height()) / 2;

        int left = r.left() + rowPad;
        const int badge = index.data(R::badgeRole).toInt();
        // A positive badge is stock in (green) and a negative one is stock out (red); appendMoves
        // sets only 1 or -1, and 0 means no badge.
        if (badge != 0) {
            const QColor c = fixedColor(badge > 0 ? theme::fixed::green : theme::fixed::red);
            const QRect circle(left, r.center().y() - badgeSize / 2, badgeSize, badgeSize);
            p->setPen(Qt::NoPen);
            p->setBrush(theme::withAlpha(c, 0.12));
            p->drawEllipse(circle);
            p->setPen(QPen(c, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QPointF m = QRectF(circle).center();
            // Half length of the arrow shaft. The two 7 px head arms run from the tip back toward
            // the tail, one along x and one along y: for stock in the tip is at lower left and the
            // arms point right and up.
            const double a = 6;
            // Down-left for stock in, up-right for stock out.
            const QPointF from = badge > 0 ? m + QPointF(a, -a) : m + QPointF(-a, a);
            const QPointF to = badge > 0 ? m + QPointF(-a, a) : m + QPointF(a, -a);
            p->drawLine(from, to);
            const QPointF back = badge > 0 ? QPointF(1, -1) : QPointF(-1, 1);
            p->drawLine(to, to + QPointF(back.x() * 7, 0));
            p->drawLine(to, to + QPointF(0, back.y() * 7));
            // Text starts 12 px past the circle. The divider offset in the last block uses the
            // same 12.
            left = circle.right() + 12;
        } else if (const QVariant icon = index.data(R::iconRole); icon.isValid()) {
            const int size = 22;
            // The pixmap is rendered at the device's pixel ratio, or at 1 when the painter has no
            // device.
            const double dpr = p->device() ? p->device()->devicePixelRatioF() : 1.0;
            p->drawPixmap(QRect(left, r.center().y() - size / 2, size, size),
                          icons::pixmap(static_cast<Icon>(icon.toInt()), t.textMuted, size, false, dpr));
            left += size + 14;
        }

        const int rightEdge = r.right() - rowPad;
        int textRight = rightEdge;
        const QString pill = index.data(R::pillRole).toString();
        const QColor pillColor = index.data(R::pillColorRole).value<QColor>();
        const bool pillAtEnd = index.data(R::pillEndRole).toBool();
        // A pill at the end (serial rows) takes the place of the right-hand figures. Text then
        // stops 10 px before the pill.
        if (pillAtEnd && !pill.isEmpty()) {
            const QSize size = ui::pillSize(pillFont, pill);
            const QRect box(rightEdge - size.width(), r.center().y() - size.height() / 2, size.width(), size.height());
            ui::paintPill(*p, box, pillColor, pill, pillFont);
            textRight = box.left() - 10;
        } else {
            const QString right = index.data(R::rightRole).toString();
            const QString right2 = index.data(R::right2Role).toString();
            // Both right-hand texts are right-aligned in one column as wide as the wider of them.
            // When both are empty w is 0, no column is drawn and the title keeps the full width.
            const int w = std::max(fm.horizontalAdvance(right), sm.horizontalAdvance(right2));
            if (w > 0) {
                const QColor rc = index.data(R::rightColorRole).value<QColor>();
                p->setFont(figure);
                p->setPen(rc.isValid() ? rc : t.text);
                // A lone figure is centred on the whole row. With a second line, the figure sits
                // on the title's line and the second line sits under it.
                p->drawText(right2.isEmpty() ? QRect(rightEdge - w, r.top(), w, r.height())
                                             : QRect(rightEdge - w, top, w, tm.height()),
                            Qt::AlignRight | Qt::AlignVCenter, right);
                if (!right2.isEmpty()) {
                    const QColor c2 = index.data(R::right2ColorRole).value<QColor>();
                    p->setFont(small);
                    p->setPen(c2.isValid() ? c2 : t.textMuted);
                    p->drawText(QRect(rightEdge - w, top + tm.height() + 2, w, sm.height()),
                                Qt::AlignRight | Qt::AlignVCenter, right2);
                }
                textRight = rightEdge - w - 12;
            }
        }

        // Clamped so that a right column wider than the row leaves a zero-width text box instead
        // of a negative one.
        const int width = std::max(0, textRight - left);
        const QString subtitle = index.data(R::subtitleRole).toString();
        // A leading pill also needs the second line, even with an empty subtitle.
        const bool twoLines = !subtitle.isEmpty() || (!pill.isEmpty() && !pillAtEnd);
        p->setFont(title);
        p->setPen(t.text);
        p->drawText(twoLines ? QRect(left, top, width, tm.height()) : QRect(left, r.top(), width, r.height()),
                    Qt::AlignLeft | Qt::AlignVCenter, tm.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, width));
        if (twoLines) {
            int x = left;
            const int lineTop = top + tm.height() + 2;
            if (!pill.isEmpty() && !pillAtEnd) {
                const QSize size = ui::pillSize(pillFont, pill);
                ui::paintPill(*p, QRect(x, lineTop + (sm.height() - size.height()) / 2, size.width(), size.height()),
                              pillColor, pill, pillFont);
                x += size.width() + 8;
            }
            // What is left of the text width after the leading pill and its 8 px gap, and never
            // below 0.
            const int rest = std::max(0, left + width - x);
            p->setFont(small);
            p->setPen(t.textMuted);
            p->drawText(QRect(x, lineTop, rest, sm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                        sm.elidedText(subtitle, Qt::ElideRight, rest));
        }
        // Every row gets a divider except the last. Under badge rows it starts past the circle.
        if (index.row() + 1 < index.model()->rowCount()) {
            p->setPen(theme::withAlpha(t.divider, 0.6));
            const int from = badge != 0 ? r.left() + rowPad + badgeSize + 12 : r.left() + rowPad;
            p->drawLine(from, r.bottom(), r.right(), r.bottom());
        }
        p->restore();
    }

    // Every row has the same height: one title line plus one small line plus 26, and at least 52.
    // fitList relies on this through setUniformItemSizes.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        const theme::Theme& t = theme::current();
        const int h = QFontMetrics(t.font(t.size(theme::Text::bodyMedium), QFont::DemiBold)).height() +
                      QFontMetrics(t.font(t.size(theme::Text::bodySmall))).height() + 26;
        return {option.rect.width(), std::max(h, badgeSize + 16)};
    }
};

// Rows are not editable. The subtitle is stored even when empty, so the delegate reads an empty
// string and draws one line.
QStandardItem* rowItem(const QString& title, const QString& subtitle = {})
{
    auto* item = new QStandardItem(title);
    item->setEditable(false);
    item->setData(subtitle, DetailRowsModel::subtitleRole);
    return item;
}

// Writes all four right-hand roles together, so a row never keeps stale figures. A default
// (invalid) QColor makes the delegate fall back to the text or muted colour.
void setRight(QStandardItem* row, const QString& right, const QColor& color = {}, const QString& right2 = {},
              const QColor& color2 = {})
{
    row->setData(right, DetailRowsModel::rightRole);
    row->setData(color, DetailRowsModel::rightColorRole);
    row->setData(right2, DetailRowsModel::right2Role);
    row->setData(color2, DetailRowsModel::right2ColorRole);
}

// A date that does not parse is shown as the raw text.
QString dateText(const QString& ymd)
{
    const QDateTime d = calc::parseDate(ymd);
    return d.isValid() ? calc::dateStr(d.date()) : ymd;
}

// A small, word-wrapped label in the fixed grey, used for the header lines, the description and
// the kit note.
QLabel* greyLabel()
{
    auto* l = ui::textLabel({}, theme::Text::bodySmall);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(fixedColor(theme::fixed::grey).name()));
    l->setWordWrap(true);
    return l;
}

// Lays the widgets out `columns` to a row, in order, skipping those explicitly hidden.
void regrid(QGridLayout* grid, const QList<QWidget*>& widgets, int columns, Qt::Alignment alignment = {})
{
    // Every widget is taken out first, so positions are rebuilt from scratch and a hidden widget
    // leaves no gap.
    for (QWidget* w : widgets)
        grid->removeWidget(w);
    int i = 0;
    for (QWidget* w : widgets) {
        // Only widgets hidden through setVisible(false) are skipped. A widget that is merely not
        // shown yet, because its window is not shown, still gets a cell.
        if (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide))
            continue;
        // With 3 columns and 5 widgets laid out, the cells are (0,0) (0,1) (0,2) (1,0) (1,1).
        grid->addWidget(w, i / columns, i % columns, alignment);
        ++i;
    }
    // Only the columns in use stretch. After a move from 4 columns to 2, the old columns 2 and 3
    // get a stretch of 0 so they take no width.
    for (int c = 0; c < grid->columnCount(); ++c)
        grid->setColumnStretch(c, c < columns ? 1 : 0);
}

} // namespace

// --- view ---------------------------------------------------------------------------------------

ItemDetailView::ItemDetailView(const AppContext& ctx, const QString& itemId, bool embedded,
                               std::function<void()> onDeleted, QWidget* parent)
    : QWidget(parent)
    , ctx_(ctx)
    , itemId_(itemId)
    , embedded_(embedded)
    , onDeleted_(std::move(onDeleted))
{
    // Page 0 is the not-found state and page 1 the scrolling content; reload switches between them
    // by these indexes, so the order of adding matters.
    setObjectName(QStringLiteral("item_detail"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    pages_ = new QStackedWidget;
    root->addWidget(pages_);

    auto* notFound = new EmptyState(Icon::inventory, tx("Item not found"));
    notFound->setObjectName(QStringLiteral("item_not_found"));
    pages_->addWidget(notFound);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 96);
    column->setSpacing(12);
    column->addWidget(buildHeader());
    column->addWidget(buildActions());
    column->addWidget(buildTabArea());
    column->addStretch(1);
    scroll_ = ui::plainScroll(content);
    scroll_->setObjectName(QStringLiteral("item_detail_scroll"));
    // Reads the next page of moves only while next_ holds a cursor. fillTab clears next_ and only
    // appendMoves sets it, so other tabs never fetch.
    ui::onScrolledNearEnd(scroll_, fetchMargin, [this] {
        if (next_)
            ui::guard(this, tx("Something went wrong"), [this] { fetchMore(); });
    });
    pages_->addWidget(scroll_);

    // reload runs on each change the scheduler reports, and once here so the view is filled before
    // it is first shown.
    RefreshScheduler* scheduler = ui::watchRev(this, ctx_.state, [this] { reload(); });
    scheduler->watch(&ctx_.state.businessId(), &BusinessIdNotifier::changed);
    scheduler->watch(&ctx_.state.prefs(), &AppPrefsNotifier::changed);
    reload();
}

QWidget* ItemDetailView::buildHeader()
{
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("item_header"));
    card->setProperty("kind", "card");
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(12);

    auto* top = new QHBoxLayout;
    top->setSpacing(14);
    // A fixed 64 × 64 slot. fillHeader replaces the ItemAvatar inside it on each reload.
    avatarSlot_ = new QWidget;
    avatarSlot_->setFixedSize(64, 64);
    new QHBoxLayout(avatarSlot_);
    avatarSlot_->layout()->setContentsMargins(0, 0, 0, 0);
    top->addWidget(avatarSlot_, 0, Qt::AlignTop);

    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(8);
    name_ = ui::textLabel({}, theme::Text::titleLarge, QFont::ExtraBold);
    name_->setObjectName(QStringLiteral("item_name"));
    name_->setWordWrap(true);
    name_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    nameRow->addWidget(name_, 1);
    // Stays visible only while the item is inactive.
    inactive_ = new StatusChip(QStringLiteral("cancelled"));
    inactive_->setObjectName(QStringLiteral("item_inactive"));
    nameRow->addWidget(inactive_, 0, Qt::AlignVCenter);
    names->addLayout(nameRow);
    detail_ = greyLabel();
    detail_->setObjectName(QStringLiteral("item_detail_line"));
    names->addWidget(detail_);
    altUnit_ = greyLabel();
    altUnit_->setObjectName(QStringLiteral("item_alt_unit"));
    names->addWidget(altUnit_);
    low_ = ui::textLabel({}, theme::Text::bodySmall, QFont::DemiBold);
    low_->setObjectName(QStringLiteral("item_low"));
    low_->setStyleSheet(QStringLiteral("color: %1;").arg(fixedColor(theme::fixed::red).name()));
    low_->setWordWrap(true);
    names->addWidget(low_);
    top->addLayout(names, 1);
    // The open-full-page button exists only in embedded mode and goes through act("open").
    if (embedded_) {
        auto* open = ui::iconButton(Icon::openInFull, tx("Open full page"));
        open->setObjectName(QStringLiteral("item_open_full"));
        connect(open, &QToolButton::clicked, this, [this] { act(QStringLiteral("open")); });
        top->addWidget(open, 0, Qt::AlignTop);
    }
    column->addLayout(top);

    // The grid starts empty; arrange places the StatBlocks that fillHeader builds.
    statsGrid_ = new QGridLayout;
    statsGrid_->setHorizontalSpacing(16);
    statsGrid_->setVerticalSpacing(12);
    column->addLayout(statsGrid_);
    description_ = greyLabel();
    description_->setObjectName(QStringLiteral("item_description"));
    column->addWidget(description_);
    return card;
}

QWidget* ItemDetailView::buildActions()
{
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("item_actions"));
    actionGrid_ = new QGridLayout(bar);
    actionGrid_->setContentsMargins(0, 0, 0, 0);
    actionGrid_->setSpacing(8);
    for (const ActionSpec& spec : actionSpecs) {
        const QString key = QString::fromLatin1(spec.key);
        QPushButton* b = ui::outlinedButton(tx(spec.label), spec.icon);
        b->setParent(bar); // placed in the grid later; without a parent, showing it would open a window
        // The delete button is the only one drawn in red, both its icon and its text.
        if (key == u"delete") {
            ui::setFixedIcon(b, spec.icon, fixedColor(theme::fixed::red));
            b->setStyleSheet(QStringLiteral("color: %1;").arg(fixedColor(theme::fixed::red).name()));
        }
        b->setObjectName(QStringLiteral("item_action_") + key);
        // reload reads the key to set visibility and actions() reads it to list the shown keys.
        b->setProperty("key", key);
        b->setMinimumHeight(44);
        b->setMinimumWidth(44);
        connect(b, &QPushButton::clicked, this, [this, key] { act(key); });
        // The button is not put in the grid here; arrange places it once the width is known.
        actionButtons_ << b;
    }
    return bar;
}

QWidget* ItemDetailView::buildTabArea()
{
    auto* area = new QWidget;
    tabColumn_ = new QVBoxLayout(area);
    tabColumn_->setContentsMargins(0, 0, 0, 0);
    tabColumn_->setSpacing(10);

    tabBar_ = new QTabBar;
    tabBar_->setObjectName(QStringLiteral("item_tabs"));
    tabBar_->setExpanding(false);
    tabBar_->setUsesScrollButtons(true);
    tabBar_->setElideMode(Qt::ElideNone);
    tabBar_->setDrawBase(true);
    // fillTabs blocks the bar's signals while it rebuilds, so this only fires for changes the user
    // makes.
    connect(tabBar_, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0 && index < tabs_.size())
            chooseTab(tabs_.at(index));
    });
    tabColumn_->addWidget(tabBar_);

    serialChips_ = new QWidget;
    auto* chips = new QHBoxLayout(serialChips_);
    chips->setContentsMargins(0, 0, 0, 0);
    // The chip keys are the values serialFilter_ takes. "all" is passed to repo.serials as no
    // filter.
    for (const auto& [key, label] : {std::pair{"in_stock", "In stock"}, std::pair{"sold", "Sold"}, std::pair{"all", "All"}}) {
        auto* chip = new QPushButton(tx(label));
        ui::setKind(chip, "chip");
        chip->setCursor(Qt::PointingHandCursor);
        chip->setObjectName(QStringLiteral("serials_filter_") + QString::fromLatin1(key));
        connect(chip, &QPushButton::clicked, this, [this, k = QString::fromLatin1(key)] { setSerialFilter(k); });
        serialButtons_ << chip;
        chips->addWidget(chip);
    }
    chips->addStretch(1);
    tabColumn_->addWidget(serialChips_);

    // Starts on sales. fillTab hides this control when profit is hidden.
    historyChoice_ = new SegmentedButton({{QStringLiteral("sales"), tx("Sales")}, {QStringLiteral("purchases"), tx("Purchases")}},
                                         QStringLiteral("sales"));
    historyChoice_->setObjectName(QStringLiteral("history_choice"));
    historyChoice_->setMaximumWidth(320);
    connect(historyChoice_, &SegmentedButton::chosen, this,
            [this](const QString& v) { setShowPurchases(v == u"purchases"); });
    tabColumn_->addWidget(historyChoice_);

    kitNote_ = greyLabel();
    kitNote_->setObjectName(QStringLiteral("components_note"));
    tabColumn_->addWidget(kitNote_);

    listCard_ = new QFrame;
    listCard_->setObjectName(QStringLiteral("item_tab_card"));
    listCard_->setProperty("kind", "card");
    auto* cardColumn = new QVBoxLayout(listCard_);
    cardColumn->setContentsMargins(0, 2, 0, 2);
    // The model is owned by the view; each fill method refills it through rowItem and setRight.
    rows_ = new DetailRowsModel(this);
    list_ = new QListView;
    list_->setObjectName(QStringLiteral("item_tab_rows"));
    ui::tabLeavesTable(list_);
    list_->setModel(rows_);
    list_->setItemDelegate(new DetailRowDelegate(list_));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMouseTracking(true);
    // Uniform sizes let fitList size the list from the height of row 0 alone.
    list_->setUniformItemSizes(true);
    // The list never scrolls itself. fitList makes it as tall as all its rows, so the outer scroll
    // area scrolls them and can detect the near end.
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->viewport()->setAutoFillBackground(false);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // A click and keyboard activation both open the row's target.
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) { openRow(index.row()); });
    connect(list_, &QListView::activated, this, [this](const QModelIndex& index) { openRow(index.row()); });
    cardColumn->addWidget(list_);
    tabColumn_->addWidget(listCard_);

    capacity_ = ui::textLabel({}, theme::Text::bodyMedium, QFont::DemiBold);
    capacity_->setObjectName(QStringLiteral("components_capacity"));
    capacity_->setWordWrap(true);
    tabColumn_->addWidget(capacity_);
    return area;
}

// Lists the keys of the buttons reload left visible, in the order of actionSpecs.
QStringList ItemDetailView::actions() const
{
    QStringList out;
    for (QPushButton* b : actionButtons_)
        if (!(b->isHidden() && b->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            out << b->property("key").toString();
    return out;
}

void ItemDetailView::reload()
{
    // A link kept from another business must not show that business's item.
    const std::shared_ptr<const Business> business = ctx_.state.business().value();
    std::optional<ItemPageData> data =
        business ? readItemPage(ctx_.state.repo(), itemId_, business->id, business->enableGodowns()) : std::nullopt;
    // No business, or no item readable in it: item_ is cleared so arrange, chooseTab and act do
    // nothing, and the not-found page shows.
    if (!data) {
        item_.reset();
        pages_->setCurrentIndex(0);
        Q_EMIT refreshed();
        return;
    }
    item_ = std::move(data->item);
    const Item& it = *item_;
    components_ = std::move(data->components);
    godowns_ = std::move(data->godowns);
    // Rebuilt on each reload; moveSubtitle reads it to name the godowns in move rows.
    godownNames_.clear();
    for (const Godown& g : std::as_const(godowns_))
        godownNames_.insert(g.id, g.name);
    godownsOn_ = data->facts.godownsOn;
    hideProfit_ = ctx_.state.prefs().value().hideProfit;

    fillHeader(data->soldThisYear, hideProfit_, business->enableWholesale(), business->isGst());
    const QStringList offered = detailActions(it, !components_.isEmpty(), int(godowns_.size()), godownsOn_);
    for (QPushButton* b : std::as_const(actionButtons_))
        b->setVisible(offered.contains(b->property("key").toString()));
    // Resetting the column count forces arrange to regrid the buttons, since their visibility may
    // have changed even when the width has not.
    columns_ = 0;
    arrange();

    tabs_ = detailTabs(it, data->facts);
    // tab_ is checked against the new list of tabs before fillTabs selects it by position.
    tab_ = offeredTab(tabs_, tab_);
    fillTabs();
    // keepRows is true on reload, so the moves tab rereads as many rows as were already shown.
    fillTab(true);
    pages_->setCurrentIndex(1);
    Q_EMIT refreshed();
}

void ItemDetailView::fillHeader(double soldThisYear, bool hideProfit, bool wholesaleOn, bool gst)
{
    const Item& it = *item_;
    // Deletes the previous avatar (nothing on the first call, when it is null) before a fresh one
    // is added to the slot.
    delete avatar_;
    avatar_ = new ItemAvatar(it, 64);
    avatarSlot_->layout()->addWidget(avatar_);
    name_->setText(it.name);
    inactive_->setVisible(!it.isActive);
    // An empty line is hidden so it takes no space in the column.
    const auto setLine = [](QLabel* label, const QString& text) {
        label->setText(text);
        label->setVisible(!text.isEmpty());
    };
    setLine(detail_, headerDetailLine(it, gst));
    setLine(altUnit_, altUnitLine(it));
    setLine(low_, lowStockLine(it));
    setLine(description_, it.description.value_or(QString()).trimmed());

    // The figures are rebuilt on each reload. reload calls arrange right after this, and arrange
    // places them.
    qDeleteAll(stats_);
    stats_.clear();
    for (const HeaderStat& s : headerStats(it, hideProfit, wholesaleOn, soldThisYear)) {
        auto* block = new StatBlock(s.label, s.value, s.color, s.large);
        block->setObjectName(QStringLiteral("item_stat_") + s.key);
        stats_ << block;
    }
}

void ItemDetailView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange();
}

// The figures and the action buttons wrap: as many to a row as the width holds, in their order.
void ItemDetailView::arrange()
{
    if (!item_)
        return;
    // Inner width after the 16 px content margins on each side. At a width of 700: inner is 668,
    // the figures get (668 − 32) / 150 = 4 columns and the actions get 668 / 170 = 3.
    const int inner = std::max(1, width() - 32);
    regrid(statsGrid_, stats_, std::clamp((inner - 32) / statCell, 1, 4), Qt::AlignLeft | Qt::AlignTop);
    const int columns = std::clamp(inner / actionCell, 1, 4);
    // The figures are regridded on every call, since they may have just been rebuilt. The buttons
    // are regridded only when their column count changes.
    if (columns != columns_) {
        columns_ = columns;
        QList<QWidget*> buttons(actionButtons_.begin(), actionButtons_.end());
        regrid(actionGrid_, buttons, columns);
    }
}

void ItemDetailView::fillTabs()
{
    // Keeps currentChanged from reaching chooseTab while the tabs are removed and re-added.
    QSignalBlocker block(tabBar_);
    // Tabs are rebuilt only when their keys or order differ, so a plain reload leaves the bar as
    // it was.
    bool same = tabBar_->count() == tabs_.size();
    for (int i = 0; same && i < tabs_.size(); ++i)
        same = tabBar_->tabData(i).toString() == tabs_.at(i);
    if (!same) {
        while (tabBar_->count() > 0)
            tabBar_->removeTab(0);
        for (const QString& key : std::as_const(tabs_)) {
            const int i = tabBar_->addTab(detailTabLabel(key));
            tabBar_->setTabData(i, key);
        }
    }
    tabBar_->setCurrentIndex(int(tabs_.indexOf(tab_)));
}

void ItemDetailView::chooseTab(const QString& key)
{
    // Ignores unknown keys and the tab already shown.
    if (!item_ || !tabs_.contains(key) || key == tab_)
        return;
    ui::guard(this, tx("Something went wrong"), [&] {
        tab_ = key;
        fillTabs();
        fillTab(false);
    });
}

void ItemDetailView::setSerialFilter(const QString& filter)
{
    serialFilter_ = filter;
    if (tab_ == u"serials")
        ui::guard(this, tx("Something went wrong"), [this] { fillTab(false); });
}

void ItemDetailView::setShowPurchases(bool purchases)
{
    showPurchases_ = purchases;
    if (tab_ == u"history")
        ui::guard(this, tx("Something went wrong"), [this] { fillTab(false); });
}

void ItemDetailView::fillTab(bool keepRows)
{
    // The filter chips, the sales/purchases choice, the kit note and the capacity line each show
    // only on their own tab.
    serialChips_->setVisible(tab_ == u"serials");
    historyChoice_->setVisible(tab_ == u"history" && !hideProfit_);
    kitNote_->setVisible(tab_ == u"components");
    capacity_->setVisible(tab_ == u"components");
    // next_ is cleared so the near-end scroll cannot fetch moves for another tab; appendMoves sets
    // it again on the moves tab.
    next_.reset();
    // Each fill method calls setEmpty when it has no rows. If none did, the empty state left from
    // an earlier tab is removed below.
    emptyKey_.clear();
    // Only a reload on the moves tab keeps rows here, so fillMoves can count how many were shown.
    if (tab_ != u"moves" || !keepRows)
        rows_->clear();
    if (tab_ == u"moves")
        fillMoves(keepRows);
    else if (tab_ == u"batches")
        fillBatches();
    else if (tab_ == u"serials")
        fillSerials();
    else if (tab_ == u"godowns")
        fillGodowns();
    else if (tab_ == u"components")
        fillComponents();
    else
        fillHistory();
    if (emptyKey_.isEmpty())
        setEmpty({}, {});
    fitList();
}

void ItemDetailView::fitList()
{
    const int n = rows_->rowCount();
    listCard_->setVisible(n > 0);
    // All rows are as tall as row 0, so n rows need n times that height. With no rows the card is
    // hidden.
    list_->setFixedHeight(n > 0 ? n * list_->sizeHintForRow(0) : 0);
}

void ItemDetailView::setEmpty(const QString& key, const QString& title, const QString& message)
{
    // The empty state is rebuilt only when the key changes; the same key keeps the widget it has.
    // An empty key removes it.
    if (!empty_ || empty_->property("emptyKey").toString() != key) {
        delete empty_;
        empty_ = nullptr;
        if (!key.isEmpty()) {
            // Moves, batches and serials have their own icons; both history keys get the receipt
            // icon.
            const Icon icon = key == u"moves"     ? Icon::swap
                              : key == u"batches" ? Icon::category
                              : key == u"serials" ? Icon::qrCode
                                                  : Icon::receipt;
            empty_ = new EmptyState(icon, title, {.message = message});
            empty_->setObjectName(QStringLiteral("item_tab_empty"));
            empty_->setProperty("emptyKey", key);
            // Placed directly under the list card.
            tabColumn_->insertWidget(tabColumn_->indexOf(listCard_) + 1, empty_);
        }
    }
    emptyKey_ = key;
}

void ItemDetailView::fillMoves(bool keepRows)
{
    // On reload the view rereads at least one page, and as many rows as were shown. With 120 rows
    // shown and a smaller page size, the first read asks for 120.
    const int shown = keepRows ? std::max(movesPageSize, rows_->rowCount()) : movesPageSize;
    // Always reads from the first move (no cursor). Later pages come through fetchMore.
    const MovesRows read = readMoves(ctx_.state.repo(), item_->id, item_->stock, std::nullopt, shown);
    // Cleared again because fillTab keeps the rows on reload only so that their count could be
    // read above.
    rows_->clear();
    appendMoves(read);
    if (read.page.lines.isEmpty())
        setEmpty(QStringLiteral("moves"), tx("No stock movements yet"),
                 tx("Purchases, sales and adjustments of this item show here."));
}

void ItemDetailView::fetchMore()
{
    // The near-end callback can fire after the tab changed or the item went away, so each of these
    // cases reads nothing.
    if (!next_ || !item_ || tab_ != u"moves")
        return;
    appendMoves(readMoves(ctx_.state.repo(), item_->id, item_->stock, next_, movesPageSize));
    fitList();
}

void ItemDetailView::appendMoves(const MovesRows& read)
{
    const MovesPage& page = read.page;
    const QHash<QString, DocRef>& refs = read.refs;
    const QColor green = fixedColor(theme::fixed::green);
    const QColor red = fixedColor(theme::fixed::red);
    for (const MoveLine& m : page.lines) {
        // A move gets document details only when it names a document and the refs hold it. Rows
        // without one have no target, so they are neither tinted nor clickable.
        const auto found = m.docId ? refs.constFind(*m.docId) : refs.constEnd();
        const DocRef* doc = found != refs.constEnd() ? &found.value() : nullptr;
        QStandardItem* row = rowItem(moveTitle(m, doc), moveSubtitle(m, doc, godownNames_, godownsOn_));
        // A quantity of 0 counts as stock in: green figure and an in badge.
        row->setData(m.qty >= 0 ? 1 : -1, DetailRowsModel::badgeRole);
        setRight(row, moveQtyText(m.qty), m.qty >= 0 ? green : red, moveBalanceText(m.balance));
        if (doc)
            row->setData(QString(QStringLiteral("/doc/") + doc->id), DetailRowsModel::targetRole);
        rows_->appendRow(row);
    }
    // Takes the page's cursor. An empty cursor ends the fetching.
    next_ = page.next;
}

void ItemDetailView::fillBatches()
{
    const QList<Batch> batches = ctx_.state.repo().batches(item_->id);
    if (batches.isEmpty()) {
        setEmpty(QStringLiteral("batches"), tx("No batches yet"),
                 tx("Batches are created when you buy this item with a batch number."));
        return;
    }
    for (const Batch& b : batches) {
        QStringList parts;
        if (b.mfgDate) {
            const QDateTime mfg = calc::parseDate(*b.mfgDate);
            parts << tx("Mfg") + u' ' + calc::dateShort(mfg.isValid() ? mfg.date() : QDate::currentDate());
        }
        // The MRP is listed only when it is above 0.
        if (b.mrp > 0)
            parts << QStringLiteral("MRP ") + calc::inr(b.mrp);
        QStandardItem* row = rowItem(tx("Batch") + u' ' + b.batchNo, parts.join(QStringLiteral(" · ")));
        // The expiry pill goes before the subtitle, since pillEndRole is not set.
        const ExpiryLook look = expiryLook(b.expiryDate);
        row->setData(look.text, DetailRowsModel::pillRole);
        row->setData(look.color, DetailRowsModel::pillColorRole);
        // Batches at or below 0 show their quantity in grey.
        setRight(row, calc::qtyStr(b.qty) + u' ' + item_->unit, b.qty <= 0 ? fixedColor(theme::fixed::grey) : QColor());
        rows_->appendRow(row);
    }
}

void ItemDetailView::fillSerials()
{
    // Marks the chip whose object name ends in the current filter.
    for (QPushButton* chip : std::as_const(serialButtons_))
        ui::setFlag(chip, "selected", chip->objectName() == QStringLiteral("serials_filter_") + serialFilter_);
    Repo& repo = ctx_.state.repo();
    const Rows serials = repo.serials(item_->id, serialFilter_ == u"all" ? std::nullopt : std::optional(serialFilter_));
    if (serials.isEmpty()) {
        setEmpty(QStringLiteral("serials"), tx("No serial numbers"), tx("Serial / IMEI numbers are added on purchase bills."));
        return;
    }
    QStringList ids;
    // Gathers the in and out document ids of all serials for a single docRefs lookup. A null id
    // reads as an empty string.
    for (const Row& r : serials)
        ids << r[u"in_doc_id"].toString() << r[u"out_doc_id"].toString();
    const QHash<QString, DocRef> refs = ItemQueries(repo).docRefs(ids);
    for (const Row& r : serials) {
        // The out document is shown when there is one, and the in document otherwise.
        const QString docId = r[u"out_doc_id"].isNull() ? r[u"in_doc_id"].toString() : r[u"out_doc_id"].toString();
        QString subtitle;
        QStandardItem* row = rowItem(r[u"serial"].toString());
        if (const auto found = refs.constFind(docId); found != refs.constEnd()) {
            subtitle = moveKindLabel(found->type) + u' ' + found->number.value_or(QString());
            if (found->partyName)
                subtitle += QStringLiteral(" · ") + *found->partyName;
            row->setData(QString(QStringLiteral("/doc/") + found->id), DetailRowsModel::targetRole);
        }
        row->setData(subtitle, DetailRowsModel::subtitleRole);
        // A null status counts as in stock.
        const QString status = r[u"status"].isNull() ? QStringLiteral("in_stock") : r[u"status"].toString();
        row->setData(StatusChip::labelFor(status), DetailRowsModel::pillRole);
        row->setData(StatusChip::colorFor(status), DetailRowsModel::pillColorRole);
        // The status pill stands at the right end in place of a figure.
        row->setData(true, DetailRowsModel::pillEndRole);
        rows_->appendRow(row);
    }
}

void ItemDetailView::fillGodowns()
{
    const QColor red = fixedColor(theme::fixed::red);
    for (const GodownStockRow& g : godownStockRows(ctx_.state.repo().stockByGodown(item_->id), godowns_)) {
        QStandardItem* row = rowItem(g.name);
        row->setData(g.key, DetailRowsModel::keyRole);
        row->setData(static_cast<int>(Icon::warehouse), DetailRowsModel::iconRole);
        // A negative godown stock is shown in red.
        setRight(row, calc::qtyStr(g.qty) + u' ' + item_->unit, g.qty < 0 ? red : QColor());
        rows_->appendRow(row);
    }
}

void ItemDetailView::fillHistory()
{
    // When profit is hidden, only sales are shown, whatever was chosen before.
    const bool purchases = showPurchases_ && !hideProfit_;
    // Keeps the control in step with what is actually shown.
    historyChoice_->setValue(purchases ? QStringLiteral("purchases") : QStringLiteral("sales"));
    // The second argument is true for sales and false for purchases.
    const QList<TradeRow> lines = ItemQueries(ctx_.state.repo()).itemTradeHistory(item_->id, !purchases);
    if (lines.isEmpty()) {
        // The two cases use different empty keys, so switching between them rebuilds the empty
        // state with the right text.
        if (purchases)
            setEmpty(QStringLiteral("history_purchases"), tx("Not bought yet"));
        else
            setEmpty(QStringLiteral("history_sales"), tx("Not sold yet"),
                     tx("Bills with this item and the rates you sold at show here."));
        return;
    }
    for (const TradeRow& l : lines) {
        QStandardItem* row = rowItem(l.partyName.value_or(tx("Cash sale")),
                                     moveKindLabel(l.type) + u' ' + l.number.value_or(QString()) + QStringLiteral(" · ") +
                                         dateText(l.date));
        // Return documents show their quantity with a minus sign and their second line in red.
        const bool isReturn = l.type.endsWith(u"return");
        QString second = (isReturn ? QStringLiteral("\u2212") : QString()) + calc::qtyStr(l.qty);
        if (l.freeQty > 0)
            second += QStringLiteral(" + ") + calc::qtyStr(l.freeQty) + u' ' + tx("free");
        second += QStringLiteral(" · ") + calc::inr(l.total);
        // The figure is the rate per unit, using the line's unit or else the item's. The second
        // line is the quantity, any free quantity and the line total.
        setRight(row, calc::inr(l.rate) + QStringLiteral(" / ") + l.unit.value_or(item_->unit), {}, second,
                 isReturn ? fixedColor(theme::fixed::red) : QColor());
        row->setData(QString(QStringLiteral("/doc/") + l.docId), DetailRowsModel::targetRole);
        rows_->appendRow(row);
    }
}

void ItemDetailView::fillComponents()
{
    // The note heads the list: the quantities shown make one unit of this item.
    kitNote_->setText(tx("To make 1") + u' ' + item_->unit + u':');
    for (const Component& c : std::as_const(components_)) {
        QStandardItem* row = rowItem(c.item.name, tx("In stock") + QStringLiteral(": ") + calc::qtyStr(c.item.stock) +
                                                      u' ' + c.item.unit);
        setRight(row, calc::qtyStr(c.qty) + u' ' + c.item.unit);
        row->setData(QString(QStringLiteral("/items/") + c.item.id), DetailRowsModel::targetRole);
        rows_->appendRow(row);
    }
    // kitCapacityText turns the components' stocks into the number of units that can be made now.
    capacity_->setText(tx("You can make") + u' ' + kitCapacityText(components_) + u' ' + item_->unit + u' ' +
                       tx("with current stock"));
}

void ItemDetailView::openRow(int row)
{
    ui::guard(this, tx("Something went wrong"), [&] {
        // An out-of-range row does nothing, and so does a row whose target is missing or empty.
        if (row < 0 || row >= rows_->rowCount())
            return;
        const QVariant target = rows_->item(row)->data(DetailRowsModel::targetRole);
        if (target.isValid() && !target.toString().isEmpty())
            ctx_.router.push(target.toString());
    });
}

void ItemDetailView::act(const QString& key)
{
    ui::guard(this, tx("Something went wrong"), [&] {
        if (!item_)
            return;
        // The dialogs get their own copy of the item, so a reload that replaces item_ while a
        // dialog is open does not touch what they hold.
        const Item it = *item_;
        // Callbacks may run after the view is gone; the QPointer lets them check for that.
        QPointer<ItemDetailView> self(this);
        // Builds a dialog callback that toasts only when the dialog reports a write and the view
        // still exists.
        const auto toastWhenWritten = [self](const char* message) {
            return [self, message](bool written) {
                if (written && self)
                    ui::toast(self, tx(message));
            };
        };
        if (key == u"open")
            ctx_.router.push(QStringLiteral("/items/") + it.id);
        else if (key == u"adjust")
            showAdjustStockDialog(this, ctx_.state, it, toastWhenWritten("Stock updated"));
        else if (key == u"transfer")
            showTransferDialog(this, ctx_.state, it, toastWhenWritten("Stock transferred"));
        else if (key == u"assemble")
            showAssembleDialog(this, ctx_.state, it, toastWhenWritten("Assembled"));
        else if (key == u"labels")
            ctx_.router.push(QStringLiteral("/items/labels?ids=") + it.id);
        else if (key == u"edit")
            ctx_.router.push(QStringLiteral("/items/") + it.id + QStringLiteral("/edit"));
        else if (key == u"duplicate")
            ctx_.router.push(QStringLiteral("/items/new?from=") + it.id);
        else if (key == u"delete") {
            // Deletes only after a yes and while the view exists. A failure is reported as "Could
            // not delete". onDeleted_ runs after the toast, when one was given.
            ui::confirm(this, tx("Delete") + u' ' + it.name + u'?', tx("Delete"),
                        [self, id = it.id](bool yes) {
                            if (!yes || !self)
                                return;
                            ui::guard(self, tx("Could not delete"), [&] {
                                self->ctx_.state.repo().deleteItem(id);
                                ui::toast(self, tx("Item deleted"));
                                if (self->onDeleted_)
                                    self->onDeleted_();
                            });
                        },
                        {.danger = true, .message = tx("It moves to the recycle bin. Past bills keep their lines.")});
        }
    });
}

// --- page ---------------------------------------------------------------------------------------

ItemDetailScreen::ItemDetailScreen(const AppContext& ctx, const QString& id, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("item_detail_screen"));
    setProperty("itemId", id);
    Router* router = &ctx.router;
    // After a delete the screen goes back, or to the item list when there is nothing to go back
    // to.
    view_ = new ItemDetailView(ctx, id, false, [router] {
        if (router->canPop())
            router->pop();
        else
            router->go(QStringLiteral("/items"));
    });
    auto* edit = ui::iconButton(Icon::edit, i18n::tr(QStringLiteral("Edit")));
    edit->setObjectName(QStringLiteral("item_edit"));
    // The edit button runs the view's own edit action.
    connect(edit, &QToolButton::clicked, view_, [this] { view_->act(QStringLiteral("edit")); });
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* page = new AppPage(QString(), view_,
                             AppPage::Options{.actions = {edit}, .maxWidth = 1000, .padded = false,
                                              .onBack = [router] { router->pop(); }});
    root->addWidget(page);
    // The title is the item's name, or "Item" on the not-found page; the edit button is hidden
    // there.
    const auto title = [this, page, edit] {
        const std::optional<Item>& it = view_->item();
        page->setTitle(it ? it->name : i18n::tr(QStringLiteral("Item")));
        edit->setVisible(it.has_value());
    };
    connect(view_, &ItemDetailView::refreshed, page, title);
    // Run once here because the view's first reload emitted refreshed before this connection
    // existed.
    title();
    // The view scrolls its own column (it reads further moves as it nears the end): it takes the page's
    // whole height.
    viewport_ = page->scrollArea()->viewport();
    viewport_->installEventFilter(this);
}

bool ItemDetailScreen::eventFilter(QObject* watched, QEvent* event)
{
    // Each resize of the page's viewport sets the view to the viewport's height, so the view's own
    // scroll area does the scrolling.
    if (watched == viewport_ && event->type() == QEvent::Resize)
        view_->setFixedHeight(viewport_->height());
    return QWidget::eventFilter(watched, event);
}

} // namespace items
