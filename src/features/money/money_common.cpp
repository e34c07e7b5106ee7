#include "features/money/money_common.h"

#include "core/constants.h"
#include "core/i18n.h"
#include "state/appstate.h"
#include "ui/theme.h"

#include <QHash>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace money {

namespace {

// The translated label of a known code; an unknown code as it is.
QString labelOf(const QHash<QString, QString>& labels, const QString& code)
{
    const auto it = labels.constFind(code);
    return it == labels.constEnd() ? code : i18n::tr(*it);
}

} // namespace

QStringList payModes()
{
    QStringList out;
    for (QStringView mode : constants::paymentModes)
        if (mode != u"credit")
            out << mode.toString();
    return out;
}

QString modeName(const QString& mode)
{
    const QString label = constants::modeLabel(mode);
    return label == mode ? mode : i18n::tr(label);
}

Icon modeIcon(const QString& mode)
{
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
    setFixedSize(size, size);
}

void TintIcon::setIcon(Icon icon, const QColor& color)
{
    icon_ = icon;
    color_ = color;
    update();
}

void TintIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 12, 12);
    p.fillPath(box, theme::withAlpha(color_, 0.12));
    const int glyph = side_ / 2;
    const QPixmap pm = icons::pixmap(icon_, color_, glyph, false, devicePixelRatioF());
    p.drawPixmap((side_ - glyph) / 2, (side_ - glyph) / 2, pm);
}

namespace {
constexpr int barHeight = 8;
constexpr int barGap = 6;
} // namespace

BarRow::BarRow(Spec spec, QWidget* parent) : QWidget(parent), spec_(std::move(spec))
{
    setObjectName(QStringLiteral("bar_row"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (spec_.onTap) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
    }
    setToolTip(spec_.label);
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] {
        updateGeometry();
        update();
    });
}

double BarRow::fraction(double value, double max)
{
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
    return {label.horizontalAdvance(spec_.label) + 16 + value.horizontalAdvance(spec_.valueText),
            std::max(label.height(), value.height()) + barGap + barHeight + 2};
}

QSize BarRow::minimumSizeHint() const
{
    const QFontMetrics value(valueFont());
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
        fill.addRoundedRect(QRectF(track.left(), track.top(), std::max(track.width() * share, double(barHeight)), barHeight),
                            barHeight / 2.0, barHeight / 2.0);
        p.fillPath(fill, spec_.color);
    }
    if (hasFocus()) {
        p.setPen(QPen(t.scheme.primary, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
}

void BarRow::mouseReleaseEvent(QMouseEvent* event)
{
    if (spec_.onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        spec_.onTap();
    QWidget::mouseReleaseEvent(event);
}

void BarRow::keyPressEvent(QKeyEvent* event)
{
    if (spec_.onTap && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)) {
        spec_.onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace money
