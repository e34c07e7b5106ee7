/*
 * Draws the lock screen, where PinDots paints one circle per PIN digit and LockScreen lays out the
 * badge, dots, message and a 3×4 keypad. Every keypad tap or digit key goes to LockPad, and
 * refresh then redraws the dots and message from the pad's state. A one-second timer runs only
 * while a wrong-try wait is active, so the countdown text stays current. Device authentication is
 * offered from its own key and tried once on first show; on success it marks the app unlocked
 * directly, bypassing the pad.
 */
#include "features/onboarding/lockscreen.h"

#include "platform/platform.h"
#include "state/appstate.h"
#include "state/pinthrottle.h"
#include "ui/brand.h"
#include "ui/controls/buttons.h"
#include "ui/controls/helpers.h"
#include "ui/controls/icons.h"
#include "ui/guard.h"
#include "ui/theme.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QTimer>
#include <QVBoxLayout>

namespace onboarding {
namespace {

// These are pixel sizes: each dot's cell, the gap between cells, and the side of each square
// keypad button.
constexpr int dotSize = 14;
constexpr int dotGap = 14;
constexpr int keySize = 76;

QColor primaryColour() { return theme::argb(theme::fixed::brand); }
QColor errorColour() { return theme::argb(theme::fixed::red); }

} // namespace

PinDots::PinDots(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("lock_dots"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PinDots::show(int count, int filled, bool error)
{
    count_ = count;
    filled_ = filled;
    error_ = error;
    updateGeometry();
    update();
}

QSize PinDots::sizeHint() const
{
    // For 4 dots the width is 4·14 + 3·14 + 4 = 102 and the height 18; the extra 4 gives the
    // 2-pixel pen room on each side.
    return {count_ * dotSize + (count_ - 1) * dotGap + 4, dotSize + 4};
}

void PinDots::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = error_ ? errorColour() : primaryColour();
    p.setPen(QPen(colour, 2));
    for (int i = 0; i < count_; ++i) {
        // An error fills every dot, whatever the number typed.
        const bool full = error_ || i < filled_;
        p.setBrush(full ? QBrush(colour) : Qt::NoBrush);
        // Dot i starts at x = 3 + 28·i (3, 31, 59, …) with a 12-pixel diameter, so the stroke
        // stays inside its 14-pixel cell.
        p.drawEllipse(QRectF(2 + i * (dotSize + dotGap) + 1, 3, dotSize - 2, dotSize - 2));
    }
}

LockScreen::LockScreen(const AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx), pad_(ctx.state)
{
    setObjectName(QStringLiteral("lock_screen"));
    // Strong focus lets keyPressEvent receive hardware digits; the keypad buttons take no focus,
    // so the screen keeps it.
    setFocusPolicy(Qt::StrongFocus);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 32, 24, 24);
    column->setSpacing(0);
    column->addStretch(1);

    auto* badge = new QLabel;
    badge->setObjectName(QStringLiteral("lock_badge"));
    badge->setFixedSize(64, 64);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral("QLabel#lock_badge { background: %1; border-radius: 18px; }").arg(primaryColour().name()));
    badge->setPixmap(icons::pixmap(Icon::lock, Qt::white, 32, false, devicePixelRatioF()));
    column->addWidget(badge, 0, Qt::AlignHCenter);
    column->addSpacing(18);

    // The lock screen's own words stay in English in every language.
    auto* title = ui::textLabel(QStringLiteral("Enter PIN"), theme::Text::titleLarge, QFont::Bold);
    title->setObjectName(QStringLiteral("lock_title"));
    column->addWidget(title, 0, Qt::AlignHCenter);
    column->addSpacing(18);
    dots_ = new PinDots;
    column->addWidget(dots_, 0, Qt::AlignHCenter);
    column->addSpacing(8);
    message_ = new QLabel;
    message_->setObjectName(QStringLiteral("lock_message"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setMinimumHeight(24);
    message_->setStyleSheet(QStringLiteral("color: %1;").arg(errorColour().name()));
    column->addWidget(message_);
    column->addSpacing(12);

    auto* keys = new QGridLayout;
    keys->setHorizontalSpacing(20);
    keys->setVerticalSpacing(14);
    const QString digits = QStringLiteral("123456789");
    for (int i = 0; i < digits.size(); ++i)
        keys->addWidget(key(digits.mid(i, 1), digits.at(i)), i / 3, i % 3);
    // The device-authentication key is added only if the preference was set when the screen was
    // built; otherwise cell (3, 0) stays empty.
    if (ctx_.state.prefs().value().biometric) {
        auto* bio = ui::iconButton(Icon::verified, QStringLiteral("Unlock"));
        bio->setObjectName(QStringLiteral("lock_bio"));
        bio->setFixedSize(keySize, keySize);
        bio->setIconSize(QSize(34, 34));
        connect(bio, &QAbstractButton::clicked, this, &LockScreen::tryBiometric);
        keys->addWidget(bio, 3, 0);
    }
    keys->addWidget(key(QStringLiteral("0"), u'0'), 3, 1);
    auto* back = ui::iconButton(Icon::back, QStringLiteral("Backspace"));
    back->setObjectName(QStringLiteral("lock_key_back"));
    back->setFixedSize(keySize, keySize);
    back->setFocusPolicy(Qt::NoFocus);
    connect(back, &QAbstractButton::clicked, this, [this] { tap(LockPad::backspace); });
    keys->addWidget(back, 3, 2);
    auto* keyRow = new QHBoxLayout;
    keyRow->addStretch(1);
    keyRow->addLayout(keys);
    keyRow->addStretch(1);
    column->addLayout(keyRow);
    column->addSpacing(28);
    column->addWidget(new ByOmbrevale({.size = 15, .centred = true, .withProductName = true}), 0, Qt::AlignHCenter);
    column->addStretch(1);

    auto* scroll = ui::plainScroll(content);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(scroll);

    // While a wait runs the message counts down; the timer only redraws, the wait itself is in the prefs.
    ticker_ = new QTimer(this);
    ticker_->setInterval(1000);
    connect(ticker_, &QTimer::timeout, this, &LockScreen::refresh);
    // The first refresh sets the dot count and starts the countdown at once if a wait is already
    // recorded in the preferences.
    refresh();
}

QPushButton* LockScreen::key(const QString& text, QChar value)
{
    auto* button = new QPushButton(text);
    button->setObjectName(QStringLiteral("lock_key_") + text);
    button->setFixedSize(keySize, keySize);
    button->setFocusPolicy(Qt::NoFocus);
    button->setFont(theme::current().font(26, QFont::DemiBold));
    const theme::Theme& t = theme::current();
    // The sizes are repeated in the style sheet: the application's button style otherwise sets its own
    // height and padding over the fixed size, and the round keys come out as small squares.
    button->setStyleSheet(QStringLiteral("QPushButton { border: 1px solid %1; border-radius: %2px; background: transparent; color: %3; "
                                         "padding: 0px; min-width: %5px; max-width: %5px; min-height: %5px; max-height: %5px; font-size: %6px; font-weight: 600; }"
                                         "QPushButton:pressed { background: %4; }")
                              .arg(t.scheme.outlineVariant.name())
                              .arg(keySize / 2)
                              .arg(t.text.name(), theme::withAlpha(t.scheme.primary, 0.12).name(QColor::HexArgb))
                              .arg(keySize - 2) // the border is drawn inside the box
                              .arg(button->font().pixelSize()));
    connect(button, &QPushButton::clicked, this, [this, value] { tap(value); });
    return button;
}

void LockScreen::tap(QChar key)
{
    // The pad's result is ignored, and refresh runs whatever the guarded call did, so the dots and
    // message always read back the pad's current state.
    ui::guard(this, QStringLiteral("Could not unlock"), [&] { pad_.tap(key); });
    refresh();
}

void LockScreen::tryBiometric()
{
    // The call does nothing if the preference is off, no auth service exists, or the device
    // reports it unavailable.
    if (!ctx_.state.prefs().value().biometric || !ctx_.services.auth || !ctx_.services.auth->isAvailable())
        return;
    // The callback may arrive after this screen is destroyed, so it checks the guarded pointer
    // before touching the state.
    QPointer<LockScreen> self(this);
    ctx_.services.auth->authenticate(QStringLiteral("Unlock Kestrune"), [self](bool ok) {
        if (self && ok)
            self->ctx_.state.unlocked().set(true);
    });
}

void LockScreen::refresh()
{
    const int wait = pad_.waitSeconds();
    // The dots turn red both after a wrong PIN and while a wait runs.
    dots_->show(pad_.length(), static_cast<int>(pad_.typed().size()), pad_.error() || wait > 0);
    if (wait > 0) {
        message_->setText(providers::waitMessage(wait));
        // The timer is started only when idle, so taps during a wait don't restart its one-second
        // interval.
        if (!ticker_->isActive())
            ticker_->start();
    } else {
        // Once the wait has run out, the timer stops and the message shows "Wrong PIN" only if the
        // pad's error flag is still set.
        ticker_->stop();
        message_->setText(pad_.error() ? QStringLiteral("Wrong PIN") : QString());
    }
}

void LockScreen::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    // Backspace is matched by key code before the text check, since its text is not a digit.
    if (event->key() == Qt::Key_Backspace) {
        tap(LockPad::backspace);
        return;
    }
    // Only a single typed digit counts as a key; anything else goes to the base class.
    if (text.size() == 1 && text.at(0) >= u'0' && text.at(0) <= u'9') {
        tap(text.at(0));
        return;
    }
    QWidget::keyPressEvent(event);
}

void LockScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    setFocus(Qt::OtherFocusReason);
    // The prompt is raised only on the first show, and the zero-delay timer defers it until this
    // show event has finished.
    if (!shownOnce_) {
        shownOnce_ = true;
        if (ctx_.state.prefs().value().biometric)
            QTimer::singleShot(0, this, &LockScreen::tryBiometric);
    }
}

} // namespace onboarding
