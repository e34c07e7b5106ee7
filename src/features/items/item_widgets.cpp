/*
 * Builds the small item views used by the item screens. Pure helpers turn an expiry text or an
 * item's stock into a text, a colour and a style, and four widgets show those looks. ItemAvatar
 * and ExpiryChip paint themselves, while StockText and StatBlock style QLabels. ItemAvatar,
 * ExpiryChip and StatBlock listen to theme::Notifier::changed, so a theme switch repaints them or
 * reapplies their fonts and colours; StockText is styled once, when it is built.
 */
#include "features/items/item_widgets.h"

#include "core/calc.h"
#include "core/i18n.h"
#include "services/invoice_pdf/render_state.h"
#include "ui/controls/icons.h"
#include "ui/controls/statuschip.h"
#include "ui/theme.h"

#include <QDateTime>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace items {

namespace {

// Shorthand that turns a theme fixed RGB value into a QColor through theme::argb.
QColor fixed(QRgb rgb) { return theme::argb(rgb); }

// The calendar date of an ISO date, or of an ISO date and time ("T" or a blank between them).
QDate expiryDate(const QString& text)
{
    const QString t = text.trimmed();
    // Text of up to ten characters is parsed as a plain date; text that does not parse gives an
    // invalid QDate.
    if (t.size() <= 10)
        return QDate::fromString(t, Qt::ISODate);
    QString stamp = t;
    // A blank at index 10, as in "yyyy-MM-dd HH:mm:ss", becomes "T" so the ISO parse accepts it; a
    // stamp that still fails to parse gives an invalid date.
    if (stamp[10] == u' ')
        stamp[10] = u'T';
    return QDateTime::fromString(stamp, Qt::ISODateWithMs).date();
}

} // namespace

std::optional<int> daysToExpiry(const std::optional<QString>& text, const QDate& today)
{
    // A missing text becomes an empty string, which is not a valid date, so no expiry yields none.
    const QDate date = expiryDate(text.value_or(QString()));
    if (!date.isValid())
        return std::nullopt;
    // The result is positive for a future date, 0 for today and negative for a past date.
    return int(today.daysTo(date));
}

ExpiryLook expiryLook(const std::optional<QString>& text, const QDate& today)
{
    const std::optional<int> days = daysToExpiry(text, today);
    // A missing or unreadable date gives grey "No expiry" with the pill flag false, which
    // ExpiryChip draws as plain text.
    if (!days)
        return {i18n::tr(QStringLiteral("No expiry")), fixed(theme::fixed::grey), false};
    const QString date = calc::dateShort(expiryDate(*text));
    // Thresholds: below 0 days is red "Expired" and above 30 is green with the date alone. Days 0
    // to 30 are amber, so 5 gives "<date> · 5 days" and 0 gives "<date> · today".
    if (*days < 0)
        return {i18n::tr(QStringLiteral("Expired")) + u' ' + date, fixed(theme::fixed::red)};
    if (*days > 30)
        return {date, fixed(theme::fixed::green)};
    const QString when = *days == 0 ? i18n::tr(QStringLiteral("today"))
                                    : QString::number(*days) + u' ' + i18n::tr(QStringLiteral("days"));
    return {date + QStringLiteral(" · ") + when, fixed(theme::fixed::amber)};
}

StockLook stockLook(const Item& item)
{
    if (item.type == u"service")
        return {i18n::tr(QStringLiteral("Service")), fixed(theme::fixed::grey)};
    if (!item.trackStock)
        return {i18n::tr(QStringLiteral("Not tracked")), fixed(theme::fixed::grey)};
    // Stock at or below 0 turns red even when isLow is false.
    const bool warn = item.stock <= 0 || item.isLow();
    // When there is no warning, the invalid QColor makes StockText keep its default colour; true
    // marks the text as a figure, which StockText sets in a bolder weight.
    return {calc::qtyStr(item.stock) + u' ' + item.unit, warn ? fixed(theme::fixed::red) : QColor(), true};
}

// ---- ItemAvatar ----------------------------------------------------------------------------------

ItemAvatar::ItemAvatar(const Item& item, double size, QWidget* parent)
    : QWidget(parent), size_(size), service_(item.type == u"service"), initials_(initials(item.name)),
      picture_(invoice_pdf::fileImage(item.imagePath))
{
    setObjectName(QStringLiteral("item_avatar"));
    const int side = int(std::lround(size));
    setFixedSize(side, side);
    // Colours are read at paint time, so a theme change only needs a repaint.
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, qOverload<>(&QWidget::update));
}

QString ItemAvatar::initials(const QString& name)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const QStringList words = name.trimmed().split(blanks, Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    // Takes the first letters of the first two words, upper-cased: "red apple juice" gives "RA"
    // and "pear" gives "P"; a blank name gives "?".
    QString out(words[0][0]);
    if (words.size() > 1)
        out += words[1][0];
    return out.toUpper();
}

void ItemAvatar::setName(const QString& name)
{
    initials_ = initials(name);
    update();
}

QSize ItemAvatar::sizeHint() const
{
    const int side = int(std::lround(size_));
    return {side, side};
}

void ItemAvatar::paintEvent(QPaintEvent*)
{
    const theme::Theme& t = theme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box(rect());
    QPainterPath clip;
    // The corner radius is 24% of the side; a size of 40 gives 9.6.
    clip.addRoundedRect(box, 0.24 * size_, 0.24 * size_);
    p.setClipPath(clip);
    if (!picture_.isNull()) {
        // Cover the square: scale until both sides fill it, then crop the middle.
        const QSizeF scaled = QSizeF(picture_.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
        // A 200×100 picture in a 40×40 square scales to 80×40 and is placed at x −20, so the clip
        // path crops both sides.
        const QRectF target((box.width() - scaled.width()) / 2, (box.height() - scaled.height()) / 2, scaled.width(),
                            scaled.height());
        p.drawImage(target, picture_);
        return;
    }
    const QColor base = service_ ? fixed(theme::fixed::teal) : t.scheme.primary;
    // Services and initials share a 12% tint of the base colour behind them.
    p.fillRect(box, theme::withAlpha(base, 0.12));
    if (service_) {
        const int icon = int(std::lround(size_ / 2));
        p.drawPixmap(QRect((width() - icon) / 2, (height() - icon) / 2, icon, icon),
                     icons::pixmap(Icon::designServices, base, icon, false, devicePixelRatioF()));
        return;
    }
    // The letters are 34% of the side; a size of 40 gives lround(13.6) = 14 pixels.
    QFont f = t.font(0.34 * size_, QFont::ExtraBold);
    f.setPixelSize(std::max(1, int(std::lround(0.34 * size_)))); // the square does not grow with the text size
    p.setFont(f);
    p.setPen(base);
    p.drawText(box, Qt::AlignCenter, initials_);
}

// ---- StockText -----------------------------------------------------------------------------------

StockText::StockText(const Item& item, const QFont& base, QWidget* parent) : QLabel(parent)
{
    setObjectName(QStringLiteral("stock_text"));
    const StockLook look = stockLook(item);
    setText(look.text);
    QFont f = base;
    // Only figures, not the "Service" or "Not tracked" labels, are set in DemiBold.
    if (look.figure)
        f.setWeight(QFont::DemiBold);
    setFont(f);
    // An invalid colour leaves the style sheet unset, so the label keeps its inherited colour.
    if (look.color.isValid())
        setStyleSheet(QStringLiteral("color: %1;").arg(look.color.name()));
}

// ---- ExpiryChip ----------------------------------------------------------------------------------

ExpiryChip::ExpiryChip(const std::optional<QString>& expiry, const QDate& today, QWidget* parent)
    : QWidget(parent), look_(expiryLook(expiry, today))
{
    setObjectName(QStringLiteral("expiry_chip"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] {
        // sizeHint depends on the theme font, so the layout must be told to ask for it again.
        updateGeometry();
        update();
    });
}

QFont ExpiryChip::chipFont() const
{
    return look_.pill ? theme::current().font(11.5, QFont::Bold) : theme::current().font(12);
}

QSize ExpiryChip::sizeHint() const
{
    // A pill takes the size ui::pillSize gives; plain text takes the exact text advance and the
    // font height.
    if (look_.pill)
        return ui::pillSize(chipFont(), look_.text);
    const QFontMetrics fm(chipFont());
    return {fm.horizontalAdvance(look_.text), fm.height()};
}

void ExpiryChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (look_.pill) {
        ui::paintPill(p, rect(), look_.color, look_.text, chipFont());
        return;
    }
    p.setFont(chipFont());
    p.setPen(look_.color);
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, look_.text);
}

// ---- StatBlock -----------------------------------------------------------------------------------

StatBlock::StatBlock(const QString& label, const QString& value, const QColor& color, bool large, QWidget* parent)
    : QWidget(parent), color_(color), large_(large)
{
    setObjectName(QStringLiteral("stat_block"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    label_ = new QLabel(label);
    label_->setObjectName(QStringLiteral("stat_label"));
    value_ = new QLabel(value);
    value_->setObjectName(QStringLiteral("stat_value"));
    column->addWidget(label_);
    column->addWidget(value_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Applies the fonts and colours once here; the connection below reapplies them on every theme
    // change.
    refresh();
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, &StatBlock::refresh);
}

void StatBlock::refresh()
{
    const theme::Theme& t = theme::current();
    label_->setFont(t.font(theme::Text::labelMedium));
    label_->setStyleSheet(QStringLiteral("color: %1;").arg(fixed(theme::fixed::grey).name()));
    QFont f = t.font(large_ ? theme::Text::headlineSmall : theme::Text::titleMedium);
    f.setWeight(QFont::ExtraBold);
    value_->setFont(f);
    // An invalid color_ falls back to the theme's text colour.
    value_->setStyleSheet(QStringLiteral("color: %1;").arg((color_.isValid() ? color_ : t.text).name()));
}

} // namespace items
