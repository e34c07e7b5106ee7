/*
 * Makes a whole settings row one checkable button: the title and subtitle labels and the drawn
 * switch let mouse events through, so a click anywhere reaches the SettingSwitch. The switch is a
 * separate painted widget that reads its owner's checked, enabled and focus state each time it
 * paints. The row repaints it on toggled, on focus changes and in setValue. A click calls
 * onChange_ with the new state; with no onChange_ the row is disabled.
 */
#include "ui/controls/settingswitch.h"

#include "ui/controls/buttons.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace {

// The switch at the end of a SettingSwitch: a pill with a round knob, primary when on.
class SwitchKnob : public QWidget {
public:
    explicit SwitchKnob(QAbstractButton* owner) : owner_(owner)
    {
        setFixedSize(46, 28);
        // Clicks pass through to the row underneath, which does the toggling.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const theme::Theme& t = theme::current();
        const bool on = owner_->isChecked();
        const bool enabled = owner_->isEnabled();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor track = on ? t.scheme.primary : t.scheme.surfaceVariant;
        QColor knob = on ? t.scheme.onPrimary : t.scheme.outline;
        if (!enabled) {
            // A disabled switch shows faint text-coloured tints instead of the scheme colours,
            // slightly stronger for the track when on.
            track = theme::withAlpha(t.text, on ? 0.12 : 0.06);
            knob = theme::withAlpha(t.text, 0.38);
        }
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        // With the keyboard the track gets a stronger border, as a focused button does.
        if (owner_->hasFocus())
            p.setPen(QPen(t.text, 2));
        else
            p.setPen(on ? Qt::NoPen : QPen(enabled ? t.scheme.outline : knob, 1.5));
        p.setBrush(track);
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        // The track is 44×26 inside the 46×28 widget. On, the knob is 18 across at x = 45 − 4 − 18
        // = 23; off, it is 14 across at x = 7, both centred at y = 14.
        const double d = on ? r.height() - 8 : r.height() - 12;
        const double x = on ? r.right() - 4 - d : r.left() + 6;
        p.setPen(Qt::NoPen);
        p.setBrush(knob);
        p.drawEllipse(QRectF(x, r.center().y() - d / 2, d, d));
    }

private:
    QAbstractButton* owner_;
};

} // namespace

SettingSwitch::SettingSwitch(const QString& title, const QString& subtitle, bool value, std::function<void(bool)> onChange,
                             QWidget* parent)
    : QAbstractButton(parent), onChange_(std::move(onChange))
{
    setCheckable(true);
    setChecked(value);
    setText(title);
    // An empty callback leaves the row disabled, so it cannot be toggled.
    setEnabled(static_cast<bool>(onChange_));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(16);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = ui::textLabel(title, theme::Text::bodyLarge, QFont::DemiBold);
    titleLabel->setWordWrap(true);
    titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto* sub = new QLabel(subtitle);
        sub->setWordWrap(true);
        sub->setFont(theme::current().font(12.5));
        sub->setStyleSheet(QStringLiteral("color: %1;").arg(theme::argb(theme::fixed::grey).name()));
        sub->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    knob_ = new SwitchKnob(this);
    row->addWidget(knob_, 0, Qt::AlignVCenter);
    // The switch is repainted whenever the checked state changes while signals flow.
    connect(this, &QAbstractButton::toggled, knob_, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::clicked, this, [this](bool checked) {
        if (onChange_)
            onChange_(checked);
    });
}

void SettingSwitch::setValue(bool value)
{
    const QSignalBlocker quiet(this);
    setChecked(value);
    // Signals are blocked above, so neither toggled nor clicked fires and the switch is repainted
    // by hand.
    knob_->update();
}

QSize SettingSwitch::sizeHint() const
{
    // Reports the size the row's layout asks for, so the hint covers the texts, the switch and the
    // margins.
    return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint();
}

void SettingSwitch::paintEvent(QPaintEvent*)
{
    // A disabled row paints no background at all.
    if (!isEnabled())
        return;
    QPainter p(this);
    const theme::Theme& t = theme::current();
    // The row with the keyboard, which Enter and Space turn over, shows it as a text button does.
    if (hasFocus())
        p.fillRect(rect(), theme::withAlpha(t.scheme.primary, 0.14));
    // The hover (4%) or pressed (8%) overlay is laid on top of any focus tint.
    if (underMouse() || isDown())
        p.fillRect(rect(), theme::withAlpha(t.text, isDown() ? 0.08 : 0.04));
}

void SettingSwitch::focusInEvent(QFocusEvent* event)
{
    // The switch draws the focus border, so it is repainted when focus arrives.
    QAbstractButton::focusInEvent(event);
    knob_->update();
}

void SettingSwitch::focusOutEvent(QFocusEvent* event)
{
    // Likewise repainted when focus leaves, to drop the border.
    QAbstractButton::focusOutEvent(event);
    knob_->update();
}
