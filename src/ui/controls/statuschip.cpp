/*
 * Shows a status code as a rounded pill: the code is mapped to a translated label and a colour,
 * the pill is sized from that label in a bold font, and painting fills the shape with the colour
 * at low alpha before drawing the label. Sizing and painting both go through text() and color(),
 * so a subclass that overrides those two changes both. The current theme supplies the font and
 * colours, so a theme change asks for new geometry and a repaint.
 */
#include "ui/controls/statuschip.h"

#include "core/i18n.h"
#include "ui/theme.h"

#include <QPainter>
#include <QPainterPath>

StatusChip::StatusChip(const QString& code, QWidget* parent) : QWidget(parent), code_(code)
{
    setObjectName(QStringLiteral("status_chip"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The chip is the connection's context object, so the connection ends when the chip is
    // destroyed.
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] {
        updateGeometry();
        update();
    });
}

void StatusChip::setCode(const QString& code)
{
    code_ = code;
    // A new code can change the label's width, so the layout must be asked for a fresh size hint.
    updateGeometry();
    update();
}

QString StatusChip::labelFor(const QString& code)
{
    static const QHash<QString, QString> known = {
        {QStringLiteral("paid"), QStringLiteral("Paid")},         {QStringLiteral("unpaid"), QStringLiteral("Unpaid")},
        {QStringLiteral("partial"), QStringLiteral("Partial")},   {QStringLiteral("overdue"), QStringLiteral("Overdue")},
        {QStringLiteral("cancelled"), QStringLiteral("Cancelled")}, {QStringLiteral("converted"), QStringLiteral("Converted")},
        {QStringLiteral("open"), QStringLiteral("Open")},
    };
    // An empty code gives an empty label, and paintEvent draws nothing for it.
    if (code.isEmpty())
        return {};
    QString text = known.value(code);
    // Unknown codes are spelled out from the code itself, e.g. "in_stock" becomes "In stock".
    // Indexing text[0] is in range because an empty code has already returned.
    if (text.isEmpty()) {
        text = code;
        text.replace(QLatin1Char('_'), QLatin1Char(' '));
        text[0] = text[0].toUpper();
    }
    return i18n::tr(text);
}

QColor StatusChip::colorFor(const QString& code)
{
    using namespace theme::fixed;
    static const QHash<QString, QRgb> colors = {
        {QStringLiteral("paid"), green},    {QStringLiteral("cleared"), green},   {QStringLiteral("converted"), green},
        {QStringLiteral("in_stock"), green}, {QStringLiteral("partial"), amber},  {QStringLiteral("pending"), amber},
        {QStringLiteral("deposited"), amber}, {QStringLiteral("overdue"), red},   {QStringLiteral("bounced"), red},
        {QStringLiteral("unpaid"), red},    {QStringLiteral("cancelled"), grey},
        {QStringLiteral("to_refund"), red},
    };
    // Any code missing from the table falls back to the brand colour.
    return theme::argb(colors.value(code, brand));
}

QFont StatusChip::chipFont() const { return theme::current().font(11.5, QFont::Bold); }

QSize StatusChip::sizeHint() const { return ui::pillSize(chipFont(), text()); }

void StatusChip::paintEvent(QPaintEvent*)
{
    if (code_.isEmpty())
        return;
    QPainter p(this);
    ui::paintPill(p, rect(), color(), text(), chipFont());
}

namespace ui {

QSize pillSize(const QFont& font, const QString& text)
{
    const QFontMetrics fm(font);
    // For example, text 40 pixels wide in a font 16 pixels high gives a pill of 56 by 22.
    return {fm.horizontalAdvance(text) + 2 * 8, fm.height() + 2 * 3};
}

void paintPill(QPainter& p, const QRect& rect, const QColor& color, const QString& text, const QFont& font)
{
    p.setRenderHint(QPainter::Antialiasing);
    // Insetting by half a pixel keeps the antialiased outline inside the widget's rectangle.
    const QRectF box = QRectF(rect).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath pill;
    // Half the height rounds the ends fully, up to a height of 40; taller pills keep a 20-pixel
    // corner.
    const double radius = std::min(20.0, box.height() / 2);
    pill.addRoundedRect(box, radius, radius);
    p.fillPath(pill, theme::withAlpha(color, 0.12));
    p.setFont(font);
    // On dark surfaces the text is lifted towards white so that the darker colours stay readable.
    QColor ink = color;
    if (theme::current().isDark()) {
        // Each channel c becomes 0.6c + 0.4, so 0 rises to 0.4 while 1 stays 1.
        ink = QColor::fromRgbF(color.redF() * 0.6f + 0.4f, color.greenF() * 0.6f + 0.4f, color.blueF() * 0.6f + 0.4f);
    }
    p.setPen(ink);
    p.drawText(rect, Qt::AlignCenter, text);
}

} // namespace ui
