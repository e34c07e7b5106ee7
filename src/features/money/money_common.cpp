/*
 * Maps the money screens' codes (payment modes, cheque statuses, transaction and account kinds) to
 * translated labels, icons and theme colours through static lookup tables, falling back to the
 * code itself or a default icon or colour when a code is unknown. It also holds the shared drawing
 * and layout pieces: a tinted icon tile whose static paint is reused by list rows, a labelled bar
 * row, a tappable frame, a wrapping label and a wrapping row. WrapRow measures and positions its
 * items with one walk, place, run either to measure or to move, so its reported height and its
 * actual placing agree. The chip and column helpers build the scroll areas the tabs put their chip
 * rows and pages in.
 */
#include "features/money/money_common.h"

#include "core/constants.h"
#include "core/i18n.h"
#include "state/appstate.h"
#include "ui/controls/buttons.h"
#include "ui/controls/helpers.h"
#include "ui/focus.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QHash>
#include <QPushButton>
#include <QScrollArea>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <memory>

namespace money {

namespace {

// The translated label of a known code; an unknown code as it is.
QString labelOf(const QHash<QString, QString>& labels, const QString& code)
{
    // A code missing from the table is returned as it is, so it still shows as text rather than an
    // empty label.
    const auto it = labels.constFind(code);
    return it == labels.constEnd() ? code : i18n::tr(*it);
}

} // namespace

QStringList payModes()
{
    QStringList out;
    // Keeps the order of constants::paymentModes and drops only "credit".
    for (QStringView mode : constants::paymentModes)
        if (mode != u"credit")
            out << mode.toString();
    return out;
}

QString modeName(const QString& mode)
{
    const QString label = constants::modeLabel(mode);
    // A label equal to the code is shown as it stands, without passing through the translation.
    return label == mode ? mode : i18n::tr(label);
}

Icon modeIcon(const QString& mode)
{
    // Built once on first call; any mode not listed gets the rupee icon.
    static const QHash<QString, Icon> icons = {
        {QStringLiteral("cash"), Icon::banknotes}, {QStringLiteral("upi"), Icon::qrCode},
        {QStringLiteral("card"), Icon::creditCard}, {QStringLiteral("bank"), Icon::bank},
        {QStringLiteral("cheque"), Icon::receipt}, {QStringLiteral("wallet"), Icon::wallet},
    };
    return icons.value(mode, Icon::rupee);
}

QString chequeStatusLabel(const QString& status)
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("pending"), QStringLiteral("Pending")},     {QStringLiteral("deposited"), QStringLiteral("Deposited")},
        {QStringLiteral("cleared"), QStringLiteral("Cleared")},     {QStringLiteral("bounced"), QStringLiteral("Bounced")},
        {QStringLiteral("cancelled"), QStringLiteral("Cancelled")},
    };
    return labelOf(labels, status);
}

QColor chequeStatusColor(const QString& status)
{
    using namespace theme::fixed;
    // "cancelled" is not listed, so it falls to grey like any other status.
    static const QHash<QString, QRgb> colors = {
        {QStringLiteral("cleared"), green}, {QStringLiteral("pending"), amber},
        {QStringLiteral("deposited"), amber}, {QStringLiteral("bounced"), red},
    };
    return theme::argb(colors.value(status, grey));
}

QString txnKindLabel(const QString& kind)
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("payment_in"), QStringLiteral("Payment in")},
        {QStringLiteral("payment_out"), QStringLiteral("Payment out")},
        {QStringLiteral("expense"), QStringLiteral("Expense")},
        {QStringLiteral("income"), QStringLiteral("Other income")},
        {QStringLiteral("transfer"), QStringLiteral("Transfer")},
        {QStringLiteral("adjust"), QStringLiteral("Adjustment")},
        {QStringLiteral("cheque_clear"), QStringLiteral("Cheque cleared")},
    };
    return labelOf(labels, kind);
}

QString accountKindLabel(const QString& kind)
{
    static const QHash<QString, QString> labels = {
        {QStringLiteral("cash"), QStringLiteral("Cash")},
        {QStringLiteral("bank"), QStringLiteral("Bank account")},
        {QStringLiteral("upi"), QStringLiteral("UPI")},
        {QStringLiteral("wallet"), QStringLiteral("Wallet")},
    };
    return labelOf(labels, kind);
}

Icon accountIcon(const QString& kind)
{
    static const QHash<QString, Icon> icons = {
        {QStringLiteral("cash"), Icon::banknotes}, {QStringLiteral("bank"), Icon::bank},
        {QStringLiteral("upi"), Icon::qrCode},     {QStringLiteral("wallet"), Icon::wallet},
    };
    return icons.value(kind, Icon::piggyBank);
}

QColor accountTint(const QString& kind)
{
    // Every kind other than "cash" gets the brand colour.
    return theme::argb(kind == u"cash" ? theme::fixed::green : theme::fixed::brand);
}

QString MoneyRef::bidR(const AppState& state) { return state.bizId(); }

std::shared_ptr<const Business> MoneyRef::bizR(const AppState& state) { return state.biz(); }

ChequeChip::ChequeChip(const QString& status, QWidget* parent) : StatusChip(status, parent)
{
    setObjectName(QStringLiteral("cheque_chip"));
}

TintIcon::TintIcon(Icon icon, const QColor& color, int size, QWidget* parent)
    : QWidget(parent), icon_(icon), color_(color), side_(size)
{
    setObjectName(QStringLiteral("tint_icon"));
    // A fixed size keeps the square from being stretched by its layout.
    setFixedSize(size, size);
}

void TintIcon::setIcon(Icon icon, const QColor& color)
{
    icon_ = icon;
    color_ = color;
    update();
}

void TintIcon::paint(QPainter& p, const QRect& rect, Icon icon, const QColor& color)
{
    // Saving and restoring leaves the caller's painter as it was, which matters when a list row
    // paints several items with one painter.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect), 12, 12);
    p.fillPath(box, theme::withAlpha(color, 0.12));
    // The glyph is half the side and centred: a 40-wide box gets a 20 glyph at an offset of 10 on
    // each axis. The device pixel ratio keeps the pixmap sharp on high-density screens.
    const int glyph = rect.width() / 2;
    const QPixmap pm = icons::pixmap(icon, color, glyph, false, p.device()->devicePixelRatioF());
    p.drawPixmap(rect.left() + (rect.width() - glyph) / 2, rect.top() + (rect.height() - glyph) / 2, pm);
    p.restore();
}

void TintIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    paint(p, rect(), icon_, color_);
}

namespace {
constexpr int barHeight = 8;
constexpr int barGap = 6;
} // namespace

BarRow::BarRow(Spec spec, QWidget* parent) : QWidget(parent), spec_(std::move(spec))
{
    setObjectName(QStringLiteral("bar_row"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Only a row with a tap action takes focus and shows the hand cursor, so plain rows are
    // skipped by Tab.
    if (spec_.onTap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    setToolTip(spec_.label);
    // A theme change can change the fonts, so the size hint and the painting are both refreshed.
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] {
        updateGeometry();
        update();
    });
}

double BarRow::fraction(double value, double max)
{
    // The negated comparisons also send NaN to 0. Value 30 of max 120 gives 0.25; value 150 of 120
    // is held at 1.
    if (!(max > 0) || !(value > 0))
        return 0;
    return std::clamp(value / max, 0.0, 1.0);
}

QFont BarRow::labelFont() const { return theme::current().font(theme::Text::bodyMedium); }

QFont BarRow::valueFont() const
{
    QFont f = theme::current().font(theme::Text::bodyMedium);
    f.setWeight(QFont::DemiBold);
    return f;
}

QSize BarRow::sizeHint() const
{
    const QFontMetrics label(labelFont());
    const QFontMetrics value(valueFont());
    // One line wide enough for the label, a gap of 16 and the value; as high as the taller font's
    // line plus the gap, the bar and 2.
    return {label.horizontalAdvance(spec_.label) + 16 + value.horizontalAdvance(spec_.valueText),
            std::max(label.height(), value.height()) + barGap + barHeight + 2};
}

QSize BarRow::minimumSizeHint() const
{
    const QFontMetrics value(valueFont());
    // The value is never cut, and 40 is left for the label, which elides instead.
    return {value.horizontalAdvance(spec_.valueText) + 40, sizeHint().height()};
}

void BarRow::paintEvent(QPaintEvent*)
{
    const theme::Theme& t = theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics labelMetrics(labelFont());
    const QFontMetrics valueMetrics(valueFont());
    const int lineHeight = std::max(labelMetrics.height(), valueMetrics.height());
    const int valueWidth = valueMetrics.horizontalAdvance(spec_.valueText);

    p.setPen(t.text);
    p.setFont(valueFont());
    // The value takes its full width at the right edge first; the label gets what remains less 12.
    // Width 200 with a value 60 wide leaves 128 for the label.
    p.drawText(QRect(width() - valueWidth, 0, valueWidth, lineHeight), Qt::AlignRight | Qt::AlignVCenter, spec_.valueText);
    p.setFont(labelFont());
    const int labelWidth = std::max(0, width() - valueWidth - 12);
    p.drawText(QRect(0, 0, labelWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
               labelMetrics.elidedText(spec_.label, Qt::ElideRight, labelWidth));

    const QRectF track(0, lineHeight + barGap, width(), barHeight);
    QPainterPath trackPath;
    trackPath.addRoundedRect(track, barHeight / 2.0, barHeight / 2.0);
    p.fillPath(trackPath, theme::withAlpha(spec_.color, 0.10));
    if (const double share = fraction(); share > 0) {
        QPainterPath fill;
        // The fill is at least one bar height wide, so a tiny share still shows as a round dot: a
        // 0.01 share of a 300 track would be 3 and is drawn 8.
        fill.addRoundedRect(QRectF(track.left(), track.top(), std::max(track.width() * share, double(barHeight)), barHeight),
                            barHeight / 2.0, barHeight / 2.0);
        p.fillPath(fill, spec_.color);
    }
    // The row paints itself, so it draws its own focus ring.
    if (hasFocus()) {
        p.setPen(QPen(t.scheme.primary, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
}

void BarRow::mouseReleaseEvent(QMouseEvent* event)
{
    // A release counts only inside the row, so pressing and dragging off it does not tap.
    if (spec_.onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        spec_.onTap();
    QWidget::mouseReleaseEvent(event);
}

void BarRow::keyPressEvent(QKeyEvent* event)
{
    // Enter and Space are taken for the tap; every other key reaches the base class, so keyboard
    // navigation still works.
    if (spec_.onTap && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        spec_.onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

// ---- layout helpers

QColor directionColor(const QString& direction)
{
    // Any direction other than "in" is shown as money paid.
    return theme::argb(direction == u"in" ? theme::fixed::green : theme::fixed::red);
}

QScrollArea* chipScroller(QWidget* chips)
{
    // The layout goes on the chips widget before the scroll area takes it over.
    auto* line = new QHBoxLayout(chips);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    auto* scroll = new QScrollArea;
    ui::keepFocusInView(scroll);
    scroll->setWidget(chips);
    // With widgetResizable off, the row is not fitted to the viewport, so chips past the width
    // scroll sideways rather than being squeezed.
    scroll->setWidgetResizable(false);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    {
        // As high as one chip in the theme's style, with room for the sideways scroll bar.
        const std::unique_ptr<QPushButton> probe(ui::outlinedButton(QStringLiteral("A")));
        ui::setKind(probe.get(), "chip");
        // 16 is the room left for the horizontal scroll bar beneath the chips.
        scroll->setFixedHeight(probe->sizeHint().height() + 16);
    }
    // Neither background is filled, so the surface behind the row shows through.
    scroll->viewport()->setAutoFillBackground(false);
    chips->setAutoFillBackground(false);
    return scroll;
}

QPushButton* choiceChip(const QString& text, bool selected)
{
    // QPushButton reads a single & as a shortcut marker, so each is doubled to show it literally:
    // "R&D" becomes "R&&D".
    auto* chip = ui::outlinedButton(QString(text).replace(u'&', QStringLiteral("&&")));
    ui::setKind(chip, "chip");
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    chip->setCheckable(true);
    chip->setChecked(selected);
    // The "selected" flag is set next to the checked state for the style to match on.
    ui::setFlag(chip, "selected", selected);
    return chip;
}

QScrollArea* scrollingColumn(int maxWidth, QVBoxLayout*& column)
{
    auto* content = new QWidget;
    content->setMaximumWidth(maxWidth);
    column = new QVBoxLayout(content);
    // The bottom margin of 96 leaves room for the floating button over the page's foot.
    column->setContentsMargins(16, 12, 16, 96);
    column->setSpacing(12);
    auto* holder = new QWidget;
    auto* centre = new QHBoxLayout(holder);
    centre->setContentsMargins(0, 0, 0, 0);
    // As wide as the room allows up to maxWidth, the rest shared by both sides.
    centre->addStretch(0);
    centre->addWidget(content, 1, Qt::AlignTop);
    centre->addStretch(0);
    return ui::plainScroll(holder);
}

void clearLater(QLayout* layout)
{
    // takeAt(0) is repeated until it returns null, emptying the layout front to back. Each layout
    // item is freed now, while its widget survives until the event loop deletes it.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

TapFrame::TapFrame(std::function<void()> tap, QWidget* parent)
    : QFrame(parent)
    , tap_(std::move(tap))
{
    // Strong focus lets the keyboard reach the frame, so Enter and Space can tap it.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
}

void TapFrame::mouseReleaseEvent(QMouseEvent* event)
{
    // As in BarRow, only a release inside the frame taps.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap_();
    QFrame::mouseReleaseEvent(event);
}

void TapFrame::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        tap_();
        return;
    }
    QFrame::keyPressEvent(event);
}

WrapLabel::WrapLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
{
    setWordWrap(true);
}

QSize WrapLabel::sizeHint() const
{
    const QMargins m = contentsMargins();
    // The full text on one line plus margins and one spare pixel; the height is taken at that
    // width, so with this much room the text stays on one line.
    const int width = fontMetrics().horizontalAdvance(text()) + m.left() + m.right() + 2 * margin() + 1;
    return {width, heightForWidth(width)};
}

WrapRow::WrapRow(const QList<QWidget*>& items, int gap, QWidget* parent)
    : QWidget(parent)
    , items_(items)
    , gap_(gap)
{
    // The items are reparented to the row and positioned by hand in place, not by a layout.
    for (QWidget* w : items_)
        w->setParent(this);
}

QSize WrapRow::sizeHint() const
{
    int w = 0;
    // Every item on one line, each with a trailing gap, hidden ones included.
    for (QWidget* item : items_)
        w += item->sizeHint().width() + gap_;
    return {w, heightForWidth(w)};
}

QSize WrapRow::minimumSizeHint() const
{
    // A minimum width of 0 lets the row shrink to anything, at the height its current width needs.
    return {0, heightForWidth(width())};
}

void WrapRow::resizeEvent(QResizeEvent*)
{
    // Items are moved on each resize; if the new width needs a different height, updateGeometry
    // makes the parent layout ask again.
    place(width(), true);
    if (height() != heightForWidth(width()))
        updateGeometry();
}

int WrapRow::place(int width, bool move) const
{
    int x = 0, y = 0, line = 0;
    for (QWidget* item : items_) {
        if (item->isHidden())
            continue;
        const QSize size = item->sizeHint();
        // A new line starts only when the line already holds an item, so an item wider than the
        // row sits alone on its line (clamped to the width when moved) instead of leaving an empty
        // line above it. Width 100, gap 8, items 60 and 50 wide: the first goes at 0, x becomes
        // 68, and 68 + 50 > 100 starts a second line.
        if (x > 0 && x + size.width() > width) {
            x = 0;
            y += line + gap_;
            line = 0;
        }
        if (move)
            item->setGeometry(x, y, std::min(size.width(), width), size.height());
        x += size.width() + gap_;
        line = std::max(line, size.height());
    }
    // The total height is the last line's top plus its height; 0 when there are no visible items.
    return y + line;
}

} // namespace money
