/*
 * Builds the frame that holds the tab pages, its quick-actions sheet and the "More" page. AppShell
 * lays itself out by window width: tablet-width windows get a side rail, and narrower ones get a
 * bottom bar with a round "+" docked in a notch. The rail is rebuilt only when the wide/narrow
 * choice changes. After every location change the entry matching the current path is marked in
 * both the rail and the bar, and the page is given the keyboard. Clicks, key shortcuts and tiles
 * all become router go or push calls run inside ui::guard. The business name shown in the rail
 * header and on the More page follows the state's business notifiers.
 */
#include "ui/shell.h"

#include "core/business.h"
#include "core/i18n.h"
#include "platform/platform.h"
#include "state/appstate.h"
#include "ui/brand.h"
#include "ui/controls/apppage.h"
#include "ui/controls/buttons.h"
#include "ui/controls/helpers.h"
#include "ui/dialogs.h"
#include "ui/focus.h"
#include "ui/guard.h"
#include "ui/router.h"
#include "ui/theme.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Fixed height of every rail entry, in both the wide and the narrow rail.
constexpr int railItemHeight = 44;
// Diameter of the floating "+" button; BottomBar also derives its notch radius from it (56 / 2 + 6
// = 34).
constexpr int plusSize = 56;
// Space left empty in the bottom bar's row before its third entry. With four entries and symmetric
// margins this lands at the centre, under the notch.
constexpr int plusGap = 72;

// Falls back to the fixed product name when the holder has no business or the business has an
// empty name.
QString businessName(AppState& state)
{
    // The header reads "Kestrune" without a business (onboarding normally comes first).
    const auto biz = state.business().value();
    return biz && !biz->name.isEmpty() ? biz->name : QStringLiteral("Kestrune");
}

// A navigation entry of one destination, selected or not; the rail and the bottom bar draw it.
class NavItem : public QAbstractButton {
public:
    // The object name is the prefix joined to the path, e.g. "rail_item" + "/pos". The label is
    // translated once here, so a language change needs the item rebuilt. TabFocus keeps a mouse
    // click from taking the keyboard away from the page.
    NavItem(const NavDest& dest, const QString& objectPrefix, QWidget* parent) : QAbstractButton(parent), dest_(dest)
    {
        setObjectName(objectPrefix + dest.path);
        setText(i18n::tr(dest.label));
        setAccessibleName(text());
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }

    // The flag drives painting; the same value is also set as the "selected" property, and
    // update() schedules the repaint.
    void setSelected(bool selected)
    {
        selected_ = selected;
        setProperty("selected", selected);
        update();
    }
    [[nodiscard]] bool isSelected() const { return selected_; }

protected:
    NavDest dest_;
    bool selected_ = false;
};

// The rail's entry of one destination: symbol and label side by side when wide, the symbol alone
// (label as tooltip) when narrow; tinted with the primary colour when selected.
class RailItem : public NavItem {
public:
    // A narrow rail shows only the symbol, so the label moves to the tooltip. WA_Hover makes
    // entering and leaving the item repaint it, which the hover fill in paintEvent needs.
    RailItem(const NavDest& dest, bool wide, QWidget* parent = nullptr)
        : NavItem(dest, QStringLiteral("rail_item"), parent), wide_(wide)
    {
        if (!wide)
            setToolTip(text());
        setFixedHeight(railItemHeight);
        setAttribute(Qt::WA_Hover);
    }

protected:
    // Draws a rounded background with a primary tint when selected, or a faint one on hover or
    // focus. The symbol is then drawn alone and centred when narrow; when wide it sits at the left
    // with the label after it.
    void paintEvent(QPaintEvent*) override
    {
        const theme::Theme& t = theme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 12, 12);
        if (selected_)
            p.fillPath(box, theme::withAlpha(t.scheme.primary, 0.10));
        else if (underMouse() || hasFocus())
            p.fillPath(box, theme::withAlpha(t.text, 0.05));
        const QColor color = selected_ ? t.scheme.primary : theme::withAlpha(t.text, 0.75);
        const int iconSize = 22;
        if (!wide_) {
            // Narrow rail: the 22-pixel symbol is centred in both directions and nothing else is
            // drawn.
            const QRect iconRect((width() - iconSize) / 2, (height() - iconSize) / 2, iconSize, iconSize);
            icons::icon(dest_.icon, color, selected_).paint(&p, iconRect);
            return;
        }
        // Wide rail: the symbol sits 14 pixels from the left edge. Its right() is 14 + 22 - 1 =
        // 35, so the label below starts at x = 50.
        const QRect iconRect(14, (height() - iconSize) / 2, iconSize, iconSize);
        icons::icon(dest_.icon, color, selected_).paint(&p, iconRect);
        int right = width() - 12;
        // The quick bill entry shows its F2 shortcut (handled in AppShell::keyPressEvent) at the
        // right edge. The label's right bound then moves left by the hint's width plus 8.
        if (dest_.path == u"/pos") {
            p.setFont(t.font(11, QFont::Medium));
            p.setPen(theme::argb(theme::fixed::grey));
            const QString hint = QStringLiteral("F2");
            const int w = p.fontMetrics().horizontalAdvance(hint);
            p.drawText(QRect(right - w, 0, w, height()), Qt::AlignVCenter | Qt::AlignRight, hint);
            right -= w + 8;
        }
        p.setFont(t.font(14, selected_ ? QFont::Bold : QFont::Medium));
        p.setPen(color);
        const int x = iconRect.right() + 15;
        // The label is elided to the space between x and right, so a long translation never runs
        // into the F2 hint.
        const QString label = p.fontMetrics().elidedText(text(), Qt::ElideRight, right - x);
        p.drawText(QRect(x, 0, right - x, height()), Qt::AlignVCenter | Qt::AlignLeft, label);
    }

private:
    bool wide_;
};

// A bottom-bar entry: the symbol over its label, primary when selected, grey otherwise.
class BottomItem : public NavItem {
public:
    // Expanding, together with the stretch factor of 1 given in BottomBar, splits the row evenly
    // among the four items.
    explicit BottomItem(const NavDest& dest, QWidget* parent = nullptr)
        : NavItem(dest, QStringLiteral("bottom_item"), parent)
    {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const theme::Theme& t = theme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor color = selected_ ? t.scheme.primary : theme::argb(theme::fixed::grey);
        QFont f = t.font(11.5, selected_ ? QFont::Bold : QFont::Medium);
        p.setFont(f);
        const int labelHeight = p.fontMetrics().height();
        const int iconSize = 24;
        // Centres the symbol, a 4-pixel gap and one line of label as a block. For an item 60 high
        // with a 16-pixel label, top = (60 - 24 - 4 - 16) / 2 = 8, and the label starts at y 36.
        const int top = (height() - iconSize - 4 - labelHeight) / 2;
        icons::icon(dest_.icon, color, selected_).paint(&p, QRect((width() - iconSize) / 2, top, iconSize, iconSize));
        p.setPen(color);
        // Leaves 2 pixels on each side and elides with an ellipsis when the label is wider.
        const QString label = p.fontMetrics().elidedText(text(), Qt::ElideRight, width() - 4);
        p.drawText(QRect(0, top + iconSize + 4, width(), labelHeight), Qt::AlignCenter, label);
    }
};

// The bar under the page on narrow windows, with a round notch at its centre for the docked "+".
class BottomBar : public QWidget {
public:
    // Items are created in bottomDestinations() order. AppShell relies on that when it pairs
    // items[i] with dests[i] for clicks and selection.
    BottomBar()
    {
        setObjectName(QStringLiteral("bottom_bar"));
        setFixedHeight(theme::current().metrics.bottomBarHeight);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(4, 6, 4, 4);
        row->setSpacing(0);
        const auto& dests = AppShell::bottomDestinations();
        for (std::size_t i = 0; i < dests.size(); ++i) {
            // Before the third item; with four destinations this splits them two and two around
            // the "+".
            if (i == 2)
                row->addSpacing(plusGap);
            auto* item = new BottomItem(dests[i]);
            items.push_back(item);
            row->addWidget(item, 1);
        }
    }

    // Parallel to AppShell::bottomDestinations(), index for index.
    std::vector<BottomItem*> items;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const theme::Theme& t = theme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The notch is a circle of radius 34 centred on the midpoint of the top edge. Only its
        // lower half cuts into the bar, leaving a 6-pixel ring around the 28-pixel-radius "+".
        const double notch = plusSize / 2.0 + 6;
        QPainterPath bar;
        bar.addRect(QRectF(rect()));
        QPainterPath hole;
        hole.addEllipse(QPointF(width() / 2.0, 0), notch, notch);
        const QPainterPath shape = bar.subtracted(hole);
        p.fillPath(shape, t.nav);
        // A hairline along the top edge and the notch keeps the bar apart from the page on light themes.
        QPainterPath edge;
        edge.moveTo(0, 0.5);
        edge.lineTo(width() / 2.0 - notch, 0.5);
        // Qt angles run counter-clockwise from three o'clock. Starting at 180 and sweeping 180
        // therefore traces the notch's lower half from its left end to its right.
        edge.arcTo(QRectF(width() / 2.0 - notch, -notch, 2 * notch, 2 * notch), 180, 180);
        edge.lineTo(width(), 0.5);
        p.setPen(QPen(t.divider, 1));
        p.drawPath(edge);
    }
};

// The square badge with the rupee sign in the brand colour.
class BizBadge : public QWidget {
public:
    // The badge has a fixed size, and its glyph size is fixed in paintEvent.
    BizBadge()
    {
        setObjectName(QStringLiteral("biz_badge"));
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(box, theme::argb(theme::fixed::brand));
        QFont f = theme::current().font(22, QFont::ExtraBold);
        f.setPixelSize(22); // the badge is a fixed picture: its sign does not follow the text scale
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignCenter, QStringLiteral("\u20B9"));
    }
};

// The rail's header: the badge alone when narrow; when wide, the badge, the business name over "by " and
// the maker's lockup, and an expand symbol, the whole a button to the businesses settings.
class BizHeader : public QAbstractButton {
public:
    // When narrow, only the badge is added and the header is disabled. It then emits no clicks and
    // draws no highlight. name_ stays null, and the tooltip is set only when setName is called
    // later.
    BizHeader(const QString& name, bool wide)
    {
        setObjectName(QStringLiteral("biz_header"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(wide ? 8 : 0, 6, wide ? 6 : 0, 6);
        row->setSpacing(10);
        row->addWidget(new BizBadge, 0, wide ? Qt::AlignVCenter : Qt::AlignCenter);
        setEnabled(wide);
        if (!wide)
            return;
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        auto* column = new QVBoxLayout;
        column->setSpacing(2);
        // A horizontal policy of Ignored keeps a long name from widening the rail; setName elides
        // the name to whatever width the label is given.
        name_ = ui::textLabel(name, theme::Text::titleSmall, QFont::ExtraBold);
        name_->setObjectName(QStringLiteral("biz_name"));
        name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        column->addWidget(name_);
        auto* by = new QHBoxLayout;
        by->setSpacing(0);
        auto* byText = new QLabel(QStringLiteral("by "));
        QFont f = theme::current().font(11.5);
        byText->setFont(f);
        byText->setStyleSheet(QStringLiteral("color: %1;").arg(theme::argb(theme::fixed::grey).name()));
        by->addWidget(byText);
        by->addWidget(new OmbrevaleLogo(11));
        by->addStretch(1);
        column->addLayout(by);
        row->addLayout(column, 1);
        // The unfold symbol marks the header as a way to switch businesses; the click itself is
        // connected in AppShell::buildRail.
        row->addWidget(new ui::IconView(Icon::unfold, 18, theme::argb(theme::fixed::grey)));
        setToolTip(name);
        // Elides once now; the label may not have its final width yet, so resizeEvent elides
        // again.
        setName(name);
    }

    // full_ keeps the untruncated name because the label holds only the elided form. Before layout
    // the label's width can be 0, and the floor of 20 pixels stops elision from working against
    // nothing.
    void setName(const QString& name)
    {
        full_ = name;
        if (name_)
            name_->setText(name_->fontMetrics().elidedText(name, Qt::ElideRight, std::max(20, name_->width())));
        setToolTip(name);
    }
    [[nodiscard]] QString name() const { return full_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Nothing is painted apart from the children unless the header is enabled (wide) and
        // hovered or pressed.
        if (!isEnabled() || !(underMouse() || isDown()))
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath box;
        box.addRoundedRect(QRectF(rect()), 12, 12);
        p.fillPath(box, theme::withAlpha(theme::current().text, isDown() ? 0.08 : 0.04));
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QAbstractButton::resizeEvent(event);
        // Each resize re-elides from the stored full name, so widening the rail brings back
        // characters cut earlier.
        setName(full_);
    }
    // The size hint is taken straight from the row layout set in the constructor.
    [[nodiscard]] QSize sizeHint() const override { return layout()->sizeHint(); }

private:
    QLabel* name_ = nullptr;
    QString full_;
};

// One tile of the quick-actions sheet: the symbol in a tinted rounded box over the label.
class QuickTile : public QAbstractButton {
public:
    QuickTile(Icon icon, const QString& label, QRgb color, QWidget* parent = nullptr)
        : QAbstractButton(parent), icon_(icon), color_(theme::argb(color))
    {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        // The minimum height is fixed from sizeHint so the grid never squeezes the two label
        // lines.
        setMinimumHeight(sizeHint().height());
    }

    [[nodiscard]] QSize sizeHint() const override
    {
        const QFontMetrics fm(theme::current().font(12, QFont::DemiBold));
        // A 4-pixel top offset, the 56-pixel box, an 8-pixel gap and two label lines make up the
        // height. With a 16-pixel line, the 56 + 8 + 32 + 4 gives 100.
        return {76, 56 + 8 + 2 * fm.height() + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const theme::Theme& t = theme::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The hover fill is inset 2 pixels at the sides so neighbouring tiles' fills do not touch.
        if (underMouse() || isDown()) {
            QPainterPath hover;
            hover.addRoundedRect(QRectF(rect()).adjusted(2, 0, -2, 0), 14, 14);
            p.fillPath(hover, theme::withAlpha(t.text, isDown() ? 0.08 : 0.04));
        }
        // The 56-pixel box is centred horizontally, 4 pixels from the top. The 26-pixel icon inset
        // by 15 on each side fills it exactly (15 + 26 + 15 = 56).
        const QRectF box((width() - 56) / 2.0, 4, 56, 56);
        QPainterPath path;
        path.addRoundedRect(box, 16, 16);
        p.fillPath(path, theme::withAlpha(color_, 0.12));
        icons::icon(icon_, color_).paint(&p, QRect(box.x() + 15, box.y() + 15, 26, 26));
        p.setFont(t.font(12, QFont::DemiBold));
        p.setPen(t.text);
        // The label starts 8 pixels below the box and word-wraps within the tile, less 2 pixels on
        // each side.
        p.drawText(QRect(2, static_cast<int>(box.bottom()) + 8, width() - 4, height() - static_cast<int>(box.bottom()) - 8),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text());
    }

private:
    Icon icon_;
    QColor color_;
};

// When translated is false the label is shown exactly as written rather than passed through
// i18n::tr. path is the router address pushed when the tile is chosen.
struct QuickAction {
    const char* label;
    bool translated;
    QRgb color;
    Icon icon;
    const char* path;
};

// List order is grid order: four tiles per row, so the twelve entries fill three rows.
const std::vector<QuickAction>& quickActionList()
{
    using theme::fixed::amber, theme::fixed::green, theme::fixed::red, theme::fixed::teal;
    constexpr QRgb brand = theme::fixed::brand;
    static const std::vector<QuickAction> list{
        {"Quick bill", true, brand, Icon::pointOfSale, "/pos"},
        {"Invoice", false, brand, Icon::receipt, "/doc/new?type=sale"},
        {"Quotation", false, teal, Icon::quote, "/doc/new?type=quotation"},
        {"Purchase", false, amber, Icon::bag, "/doc/new?type=purchase"},
        {"Payment in", true, green, Icon::paymentIn, "/money/payment/new?dir=in"},
        {"Payment out", true, red, Icon::paymentOut, "/money/payment/new?dir=out"},
        {"Expense", true, red, Icon::rupee, "/money/expense/new"},
        {"Add item", true, teal, Icon::addBox, "/items/new"},
        {"Sales return", false, amber, Icon::salesReturn, "/doc/new?type=sale_return"},
        {"Challan", false, teal, Icon::truck, "/doc/new?type=delivery_challan"},
        {"Purchase order", false, amber, Icon::clipboard, "/doc/new?type=purchase_order"},
        {"Add party", true, brand, Icon::personAdd, "/parties/new"},
    };
    return list;
}

} // namespace

// --- AppShell --------------------------------------------------------------------------------------

const std::vector<NavDest>& AppShell::railDestinations()
{
    // Rail order. "/" is matched only exactly by selectedIndex, so it does not claim every path.
    static const std::vector<NavDest> list{
        {QStringLiteral("/"), QStringLiteral("Dashboard"), Icon::dashboard},
        {QStringLiteral("/pos"), QStringLiteral("Quick bill"), Icon::pointOfSale},
        {QStringLiteral("/sales"), QStringLiteral("Sales"), Icon::receipt},
        {QStringLiteral("/purchases"), QStringLiteral("Purchases"), Icon::bag},
        {QStringLiteral("/parties"), QStringLiteral("Parties"), Icon::people},
        {QStringLiteral("/items"), QStringLiteral("Items"), Icon::inventory},
        {QStringLiteral("/money"), QStringLiteral("Money"), Icon::wallet},
        {QStringLiteral("/reports"), QStringLiteral("Reports"), Icon::barChart},
        {QStringLiteral("/gst"), QStringLiteral("GST"), Icon::bank},
        {QStringLiteral("/settings"), QStringLiteral("Settings"), Icon::settings},
    };
    return list;
}

const std::vector<NavDest>& AppShell::bottomDestinations()
{
    // Index 3 ("/more") is the fallback in bottomIndex, so any tab not listed here selects More.
    // The "+" gap falls before index 2.
    static const std::vector<NavDest> list{
        {QStringLiteral("/"), QStringLiteral("Home"), Icon::home},
        {QStringLiteral("/sales"), QStringLiteral("Bills"), Icon::receipt},
        {QStringLiteral("/parties"), QStringLiteral("Parties"), Icon::people},
        {QStringLiteral("/more"), QStringLiteral("More"), Icon::grid},
    };
    return list;
}

// Returns the destination whose path is the longest prefix of path, with "/" counting only on an
// exact match; a tie keeps the earlier entry. For "/money/expense/new" the rail gives 6
// ("/money"); for "/" it gives 0; with no match it returns fallback.
int AppShell::selectedIndex(const std::vector<NavDest>& dests, const QString& path, int fallback)
{
    int best = -1;
    for (int i = 0; i < static_cast<int>(dests.size()); ++i) {
        const QString& p = dests[static_cast<std::size_t>(i)].path;
        const bool matches = p == u"/" ? path == u"/" : path.startsWith(p);
        if (matches && (best < 0 || p.size() > dests[static_cast<std::size_t>(best)].path.size()))
            best = i;
    }
    return best < 0 ? fallback : best;
}

// Nothing matched marks Dashboard (0) in the rail.
int AppShell::railIndex() const { return selectedIndex(railDestinations(), currentPath(), 0); }
// Nothing matched marks More (3) in the bar, e.g. "/items" and "/reports", which are reached from
// the More page.
int AppShell::bottomIndex() const { return selectedIndex(bottomDestinations(), currentPath(), 3); }

// The page stack sits beside the rail. The rail's contents are left to arrange(), which builds
// them only once a tablet width is seen. The "+" is a direct child outside every layout, so
// placePlus positions it by hand.
AppShell::AppShell(const AppContext& ctx, QWidget* parent) : ShellFrame(parent), ctx_(ctx)
{
    setFocusPolicy(Qt::ClickFocus);
    setAttribute(Qt::WA_StyledBackground);
    setProperty("kind", QStringLiteral("page"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    rail_ = new QFrame;
    rail_->setObjectName(QStringLiteral("rail"));
    rail_->setProperty("kind", QStringLiteral("nav"));
    railLayout_ = new QVBoxLayout(rail_);
    middle->addWidget(rail_);
    railDivider_ = ui::vdivider();
    middle->addWidget(railDivider_);
    middle->addWidget(pageStack(), 1);
    column->addLayout(middle, 1);

    auto* bar = new BottomBar;
    bottomBar_ = bar;
    column->addWidget(bar);
    const auto& dests = bottomDestinations();
    // Connects bar items to paths by index; this only works because BottomBar creates its items in
    // bottomDestinations() order.
    for (std::size_t i = 0; i < bar->items.size(); ++i) {
        const QString path = dests[i].path;
        connect(bar->items[i], &QAbstractButton::clicked, this, [this, path] { go(path); });
    }
    plus_ = new QToolButton(this);
    plus_->setObjectName(QStringLiteral("quick_add"));
    ui::markPageActions(plus_);
    plus_->setProperty("kind", QStringLiteral("round"));
    plus_->setToolTip(i18n::tr(QStringLiteral("New")));
    plus_->setCursor(Qt::PointingHandCursor);
    plus_->setFixedSize(plusSize, plusSize);
    plus_->setIconSize(QSize(30, 30));
    // Tabs on the bottom bar use go, which replaces the stack; quick actions push above it.
    ui::setThemedIcon(plus_, Icon::add, theme::Role::white); // floating buttons carry white
    connect(plus_, &QToolButton::clicked, this, [this] { quickActions(); });

    // Both a change of business data and a change of business id rename the rail header.
    connect(&ctx_.state.business(), &BusinessHolder::changed, this, &AppShell::refreshBusiness);
    connect(&ctx_.state.businessId(), &BusinessIdNotifier::changed, this, &AppShell::refreshBusiness);

    // The watch calls arrange whenever the window width changes.
    auto* watch = new ui::WindowWidthWatch(this, [this](int width) { arrange(width); });
    // Built before it is placed: the window it is going into has the width to lay out for.
    QWidget* host = ctx_.router.view()->window();
    // If the router's view has no separate window yet, its window is the view itself, and the
    // watch's own width is used instead.
    arrange(host != ctx_.router.view() ? host->width() : watch->width());
}

// Tablet width shows the rail and hides the bar and the "+"; narrower widths do the reverse. The
// rail is rebuilt only on first use or when the wide/narrow mode it was built for no longer
// matches. Focus is handed to the page only in the rail layout.
void AppShell::arrange(int windowWidth)
{
    tablet_ = ui::isTabletWidth(windowWidth);
    wide_ = ui::isWideWidth(windowWidth);
    rail_->setVisible(tablet_);
    railDivider_->setVisible(tablet_);
    bottomBar_->setVisible(!tablet_);
    plus_->setVisible(!tablet_);
    if (tablet_ && (!railBuilt_ || railBuiltWide_ != wide_))
        buildRail();
    placePlus();
    refreshSelection();
    if (tablet_)
        takeFocus();
}

// Every widget in the rail layout, including the header and the scroll area with its items, is
// deleted and built again for the current mode.
void AppShell::buildRail()
{
    railBuilt_ = true;
    railBuiltWide_ = wide_;
    const theme::Metrics& m = theme::current().metrics;
    // railItems_ is cleared before the widgets go, so refreshSelection never reaches a deleted
    // item.
    railItems_.clear();
    // Spacer items have no widget; deleting a null pointer does nothing, and the layout item
    // itself is freed either way.
    while (QLayoutItem* item = railLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    rail_->setFixedWidth(wide_ ? m.railWide : m.railNarrow);
    railLayout_->setContentsMargins(12, 14, 12, 10);
    railLayout_->setSpacing(0);

    auto* header = new BizHeader(businessName(ctx_.state), wide_);
    bizHeader_ = header;
    // Pushing keeps the current tab beneath the businesses settings, so going back returns here. A
    // narrow header is disabled and never emits this signal.
    connect(header, &QAbstractButton::clicked, this, [this] { push(QStringLiteral("/settings/businesses")); });
    railLayout_->addWidget(header);
    railLayout_->addSpacing(14);

    if (wide_) {
        auto* newBill = ui::filledButton(i18n::tr(QStringLiteral("New bill")), Icon::add);
        newBill->setObjectName(QStringLiteral("new_bill"));
        newBill->setFixedHeight(46);
        connect(newBill, &QPushButton::clicked, this, [this] { push(QStringLiteral("/doc/new?type=sale")); });
        railLayout_->addWidget(newBill);
    } else {
        auto* newBill = new QToolButton;
        newBill->setObjectName(QStringLiteral("new_bill"));
        newBill->setProperty("kind", QStringLiteral("round"));
        newBill->setToolTip(i18n::tr(QStringLiteral("New bill")));
        newBill->setCursor(Qt::PointingHandCursor);
        newBill->setFixedSize(48, 48);
        // A radius of half the 48-pixel size makes the button a circle.
        newBill->setStyleSheet(QStringLiteral("border-radius: 24px;"));
        newBill->setIconSize(QSize(26, 26));
        ui::setThemedIcon(newBill, Icon::add, theme::Role::onPrimary);
        connect(newBill, &QToolButton::clicked, this, [this] { push(QStringLiteral("/doc/new?type=sale")); });
        railLayout_->addWidget(newBill, 0, Qt::AlignHCenter);
    }
    railLayout_->addSpacing(12);

    // The destination list scrolls when the window is too short for all ten entries. The header,
    // New bill button and footer stay fixed.
    auto* scroll = new QScrollArea;

    ui::keepFocusInView(scroll);
    scroll->setObjectName(QStringLiteral("rail_scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget;
    list->setProperty("kind", QStringLiteral("transparent"));
    auto* items = new QVBoxLayout(list);
    items->setContentsMargins(0, 0, 0, 0);
    items->setSpacing(2);
    for (const NavDest& dest : railDestinations()) {
        auto* item = new RailItem(dest, wide_);
        railItems_ << item;
        const QString path = dest.path;
        // Every other rail entry uses go, so switching tabs replaces the whole stack.
        connect(item, &QAbstractButton::clicked, this, [this, path] {
            // The counter opens above the shell, so that closing it comes back to the tab.
            if (path == u"/pos")
                push(path);
            else
                go(path);
        });
        items->addWidget(item);
    }
    items->addStretch(1);
    scroll->setWidget(list);
    railLayout_->addWidget(scroll, 1);

    // The wide rail ends with the full maker line; the narrow one ends with just the mark, with
    // its text as a tooltip.
    if (wide_) {
        railLayout_->addWidget(new ByOmbrevale({.size = 13, .white = false, .centred = true, .withProductName = true,
                                                .urls = ctx_.services.urls.get()}));
    } else {
        auto* mark = new OmbrevaleMark(22);
        mark->setToolTip(QStringLiteral("Kestrune by Ombrevale"));
        railLayout_->addWidget(mark, 0, Qt::AlignHCenter);
        railLayout_->addSpacing(4);
    }
}

// Called with each new tab path. The base class records it first, since railIndex and bottomIndex
// read currentPath(). Focus is then moved into the new page even when the rail held it.
void AppShell::setLocation(const QString& path)
{
    ShellFrame::setLocation(path);
    refreshSelection();
    takeFocus(true);
}

// The casts hold because buildRail fills railItems_ only with RailItems, and the constructor makes
// bottomBar_ a BottomBar. Before the rail is built the list is empty and only the bar is updated.
void AppShell::refreshSelection()
{
    const int rail = railIndex();
    for (int i = 0; i < railItems_.size(); ++i)
        static_cast<RailItem*>(railItems_[i])->setSelected(i == rail);
    const int bottom = bottomIndex();
    const auto& items = static_cast<BottomBar*>(bottomBar_)->items;
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i]->setSelected(static_cast<int>(i) == bottom);
}

void AppShell::refreshBusiness()
{
    if (bizHeader_)
        static_cast<BizHeader*>(bizHeader_)->setName(businessName(ctx_.state));
}

void AppShell::takeFocus(bool intoPage)
{
    // A page's own control keeps the focus it has. Otherwise the page takes it: its search, else its
    // first control (first card, first tab) so that keys go straight into the page and Shift+Tab leads back
    // to the menu; the shell itself when the page has none, so that its keys still reach it. Once the
    // page is laid out: a page builds part of itself after it is first shown.
    QPointer<AppShell> self(this);
    // The check runs on the next event loop turn. The QPointer lets it give up if the shell was
    // destroyed, or is hidden, by then.
    QTimer::singleShot(0, this, [self, intoPage] {
        if (!self || !self->isVisible())
            return;
        QWidget* page = self->pageStack()->currentWidget();
        QWidget* focus = QApplication::focusWidget();
        // Focus in another window, such as a dialog, is left alone.
        if (focus && focus->window() != self->window())
            return;
        // With intoPage, only focus inside the current page is kept, so a rail item that was
        // clicked gives way to the new page. Otherwise anything inside the shell keeps it.
        if (focus && (intoPage ? page && page->isAncestorOf(focus) : self->isAncestorOf(focus)))
            return;
        // An overlay over the shell, such as the quick-actions sheet, keeps the keyboard.
        if (ui::topOverlay(self))
            return;
        // A list's search first, where typing finds what the owner came for; else the first control.
        if (page && (ui::focusFirstTextField(page) || ui::focusFirstField(page)))
            return;
        // The shell takes focus only when it does not already contain it, so its keyPressEvent
        // still sees F2 and the other shortcuts.
        if (!focus || !self->isAncestorOf(focus))
            self->setFocus(Qt::OtherFocusReason);
    });
}

void AppShell::placePlus()
{
    // The "+" sits with its centre on the bar's top edge, in the notch.
    plus_->move((width() - plusSize) / 2, height() - bottomBar_->height() - plusSize / 2);
    plus_->raise();
}

void AppShell::showEvent(QShowEvent* event)
{
    // The size may have changed while the shell was hidden, so the "+" is placed again when it is
    // shown.
    ShellFrame::showEvent(event);
    placePlus();
    if (tablet_)
        takeFocus();
}

void AppShell::resizeEvent(QResizeEvent* event)
{
    ShellFrame::resizeEvent(event);
    placePlus();
}

void AppShell::keyPressEvent(QKeyEvent* event)
{
    // Ctrl stands for Cmd here as on every desktop Qt runs on; key repeats act like presses.
    if (tablet_) {
        // Only the four main modifiers are compared, so flags such as the keypad one do not block
        // a shortcut.
        const Qt::KeyboardModifiers mods = event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
        // F2 opens the counter above the current tab, as the rail's quick bill entry does. The
        // shortcuts apply only in the rail layout.
        if (event->key() == Qt::Key_F2 && mods == Qt::NoModifier) {
            push(QStringLiteral("/pos"));
            return;
        }
        if (event->key() == Qt::Key_N && mods == Qt::ControlModifier) {
            push(QStringLiteral("/doc/new?type=sale"));
            return;
        }
        // Ctrl+Shift+P for a purchase; the extra Shift keeps it apart from any plain Ctrl+P.
        if (event->key() == Qt::Key_P && mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
            push(QStringLiteral("/doc/new?type=purchase"));
            return;
        }
    }
    // Keys not handled here go to the base frame.
    ShellFrame::keyPressEvent(event);
}

// The router call runs inside ui::guard with a "Something went wrong" message; Router::go throws
// when a page fails to build.
void AppShell::go(const QString& path)
{
    ui::guard(this, i18n::tr(QStringLiteral("Something went wrong")), [this, path] { ctx_.router.go(path); });
}

void AppShell::push(const QString& path)
{
    ui::guard(this, i18n::tr(QStringLiteral("Something went wrong")), [this, path] { ctx_.router.push(path); });
}

// Tiles fill a four-column grid, e.g. index 5 at row 1, column 1. A tile finishes the sheet with
// its path, and only a valid value passed to finished is pushed. The sheet is returned so the
// caller can reach it.
ui::Overlay* AppShell::quickActions()
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("quick_actions"));
    auto* grid = new QGridLayout(content);
    grid->setContentsMargins(16, 8, 16, 24);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(14);
    auto* sheet = new ui::Overlay(this, content, {.placement = ui::Overlay::Placement::sheet, .maxWidth = 640});
    sheet->setObjectName(QStringLiteral("quick_actions_sheet"));
    int index = 0;
    for (const QuickAction& a : quickActionList()) {
        const QString label = a.translated ? i18n::tr(QString::fromLatin1(a.label)) : QString::fromLatin1(a.label);
        auto* tile = new QuickTile(a.icon, label, a.color);
        const QString path = QString::fromLatin1(a.path);
        tile->setObjectName(QStringLiteral("quick_tile") + path);
        // The sheet is the context object, so a tile's click stops reaching it once the sheet is
        // gone.
        connect(tile, &QAbstractButton::clicked, sheet, [sheet, path] { sheet->finish(path); });
        grid->addWidget(tile, index / 4, index % 4);
        ++index;
    }
    connect(sheet, &ui::Overlay::finished, this, [this](const QVariant& path) {
        if (path.isValid())
            push(path.toString());
    });
    sheet->open();
    return sheet;
}

// --- MoreScreen ------------------------------------------------------------------------------------

namespace {

// A tappable row of the "More" page with a hover highlight; its content is laid out by its maker.
class TapRow : public QAbstractButton {
public:
    // The caller lays out the row's content; the row only supplies the label for accessibility,
    // the fixed height and the hover fill.
    explicit TapRow(const QString& label, int height)
    {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setFixedHeight(height);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Paints only the hover or press fill; at rest the row is transparent.
        if (!underMouse() && !isDown())
            return;
        QPainter p(this);
        p.fillRect(rect(), theme::withAlpha(theme::current().text, isDown() ? 0.08 : 0.04));
    }
};

// A destination row: a symbol in the primary colour, the label and a chevron.
TapRow* moreEntry(Icon icon, const QString& label)
{
    // Every destination row is 56 high, with the label taking the stretch between the two symbols.
    auto* entry = new TapRow(label, 56);
    const int inset = theme::current().metrics.listTileInset;
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(inset, 0, inset, 0);
    row->setSpacing(16);
    row->addWidget(new ui::IconView(icon, 24, theme::Role::primary));
    row->addWidget(ui::textLabel(label, theme::Text::bodyLarge), 1);
    row->addWidget(new ui::IconView(Icon::chevronRight, 20, theme::Role::muted));
    return entry;
}

// The business tile's round avatar with a shop symbol.
class ShopAvatar : public QWidget {
public:
    ShopAvatar() { setFixedSize(44, 44); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const theme::Theme& t = theme::current();
        p.setPen(Qt::NoPen);
        p.setBrush(t.scheme.primaryContainer);
        // The circle fills the 44-pixel square; the 24-pixel symbol at 10 pixels in sits centred
        // (10 + 24 + 10).
        p.drawEllipse(rect());
        icons::icon(Icon::store, t.scheme.onPrimaryContainer).paint(&p, QRect(10, 10, 24, 24));
    }
};

} // namespace

// A business tile leads the page, followed by a fixed list of destinations and a footer. The
// tile's texts start empty and are filled by refreshBusiness.
MoreScreen::MoreScreen(const AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("more_screen"));
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The business: name and GSTIN (or phone); a tap switches or adds businesses.
    auto* tile = new TapRow(QString(), 72);
    tile->setObjectName(QStringLiteral("more_business"));
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(16, 0, 16, 0);
    row->setSpacing(16);
    row->addWidget(new ShopAvatar);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    name_ = ui::textLabel(QString(), theme::Text::titleMedium, QFont::Bold);
    name_->setObjectName(QStringLiteral("more_business_name"));
    detail_ = ui::label(QString(), "muted");
    detail_->setObjectName(QStringLiteral("more_business_detail"));
    names->addStretch(1);
    names->addWidget(name_);
    names->addWidget(detail_);
    names->addStretch(1);
    row->addLayout(names, 1);
    row->addWidget(new ui::IconView(Icon::swap, 22, theme::Role::muted));
    connect(tile, &QAbstractButton::clicked, this, [this] {
        ui::guard(this, i18n::tr(QStringLiteral("Something went wrong")),
                  [this] { ctx_.router.push(QStringLiteral("/settings/businesses")); });
    });
    column->addWidget(tile);
    column->addWidget(ui::divider());

    // push chooses between opening the page above the More tab and replacing the stack; only the
    // quick bill entry pushes, as it does in the rail.
    struct Entry {
        Icon icon;
        const char* label;
        const char* path;
        bool push;
    };
    const Entry entries[] = {
        {Icon::pointOfSale, "Quick bill", "/pos", true}, {Icon::bag, "Purchases", "/purchases", false},
        {Icon::inventory, "Items", "/items", false},     {Icon::wallet, "Money", "/money", false},
        {Icon::barChart, "Reports", "/reports", false},  {Icon::bank, "GST", "/gst", false},
        {Icon::settings, "Settings", "/settings", false},
    };
    for (const Entry& e : entries) {
        auto* entry = moreEntry(e.icon, i18n::tr(QString::fromLatin1(e.label)));
        const QString path = QString::fromLatin1(e.path);
        entry->setObjectName(QStringLiteral("more_entry") + path);
        // path and push are captured by value because the lambda runs long after the loop's Entry
        // is gone.
        connect(entry, &QAbstractButton::clicked, this, [this, path, push = e.push] {
            ui::guard(this, i18n::tr(QStringLiteral("Something went wrong")), [this, path, push] {
                if (push)
                    ctx_.router.push(path);
                else
                    ctx_.router.go(path);
            });
        });
        column->addWidget(entry);
    }
    column->addWidget(new OmbrevaleFooter(ctx_.services.urls.get()));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new AppPage(i18n::tr(QStringLiteral("More")), body, {.maxWidth = 1100, .padded = false}));
    // Filled once before the connection, so the first business is shown without waiting for a
    // change signal.
    refreshBusiness();
    connect(&ctx_.state.business(), &BusinessHolder::changed, this, &MoreScreen::refreshBusiness);
}

// The detail is the GSTIN when there is one, else the phone, else empty. An empty detail is
// hidden, so the stretches centre the name on its own.
void MoreScreen::refreshBusiness()
{
    const auto biz = ctx_.state.business().value();
    name_->setText(biz ? biz->name : QString());
    QString detail;
    if (biz)
        detail = biz->gstin ? *biz->gstin : biz->phone.value_or(QString());
    detail_->setText(detail);
    detail_->setVisible(!detail.isEmpty());
}

namespace shell {

ShellBuilder appShellBuilder()
{
    // Each call makes a new frame, owned by whoever receives it.
    return [](const AppContext& ctx) -> ShellFrame* { return new AppShell(ctx); };
}

PageBuilder moreScreenBuilder()
{
    // The route match is ignored: the More page takes no parameters from its address.
    return [](const AppContext& ctx, const RouteMatch&) -> QWidget* { return new MoreScreen(ctx); };
}

} // namespace shell
