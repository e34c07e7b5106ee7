/*
 * Builds the shared settings widgets: SettingsCard puts the given rows in a framed column, which
 * the stylesheet finds by object name and "kind"; HelpText shows escaped text in a wrapping
 * rich-text label but keeps the plain text for text(); NoticeBox lays out its icon, optional
 * title, body and optional action, then paints its own tinted rounded box behind them.
 */
#include "features/settings/settingscontrols.h"

#include "ui/controls/buttons.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

constexpr int noticeRadius = 14;
// Room left under a notice: the layout adds it to the bottom margin and paintEvent leaves it out
// of the box, so it shows as a gap.
constexpr int noticeGapBelow = 12;

} // namespace

SettingsCard::SettingsCard(const QList<QWidget*>& rows, int padding, QWidget* parent) : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    // The 4 at the bottom is the gap under the card.
    outer->setContentsMargins(0, 0, 0, 4);
    frame_ = new QFrame;
    frame_->setObjectName(QStringLiteral("settings_card"));
    frame_->setProperty("kind", QStringLiteral("card"));
    auto* column = new QVBoxLayout(frame_);
    column->setContentsMargins(padding, padding, padding, padding);
    column->setSpacing(0);
    for (QWidget* row : rows)
        column->addWidget(row);
    outer->addWidget(frame_);
}

HelpText::HelpText(const QString& text, Icon icon, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 6, 4, 6);
    row->setSpacing(8);
    row->addWidget(new ui::IconView(icon, 18, theme::Role::muted), 0, Qt::AlignTop);
    label_ = ui::label(QString(), "muted");
    label_->setObjectName(QStringLiteral("help_text"));
    label_->setTextFormat(Qt::RichText);
    label_->setWordWrap(true);
    row->addWidget(label_, 1);
    setText(text);
}

void HelpText::setText(const QString& text)
{
    // Kept so text() returns the caller's plain text rather than the HTML built below.
    text_ = text;
    // Escaping makes "<" and "&" show literally in the rich-text label: "a < b" becomes "a &lt;
    // b".
    label_->setText(QStringLiteral("<p style=\"line-height:135%\">") + text.toHtmlEscaped() + QStringLiteral("</p>"));
}

QString HelpText::text() const
{
    return text_;
}

NoticeBox::NoticeBox(const QString& text, const QColor& color, Icon icon, const Options& options, QWidget* parent)
    : QWidget(parent), color_(color)
{
    setObjectName(QStringLiteral("notice_box"));
    auto* row = new QHBoxLayout(this);
    // Bottom margin is 14 inside the box plus the 12-pixel gap outside it.
    row->setContentsMargins(14, 14, 14, 14 + noticeGapBelow);
    row->setSpacing(12);
    row->addWidget(new ui::IconView(icon, 22, color), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    if (!options.title.isEmpty()) {
        auto* title = ui::textLabel(options.title, theme::Text::bodyLarge, QFont::Bold);
        title->setWordWrap(true);
        column->addWidget(title);
    }
    auto* body = ui::label(text);
    body->setWordWrap(true);
    column->addWidget(body);
    if (options.action) {
        column->addSpacing(8);
        column->addWidget(options.action, 0, Qt::AlignLeft);
    }
    row->addLayout(column, 1);
}

void NoticeBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset keeps the 1-pixel border sharp; for a 300×100 notice the box runs from
    // (0.5, 0.5) to (299.5, 87.5).
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - noticeGapBelow);
    p.setPen(QPen(theme::withAlpha(color_, 0.35), 1));
    p.setBrush(theme::withAlpha(color_, 0.10));
    p.drawRoundedRect(box, noticeRadius, noticeRadius);
}
