/*
 * A figure card and the self-shrinking one-line label it uses for its value. FitLabel draws its
 * text in the widget font, reduced in proportion whenever the text is wider than the widget, and
 * asks layouts for no minimum width. KpiCard stacks an optional tinted icon box with a wrapping
 * label, the FitLabel value and an optional caption. Its refresh() applies the theme's fonts and
 * colours, runs once at construction and runs again on every theme change. A left click released
 * inside the card runs the tap action and then emits tapped().
 */
#include "ui/controls/kpicard.h"

#include "ui/controls/buttons.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

FitLabel::FitLabel(QWidget* parent) : QWidget(parent)
{
    // An ignored horizontal policy lets the layout give the label less than its text width, which
    // is the case fittedFont() handles. The fixed vertical policy keeps the label at one line
    // height.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void FitLabel::setText(const QString& text)
{
    text_ = text;
    // The size hint depends on the text, so the layout must be told to ask again.
    updateGeometry();
    update();
}

QFont FitLabel::fittedFont() const
{
    QFont f = font();
    const int natural = QFontMetrics(f).horizontalAdvance(text_);
    // Scales the pixel size by the ratio of available to natural width, rounding down, with a
    // floor of 8. For example, a pixel size of 32, a natural width of 200 and a width of 150 give
    // 32 × 150 / 200 = 24. The positive checks keep an empty text or an unlaid-out widget from
    // dividing by zero.
    if (natural > width() && natural > 0 && width() > 0)
        f.setPixelSize(std::max(8, f.pixelSize() * width() / natural));
    return f;
}

QSize FitLabel::sizeHint() const
{
    const QFontMetrics fm(font());
    // Reports the unshrunk width, so a layout with room shows the full font.
    return {fm.horizontalAdvance(text_), fm.height()};
}

// A zero width lets the card narrow freely; the text shrinks instead of pushing the card wider.
QSize FitLabel::minimumSizeHint() const { return {0, QFontMetrics(font()).height()}; }

void FitLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(fittedFont());
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

KpiCard::KpiCard(const QString& label, const QString& value, const Options& options, QWidget* parent)
    : QFrame(parent), options_(options)
{
    // The object name and the kind property are the hooks the style sheet uses to style the card.
    setObjectName(QStringLiteral("kpi_card"));
    setProperty("kind", QStringLiteral("card"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    if (options.icon) {
        iconBox_ = new QWidget;
        iconBox_->setObjectName(QStringLiteral("kpi_icon"));
        iconBox_->setFixedSize(30, 30);
        auto* iconLayout = new QHBoxLayout(iconBox_);
        iconLayout->setContentsMargins(6, 6, 6, 6);
        // The view starts with an invalid colour; refresh(), called at the end of this
        // constructor, gives it the real one.
        iconLayout->addWidget(new ui::IconView(*options.icon, 18, QColor()));
        top->addWidget(iconBox_);
    }
    label_ = ui::label(label, "muted");
    label_->setObjectName(QStringLiteral("kpi_label"));
    // A label that does not fit wraps onto a second line: cut, a tile's label loses what it counts.
    label_->setWordWrap(true);
    top->addWidget(label_, 1);
    column->addLayout(top);
    value_ = new FitLabel;
    value_->setObjectName(QStringLiteral("kpi_value"));
    value_->setText(value);
    column->addWidget(value_);
    caption_ = ui::label(options.caption, "caption");
    caption_->setObjectName(QStringLiteral("kpi_caption"));
    caption_->setWordWrap(true); // a long caption wraps rather than widening the card
    column->addWidget(caption_);
    // Hidden while empty, so a card without a caption leaves no empty gap under the value.
    caption_->setVisible(!options.caption.isEmpty());
    if (options.onTap)
        setCursor(Qt::PointingHandCursor);
    refresh();
    // Connected with this card as context, so the connection ends when the card is destroyed.
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, &KpiCard::refresh);
}

void KpiCard::refresh()
{
    const theme::Theme& t = theme::current();
    // A per-card colour wins; otherwise the theme's primary colour is used, re-read on each theme
    // change.
    const QColor color = options_.color.isValid() ? options_.color : t.scheme.primary;
    if (iconBox_) {
        // The box background is the card colour at 12% alpha, written with HexArgb so the
        // transparency survives into the style sheet.
        iconBox_->setStyleSheet(QStringLiteral("QWidget#kpi_icon { background: %1; border-radius: 9px; }")
                                    .arg(theme::withAlpha(color, 0.12).name(QColor::HexArgb)));
        // Finds the icon view added in the constructor; this is reached only when an icon box
        // exists.
        iconBox_->findChild<ui::IconView*>()->setColor(color);
    }
    label_->setFont(t.font(13));
    value_->setFont(t.font(24, QFont::ExtraBold));
}

void KpiCard::setValue(const QString& value) { value_->setText(value); }

void KpiCard::setColor(const QColor& color)
{
    // Stored before refreshing, so later theme changes keep this colour.
    options_.color = color;
    refresh();
}

void KpiCard::setCaption(const QString& caption)
{
    caption_->setText(caption);
    caption_->setVisible(!caption.isEmpty());
}

QString KpiCard::value() const { return value_->text(); }

void KpiCard::mouseReleaseEvent(QMouseEvent* event)
{
    // Acts only when the left button is released inside the card, so pressing and dragging out
    // cancels the tap. Cards without an action never emit tapped(). The base handler runs in every
    // case.
    if (options_.onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        options_.onTap();
        Q_EMIT tapped();
    }
    QFrame::mouseReleaseEvent(event);
}
