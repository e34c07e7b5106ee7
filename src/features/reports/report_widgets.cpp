/*
 * Paints and assembles the display pieces of the reports screens. Two painted buttons, the report
 * card and the GST banner, draw everything in paintEvent from the theme's fonts, colours and
 * metrics. A stat tile, a statement builder and a menu chip are made from ordinary labels and
 * layouts. The painted buttons share the card frame, the padding and icon-box constants and the
 * Enter handling from the anonymous namespace. Their size hints come from the same fonts as their
 * painting, so a theme change must trigger both updateGeometry and update. The factory functions
 * return parentless widgets for the caller to place.
 */
#include "features/reports/report_widgets.h"

#include "core/i18n.h"
#include "ui/controls/buttons.h"
#include "ui/controls/flowlayout.h"
#include "ui/controls/kpicard.h"
#include "ui/controls/moneytext.h"
#include "features/reports/report_rules.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>

namespace reports {

namespace {

// Inner padding on each side of a card and the edge of the square that holds its icon. Both the
// size hints and the paint code use them, so changing one keeps sizing and drawing in step.
constexpr int cardPad = 14;
constexpr int iconBox = 44;

// Fonts are looked up in the current theme on each call rather than cached. A theme switch
// therefore changes both the size hints and the painting without rebuilding the widget.
QFont titleFont() { return theme::current().font(theme::current().size(theme::Text::bodyLarge), QFont::Bold); }
QFont subtitleFont() { return theme::current().font(theme::current().size(theme::Text::bodySmall)); }

// The text in at most `lines` lines of `width`, the last one cut with an ellipsis when the text runs on.
QStringList wrapped(const QString& text, const QFont& font, int width, int lines)
{
    // With zero or negative width nothing fits, so the caller gets no lines and its text block
    // shrinks to the title alone.
    QStringList out;
    if (width <= 0)
        return out;
    QTextLayout layout(text, font);
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        // On the last allowed line the whole remaining text, from that line's start, is elided to
        // one line instead of being laid out further. With lines = 2, the first QTextLine is kept
        // trimmed and the second becomes everything after it cut with an ellipsis, so a three-line
        // subtitle still draws in two.
        if (out.size() == lines - 1) {
            out << QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width);
            break;
        }
        // Trimmed so the whitespace left at a wrap point is not drawn.
        out << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

void paintCard(QPainter& p, const QWidget* w, const QColor& fill, bool hover, bool focus)
{
    const theme::Theme& t = theme::current();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(focus ? t.scheme.primary : t.cardBorder, focus ? t.metrics.focusBorder : 1));
    p.setBrush(fill);
    // Inset by half a pixel so the antialiased one-pixel border lands on whole pixels instead of
    // blurring over two, and stays inside the widget.
    const QRectF r = QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, t.metrics.cardRadius, t.metrics.cardRadius);
    // Hover is a 3% wash of the text colour laid over the fill in the same rounded shape, so it
    // lightens or darkens with the theme without needing its own colour.
    if (hover) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme::withAlpha(t.text, 0.03));
        p.drawRoundedRect(r, t.metrics.cardRadius, t.metrics.cardRadius);
    }
}

// Enter opens a card as a tap does (Space already does, as for every button).
bool activated(QAbstractButton* button, const QKeyEvent* event)
{
    // Any other key returns false, so the caller hands it to the base class, which keeps Space and
    // the other button keys working.
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        return false;
    // click() emits the same clicked signal as a mouse tap, so connected handlers need no separate
    // keyboard path.
    button->click();
    return true;
}

} // namespace

ReportCard::ReportCard(const ReportDef& def, quint32 groupColor, bool locked, QWidget* parent)
    : QAbstractButton(parent), id_(def.id), icon_(def.icon), title_(i18n::tr(def.title)),
      subtitle_(i18n::tr(def.subtitle)), color_(theme::argb(groupColor)), locked_(locked)
{
    // Every card gets a distinct object name built from its report id.
    setObjectName(QStringLiteral("report_card_") + def.id);
    // The title is also the button text, so text() returns it even though paintEvent draws it by
    // hand.
    setText(title_);
    setToolTip(title_ + QLatin1Char('\n') + subtitle_);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The size hints depend on theme fonts, so a theme change must recompute geometry as well as
    // repaint.
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] { updateGeometry(); update(); });
}

QSize ReportCard::sizeHint() const
{
    // Reserves room for the title, a 2 px gap and two subtitle lines even when the subtitle needs
    // only one. With a title height of 20 and a subtitle line spacing of 16, text is 20 + 2 + 32 =
    // 54, and the hint height is 28 + max(44, 54) = 82.
    const int text = QFontMetrics(titleFont()).height() + 2 + 2 * QFontMetrics(subtitleFont()).lineSpacing();
    return {300, 2 * cardPad + std::max(iconBox, text)};
}

QSize ReportCard::minimumSizeHint() const
{
    // Uses the same height as the hint, which the fixed vertical policy holds anyway; only the
    // width may shrink, down to 160.
    return {160, sizeHint().height()};
}

void ReportCard::paintEvent(QPaintEvent*)
{
    const theme::Theme& t = theme::current();
    QPainter p(this);
    // The wash also shows while the card is held down, even after the pointer leaves it.
    paintCard(p, this, t.card, underMouse() || isDown(), hasFocus());
    // The icon square is centred vertically at the left padding. The glyph is drawn inset by 11 on
    // each side, so a 44 square holds a 22 px icon.
    const QRect square(cardPad, (height() - iconBox) / 2, iconBox, iconBox);
    p.setPen(Qt::NoPen);
    p.setBrush(theme::withAlpha(color_, 0.12));
    p.drawRoundedRect(square, 12, 12);
    icons::icon(icon_, color_).paint(&p, square.adjusted(11, 11, -11, -11));

    const int trailing = 20;
    const QRect end(width() - cardPad - trailing, (height() - trailing) / 2, trailing, trailing);
    // A locked report swaps the chevron for a lock. The card stays a clickable button either way,
    // so what a locked card does is up to whoever handles clicked.
    icons::icon(locked_ ? Icon::lock : Icon::chevronRight, t.textMuted).paint(&p, end);

    const int left = square.right() + 14;
    // Text runs from 14 px after the icon square to 10 px before the trailing glyph. The width is
    // clamped at zero, so a very narrow card elides everything instead of passing a negative
    // width.
    const int w = std::max(0, end.left() - 10 - left);
    const QFont tf = titleFont();
    const QFont sf = subtitleFont();
    const QFontMetrics tm(tf), sm(sf);
    const QStringList lines = wrapped(subtitle_, sf, w, 2);
    // The block is measured from the lines actually produced, so a one-line subtitle is centred as
    // a shorter block rather than leaving a blank line below it.
    const int block = tm.height() + 2 + int(lines.size()) * sm.lineSpacing();
    int y = (height() - block) / 2;
    p.setFont(tf);
    p.setPen(t.text);
    p.drawText(QRect(left, y, w, tm.height()), Qt::AlignLeft | Qt::AlignVCenter, tm.elidedText(title_, Qt::ElideRight, w));
    y += tm.height() + 2;
    p.setFont(sf);
    p.setPen(t.textMuted);
    for (const QString& line : lines) {
        p.drawText(QRect(left, y, w, sm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += sm.lineSpacing();
    }
}

void ReportCard::keyPressEvent(QKeyEvent* event)
{
    if (!activated(this, event))
        QAbstractButton::keyPressEvent(event);
}

GstBanner::GstBanner(QWidget* parent) : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("reports_gst_banner"));
    setText(i18n::tr(QStringLiteral("GST reports")));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, [this] { updateGeometry(); update(); });
}

QSize GstBanner::sizeHint() const
{
    // Like the report card's hint, but with room for only one subtitle line, since the banner's
    // line is elided rather than wrapped.
    return {300, 2 * cardPad + std::max(iconBox, QFontMetrics(titleFont()).height() + 2
                                                      + QFontMetrics(subtitleFont()).lineSpacing())};
}

void GstBanner::paintEvent(QPaintEvent*)
{
    const theme::Theme& t = theme::current();
    const QColor primary = t.scheme.primary;
    QPainter p(this);
    // Hover is passed as false because the banner shows hover through its own primary tint drawn
    // next, 14% instead of 8%.
    paintCard(p, this, t.card, false, hasFocus());
    p.setPen(Qt::NoPen);
    p.setBrush(theme::withAlpha(primary, underMouse() || isDown() ? 0.14 : 0.08));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), t.metrics.cardRadius, t.metrics.cardRadius);
    const QRect square(cardPad, (height() - iconBox) / 2, iconBox, iconBox);
    // The glyph is inset by 9 instead of 11, so the bank icon is 26 px and, with no tinted square
    // behind it, sits larger than a card's icon.
    icons::icon(Icon::bank, primary).paint(&p, square.adjusted(9, 9, -9, -9));
    const QRect end(width() - cardPad - 20, (height() - 20) / 2, 20, 20);
    icons::icon(Icon::chevronRight, primary).paint(&p, end);
    // The text starts 10 px after the icon box, closer than on a card, since there is no visible
    // square to clear.
    const int left = square.right() + 10;
    const int w = std::max(0, end.left() - 10 - left);
    const QFont tf = titleFont();
    const QFont sf = subtitleFont();
    const QFontMetrics tm(tf), sm(sf);
    int y = (height() - tm.height() - 2 - sm.lineSpacing()) / 2;
    p.setFont(tf);
    p.setPen(t.text);
    p.drawText(QRect(left, y, w, tm.height()), Qt::AlignLeft | Qt::AlignVCenter, tm.elidedText(text(), Qt::ElideRight, w));
    y += tm.height() + 2;
    p.setFont(sf);
    p.setPen(t.textMuted);
    // The subtitle is fixed text, translated on each paint and cut with an ellipsis to the single
    // line the size hint allows.
    const QString line = i18n::tr(QStringLiteral("GSTR-1, GSTR-3B, HSN summary and portal JSON"));
    p.drawText(QRect(left, y, w, sm.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter, sm.elidedText(line, Qt::ElideRight, w));
}

void GstBanner::keyPressEvent(QKeyEvent* event)
{
    if (!activated(this, event))
        QAbstractButton::keyPressEvent(event);
}

StatTile::StatTile(const RStat& stat, QWidget* parent) : QFrame(parent), label_(stat.label), tone_(stat.tone)
{
    setObjectName(QStringLiteral("report_stat"));
    ui::setKind(this, "card");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 12, 14, 12);
    column->setSpacing(4);
    labelView_ = ui::label(label_, "muted");
    labelView_->setObjectName(QStringLiteral("report_stat_label"));
    // Ignored width lets the tile be narrower than the full label. resizeEvent then elides the
    // label to whatever width it gets, and the tooltip still shows all of it.
    labelView_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    labelView_->setToolTip(label_);
    column->addWidget(labelView_);
    value_ = new FitLabel;
    value_->setObjectName(QStringLiteral("report_stat_value"));
    value_->setText(stat.text());
    const theme::Theme& t = theme::current();
    // The value uses a fixed size of 22 rather than a theme text size.
    value_->setFont(t.font(22, QFont::ExtraBold));
    // The style sheet sets the palette of every styled widget, so a tone is given as a style of its own.
    if (tone_ == 1 || tone_ == -1 || tone_ == 2)
        value_->setStyleSheet(QStringLiteral("color: %1;").arg(valueColor().name()));
    column->addWidget(value_);
}

QString StatTile::value() const { return value_->text(); }

QColor StatTile::valueColor() const
{
    // Only tones 1, -1 and 2 get a colour of their own. Any other tone follows the theme's text
    // colour, which is why the constructor gives it no style sheet and its palette keeps tracking
    // the theme.
    switch (tone_) {
    case 1: return theme::argb(theme::fixed::green);
    case -1: return theme::argb(theme::fixed::red);
    case 2: return theme::argb(theme::fixed::amber);
    default: return theme::current().text;
    }
}

void StatTile::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // Elides from the stored full label each time, not from the label's current text, so widening
    // the tile brings back text that was cut earlier. The width is clamped at zero for the time
    // before the first layout.
    labelView_->setText(labelView_->fontMetrics().elidedText(label_, Qt::ElideRight, std::max(0, labelView_->width())));
}

QWidget* statTiles(const QList<RStat>& stats)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("report_stats"));
    const int count = int(stats.size());
    // The count is captured by value so the per-row rule knows how many tiles there are. The loop
    // below relies on this ColumnGrid being the box's layout, since it adds tiles through
    // box->layout().
    new ColumnGrid(box, 10, [count](int width) { return statTilesPerRow(width, count); });
    for (const RStat& s : stats)
        box->layout()->addWidget(new StatTile(s));
    return box;
}

QWidget* statementView(const QList<StLine>& lines)
{
    const theme::Theme& t = theme::current();
    auto* outer = new QWidget;
    auto* centre = new QHBoxLayout(outer);
    centre->setContentsMargins(0, 0, 0, 0);
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("report_statement"));
    ui::setKind(card, "card");
    // Stretch 1 lets the card take the row's width, up to the 760 cap.
    card->setMaximumWidth(760);
    centre->addWidget(card, 1);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(18, 14, 18, 14);
    column->setSpacing(2);
    for (const StLine& line : lines) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("statement_line"));
        auto* h = new QHBoxLayout(row);
        h->setSpacing(12);
        QLabel* text = ui::label(line.label);
        text->setWordWrap(true);
        h->addWidget(text, 1);
        MoneyText* amount = nullptr;
        // The style picks margins, font and whether an amount is shown. A head or a note never
        // shows an amount, even when the line has one; item, sub and total show one only when the
        // line has it.
        switch (line.style) {
        case StStyle::head:
            h->setContentsMargins(0, 12, 0, 4);
            text->setFont(t.font(t.size(theme::Text::titleSmall), QFont::ExtraBold));
            text->setStyleSheet(QStringLiteral("color: %1;").arg(t.scheme.primary.name()));
            break;
        case StStyle::item:
            h->setContentsMargins(16, 3, 0, 3);
            if (line.amount)
                amount = new MoneyText(*line.amount);
            break;
        case StStyle::sub:
            // The divider is added before a sub line, so the rule sits between the items above and
            // their subtotal.
            column->addWidget(ui::divider());
            h->setContentsMargins(0, 4, 0, 6);
            text->setFont(t.font(t.size(theme::Text::bodyMedium), QFont::Bold));
            if (line.amount)
                amount = new MoneyText(*line.amount, {.bold = true});
            break;
        case StStyle::total:
            // An extra 8 px above a total sets it apart. A plain QWidget paints no style-sheet
            // background without WA_StyledBackground, and the #statement_line selector keeps the
            // rule off the row's own label and amount.
            column->addSpacing(8);
            h->setContentsMargins(12, 10, 12, 10);
            row->setAttribute(Qt::WA_StyledBackground);
            row->setStyleSheet(QStringLiteral("QWidget#statement_line { background: %1; border-radius: 10px; }")
                                   .arg(theme::withAlpha(t.scheme.primary, 0.10).name(QColor::HexArgb)));
            text->setFont(t.font(t.size(theme::Text::titleMedium), QFont::ExtraBold));
            if (line.amount)
                amount = new MoneyText(*line.amount, {.signColor = true,
                                                      .positive = theme::argb(theme::fixed::green),
                                                      .bold = true,
                                                      .style = theme::Text::titleMedium});
            break;
        case StStyle::note:
            h->setContentsMargins(16, 6, 0, 2);
            text->setProperty("kind", QStringLiteral("muted"));
            {
                QFont f = t.font(t.size(theme::Text::bodySmall));
                f.setItalic(true);
                text->setFont(f);
            }
            break;
        }
        // Only item, sub and total rows reach here with an amount. It is pinned to the right of
        // the wrapped label, which takes the stretch.
        if (amount) {
            amount->setObjectName(QStringLiteral("statement_amount"));
            h->addWidget(amount, 0, Qt::AlignRight | Qt::AlignVCenter);
        }
        column->addWidget(row);
    }
    return outer;
}

MenuChip::MenuChip(Icon icon, const QString& label, const QList<QPair<QString, QString>>& entries,
                   std::function<void(const QString&)> chosen, QWidget* parent)
    : QPushButton(parent), label_(label)
{
    ui::setKind(this, "chip");
    ui::setThemedIcon(this, icon, theme::Role::text);
    // The label is elided to 220 px before its ampersands are doubled, so the measured text is the
    // visible one. Doubling stops Qt from reading & as a mnemonic marker.
    setText(fontMetrics().elidedText(label, Qt::ElideRight, 220).replace(u'&', QStringLiteral("&&")));
    setToolTip(label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* menu = new QMenu(this);
    for (const auto& [value, text] : entries) {
        QAction* action = menu->addAction(QString(text).replace(u'&', QStringLiteral("&&")));
        action->setData(value);
        // Each action captures its own value and a copy of chosen, so the callback outlives this
        // constructor. Closing the menu without a pick triggers no action.
        connect(action, &QAction::triggered, this, [chosen, value] { chosen(value); });
    }
    // With a menu set, a click opens the menu and QPushButton draws the drop-down arrow.
    setMenu(menu);
}

} // namespace reports
