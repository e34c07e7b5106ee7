/*
 * Builds the counter's strip of bill chips, its grid of item tiles and the pane that holds search,
 * category chips, the grid and an empty state. TabStrip and ItemTileModel keep no bill state of
 * their own: they read PosController when they fill or paint. User gestures leave through Actions
 * callbacks, each checked for being set before it runs. Held chips and tiles tell a tap from a
 * long press with a single-shot longPressMs timer: a release while the timer is still pending is a
 * tap, and its timeout is the long press. The fill methods reuse existing chips and rebuild only
 * what changed.
 */
#include "features/pos/pos_tiles.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "features/pos/pos_panes.h"
#include "ui/controls/buttons.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/searchbox.h"
#include "ui/tablekeys.h"
#include "ui/focus.h"
#include "ui/theme.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QStackedWidget>
#include <QTextLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace pos {

namespace {

// Translates a UTF-8 literal through the app's i18n, so call sites can pass plain C strings.
QString say(const char* text)
{
    return i18n::tr(QString::fromUtf8(text));
}

// Gives #AARRGGBB, so style sheets keep the alpha of translucent theme colours.
QString css(const QColor& color)
{
    return color.name(QColor::HexArgb);
}

// Shared by the held chips and the item grid, so a long press takes the same time on both.
constexpr int longPressMs = 500;
constexpr int tileHeight = 104;
constexpr int tileGap = 8;
// The widest a chip's text gets before it is cut short with an ellipsis (the full label is its tooltip).
constexpr int chipTextMax = 220;

// Sets a chip's text, cut short past chipTextMax, and returns the width it needs. Style sheets give
// chips their heights, which also pins their minimum width; the chip's own style sheet must therefore
// carry this width as min-width, or the strip squeezes the text away instead of scrolling.
int setChipText(QAbstractButton* button, const QString& full, const QFont& font)
{
    const QFontMetrics fm(font);
    // The text is elided to chipTextMax pixels; callers compare button->text() with the full label
    // to decide whether a tooltip is needed.
    const QString text = fm.elidedText(full, Qt::ElideRight, chipTextMax);
    button->setFont(font);
    button->setText(text);
    return fm.horizontalAdvance(text) + 2;
}

} // namespace

// Draws a ring with two bars on a double-size pixmap at device pixel ratio 2, so the icon stays
// sharp on dense screens. At size 18 the bars are 1.98 wide and 6.84 tall, with the left bar
// starting at x 6.66 and the right bar ending at 11.34.
QIcon pauseIcon(int size, const QColor& color)
{
    QPixmap pm(size * 2, size * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, size / 11.0));
    p.drawEllipse(QRectF(1.5, 1.5, size - 3, size - 3));
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    const double bar = size * 0.11;
    const double h = size * 0.38;
    p.drawRect(QRectF(size * 0.37, (size - h) / 2, bar, h));
    p.drawRect(QRectF(size * 0.63 - bar, (size - h) / 2, bar, h));
    return QIcon(pm);
}

// ---------------------------------------------------------------------------------------------
// Tab strip

TabStrip::TabStrip(PosController& controller, Actions actions, QWidget* parent)
    : QWidget(parent), controller_(controller), actions_(std::move(actions))
{
    setObjectName(QStringLiteral("pos_tabs"));
    setFixedHeight(48);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    content->setProperty("kind", QStringLiteral("transparent"));
    row_ = new QHBoxLayout(content);
    row_->setContentsMargins(12, 6, 12, 6);
    row_->setSpacing(8);
    divider_ = ui::vdivider();
    divider_->setFixedHeight(24);
    // The row is laid out as cart chips, then the divider, then held chips, then a stretch. Cart
    // chips are inserted at their own index before the divider, and held chips go just before the
    // stretch.
    row_->addWidget(divider_);
    row_->addStretch(1);
    // Chips keep their width; when they do not fit, the strip scrolls sideways (wheel or finger) and
    // always brings the current bill into view.
    scroll_ = new QScrollArea;
    ui::keepFocusInView(scroll_);
    scroll_->setObjectName(QStringLiteral("pos_tabs_scroll"));
    scroll_->setWidget(content);
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    // The filter turns plain wheel turns into sideways scrolling, because both scroll bars are
    // off.
    scroll_->viewport()->installEventFilter(this);
    // Touch drags scroll the strip with kinetic scrolling.
    QScroller::grabGesture(scroll_->viewport(), QScroller::TouchGesture);
    outer->addWidget(scroll_);
}

QSize TabStrip::sizeHint() const
{
    return {400, 48};
}

void TabStrip::fill(const Rows& held)
{
    const theme::Theme& t = theme::current();
    // Kept so a held chip's "index" property can be mapped back to its row when it is pressed or
    // long-pressed.
    held_ = held;
    // Open bills: one chip each, kept and re-filled.
    while (cartChips_.size() < controller_.count()) {
        const int index = int(cartChips_.size());
        auto* chip = new QFrame;
        chip->setObjectName(QStringLiteral("pos_tab_%1").arg(index));
        chip->setFixedHeight(34);
        auto* inChip = new QHBoxLayout(chip);
        inChip->setContentsMargins(2, 0, 4, 0);
        inChip->setSpacing(0);
        auto* label = new QPushButton;
        label->setObjectName(QStringLiteral("label"));
        label->setCursor(Qt::PointingHandCursor);
        label->setFocusPolicy(Qt::NoFocus);
        connect(label, &QPushButton::clicked, this, [this, index] { if (actions_.select) actions_.select(index); });
        auto* close = new QToolButton;
        close->setObjectName(QStringLiteral("close"));
        close->setToolTip(say("Close bill"));
        close->setFixedSize(24, 24);
        close->setIconSize(QSize(14, 14));
        close->setCursor(Qt::PointingHandCursor);
        close->setFocusPolicy(Qt::NoFocus);
        connect(close, &QToolButton::clicked, this, [this, index] { if (actions_.close) actions_.close(index); });
        inChip->addWidget(label);
        inChip->addWidget(close);
        row_->insertWidget(index, chip);
        cartChips_ << chip;
    }
    while (cartChips_.size() > controller_.count())
        delete cartChips_.takeLast();
    // Every chip is restyled on each fill, because the current bill, the labels and the theme can
    // all have changed.
    for (int i = 0; i < cartChips_.size(); ++i) {
        QWidget* chip = cartChips_[i];
        const bool current = i == controller_.current();
        auto* label = chip->findChild<QPushButton*>(QStringLiteral("label"));
        auto* close = chip->findChild<QToolButton*>(QStringLiteral("close"));
        const QString full = display::cartTabLabel(controller_.cartAt(i));
        const int textWidth = setChipText(label, full, t.font(13, current ? QFont::Bold : QFont::Medium));
        // The tooltip is set only when the label was elided.
        label->setToolTip(label->text() == full ? QString() : full);
        const QColor ink = current ? t.scheme.primary : t.text;
        // min-width carries the width from setChipText, as that function requires, so the chip
        // keeps its whole text and the strip scrolls.
        label->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; padding: 0 6px 0 10px; "
                                            "min-height: 30px; max-height: 30px; min-width: %2px; color: %1; }")
                                 .arg(css(ink)).arg(textWidth));
        // The close button's visibility is decided per chip by display::tabClosable on every fill.
        close->setVisible(display::tabClosable(controller_, i));
        close->setIcon(icons::icon(Icon::close, ink));
        close->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; border-radius: 12px; } "
                                            "QToolButton:hover { background: %1; }")
                                 .arg(css(theme::withAlpha(t.text, 0.08))));
        chip->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 17px; }")
                                .arg(chip->objectName(), css(current ? theme::withAlpha(t.scheme.primary, 0.12) : t.card),
                                     css(current ? t.scheme.primary : t.inputBorder)));
        chip->setProperty("selected", current);
    }

    // Held bills not open in a bill.
    while (heldChips_.size() < held_.size()) {
        const int index = int(heldChips_.size());
        auto* chip = new QPushButton;
        chip->setObjectName(QStringLiteral("pos_held_%1").arg(index));
        // The index is stored on the chip because the event filter and the timer find their row
        // through it.
        chip->setProperty("index", index);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setFocusPolicy(Qt::NoFocus);
        chip->setIconSize(QSize(18, 18));
        chip->installEventFilter(this);
        auto* timer = new QTimer(chip);
        timer->setObjectName(QStringLiteral("hold_timer"));
        timer->setSingleShot(true);
        timer->setInterval(longPressMs);
        // On timeout the chip is marked long-pressed and its pressed look is cleared, and the bill
        // is offered for deletion. The index is checked against held_ because the list can shrink
        // while the chip still exists.
        connect(timer, &QTimer::timeout, this, [this, chip] {
            chip->setProperty("longPressed", true);
            chip->setDown(false);
            const int i = chip->property("index").toInt();
            if (i < held_.size() && actions_.dropHeld)
                actions_.dropHeld(held_[i]);
        });
        row_->insertWidget(row_->count() - 1, chip);
        heldChips_ << chip;
    }
    while (heldChips_.size() > held_.size())
        delete heldChips_.takeLast();
    // The divider shows only when there are held chips to separate from the open bills.
    divider_->setVisible(!held_.isEmpty());
    // Falls back to the secondary colours when the scheme sets no tertiary ones.
    const QColor accent = t.scheme.tertiary.isValid() ? t.scheme.tertiary : t.scheme.secondary;
    const QColor accentBack = t.scheme.tertiaryContainer.isValid() ? t.scheme.tertiaryContainer : t.scheme.secondaryContainer;
    for (int i = 0; i < heldChips_.size(); ++i) {
        QPushButton* chip = heldChips_[i];
        chip->setIcon(pauseIcon(18, accent));
        const QString full = display::heldChipLabel(held_[i]);
        // The text, the icon, and the gap the style puts between them with some air.
        const int contentWidth = setChipText(chip, full, t.font(13, QFont::Medium)) + 18 + 14;
        const QString hint = say("Resume held bill (long-press to delete)");
        // The resume hint is always shown; an elided label puts the full text on the line above
        // it.
        chip->setToolTip(chip->text() == full ? hint : full + QLatin1Char('\n') + hint);
        chip->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: 1px solid %2; border-radius: 17px; color: %3; "
                                           "padding: 0 14px 0 8px; min-height: 32px; max-height: 32px; min-width: %4px; }")
                                .arg(css(theme::withAlpha(accentBack, 0.5)), css(t.inputBorder), css(t.text))
                                .arg(contentWidth));
    }

    // Once the strip has laid out its chips, the current bill's chip is scrolled into view.
    QMetaObject::invokeMethod(this, [this] {
        const int current = controller_.current();
        if (current >= 0 && current < cartChips_.size())
            scroll_->ensureWidgetVisible(cartChips_[current], 12, 0);
    }, Qt::QueuedConnection);
}

bool TabStrip::eventFilter(QObject* watched, QEvent* event)
{
    // A plain mouse wheel scrolls the strip sideways.
    if (watched == scroll_->viewport() && event->type() == QEvent::Wheel) {
        auto* we = static_cast<QWheelEvent*>(event);
        const QPoint delta = we->angleDelta();
        QScrollBar* bar = scroll_->horizontalScrollBar();
        // Prefers a horizontal delta and otherwise uses the vertical one. Subtracting it moves the
        // strip right when the wheel turns down: angleDelta y of -120 raises the bar by 120.
        bar->setValue(bar->value() - (delta.x() != 0 ? delta.x() : delta.y()));
        return true;
    }
    auto* chip = qobject_cast<QPushButton*>(watched);
    // Only held chips are handled here; every other watched object gets the default filtering.
    if (!chip || !heldChips_.contains(chip))
        return QWidget::eventFilter(watched, event);
    auto* timer = chip->findChild<QTimer*>(QStringLiteral("hold_timer"));
    const int index = chip->property("index").toInt();
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton) {
            chip->setProperty("longPressed", false);
            // A left press clears any earlier long-press mark and starts the hold timer.
            timer->start();
        }
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() != Qt::LeftButton)
            break;
        const bool wasLong = chip->property("longPressed").toBool();
        const bool pending = timer->isActive();
        timer->stop();
        chip->setDown(false);
        // Resumes only on a short press: no long press fired, the timer was still pending, and the
        // release landed on the chip. Returning true stops QPushButton from emitting clicked,
        // which is why the pressed look is cleared by hand just above.
        if (!wasLong && pending && chip->rect().contains(me->position().toPoint()) && index < held_.size()
            && actions_.resume) {
            const Row row = held_[index];
            actions_.resume(row);
        }
        return true;
    }
    // A right click or context-menu key deletes at once, the same as a long press, and stops the
    // timer so the timeout cannot fire a second time.
    case QEvent::ContextMenu:
        timer->stop();
        if (index < held_.size() && actions_.dropHeld) {
            const Row row = held_[index];
            actions_.dropHeld(row);
        }
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Item tiles

ItemTileModel::ItemTileModel(const PosController& controller, QObject* parent)
    : QAbstractListModel(parent), controller_(controller)
{
}

void ItemTileModel::setItems(const QList<Item>& items)
{
    // The same items again (a write elsewhere changed their stock or prices): their tiles repaint in
    // place, so the grid keeps its scroll position.
    bool same = items.size() == items_.size();
    // Ids are compared in order. Three items with the same ids and new prices repaint in place;
    // the same ids in a different order reset the model, and the grid's scroll position with it.
    for (qsizetype i = 0; same && i < items.size(); ++i)
        same = items[i].id == items_[i].id;
    if (same) {
        items_ = items;
        cartChanged();
        return;
    }
    beginResetModel();
    items_ = items;
    endResetModel();
}

void ItemTileModel::cartChanged()
{
    // Every tile is repainted, because each tile's badge, price and border come from the cart.
    if (!items_.isEmpty())
        Q_EMIT dataChanged(index(0), index(int(items_.size()) - 1));
}

int ItemTileModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : int(items_.size());
}

QVariant ItemTileModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= items_.size())
        return {};
    const Item& item = items_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return item.name;
    case Qt::ToolTipRole:
        return item.name;
    case priceRole:
        // The price shown is the controller's unit price for a quantity of one.
        return controller_.unitPrice(item, 1);
    case inCartRole:
        // Read from the cart on every call; cartChanged only has to emit dataChanged for the
        // badges to update.
        return controller_.cart().qtyInCart(item.id);
    case itemRole:
        return item.id;
    default:
        return {};
    }
}

QSize ItemTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return size_;
}

void ItemTileDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Paints only for an ItemTileModel, because it needs itemAt for the whole item.
    const auto* model = qobject_cast<const ItemTileModel*>(index.model());
    if (!model)
        return;
    const theme::Theme& t = theme::current();
    const Item& item = model->itemAt(index.row());
    const double inCart = index.data(ItemTileModel::inCartRole).toDouble();
    const double price = index.data(ItemTileModel::priceRole).toDouble();
    const display::TileLook look = display::tileLook(item, inCart);

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // Each tile is inset by half the gap on every side, so two neighbours show the full 8 px
    // between them.
    const QRectF r = QRectF(option.rect).adjusted(tileGap / 2.0, tileGap / 2.0, -tileGap / 2.0, -tileGap / 2.0);
    const QColor red = theme::argb(theme::fixed::red);
    const QColor amber = theme::argb(theme::fixed::amber);
    QColor back = t.card;
    QColor border = t.divider;
    // Out of stock tints the tile red and low stock tints it amber. Being in the bill then
    // replaces the border with a thicker primary one but keeps the stock tint.
    if (look.stock == display::TileStock::out) {
        back = theme::withAlpha(red, 0.07);
        border = theme::withAlpha(red, 0.35);
    } else if (look.stock == display::TileStock::low) {
        back = theme::withAlpha(amber, 0.07);
        border = theme::withAlpha(amber, 0.35);
    }
    double borderWidth = 1;
    if (look.inCart) {
        border = t.scheme.primary;
        borderWidth = 1.6;
    }
    QPainterPath path;
    // The path is inset by half the pen width, so the stroke stays inside the tile's rectangle.
    path.addRoundedRect(r.adjusted(borderWidth / 2, borderWidth / 2, -borderWidth / 2, -borderWidth / 2), 14, 14);
    // The card colour goes down first, so translucent tints and the hover wash blend over the card
    // and not over the grid's background.
    p->fillPath(path, t.card);
    if (back != t.card)
        p->fillPath(path, back);
    if (option.state & QStyle::State_MouseOver)
        p->fillPath(path, theme::withAlpha(t.text, 0.04));
    p->setPen(QPen(border, borderWidth));
    p->drawPath(path);

    const QRectF inner = r.adjusted(12, 10, -12, -10);
    // The badge of the quantity already in the bill.
    double nameRight = inner.right();
    if (look.inCart) {
        const QFont badgeFont = t.font(12, QFont::Bold);
        const QString q = calc::qtyStr(inCart);
        // The badge is at least 22 wide, a circle, and otherwise the text width plus 12.
        const double w = std::max(22.0, QFontMetricsF(badgeFont).horizontalAdvance(q) + 12);
        const QRectF badge(inner.right() - w, inner.top(), w, 22);
        QPainterPath bp;
        bp.addRoundedRect(badge, 11, 11);
        p->fillPath(bp, t.scheme.primary);
        p->setFont(badgeFont);
        p->setPen(t.scheme.onPrimary);
        p->drawText(badge, Qt::AlignCenter, q);
        nameRight = badge.left() - 6;
    }
    // The name, at most two lines.
    const QFont nameFont = t.font(13.5, QFont::DemiBold);
    p->setFont(nameFont);
    p->setPen(t.text);
    const QFontMetricsF fm(nameFont);
    // The name box is two lines tall and at least 10 wide even when the badge leaves little room.
    const QRectF nameRect(inner.left(), inner.top(), std::max(10.0, nameRight - inner.left()), fm.lineSpacing() * 2 + 1);
    {
        // Lays out at most two lines at the box width. When text remains after the second line,
        // that line is replaced by the rest of the name elided to one line, so nothing is cut
        // without an ellipsis.
        QTextLayout layout(item.name, nameFont);
        layout.beginLayout();
        QStringList lines;
        int start = 0;
        for (int n = 0; n < 2; ++n) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(nameRect.width());
            QString text = item.name.mid(line.textStart(), line.textLength());
            start = line.textStart() + line.textLength();
            if (n == 1 && start < item.name.size())
                text = fm.elidedText(item.name.mid(line.textStart()), Qt::ElideRight, nameRect.width());
            lines << text.trimmed();
        }
        layout.endLayout();
        for (int n = 0; n < lines.size(); ++n)
            p->drawText(QRectF(nameRect.left(), nameRect.top() + n * fm.lineSpacing(), nameRect.width(), fm.lineSpacing()),
                        Qt::AlignLeft | Qt::AlignVCenter, lines[n]);
    }
    // Stock at the bottom right, the price at the bottom left, shrunk to fit.
    double stockLeft = inner.right();
    const QString stock = look.stockText(item.unit);
    // With no stock text the price gets the whole width of the tile.
    if (!stock.isEmpty()) {
        const bool alert = look.stock == display::TileStock::out || look.stock == display::TileStock::low;
        const QFont sf = t.font(11.5, alert ? QFont::Bold : QFont::Normal);
        p->setFont(sf);
        p->setPen(look.stock == display::TileStock::out ? red : look.stock == display::TileStock::low ? amber : t.textMuted);
        const double w = QFontMetricsF(sf).horizontalAdvance(stock);
        const QRectF sr(inner.right() - w, inner.bottom() - 22, w, 22);
        p->drawText(sr, Qt::AlignRight | Qt::AlignVCenter, stock);
        stockLeft = sr.left() - 8;
    }
    QFont pf = t.font(16, QFont::ExtraBold);
    const QString priceText = calc::inr(price);
    const double room = std::max(20.0, stockLeft - inner.left());
    // Shrinks the price in up to eight steps of 10% until it fits. A font set in pixels stops at 9
    // px and one set in points stops at 7 pt: 16 pt after eight steps would be about 6.9 and so
    // stays at 7.
    for (int i = 0; i < 8 && QFontMetricsF(pf).horizontalAdvance(priceText) > room; ++i) {
        if (pf.pixelSize() > 0)
            pf.setPixelSize(std::max(9, int(pf.pixelSize() * 0.9)));
        else
            pf.setPointSizeF(std::max(7.0, pf.pointSizeF() * 0.9));
    }
    p->setFont(pf);
    p->setPen(t.text);
    p->drawText(QRectF(inner.left(), inner.bottom() - 24, room, 24), Qt::AlignLeft | Qt::AlignVCenter, priceText);
    p->restore();
}

ItemGrid::ItemGrid(QWidget* parent) : QListView(parent)
{
    setObjectName(QStringLiteral("pos_items"));
    ui::tabLeavesTable(this);
    // Icon mode with wrapping, fixed grid cells and no selection or focus; taps and long presses
    // come from the mouse handlers below.
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSpacing(0);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    delegate_ = new ItemTileDelegate(this);
    setItemDelegate(delegate_);
    hold_ = new QTimer(this);
    hold_->setSingleShot(true);
    hold_->setInterval(longPressMs);
    // The pressed index is persistent and checked again here, so a model reset during the hold
    // emits nothing. held_ stops the following release from also counting as a tap.
    connect(hold_, &QTimer::timeout, this, [this] {
        if (!pressed_.isValid())
            return;
        held_ = true;
        Q_EMIT longPressed(pressed_.row());
    });
    relayoutTiles();
}

void ItemGrid::setMaxTileWidth(int width)
{
    maxTile_ = width;
    relayoutTiles();
}

void ItemGrid::relayoutTiles()
{
    // As many columns as fit tiles no wider than the maximum, sharing the width evenly.
    // The list lays items out in its viewport less a scroll bar's room (whether or not one shows).
    const int avail = std::max(1, viewport()->width() - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this) - 1);
    // Rounding the column count up keeps each cell no wider than the maximum tile plus its gap.
    // Example: avail 803 and maximum 190 give 803/198 ≈ 4.06, so 5 columns of 160.
    const int columns = std::max(1, int(std::ceil(double(avail) / double(maxTile_ + tileGap))));
    const int cell = std::max(60, avail / columns);
    const QSize size(cell, tileHeight + tileGap);
    // Returns when nothing changed, so repeated resizes to the same width do not set the grid size
    // again.
    if (size == tile_ && gridSize() == size)
        return;
    tile_ = size;
    delegate_->setTileSize(size);
    setGridSize(size);
}

void ItemGrid::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    relayoutTiles();
}

void ItemGrid::mousePressEvent(QMouseEvent* event)
{
    held_ = false;
    // Recorded for any button, so the release can tell whether it ended on the same tile; only a
    // left press on a tile starts the hold timer.
    pressed_ = QPersistentModelIndex(indexAt(event->position().toPoint()));
    if (event->button() == Qt::LeftButton && pressed_.isValid())
        hold_->start();
    QListView::mousePressEvent(event);
}

void ItemGrid::mouseMoveEvent(QMouseEvent* event)
{
    // Moving off the pressed tile stops the timer, which cancels both the long press and the tap.
    if (hold_->isActive() && indexAt(event->position().toPoint()) != QModelIndex(pressed_))
        hold_->stop();
    QListView::mouseMoveEvent(event);
}

void ItemGrid::mouseReleaseEvent(QMouseEvent* event)
{
    const bool wasHeld = held_;
    const bool pending = hold_->isActive();
    hold_->stop();
    held_ = false;
    const QModelIndex at = indexAt(event->position().toPoint());
    const QPersistentModelIndex pressed = pressed_;
    pressed_ = QPersistentModelIndex();
    QListView::mouseReleaseEvent(event);
    // A tap is emitted after the base handling and only for a left release on the pressed tile,
    // with no long press and the timer still pending.
    if (event->button() == Qt::LeftButton && !wasHeld && pending && at.isValid() && at == QModelIndex(pressed))
        Q_EMIT tapped(at.row());
}

// ---------------------------------------------------------------------------------------------
// Items pane

ItemsPane::ItemsPane(PosController& controller, Actions actions, QWidget* parent)
    : QWidget(parent), controller_(controller), actions_(std::move(actions))
{
    setObjectName(QStringLiteral("pos_items_pane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 6);
    column->setSpacing(8);

    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(8);
    search_ = new SearchBox(SearchBox::Options{.hint = say("Search or scan barcode  (F2)")});
    search_->setObjectName(QStringLiteral("pos_search"));
    search_->lineEdit()->setObjectName(QStringLiteral("pos_search_input"));
    // Finds Qt's built-in clear action by its object name to give it a translated tooltip.
    for (QAction* a : search_->lineEdit()->actions())
        if (a->objectName() == u"_q_qlineeditclearaction")
            a->setToolTip(say("Clear"));
    searchRow->addWidget(search_, 1);
    scan_ = ui::iconButton(Icon::scan, say("Scan barcode"), nullptr, theme::Role::primary);
    scan_->setObjectName(QStringLiteral("pos_scan"));
    scan_->setFixedSize(52, 52);
    scan_->setFocusPolicy(Qt::NoFocus);
    searchRow->addWidget(scan_);
    column->addLayout(searchRow);
    clear_ = nullptr;
    connect(search_, &SearchBox::changed, this, [this](const QString& text) {
        if (actions_.queryChanged)
            actions_.queryChanged(text);
    });
    connect(search_, &SearchBox::submitted, this, [this](const QString& text) { if (actions_.submit) actions_.submit(text); });
    connect(scan_, &QToolButton::clicked, this, [this] { if (actions_.scan) actions_.scan(); });

    chipBox_ = new QWidget;
    chipBox_->setProperty("kind", QStringLiteral("transparent"));
    chipRow_ = new QHBoxLayout(chipBox_);
    // Never narrower than the chips: a long row scrolls sideways.
    chipRow_->setSizeConstraint(QLayout::SetFixedSize);
    chipRow_->setContentsMargins(0, 0, 0, 0);
    chipRow_->setSpacing(8);
    chipRow_->addStretch(1);
    chipScroll_ = new QScrollArea;
    ui::keepFocusInView(chipScroll_);
    chipScroll_->setObjectName(QStringLiteral("pos_categories"));
    chipScroll_->setWidget(chipBox_);
    chipScroll_->setWidgetResizable(true);
    chipScroll_->setFrameShape(QFrame::NoFrame);
    chipScroll_->setFixedHeight(46);
    chipScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll_->viewport()->setAutoFillBackground(false);
    // Hidden until setCategories gets a non-empty list.
    chipScroll_->hide();
    column->addWidget(chipScroll_);

    stack_ = new QStackedWidget;
    grid_ = new ItemGrid;
    model_ = new ItemTileModel(controller_, this);
    grid_->setModel(model_);
    // A tap and a long press both call add, differing only in the flag passed.
    connect(grid_, &ItemGrid::tapped, this, [this](int row) { if (actions_.add) actions_.add(row, false); });
    connect(grid_, &ItemGrid::longPressed, this, [this](int row) { if (actions_.add) actions_.add(row, true); });
    emptyBox_ = new QWidget;
    auto* emptyColumn = new QVBoxLayout(emptyBox_);
    emptyColumn->setContentsMargins(0, 24, 0, 0);
    // The empty state is inserted between these stretches (weights 1 and 2), so it sits in the
    // upper third of the pane.
    emptyColumn->addStretch(1);
    emptyColumn->addStretch(2);
    stack_->addWidget(grid_);
    stack_->addWidget(emptyBox_);
    column->addWidget(stack_, 1);

    hint_ = new QLabel;
    hint_->setObjectName(QStringLiteral("pos_shortcut_hint"));
    // Ignored width keeps a long hint from widening the pane.
    hint_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    hint_->hide();
    column->addWidget(hint_);
}

void ItemsPane::setCompact(bool compact)
{
    compact_ = compact;
    search_->lineEdit()->setPlaceholderText(compact ? say("Search item or code") : say("Search or scan barcode  (F2)"));
    // The compact layout allows slightly wider tiles and hides the hint even when one is set.
    grid_->setMaxTileWidth(compact ? 200 : 190);
    hint_->setVisible(!compact && !hint_->text().isEmpty());
}

void ItemsPane::setHint(const QString& hint)
{
    hint_->setText(hint);
    hint_->setToolTip(hint);
    hint_->setFont(theme::current().font(11.5));
    hint_->setStyleSheet(QStringLiteral("color: %1;").arg(theme::current().textMuted.name()));
    // The hint shows only outside the compact layout and only with text; setCompact applies the
    // same rule.
    hint_->setVisible(!compact_ && !hint.isEmpty());
}

void ItemsPane::setCategories(const QStringList& categories, const std::optional<QString>& current)
{
    // Chips are rebuilt when the list changes or the count no longer matches one "All" chip plus
    // one per category: {A, B} needs 3. Otherwise only the selection flags are updated.
    if (categories != categories_ || chips_.size() != categories.size() + (categories.isEmpty() ? 0 : 1)) {
        qDeleteAll(chips_);
        chips_.clear();
        categories_ = categories;
        if (!categories.isEmpty()) {
            auto add = [this](const QString& text, const std::optional<QString>& value) {
                auto* chip = new QPushButton(text);
                ui::setKind(chip, "chip");
                chip->setObjectName(QStringLiteral("pos_category_%1").arg(chips_.size()));
                chip->setCursor(Qt::PointingHandCursor);
                chip->setFocusPolicy(Qt::NoFocus);
                // Whole labels: a row wider than the pane scrolls rather than squeezing its chips.
                chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
                // The "All" chip carries a null value, which is how the selection loop and the
                // category action recognise it.
                chip->setProperty("value", value ? QVariant(*value) : QVariant());
                connect(chip, &QPushButton::clicked, this, [this, value] { if (actions_.category) actions_.category(value); });
                chipRow_->insertWidget(int(chips_.size()), chip);
                chips_ << chip;
            };
            add(say("All"), std::nullopt);
            for (const QString& c : categories)
                add(c, c);
            // The chips' height follows the text size, known once the style sheet has polished them.
            chips_.first()->ensurePolished();
            // The chip height is known only after polishing; the row is that height plus 12, and
            // never less than 46.
            chipScroll_->setFixedHeight(std::max(46, chips_.first()->sizeHint().height() + 12));
        }
    }
    chipScroll_->setVisible(!categories.isEmpty());
    for (QPushButton* chip : chips_) {
        const QVariant v = chip->property("value");
        // With a category set, only the chip whose value equals it is selected; with none, only
        // "All" is.
        const bool on = current ? (!v.isNull() && v.toString() == *current) : v.isNull();
        ui::setFlag(chip, "selected", on);
    }
}

void ItemsPane::fill(const QList<Item>& items, const QString& query, const std::optional<QString>& category)
{
    model_->setItems(items);
    if (!items.isEmpty()) {
        stack_->setCurrentWidget(grid_);
        return;
    }
    const bool filtered = !query.trimmed().isEmpty() || category.has_value();
    // The empty state is rebuilt only when its kind or the query changes. A category filter with
    // an empty query gives "match|" and no quoted message.
    const QString key = filtered ? QStringLiteral("match|") + query : QStringLiteral("none");
    if (key != emptyKey_ || !empty_) {
        emptyKey_ = key;
        // The previous empty state is deleted before its replacement is inserted into the box.
        delete empty_;
        if (filtered) {
            // The query is captured by value, so "Add item" passes the text as it was when this
            // state was built.
            const QString name = query;
            empty_ = new EmptyState(Icon::searchOff, say("No matching items"),
                                    EmptyState::Options{.message = query.isEmpty() ? QString() : QLatin1Char('"') + query + QLatin1Char('"'),
                                                        .actionLabel = say("Add item"),
                                                        .action = [this, name] { if (actions_.quickAdd) actions_.quickAdd(name); }});
        } else {
            empty_ = new EmptyState(Icon::inventory, say("No items yet"),
                                    EmptyState::Options{.message = say("Add your first item to start billing."),
                                                        .actionLabel = say("Add item"),
                                                        .action = [this] { if (actions_.quickAdd) actions_.quickAdd(QString()); }});
        }
        empty_->setObjectName(QStringLiteral("pos_items_empty"));
        static_cast<QVBoxLayout*>(emptyBox_->layout())->insertWidget(1, empty_, 0, Qt::AlignHCenter);
    }
    // Reached only with no items; the grid's model was still updated to the empty list above.
    stack_->setCurrentWidget(emptyBox_);
}

} // namespace pos
