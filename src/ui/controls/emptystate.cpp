/*
 * Lays out a centred column for a list with nothing in it: a tinted disc holding the icon, a bold
 * word-wrapped title, and optionally a muted message and a filled add button. Stretches above and
 * below keep the group centred vertically. The disc reads the primary colour when it paints and
 * repaints on each theme change, so it follows the theme without being rebuilt.
 */
#include "ui/controls/emptystate.h"

#include "ui/controls/buttons.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The icon on a circle of the primary colour at 8 %.
class IconDisc : public QWidget {
public:
    explicit IconDisc(Icon icon) : icon_(icon)
    {
        setFixedSize(76, 76);
        // qOverload picks the parameterless update among QWidget's overloads.
        connect(&theme::Notifier::instance(), &theme::Notifier::changed, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor primary = theme::current().scheme.primary;
        p.setPen(Qt::NoPen);
        p.setBrush(theme::withAlpha(primary, 0.08));
        p.drawEllipse(rect());
        // The 36-pixel icon at 20,20 sits centred in the 76-pixel disc: 20 + 36 + 20 = 76.
        icons::icon(icon_, primary).paint(&p, QRect(20, 20, 36, 36));
    }

private:
    Icon icon_;
};

} // namespace

EmptyState::EmptyState(Icon icon, const QString& title, const Options& options, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("empty_state"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 32, 24, 32);
    column->setSpacing(10);
    column->addStretch(1);
    column->addWidget(new IconDisc(icon), 0, Qt::AlignHCenter);
    column->addSpacing(4);
    auto* heading = ui::textLabel(title, theme::Text::titleMedium, QFont::Bold);
    heading->setObjectName(QStringLiteral("empty_title"));
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    column->addWidget(heading);
    if (!options.message.isEmpty()) {
        auto* message = ui::label(options.message, "muted");
        message->setObjectName(QStringLiteral("empty_message"));
        message->setAlignment(Qt::AlignCenter);
        message->setWordWrap(true);
        column->addWidget(message);
    }
    // A button needs both a label and an action; either one alone shows none.
    if (!options.actionLabel.isEmpty() && options.action) {
        column->addSpacing(6);
        auto* button = ui::filledButton(options.actionLabel, Icon::add);
        button->setObjectName(QStringLiteral("empty_action"));
        // The action is copied into the lambda, so the button keeps working after options goes out
        // of scope.
        connect(button, &QPushButton::clicked, this, [action = options.action] { action(); });
        column->addWidget(button, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}
