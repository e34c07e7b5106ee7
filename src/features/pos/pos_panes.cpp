/*
 * Builds the counter's cart-side widgets, plus the text and numbers they show. The display
 * namespace holds widget-free helpers that turn the controller, a cart or a preview Doc into
 * labels, totals rows and flags. The widget classes call those helpers from their fill or refresh
 * methods. Widgets are built once in their constructors and then refilled from the controller's
 * current cart and a computed preview Doc. A tap either goes out through a CartActions callback,
 * each checked for being set before it is called, or goes straight to the controller. CartPane
 * owns a PartyBar, TotalsView, PaymentPanel and CompleteButton and arranges them by its Mode;
 * CheckoutPane and PhoneCartBar are separate surfaces fed the same way.
 */
#include "features/pos/pos_panes.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "features/pos/pos_payment.h"
#include "ui/controls/buttons.h"
#include "ui/controls/emptystate.h"
#include "ui/controls/helpers.h"
#include "ui/dialogs.h"
#include "ui/focus.h"
#include "ui/theme.h"
#include "core/db.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace pos {

namespace {

// Passes the UTF-8 literal through i18n::tr, so the strings given to say are translated. Literals
// built with QStringLiteral directly, such as "MRP", "IGST" and "CGST + SGST", are shown
// untranslated.
QString say(const char* text)
{
    return i18n::tr(QString::fromUtf8(text));
}

// Put in front of discount marks and of totals rows flagged minus. The amount itself stays
// positive and only its display reads as a deduction.
const QString minusSign = QStringLiteral("\u2212");
// Separator between the parts of one line of text: party subtitle parts, batch and expiry, tab
// label and count, profit and percent.
const QString dot = QStringLiteral(" \u00b7 ");

// The QRgb form goes through theme::argb and QColor::name(), which gives #RRGGBB, so any alpha in
// the value is not carried into the style sheet.
QString css(QRgb color)
{
    return theme::argb(color).name();
}

// Uses HexArgb so the alpha set by theme::withAlpha survives into style sheets; the plain name()
// form would drop it.
QString css(const QColor& color)
{
    return color.name(QColor::HexArgb);
}

// A label in an explicit size and weight of the theme's font.
QLabel* sized(const QString& text, double size, int weight = QFont::Normal)
{
    // The label is returned without a parent; the caller's layout takes ownership when it adds it.
    auto* l = new QLabel(text);
    l->setFont(theme::current().font(size, weight));
    return l;
}

// Replaces the label's whole style sheet, so any earlier style on it is lost. The transparent
// background lets the parent's fill show through.
void setColor(QLabel* label, const QColor& color)
{
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(css(color)));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// What the views show

namespace display {

// Chooses the singular only for exactly 1. For example, 1 gives "1 item", 1.5 gives "1.5 items"
// and 0 gives "0 items".
QString countText(double qty)
{
    return calc::qtyStr(qty) + QLatin1Char(' ') + (qty == 1 ? say("item") : say("items"));
}

// Builds the party bar's title, subtitle parts and flags from the current cart. A picked party
// wins over any walk-in details typed on the cart.
PartyBarText partyBar(const PosController& controller)
{
    const Cart& cart = controller.cart();
    PartyBarText out;
    // Trimmed so a name or phone of only spaces counts as absent in every check below.
    const QString walkName = cart.walkName.value_or(QString()).trimmed();
    const QString walkPhone = cart.walkPhone.value_or(QString()).trimmed();
    if (cart.party) {
        const Party& p = *cart.party;
        out.person = true;
        out.title = p.name;
        if (p.phone && !p.phone->trimmed().isEmpty())
            out.subtitle << p.phone->trimmed();
        // Any balance above 0.009 counts as due, so a balance under one hundredth stays silent.
        // The due flag turns the subtitle amber in PartyBar::refresh.
        if (p.balance > 0.009) {
            out.due = true;
            out.subtitle << say("Due") + QLatin1Char(' ') + calc::inr(p.balance);
        }
        // Tier "sale" adds nothing, "wholesale" adds the wholesale note, and any other tier value
        // is shown as MRP.
        if (p.priceTier != u"sale")
            out.subtitle << (p.priceTier == u"wholesale" ? say("Wholesale price") : QStringLiteral("MRP"));
        if (controller.isIgstFor(cart))
            out.subtitle << QStringLiteral("IGST");
        // Points show only above 0.009. The count is rounded to two places, and its money value
        // comes from the controller rather than being computed here.
        out.showPoints = p.loyaltyPoints > 0.009;
        out.points = calc::round2(p.loyaltyPoints);
        out.pointsValue = controller.pointsValue();
    } else {
        // Fallback order is walk-in name, then walk-in phone, then "Cash sale". The phone goes to
        // the subtitle only when both are typed; otherwise it already is the title.
        out.title = !walkName.isEmpty() ? walkName : !walkPhone.isEmpty() ? walkPhone : say("Cash sale");
        if (!walkPhone.isEmpty() && !walkName.isEmpty())
            out.subtitle << walkPhone;
        if (walkName.isEmpty() && walkPhone.isEmpty())
            out.subtitle << say("F3 to pick customer");
    }
    // Any party or typed walk-in detail makes the bar clearable, which shows PartyBar's close
    // button.
    out.canClear = cart.party || !walkName.isEmpty() || !walkPhone.isEmpty();
    return out;
}

// With a preview line, the amount is the line's gross minus its discount. Without one, for example
// when the preview has fewer lines than the cart, it falls back to qty × rate with no discount:
// qty 3 at rate 10.5 gives 31.5.
double lineAmount(const CartLine& line, const DocLine* preview)
{
    if (preview)
        return calc::round2(preview->gross - preview->discount);
    return calc::round2(line.qty * line.rate);
}

// A percent discount wins over an amount discount when both are set. An empty result tells
// LineTile to add no discount mark.
QString discountMark(const CartLine& line)
{
    if (line.discPct > 0)
        return minusSign + calc::qtyStr(line.discPct) + QLatin1Char('%');
    if (line.discAmt > 0)
        return minusSign + calc::inr(line.discAmt);
    return {};
}

// Compares the stock left after this line's own quantity: stock 2 with qty 3 leaves −1 and counts
// as short. Stock 3 with qty 3 leaves 0 and does not. Lines that don't track stock are never
// short.
bool shortOfStock(const CartLine& line)
{
    return line.tracksStock() && line.item.stock - line.qty < 0;
}

// Joins the batch part (shown only when showBatch is set and the line has a batch) and the serials
// part with the dot separator. It returns an empty string when neither applies.
QString batchSerialText(const CartLine& line, bool showBatch)
{
    QStringList parts;
    if (showBatch && line.batch) {
        QString b = say("Batch") + QLatin1Char(' ') + line.batch->batchNo;
        if (line.batch->expiryDate) {
            // Only the first ten characters are parsed as an ISO date, so a stored date with a
            // time after it still reads. A string that fails to parse just leaves out the expiry
            // and keeps the batch number.
            const QDate d = QDate::fromString(line.batch->expiryDate->left(10), Qt::ISODate);
            if (d.isValid())
                b += dot + say("Exp") + QLatin1Char(' ') + calc::dateShort(d);
        }
        parts << b;
    }
    if (!line.serials.isEmpty())
        parts << QStringLiteral("SN ") + line.serials.join(QStringLiteral(", "));
    return parts.join(dot);
}

// Builds the rows above the total in a fixed order: item discount, bill discount, tax or subtotal,
// points, round off. Every amount comes from the preview Doc. Only the bill percent in the label
// is read from the cart.
QList<TotalsRow> totalsRows(const PosController& controller, const Doc& d)
{
    QList<TotalsRow> rows;
    const Cart& cart = controller.cart();
    if (d.itemDiscount > 0.009)
        rows << TotalsRow{QStringLiteral("item_discount"), say("Item discount"), d.itemDiscount, true, false};
    // The bill discount row gets the pencil mark and is the one built tappable, so tapping it in
    // TotalsView reopens the bill discount action.
    if (d.billDiscount > 0.009) {
        QString label = say("Bill discount");
        if (cart.billDiscPct > 0)
            label += QStringLiteral(" (") + calc::qtyStr(cart.billDiscPct) + QStringLiteral("%)");
        label += QStringLiteral("  \u270e");
        rows << TotalsRow{QStringLiteral("bill_discount"), label, d.billDiscount, true, true};
    }
    // With GST on, the rows are taxable value, then either IGST or a single combined CGST + SGST
    // row, which is skipped when the sum is 0, then cess. With GST off, one subtotal of taxable
    // plus charges stands in for all of them.
    if (controller.gstOn()) {
        rows << TotalsRow{QStringLiteral("taxable"), say("Taxable value"), d.taxable};
        if (d.isIgst)
            rows << TotalsRow{QStringLiteral("igst"), QStringLiteral("IGST"), d.igst};
        else if (d.cgst + d.sgst > 0)
            rows << TotalsRow{QStringLiteral("gst"), QStringLiteral("CGST + SGST"), calc::round2(d.cgst + d.sgst)};
        if (d.cess > 0.009)
            rows << TotalsRow{QStringLiteral("cess"), QStringLiteral("Cess"), d.cess};
    } else {
        rows << TotalsRow{QStringLiteral("subtotal"), say("Subtotal"), calc::round2(d.taxable + d.chargesTotal)};
    }
    if (d.loyaltyRedeemed > 0.009)
        rows << TotalsRow{QStringLiteral("points"), say("Points redeemed"), d.loyaltyRedeemed, true, false};
    // Uses the absolute value so both upward and downward round off show; anything under 0.004
    // either way is hidden.
    if (std::abs(d.roundOff) > 0.004)
        rows << TotalsRow{QStringLiteral("round_off"), say("Round off"), d.roundOff};
    return rows;
}

// The percent is rounded to a whole number with std::round: 12.5 shows as 13 and 12.4 as 12.
QString ProfitText::text() const
{
    return say("Profit") + QLatin1Char(' ') + calc::inr(profit) + dot + QString::number(std::round(percent), 'f', 0)
           + QLatin1Char('%');
}

// Profit is taxable value minus cost, and the percent is taken on taxable value. Profit 50 on
// taxable 400 gives 12.5. Zero taxable gives 0% rather than a division by zero.
ProfitText profitOf(const Doc& d)
{
    ProfitText p;
    p.profit = calc::round2(d.taxable - d.costTotal);
    p.percent = d.taxable > 0 ? p.profit / d.taxable * 100 : 0;
    return p;
}

// Re-translates only labels that are exactly "Bill " followed by one or more digits, so "Bill 12"
// becomes the translated word plus " 12". "Bill", "Bill " and "Bill 1a" come back unchanged, as
// does any typed label.
QString shownLabel(const QString& label)
{
    static const QString prefix = QStringLiteral("Bill ");
    if (!label.startsWith(prefix) || label.size() == prefix.size())
        return label;
    const QStringView number = QStringView(label).mid(prefix.size());
    for (const QChar ch : number) {
        if (ch < u'0' || ch > u'9')
            return label;
    }
    return say("Bill") + QLatin1Char(' ') + number;
}

// Translation applies only when the cart's title equals its stored label; any other title is shown
// as it is.
QString shownTitle(const Cart& cart)
{
    const QString title = cart.title();
    return title == cart.label ? shownLabel(title) : title;
}

// An empty cart shows its title alone, and a cart with lines adds its item count, as in "Bill 2 ·
// 3".
QString cartTabLabel(const Cart& cart)
{
    QString label = shownTitle(cart);
    if (!cart.isEmpty())
        label += dot + calc::qtyStr(cart.itemCount());
    return label;
}

// Only a lone empty cart cannot be closed. A lone cart with lines can, since discarding it leaves
// a fresh empty cart in its place.
bool tabClosable(const PosController& controller, int index)
{
    return controller.count() > 1 || !controller.cartAt(index).isEmpty();
}

// A held row with no label, or an empty one, shows "Held bill", the same fallback the held-bill
// code uses when it opens such a row.
QString heldLabel(const Row& held)
{
    const QString label = held.value(u"label").toString();
    return label.isEmpty() ? say("Held bill") : label;
}

QString heldChipLabel(const Row& held)
{
    return shownLabel(heldLabel(held));
}

// Untracked stock shows nothing and out of stock shows "Out". Low and normal both show the
// quantity left after the cart, followed by the unit.
QString TileLook::stockText(const QString& unit) const
{
    if (stock == TileStock::untracked)
        return {};
    if (stock == TileStock::out)
        return say("Out");
    return calc::qtyStr(remaining) + QLatin1Char(' ') + unit;
}

// Stock is tracked only when the item tracks stock and is not of type "service". For example,
// stock 10 and low mark 3 with 8 in the cart leave 2, which is low. With 10 in the cart, 0 is
// left, which is out.
TileLook tileLook(const Item& item, double qtyInCart)
{
    TileLook look;
    look.inCart = qtyInCart > 0;
    const bool tracked = item.trackStock && item.type != u"service";
    // Remaining is computed even for untracked items, but stockText ignores it for them.
    look.remaining = item.stock - qtyInCart;
    if (!tracked)
        look.stock = TileStock::untracked;
    else if (look.remaining <= 0)
        look.stock = TileStock::out;
    else if (look.remaining <= item.lowStock)
        look.stock = TileStock::low;
    else
        look.stock = TileStock::normal;
    return look;
}

} // namespace display

// ---------------------------------------------------------------------------------------------
// Complete button

CompleteButton::CompleteButton(QWidget* parent) : QPushButton(parent)
{
    setObjectName(QStringLiteral("pos_complete"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(58);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(say("Save sale"));
    // paintEvent draws everything itself without calling the base class, so this text serves as
    // the button's text, not as what is painted.
    setText(say("Save sale"));
}

// Stores the amount and asks for a repaint; the figure is only ever drawn, never set as text.
void CompleteButton::setAmount(double amount)
{
    amount_ = amount;
    update();
}

void CompleteButton::setKeyHint(bool on)
{
    keyHint_ = on;
    update();
}

// Both hints keep the fixed height of 58. Only the width differs, so the layout can shrink the
// button down to 160.
QSize CompleteButton::sizeHint() const
{
    return {260, 58};
}

QSize CompleteButton::minimumSizeHint() const
{
    return {160, 58};
}

// Draws a rounded green face with a check icon at the left and the amount right-aligned at its
// natural width. The label fills the space between them and is elided when it does not fit.
void CompleteButton::paintEvent(QPaintEvent*)
{
    const theme::Theme& t = theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A disabled button uses a faint tint of the theme's text colour and dimmed ink, instead of
    // green with white.
    const QColor fill = isEnabled() ? theme::argb(theme::fixed::green) : theme::withAlpha(t.text, 0.12);
    const QColor ink = isEnabled() ? QColor(Qt::white) : theme::withAlpha(t.text, 0.38);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 14, 14);
    // While pressed, the fill is darkened by 10%. The primary-colour ring appears only when the
    // button has focus.
    p.fillPath(path, isDown() ? fill.darker(110) : fill);
    if (hasFocus()) {
        p.setPen(QPen(t.scheme.primary, 2));
        p.drawPath(path);
    }
    const int pad = 16;
    icons::icon(Icon::check, ink).paint(&p, QRect(pad, (height() - 24) / 2, 24, 24));
    const QFont amountFont = (t.font(18, QFont::ExtraBold));
    const QString amount = calc::inr(amount_);
    const int amountWidth = QFontMetrics(amountFont).horizontalAdvance(amount);
    p.setPen(ink);
    p.setFont(amountFont);
    const QRect amountRect(width() - pad - amountWidth, 0, amountWidth, height());
    p.drawText(amountRect, Qt::AlignVCenter | Qt::AlignRight, amount);
    QString label = say("Save sale");
    if (keyHint_)
        label += QStringLiteral("  (F9)");
    const QFont labelFont = t.font(16, QFont::Bold);
    p.setFont(labelFont);
    // The label starts after the icon (16 pad + 24 icon + 8 gap) and stops 8px before the amount.
    // At width 260 with a 100px amount, the amount starts at 144 and the label gets 144−16−32−8 =
    // 88px. The max keeps the width from going below 0 on a narrow button.
    const QRect labelRect(pad + 32, 0, std::max(0, amountRect.left() - pad - 32 - 8), height());
    p.drawText(labelRect, Qt::AlignVCenter | Qt::AlignLeft,
               QFontMetrics(labelFont).elidedText(label, Qt::ElideRight, labelRect.width()));
}

// ---------------------------------------------------------------------------------------------
// Party bar

PartyBar::PartyBar(PosController& controller, const CartActions& actions, QWidget* parent)
    : QWidget(parent), controller_(controller)
{
    // Builds a tappable row (avatar disc, title and subtitle, chevron), then quick-customer and
    // clear buttons, then a hidden-by-default points row. Texts and colours are filled later by
    // refresh.
    setObjectName(QStringLiteral("pos_party_bar"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 10, 12, 8);
    column->setSpacing(6);
    auto* line = new QHBoxLayout;
    line->setSpacing(4);

    row_ = new QPushButton;
    row_->setObjectName(QStringLiteral("pos_party_pick"));
    row_->setCursor(Qt::PointingHandCursor);
    row_->setMinimumHeight(52);
    row_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* inRow = new QHBoxLayout(row_);
    inRow->setContentsMargins(8, 6, 8, 6);
    inRow->setSpacing(10);
    avatar_ = new ui::IconView(Icon::store, 22, theme::Role::primary);
    auto* disc = new QWidget;
    disc->setObjectName(QStringLiteral("pos_party_avatar"));
    disc->setFixedSize(36, 36);
    auto* discLayout = new QHBoxLayout(disc);
    discLayout->setContentsMargins(7, 7, 7, 7);
    discLayout->addWidget(avatar_);
    inRow->addWidget(disc);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    title_ = sized(QString(), 14.5, QFont::Bold);
    title_->setObjectName(QStringLiteral("pos_party_title"));
    // The Ignored horizontal policy stops a long name from widening the bar; refresh puts the full
    // title in the tooltip.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    subtitle_ = sized(QString(), 12);
    subtitle_->setObjectName(QStringLiteral("pos_party_subtitle"));
    subtitle_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    inRow->addLayout(texts, 1);
    auto* chevron = new ui::IconView(Icon::chevronDown, 20, theme::Role::muted);
    inRow->addWidget(chevron);
    // The lambda captures a copy of actions, so the callbacks present at construction are the ones
    // called. An unset pickParty makes the tap do nothing.
    connect(row_, &QPushButton::clicked, this, [a = actions] { if (a.pickParty) a.pickParty(); });
    line->addWidget(row_, 1);

    auto* dial = ui::iconButton(Icon::phone, say("Enter phone / name"));
    dial->setObjectName(QStringLiteral("pos_quick_customer"));
    connect(dial, &QToolButton::clicked, this, [a = actions] { if (a.quickCustomer) a.quickCustomer(); });
    line->addWidget(dial);
    clear_ = ui::iconButton(Icon::close, say("Back to cash sale"));
    clear_->setObjectName(QStringLiteral("pos_party_clear"));
    // Clears only the picked party on the controller. What the bar shows next comes from the next
    // refresh.
    connect(clear_, &QToolButton::clicked, this, [this] { controller_.setParty(std::nullopt); });
    line->addWidget(clear_);
    column->addLayout(line);

    points_ = new QWidget;
    points_->setObjectName(QStringLiteral("pos_points"));
    auto* pointsRow = new QHBoxLayout(points_);
    pointsRow->setContentsMargins(8, 0, 0, 0);
    pointsRow->setSpacing(6);
    pointsRow->addWidget(new ui::IconView(Icon::sparkle, 16, theme::argb(theme::fixed::amber)));
    pointsText_ = sized(QString(), 12.5);
    pointsRow->addWidget(pointsText_, 1);
    redeem_ = new QCheckBox(say("Redeem"));
    redeem_->setObjectName(QStringLiteral("pos_redeem"));
    // Returns early when the cart already holds the same value, so no needless changed signal
    // fires. Otherwise it writes redeem on the current cart and emits the controller's changed
    // signal so listeners can recompute.
    connect(redeem_, &QCheckBox::toggled, this, [this](bool on) {
        if (controller_.cart().redeem == on)
            return;
        controller_.cart().redeem = on;
        Q_EMIT controller_.changed();
    });
    pointsRow->addWidget(redeem_);
    column->addWidget(points_);
}

// Re-applies style sheets on every call from the current theme, so a theme change shows up on the
// next refresh.
void PartyBar::refresh()
{
    const theme::Theme& t = theme::current();
    const display::PartyBarText text = display::partyBar(controller_);
    row_->setStyleSheet(QStringLiteral("QPushButton#pos_party_pick { background: %1; border: none; border-radius: 12px; "
                                       "text-align: left; } QPushButton#pos_party_pick:hover { background: %2; }")
                            .arg(css(theme::withAlpha(t.scheme.primary, 0.06)), css(theme::withAlpha(t.scheme.primary, 0.10))));
    // Finds the avatar disc by the object name given in the constructor; it has no member pointer.
    row_->findChild<QWidget*>(QStringLiteral("pos_party_avatar"))
        ->setStyleSheet(QStringLiteral("QWidget#pos_party_avatar { background: %1; border-radius: 18px; }")
                            .arg(css(theme::withAlpha(t.scheme.primary, 0.14))));
    avatar_->setIcon(text.person ? Icon::people : Icon::store);
    title_->setText(text.title);
    title_->setToolTip(text.title);
    subtitle_->setVisible(!text.subtitle.isEmpty());
    subtitle_->setText(text.subtitle.join(dot));
    setColor(subtitle_, text.due ? theme::argb(theme::fixed::amber) : t.textMuted);
    clear_->setVisible(text.canClear);
    points_->setVisible(text.showPoints);
    if (text.showPoints) {
        pointsText_->setText(calc::qtyStr(text.points) + QLatin1Char(' ') + say("points") + dot + calc::inr(text.pointsValue));
        // The blocker stops setChecked from firing the toggled handler while the box is synced to
        // the cart. The box is synced only when the points row is shown.
        const QSignalBlocker block(redeem_);
        redeem_->setChecked(controller_.cart().redeem);
    }
}

// ---------------------------------------------------------------------------------------------
// Line tile

LineTile::LineTile(QWidget* parent) : QFrame(parent)
{
    // Lays out three text rows on the left, then a minus / quantity / plus stepper and a
    // fixed-width amount on the right. fill supplies all the text.
    setMinimumHeight(64);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_StyledBackground, false);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 6, 10, 6);
    row->setSpacing(6);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    name_ = sized(QString(), 14, QFont::DemiBold);
    name_->setObjectName(QStringLiteral("line_name"));
    name_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    detail_ = new QLabel;
    detail_->setObjectName(QStringLiteral("line_detail"));
    detail_->setTextFormat(Qt::RichText);
    detail_->setFont((theme::current().font(12.5)));
    detail_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    extra_ = sized(QString(), 11.5);
    extra_->setObjectName(QStringLiteral("line_extra"));
    extra_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    texts->addWidget(name_);
    texts->addWidget(detail_);
    texts->addWidget(extra_);
    row->addLayout(texts, 1);

    minus_ = new QToolButton;
    minus_->setObjectName(QStringLiteral("line_minus"));
    minus_->setFixedSize(36, 36);
    minus_->setCursor(Qt::PointingHandCursor);
    minus_->setIconSize(QSize(18, 18));
    // Neither stepper button takes focus, so tapping one leaves keyboard focus where it was.
    minus_->setFocusPolicy(Qt::NoFocus);
    qtyLabel_ = sized(QString(), 14, QFont::Bold);
    qtyLabel_->setObjectName(QStringLiteral("line_qty"));
    qtyLabel_->setAlignment(Qt::AlignCenter);
    qtyLabel_->setFixedWidth(40);
    plus_ = new QToolButton;
    plus_->setObjectName(QStringLiteral("line_plus"));
    plus_->setFixedSize(36, 36);
    plus_->setCursor(Qt::PointingHandCursor);
    plus_->setIconSize(QSize(18, 18));
    plus_->setFocusPolicy(Qt::NoFocus);
    row->addWidget(minus_);
    row->addWidget(qtyLabel_);
    row->addWidget(plus_);
    amount_ = new QLabel;
    amount_->setObjectName(QStringLiteral("line_amount"));
    amount_->setFont((theme::current().font(14, QFont::Bold)));
    amount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amount_->setFixedWidth(92);
    row->addWidget(amount_);
    // Each button emits a step of −1 or +1. CartPane connects bumped to its bump action along with
    // the tile's index.
    connect(minus_, &QToolButton::clicked, this, [this] { Q_EMIT bumped(-1); });
    connect(plus_, &QToolButton::clicked, this, [this] { Q_EMIT bumped(1); });
}

// Remembers the selected state for paintEvent, then rebuilds every text. The detail line is rich
// text, so each inserted value is HTML-escaped.
void LineTile::fill(const CartLine& line, const DocLine* preview, bool selected, bool showBatch)
{
    const theme::Theme& t = theme::current();
    selected_ = selected;
    qty_ = line.qty;
    name_->setText(line.item.name);
    name_->setToolTip(line.item.name);
    // The detail line starts with muted "qty × rate". A green discount mark, a pencil for an
    // edited rate and a red low-stock note are added after it only when they apply.
    QString detail = QStringLiteral("<span style=\"color:%1\">%2 \u00d7 %3</span>")
                         .arg(t.textMuted.name(), calc::qtyStr(line.qty).toHtmlEscaped(), calc::inr(line.rate).toHtmlEscaped());
    if (const QString mark = display::discountMark(line); !mark.isEmpty())
        detail += QStringLiteral("<span style=\"color:%1\">&nbsp;&nbsp;%2</span>").arg(css(theme::fixed::green), mark.toHtmlEscaped());
    if (line.rateEdited)
        detail += QStringLiteral("<span style=\"color:%1\">&nbsp;&nbsp;\u270e</span>").arg(t.textMuted.name());
    if (display::shortOfStock(line))
        detail += QStringLiteral("<span style=\"color:%1\">&nbsp;&nbsp;%2</span>").arg(css(theme::fixed::red), say("Low stock").toHtmlEscaped());
    detail_->setText(detail);
    const QString extra = display::batchSerialText(line, showBatch);
    extra_->setText(extra);
    extra_->setToolTip(extra);
    extra_->setVisible(!extra.isEmpty());
    setColor(extra_, t.textMuted);
    qtyLabel_->setText(calc::qtyStr(line.qty));
    const QString round = QStringLiteral("QToolButton { background: %1; border: 1px solid %2; border-radius: 18px; color: %3; "
                                         "font-size: %4px; font-weight: 700; } QToolButton:hover { background: %5; }")
                              .arg(css(t.card), css(t.inputBorder), css(t.text)).arg(t.px(18))
                              .arg(css(theme::withAlpha(t.scheme.primary, 0.10)));
    minus_->setStyleSheet(round);
    plus_->setStyleSheet(round);
    ui::setStepperMinus(minus_, line.qty <= 1);
    plus_->setIcon(icons::icon(Icon::add, t.text));
    // The amount comes from the preview line when there is one, so it includes the line's
    // discount; otherwise it is qty × rate.
    amount_->setText(calc::inr(display::lineAmount(line, preview)));
    update();
}

// Emits tapped only for a left-button release inside the tile, so a press dragged off the tile
// does not count. The base handler still runs.
void LineTile::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT tapped();
    QFrame::mouseReleaseEvent(event);
}

// A selected tile gets a 7% primary wash and a 3px primary bar at its left edge. Both are painted
// before the frame's own painting.
void LineTile::paintEvent(QPaintEvent* event)
{
    if (selected_) {
        const QColor primary = theme::current().scheme.primary;
        QPainter p(this);
        p.fillRect(rect(), theme::withAlpha(primary, 0.07));
        p.fillRect(QRect(0, 0, 3, height()), primary);
    }
    QFrame::paintEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Totals

TotalsView::TotalsView(PosController& controller, const CartActions& actions, QWidget* parent)
    : QWidget(parent), controller_(controller), actions_(actions)
{
    // Lays out a column of totals rows that fill creates on demand, a TOTAL line with item count
    // and big amount, then the discount button and profit label.
    setObjectName(QStringLiteral("pos_totals"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(4);
    rows_ = new QVBoxLayout;
    rows_->setSpacing(2);
    column->addLayout(rows_);

    auto* total = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    auto* word = sized(say("TOTAL"), 14, QFont::ExtraBold);
    QFont wf = word->font();
    wf.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
    word->setFont(wf);
    count_ = sized(QString(), 12);
    count_->setObjectName(QStringLiteral("pos_total_count"));
    left->addWidget(word);
    left->addWidget(count_);
    total->addLayout(left);
    total->addStretch(1);
    totalAmount_ = new QLabel;
    totalAmount_->setObjectName(QStringLiteral("pos_total_amount"));
    totalAmount_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    totalAmount_->setMinimumWidth(0);
    // The Ignored policy means the total's text never forces a minimum width; fitTotal shrinks the
    // font to the room instead.
    totalAmount_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    total->addWidget(totalAmount_, 3);
    column->addLayout(total);

    auto* last = new QHBoxLayout;
    discount_ = ui::textButton(say("Discount"));
    discount_->setObjectName(QStringLiteral("pos_discount"));
    connect(discount_, &QPushButton::clicked, this, [this] { if (actions_.billDiscount) actions_.billDiscount(); });
    last->addWidget(discount_);
    last->addStretch(1);
    profit_ = new QLabel;
    profit_->setObjectName(QStringLiteral("pos_profit"));
    profit_->setToolTip(say("Profit on this bill (owner only). Turn off in Settings."));
    last->addWidget(profit_);
    column->addLayout(last);
}

// Starts from the 40-point font and shrinks it by 10% per step, up to 14 steps, until the text
// fits in the width minus 150 (never under 60). A 260-wide text in 200 of room takes three steps,
// about 40 → 36 → 32.4 → 29.2. The floors are 14px for pixel-sized fonts and 10pt for point-sized
// ones.
void TotalsView::fitTotal()
{
    // The big figure shrinks to fit the column.
    QFont big = (theme::current().font(40, QFont::ExtraBold));
    const int room = std::max(60, width() - 150);
    for (int i = 0; i < 14 && QFontMetrics(big).horizontalAdvance(totalText_) > room; ++i) {
        if (big.pixelSize() > 0)
            big.setPixelSize(std::max(14, int(big.pixelSize() * 0.9)));
        else
            big.setPointSizeF(std::max(10.0, big.pointSizeF() * 0.9));
    }
    totalAmount_->setFont(big);
}

// The room depends on the current width, so the figure is refitted after every resize.
void TotalsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fitTotal();
}

// Row widgets are created only when more rows are needed and are never removed. Surplus rows are
// hidden, and each remaining row is re-keyed to whatever row now sits at its position.
void TotalsView::fill(const Doc& preview, bool hideProfit, bool keyHints)
{
    const theme::Theme& t = theme::current();
    const Cart& cart = controller_.cart();
    const QList<display::TotalsRow> rows = display::totalsRows(controller_, preview);
    while (rowWidgets_.size() < rows.size()) {
        auto* row = new QPushButton;
        row->setFlat(true);
        row->setFocusPolicy(Qt::NoFocus);
        auto* inRow = new QHBoxLayout(row);
        inRow->setContentsMargins(0, 0, 0, 0);
        auto* label = new QLabel;
        label->setObjectName(QStringLiteral("label"));
        auto* amount = new QLabel;
        amount->setObjectName(QStringLiteral("amount"));
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        inRow->addWidget(label, 1);
        inRow->addWidget(amount);
        row->setFixedHeight(24);
        // The handler reads the tappable property at click time rather than capturing it, because
        // a reused row can hold a different row key on each fill.
        connect(row, &QPushButton::clicked, this, [this, row] {
            if (row->property("tappable").toBool() && actions_.billDiscount)
                actions_.billDiscount();
        });
        rows_->addWidget(row);
        rowWidgets_ << row;
    }
    for (int i = 0; i < rowWidgets_.size(); ++i) {
        QWidget* w = rowWidgets_[i];
        w->setVisible(i < rows.size());
        if (i >= rows.size())
            continue;
        const display::TotalsRow& r = rows[i];
        w->setObjectName(QStringLiteral("pos_row_") + r.key);
        w->setProperty("tappable", r.tappable);
        w->setCursor(r.tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        w->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; padding: 0; min-height: 24px; "
                                        "max-height: 24px; }"));
        auto* label = w->findChild<QLabel*>(QStringLiteral("label"));
        auto* amount = w->findChild<QLabel*>(QStringLiteral("amount"));
        label->setFont(t.font(13.5));
        amount->setFont((t.font(13.5)));
        label->setText(r.label);
        setColor(label, t.textMuted);
        amount->setText(r.minus ? minusSign + calc::inr(r.amount) : calc::inr(r.amount));
        setColor(amount, r.minus ? theme::argb(theme::fixed::green) : t.text);
    }
    count_->setText(display::countText(cart.itemCount()));
    setColor(count_, t.textMuted);
    // An empty cart shows 0 whatever the preview holds.
    const QString total = calc::inr(cart.isEmpty() ? 0.0 : preview.total);
    totalText_ = calc::inr(cart.isEmpty() ? 0.0 : preview.total);
    totalAmount_->setText(totalText_);
    setColor(totalAmount_, t.text);
    fitTotal();
    // The Discount button appears only when the cart has lines and no bill discount exists yet.
    // Once one exists, the tappable bill discount row is the way to change it.
    discount_->setVisible(preview.billDiscount <= 0.009 && !cart.isEmpty());
    discount_->setText(keyHints ? say("Discount") + QStringLiteral(" (F4)") : say("Discount"));
    ui::setThemedIcon(discount_, Icon::rupee, theme::Role::primary);
    profit_->setVisible(!hideProfit && !cart.isEmpty());
    // isVisibleTo(this) checks the flag just set, even while the whole totals view is hidden, so
    // the profit text is kept up to date.
    if (profit_->isVisibleTo(this)) {
        const display::ProfitText p = display::profitOf(preview);
        profit_->setText(p.text());
        profit_->setFont((t.font(11.5)));
        setColor(profit_, p.loss() ? theme::argb(theme::fixed::red) : t.textMuted);
    }
}

// ---------------------------------------------------------------------------------------------
// Cart pane

CartPane::CartPane(PosController& controller, const CartActions& actions, Mode mode, QWidget* parent)
    : QWidget(parent), controller_(controller), actions_(actions), mode_(mode)
{
    // Sheet mode puts the party bar, lines, empty state, totals and payment in one scroll with the
    // complete button below. The other modes use separate scrolls for lines (stretch 5) and for
    // totals and payment (stretch 6).
    setObjectName(mode == Mode::sheet ? QStringLiteral("pos_sheet_cart") : QStringLiteral("pos_cart_pane"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);

    party_ = new PartyBar(controller, actions);
    lineBox_ = new QWidget;
    lineBox_->setObjectName(QStringLiteral("pos_cart_lines"));
    lineBox_->setProperty("kind", QStringLiteral("transparent"));
    lineColumn_ = new QVBoxLayout(lineBox_);
    lineColumn_->setContentsMargins(0, 0, 0, 0);
    lineColumn_->setSpacing(0);
    // The trailing stretch keeps tiles packed at the top; fill inserts each tile at its index,
    // ahead of the stretch.
    lineColumn_->addStretch(1);

    emptyBox_ = new QWidget;
    auto* emptyColumn = new QVBoxLayout(emptyBox_);
    emptyColumn->setContentsMargins(16, 16, 16, 16);
    empty_ = new EmptyState(Icon::bag, say("Cart is empty"),
                            EmptyState::Options{.message = mode == Mode::sheet ? say("Tap items to add them.")
                                                                              : say("Scan a barcode or tap items to add them.")});
    empty_->setObjectName(QStringLiteral("pos_cart_empty"));
    emptyColumn->addWidget(empty_, 0, Qt::AlignCenter);

    totals_ = new TotalsView(controller, actions);
    payment_ = new PaymentPanel(controller, actions.pickParty);
    complete_ = new CompleteButton;
    // This button completes with false; CheckoutPane's cash-full button is the one that passes
    // true.
    connect(complete_, &QPushButton::clicked, this, [this] { if (actions_.complete) actions_.complete(false); });
    lineDivider_ = ui::divider();
    totalsDivider_ = ui::divider();

    auto* paymentBox = new QWidget;
    auto* paymentPad = new QVBoxLayout(paymentBox);
    paymentPad->setContentsMargins(16, 4, 16, 12);
    paymentPad->addWidget(payment_);
    auto* completeBox = new QWidget;
    completeBox->setObjectName(QStringLiteral("pos_complete_box"));
    auto* completePad = new QVBoxLayout(completeBox);
    completePad->setContentsMargins(12, 8, 12, 12);
    completePad->addWidget(complete_);
    ui::markPageActions(completeBox);

    if (mode == Mode::sheet) {
        // One scrolling list; the complete button stays below it.
        auto* content = new QWidget;
        content->setProperty("kind", QStringLiteral("transparent"));
        sheetColumn_ = new QVBoxLayout(content);
        sheetColumn_->setContentsMargins(0, 0, 0, 0);
        sheetColumn_->setSpacing(0);
        sheetColumn_->addWidget(party_);
        sheetColumn_->addWidget(lineBox_);
        sheetColumn_->addWidget(emptyBox_);
        sheetColumn_->addWidget(totalsDivider_);
        sheetColumn_->addWidget(totals_);
        sheetColumn_->addWidget(paymentBox);
        sheetColumn_->addStretch(1);
        lineScroll_ = ui::plainScroll(content);
        lineScroll_->setObjectName(QStringLiteral("pos_line_scroll"));
        // In sheet mode the checkout scroll and the line scroll are the same widget, which is why
        // place and fill treat sheet mode separately.
        checkoutScroll_ = lineScroll_;
        checkoutBox_ = content;
        column_->addWidget(lineScroll_, 1);
        column_->addWidget(completeBox);
        lineDivider_->hide();
    } else {
        lineScroll_ = ui::plainScroll(lineBox_);
        lineScroll_->setObjectName(QStringLiteral("pos_line_scroll"));
        checkoutBox_ = new QWidget;
        checkoutBox_->setProperty("kind", QStringLiteral("transparent"));
        auto* checkoutColumn = new QVBoxLayout(checkoutBox_);
        checkoutColumn->setContentsMargins(0, 0, 0, 0);
        checkoutColumn->setSpacing(0);
        checkoutColumn->addWidget(totals_);
        checkoutColumn->addWidget(paymentBox);
        checkoutColumn->addStretch(1);
        checkoutScroll_ = ui::plainScroll(checkoutBox_);
        checkoutScroll_->setObjectName(QStringLiteral("pos_checkout_scroll"));
        column_->addWidget(party_);
        column_->addWidget(lineDivider_);
        column_->addWidget(lineScroll_, 5);
        column_->addWidget(emptyBox_, 5);
        column_->addWidget(totalsDivider_);
        column_->addWidget(checkoutScroll_, 6);
        column_->addWidget(completeBox);
        lineDivider_->hide();
        lineDivider_->show();
    }
    paymentBox->setObjectName(QStringLiteral("pos_payment_box"));
    place();
}

// Sheet mode is fixed at construction, because its layout is built differently. Only withCheckout
// and totalsOnly switch between each other, and a same-mode call does nothing.
void CartPane::setMode(Mode mode)
{
    if (mode_ == Mode::sheet || mode == Mode::sheet || mode == mode_)
        return;
    mode_ = mode;
    place();
}

// withCheckout shows the complete button and lets the checkout scroll expand with stretch 6.
// totalsOnly hides the button and gives the scroll stretch 0 and a Maximum policy, so it does not
// grow.
void CartPane::place()
{
    if (mode_ == Mode::sheet)
        return;
    const bool withCheckout = mode_ == Mode::withCheckout;
    findChild<QWidget*>(QStringLiteral("pos_complete_box"))->setVisible(withCheckout);
    column_->setStretchFactor(checkoutScroll_, withCheckout ? 6 : 0);
    checkoutScroll_->setSizePolicy(QSizePolicy::Preferred, withCheckout ? QSizePolicy::Expanding : QSizePolicy::Maximum);
}

// Refreshes in a set order: party bar, line tiles, visibility, totals, payment box, checkout
// height, then complete button. The totals must be filled before totalsOnly measures the content
// height.
void CartPane::fill(const Doc& preview, bool hideProfit, bool busy, bool keyHints)
{
    const Cart& cart = controller_.cart();
    const bool empty = cart.isEmpty();
    party_->refresh();
    const bool showBatch = controller_.biz().enableBatch();
    // Tiles are kept and re-filled: only the count changes the widgets.
    while (tiles_.size() < cart.lines.size()) {
        auto* tile = new LineTile;
        const int index = int(tiles_.size());
        tile->setObjectName(QStringLiteral("pos_line_%1").arg(index));
        connect(tile, &LineTile::tapped, this, [this, index] { if (actions_.editLine) actions_.editLine(index); });
        connect(tile, &LineTile::bumped, this, [this, index](double d) { if (actions_.bump) actions_.bump(index, d); });
        lineColumn_->insertWidget(index, tile);
        tiles_ << tile;
    }
    while (tiles_.size() > cart.lines.size())
        delete tiles_.takeLast();
    for (int i = 0; i < cart.lines.size(); ++i) {
        // If the preview has fewer lines than the cart, the tile gets no preview line and shows
        // qty × rate.
        const DocLine* pl = i < preview.lines.size() ? &preview.lines[i] : nullptr;
        tiles_[i]->fill(cart.lines[i], pl, i == cart.selected, showBatch);
    }
    // This is true for sheet mode as well, so the payment box there shows whenever the cart has
    // lines.
    const bool withCheckout = mode_ != Mode::totalsOnly;
    if (mode_ == Mode::sheet) {
        lineBox_->setVisible(!empty);
        emptyBox_->setVisible(empty);
        totalsDivider_->setVisible(!empty);
        totals_->setVisible(!empty);
    } else {
        lineScroll_->setVisible(!empty);
        emptyBox_->setVisible(empty);
    }
    totals_->fill(preview, hideProfit, keyHints);
    findChild<QWidget*>(QStringLiteral("pos_payment_box"))->setVisible(withCheckout && !empty);
    // totalsOnly fixes the checkout scroll to its content's full height, so totals never scroll.
    // withCheckout lifts those limits, because a fixed height may remain from an earlier
    // totalsOnly fill.
    if (mode_ == Mode::totalsOnly) {
        // The totals keep their whole height; the lines take what is left.
        checkoutBox_->adjustSize();
        checkoutScroll_->setFixedHeight(checkoutBox_->sizeHint().height());
    } else if (mode_ == Mode::withCheckout) {
        checkoutScroll_->setMinimumHeight(0);
        checkoutScroll_->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    complete_->setAmount(empty ? 0.0 : preview.total);
    complete_->setKeyHint(keyHints);
    ui::setBusy(complete_, busy, !empty);
}

// Ignores out-of-range lines. Otherwise it scrolls just enough to show the whole tile, animating
// the change.
void CartPane::scrollToLine(int line)
{
    if (line < 0 || line >= tiles_.size())
        return;
    // The new tile's place and the scroll range are settled first.
    lineColumn_->activate();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QScrollBar* bar = lineScroll_->verticalScrollBar();
    LineTile* tile = tiles_[line];
    const QPoint at = tile->mapTo(lineScroll_->widget(), QPoint(0, 0));
    const int viewport = lineScroll_->viewport()->height();
    // Keeps the current position when the tile is fully visible. Otherwise it aligns the tile's
    // top or bottom edge: a 64px tile at y 400 in a 300px viewport scrolled to 0 gives target 464
    // − 300 = 164.
    int target = bar->value();
    if (at.y() < bar->value())
        target = at.y();
    else if (at.y() + tile->height() > bar->value() + viewport)
        target = at.y() + tile->height() - viewport;
    target = std::clamp(target, bar->minimum(), bar->maximum());
    if (target == bar->value())
        return;
    // Stops a running scroll so two animations do not fight over the scroll bar; each animation
    // deletes itself once stopped.
    if (scrolling_)
        scrolling_->stop();
    auto* anim = new QPropertyAnimation(bar, "value", bar);
    scrolling_ = anim;
    anim->setDuration(180);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    anim->setStartValue(bar->value());
    anim->setEndValue(target);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

// ---------------------------------------------------------------------------------------------
// Checkout pane

CheckoutPane::CheckoutPane(PosController& controller, const CartActions& actions, QWidget* parent)
    : QWidget(parent), controller_(controller)
{
    // Lays out a scrolling payment panel with a placeholder for an empty cart, then a cash-full
    // button and the complete button below the scroll.
    setObjectName(QStringLiteral("pos_checkout_pane"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* content = new QWidget;
    content->setProperty("kind", QStringLiteral("transparent"));
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(16, 14, 16, 12);
    payment_ = new PaymentPanel(controller, actions.pickParty);
    placeholder_ = sized(say("Payment options appear once items are added."), 13);
    placeholder_->setObjectName(QStringLiteral("pos_checkout_placeholder"));
    placeholder_->setAlignment(Qt::AlignCenter);
    placeholder_->setWordWrap(true);
    inner->addWidget(payment_);
    inner->addWidget(placeholder_, 1);
    inner->addStretch(1);
    column->addWidget(ui::plainScroll(content), 1);

    auto* buttons = new QVBoxLayout;
    buttons->setContentsMargins(12, 8, 12, 12);
    buttons->setSpacing(8);
    cashFull_ = ui::outlinedButton(say("Cash, full paid") + QStringLiteral("  (F8)"), Icon::rupee);
    cashFull_->setObjectName(QStringLiteral("pos_cash_full"));
    // Completes with true, while the complete button below passes false; the action receives that
    // flag.
    connect(cashFull_, &QPushButton::clicked, this, [a = actions] { if (a.complete) a.complete(true); });
    complete_ = new CompleteButton;
    connect(complete_, &QPushButton::clicked, this, [a = actions] { if (a.complete) a.complete(false); });
    buttons->addWidget(cashFull_);
    buttons->addWidget(complete_);
    column->addLayout(buttons);
}

// An empty cart shows the placeholder instead of payment and shows 0 on the complete button. Both
// buttons get the busy flag together with whether the cart has lines.
void CheckoutPane::fill(const Doc& preview, bool busy)
{
    const bool empty = controller_.cart().isEmpty();
    payment_->setVisible(!empty);
    placeholder_->setVisible(empty);
    setColor(placeholder_, theme::current().textMuted);
    ui::setBusy(cashFull_, busy, !empty);
    complete_->setAmount(empty ? 0.0 : preview.total);
    ui::setBusy(complete_, busy, !empty);
}

// ---------------------------------------------------------------------------------------------
// Phone cart bar

PhoneCartBar::PhoneCartBar(QWidget* parent) : QPushButton(parent)
{
    // Bar shown for the cart on small screens: basket icon, count text, total and an arrow.
    setObjectName(QStringLiteral("pos_cart_bar"));
    ui::markPageActions(this);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(62);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 14, 0);
    row->setSpacing(10);
    basket_ = new ui::IconView(Icon::bag, 24, theme::Role::onPrimary);
    text_ = sized(QString(), 14, QFont::DemiBold);
    text_->setObjectName(QStringLiteral("pos_cart_bar_text"));
    text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    total_ = new QLabel;
    total_->setObjectName(QStringLiteral("pos_cart_bar_total"));
    arrow_ = new QLabel;
    arrow_->setFixedSize(22, 22);
    row->addWidget(basket_);
    row->addWidget(text_, 1);
    row->addWidget(total_);
    row->addWidget(arrow_);
}

// A cart with lines uses the primary colours, and an empty cart uses the surface variant. The down
// chevron is rotated 180° so the arrow points up.
void PhoneCartBar::fill(const Cart& cart, double total)
{
    const theme::Theme& t = theme::current();
    filled_ = !cart.isEmpty();
    const QColor ink = filled_ ? t.scheme.onPrimary : t.text;
    const QColor back = filled_ ? t.scheme.primary : t.scheme.surfaceVariant;
    setStyleSheet(QStringLiteral("QPushButton#pos_cart_bar { background: %1; border: none; border-radius: 16px; }").arg(css(back)));
    basket_->setColor(ink);
    arrow_->setPixmap(icons::pixmap(Icon::chevronDown, ink, 22, false, devicePixelRatioF())
                          .transformed(QTransform().rotate(180)));
    QString text;
    // A cart with lines shows its item count, plus the party's name when one is picked; an empty
    // cart shows "Cart is empty".
    if (filled_) {
        text = display::countText(cart.itemCount());
        if (cart.party)
            text += dot + cart.party->name;
    } else {
        text = say("Cart is empty");
    }
    text_->setText(text);
    setColor(text_, ink);
    total_->setFont((t.font(22, QFont::ExtraBold)));
    // The given total is ignored for an empty cart, which shows 0.
    total_->setText(calc::inr(filled_ ? total : 0.0));
    setColor(total_, ink);
}

} // namespace pos
