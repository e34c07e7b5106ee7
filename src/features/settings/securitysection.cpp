/*
 * Builds the security settings page and the clickable tile row it uses. SecuritySection lays out
 * three cards (app lock, owner PIN, on-screen privacy), and refresh copies the stored preferences
 * into every control; it runs at construction and on each preferences change signal. User actions
 * run through non-blocking dialogs (current PIN, new PIN, owner PIN, device authentication) whose
 * callbacks hold a QPointer to the section, write new preferences and leave the redraw to that
 * signal. The app PIN check waits out and records tries through the app PIN throttle.
 */
#include "features/settings/securitysection.h"

#include "core/i18n.h"
#include "features/settings/sectionviews.h"
#include "features/settings/settingscontrols.h"
#include "platform/platform.h"
#include "state/appstate.h"
#include "state/pin.h"
#include "ui/controls/buttons.h"
#include "ui/controls/sectiontitle.h"
#include "ui/dialogs.h"
#include "ui/guard.h"
#include "ui/pindialogs.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace settings {
namespace {

// Converts a UTF-8 literal and translates it, so each call site can pass plain string literals.
QString tx(const char* text) { return i18n::tr(QString::fromUtf8(text)); }

} // namespace

TileRow::TileRow(Icon icon, const QString& title, const QString& subtitle, bool chevron, QWidget* parent)
    : QAbstractButton(parent)
{
    // The button's own text holds the title even though paintEvent draws no text; the visible
    // title is the child label, and text() still reports it.
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(16);
    auto* iconView = new ui::IconView(icon, 22, theme::Role::muted);
    // Children ignore the mouse so every press lands on the button itself and emits clicked,
    // wherever on the row it falls.
    iconView->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(iconView, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = ui::textLabel(title, theme::Text::bodyLarge, QFont::DemiBold);
    titleLabel->setWordWrap(true);
    titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(titleLabel);
    subtitle_ = new QLabel(subtitle);
    subtitle_->setObjectName(QStringLiteral("tile_subtitle"));
    subtitle_->setWordWrap(true);
    subtitle_->setFont(theme::current().font(12.5));
    subtitle_->setStyleSheet(QStringLiteral("color: %1;").arg(theme::argb(theme::fixed::grey).name()));
    subtitle_->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(subtitle_);
    // An empty subtitle hides its label so it adds no height; setSubtitle keeps the same rule.
    subtitle_->setVisible(!subtitle.isEmpty());
    row->addLayout(texts, 1);
    if (chevron) {
        auto* arrow = new ui::IconView(Icon::chevronRight, 20, theme::Role::muted);
        arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(arrow, 0, Qt::AlignVCenter);
    }
}

void TileRow::setSubtitle(const QString& subtitle)
{
    subtitle_->setText(subtitle);
    subtitle_->setVisible(!subtitle.isEmpty());
}

QString TileRow::subtitle() const
{
    return subtitle_->text();
}

QSize TileRow::sizeHint() const
{
    // The hint follows the child layout so the row grows with a wrapped title or subtitle; the
    // constructor always installs that layout.
    return layout() ? layout()->sizeHint() : QAbstractButton::sizeHint();
}

void TileRow::paintEvent(QPaintEvent*)
{
    // Only the highlight is painted, beneath the children: nothing when disabled or idle, the text
    // colour at 4% opacity on hover and 8% while pressed.
    if (!isEnabled() || (!underMouse() && !isDown()))
        return;
    QPainter p(this);
    p.fillRect(rect(), theme::withAlpha(theme::current().text, isDown() ? 0.08 : 0.04));
}

// bioAvailable_ is read once here, false when there is no auth service or it reports none; nothing
// later re-reads it, so the section must be built again to notice a change.
SecuritySection::SecuritySection(const AppContext& ctx, QWidget* parent)
    : QWidget(parent), ctx_(ctx), bioAvailable_(ctx.services.auth && ctx.services.auth->isAvailable())
{
    setObjectName(QStringLiteral("security_section"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(new SectionTitle(tx("App lock")));
    // Every switch starts off; refresh at the end of the constructor sets the stored values.
    lock_ = new SettingSwitch(tx("Lock the app with a PIN"), tx("Asks for a 4 to 6 digit PIN every time the app is opened."),
                              false, [this](bool on) { toggleLock(on); });
    lock_->setObjectName(QStringLiteral("security_lock"));
    // Without a device check the switch stays off and disabled, whatever was stored.
    bio_ = new SettingSwitch(tx("Unlock with fingerprint / Face ID"),
                             bioAvailable_ ? tx("Faster than typing the PIN. The PIN still works.")
                                           : tx("This device has no fingerprint, Face ID or Windows Hello set up."),
                             false, bioAvailable_ ? std::function<void(bool)>([this](bool on) { toggleBio(on); }) : nullptr);
    bio_->setObjectName(QStringLiteral("security_bio"));
    changePin_ = new TileRow(Icon::keyboard, tx("Change PIN"));
    changePin_->setObjectName(QStringLiteral("security_change_pin"));
    connect(changePin_, &QAbstractButton::clicked, this, &SecuritySection::changePin);
    lockNow_ = new TileRow(Icon::lock, tx("Lock now"), QString(), false);
    lockNow_->setObjectName(QStringLiteral("security_lock_now"));
    connect(lockNow_, &QAbstractButton::clicked, this, &SecuritySection::lockNow);
    column->addWidget(new SettingsCard({lock_, bio_, changePin_, ui::divider(), lockNow_}));
    column->addWidget(new HelpText(tx("Forgot your PIN? There is no way to reset it without losing data, so keep a backup "
                                      "and write the PIN down somewhere safe."),
                                   Icon::warning));

    column->addWidget(new SectionTitle(tx("Owner PIN")));
    auto* owner = new QWidget;
    auto* ownerColumn = new QVBoxLayout(owner);
    ownerColumn->setContentsMargins(16, 14, 16, 14);
    ownerColumn->setSpacing(8);
    auto* ownerHead = new QHBoxLayout;
    ownerHead->setSpacing(14);
    ownerIcon_ = new ui::IconView(Icon::verified, 24, theme::argb(theme::fixed::green));
    ownerHead->addWidget(ownerIcon_, 0, Qt::AlignTop);
    auto* ownerTexts = new QVBoxLayout;
    ownerTexts->setSpacing(2);
    ownerTitle_ = ui::textLabel(QString(), theme::Text::bodyLarge, QFont::DemiBold);
    ownerTitle_->setObjectName(QStringLiteral("security_owner_title"));
    ownerTexts->addWidget(ownerTitle_);
    auto* ownerSub = ui::label(tx("Staff can still make bills. The owner PIN is asked before showing profit, deleting a "
                                  "business or restoring a backup."),
                               "muted");
    ownerSub->setWordWrap(true);
    ownerTexts->addWidget(ownerSub);
    ownerHead->addLayout(ownerTexts, 1);
    ownerColumn->addLayout(ownerHead);
    auto* ownerButtons = new QHBoxLayout;
    ownerButtons->setSpacing(8);
    // 38 px lines the buttons up under the texts: the 24 px icon plus the 14 px head spacing.
    ownerButtons->addSpacing(38);
    // Left blank; refresh writes the Set or Change text into it.
    ownerSet_ = ui::outlinedButton(QString());
    ownerSet_->setObjectName(QStringLiteral("security_owner_set"));
    connect(ownerSet_, &QPushButton::clicked, this, &SecuritySection::setOwnerPin);
    ownerButtons->addWidget(ownerSet_);
    ownerRemove_ = ui::textButton(tx("Remove"));
    ownerRemove_->setObjectName(QStringLiteral("security_owner_remove"));
    connect(ownerRemove_, &QPushButton::clicked, this, &SecuritySection::removeOwnerPin);
    ownerButtons->addWidget(ownerRemove_);
    ownerButtons->addStretch(1);
    ownerColumn->addLayout(ownerButtons);
    column->addWidget(new SettingsCard({owner}));

    column->addWidget(new SectionTitle(tx("Privacy on screen")));
    hideProfit_ = new SettingSwitch(tx("Hide profit & cost"),
                                    tx("Hides purchase prices, margins and profit everywhere \u2014 useful when staff or "
                                       "customers can see the screen."),
                                    false, [this](bool on) { toggleHideProfit(on); });
    hideProfit_->setObjectName(QStringLiteral("security_hide_profit"));
    column->addWidget(new SettingsCard({hideProfit_}));
    column->addStretch(1);

    // Must run after every control is created, since refresh writes to each of them through its
    // pointer.
    refresh();
    // Every stored change, including the ones this section writes, reaches refresh, which is how a
    // confirmed toggle ends up shown.
    connect(&ctx_.state.prefs(), &AppPrefsNotifier::changed, this, &SecuritySection::refresh);
}

const AppPrefs& SecuritySection::prefs() const
{
    // Returns a reference to the current stored value; callbacks re-read it through self after
    // their dialog closes instead of capturing it, so they build on the latest state.
    return ctx_.state.prefs().value();
}

void SecuritySection::refresh()
{
    const AppPrefs& p = prefs();
    lock_->setValue(p.lockEnabled);
    // The fingerprint switch and Change PIN only show while the lock is on, and the fingerprint
    // value reads false on devices without a check.
    bio_->setVisible(p.lockEnabled);
    bio_->setValue(bioAvailable_ && p.biometric);
    changePin_->setVisible(p.lockEnabled);
    // Lock now needs both the lock flag and a stored PIN; either missing disables the row and
    // swaps its hint.
    const bool active = p.lockEnabled && p.hasPin();
    lockNow_->setEnabled(active);
    lockNow_->setSubtitle(active ? tx("Use this before handing over the phone or leaving the counter.")
                                 : tx("Turn on the app lock first."));
    const bool owner = p.hasOwnerPin();
    ownerIcon_->setIcon(owner ? Icon::verified : Icon::lock);
    ownerIcon_->setColor(theme::argb(owner ? theme::fixed::green : theme::fixed::grey));
    ownerTitle_->setText(owner ? tx("Owner PIN is set") : tx("No owner PIN"));
    ownerSet_->setText(owner ? tx("Change owner PIN") : tx("Set owner PIN"));
    ownerRemove_->setVisible(owner);
    hideProfit_->setValue(p.hideProfit);
}

void SecuritySection::save(const AppPrefs& next)
{
    // All direct writes pass through ui::guard with the "Could not save" title.
    ui::guard(this, tx("Could not save"), [&] { ctx_.state.prefs().update(next); });
}

void SecuritySection::checkCurrentPin(std::function<void(bool)> passed)
{
    // With no PIN there is nothing to check, so the answer is true at once, without a dialog.
    if (!prefs().hasPin()) {
        passed(true);
        return;
    }
    // The QPointer goes null if the section is destroyed while the dialog is open; the callback
    // then returns without ever calling passed.
    QPointer<SecuritySection> self(this);
    ui::askPin(this, tx("Current PIN"), tx("Enter the PIN you use to open the app."),
               [self, passed = std::move(passed)](std::optional<QString> pin) {
                   if (!self)
                       return;
                   // A cancelled dialog answers false without counting a try.
                   if (!pin) {
                       passed(false);
                       return;
                   }
                   // The same count as the lock screen: guessing here is no faster than there.
                   providers::PinThrottle throttle = self->ctx_.state.pinThrottle(providers::PinKind::app);
                   // While a wait is due the typed PIN is not compared at all; only the wait
                   // message shows.
                   if (const int wait = throttle.waitSeconds(); wait > 0) {
                       ui::toast(self, providers::waitMessage(wait), true);
                       passed(false);
                       return;
                   }
                   // A right PIN records a success on the throttle; a wrong one records a failure.
                   if (providers::checkPin(self->prefs().pin, *pin)) {
                       throttle.recordRight();
                       passed(true);
                       return;
                   }
                   throttle.recordWrong();
                   ui::toast(self, tx("Wrong PIN"), true);
                   passed(false);
               });
}

void SecuritySection::toggleLock(bool on)
{
    refresh(); // the switch shows the stored value until the change is made
    QPointer<SecuritySection> self(this);
    // Turning the lock on asks only for a new PIN; turning it off needs the current one.
    if (on) {
        ui::askNewPin(this, tx("Set app PIN"), [self](std::optional<QString> pin) {
            if (!self || !pin)
                return;
            ui::guard(self, tx("Could not save"), [&] {
                // Passes the current biometric flag, true and the hash of the new PIN to
                // prefsWith; changePin makes the same call.
                self->ctx_.state.prefs().update(prefsWith(self->prefs(), self->prefs().biometric, true, providers::hashPin(*pin)));
                ui::toast(self, tx("App lock is on. You will need the PIN to open the app."));
            });
        });
        return;
    }
    checkCurrentPin([self](bool ok) {
        if (!self || !ok)
            return;
        // Passes false, false and no PIN to prefsWith, so the fingerprint flag is cleared along
        // with the lock.
        self->save(prefsWith(self->prefs(), false, false, std::nullopt));
        ui::toast(self, tx("App lock is off"));
    });
}

void SecuritySection::changePin()
{
    QPointer<SecuritySection> self(this);
    // The current PIN is checked before the new one is asked; each nested callback re-checks self
    // because either dialog can outlive the section.
    checkCurrentPin([self](bool ok) {
        if (!self || !ok)
            return;
        ui::askNewPin(self, tx("New app PIN"), [self](std::optional<QString> pin) {
            if (!self || !pin)
                return;
            ui::guard(self, tx("Could not save"), [&] {
                self->ctx_.state.prefs().update(prefsWith(self->prefs(), self->prefs().biometric, true, providers::hashPin(*pin)));
                ui::toast(self, tx("PIN changed"));
            });
        });
    });
}

void SecuritySection::toggleBio(bool on)
{
    refresh();
    // Switching off needs no check; switching on must pass the device's own authentication first.
    if (!on) {
        save(prefs().copyWith({.biometric = false}));
        return;
    }
    QPointer<SecuritySection> self(this);
    // auth is set here: the switch only gets this callback when bioAvailable_ was true, which
    // needs auth.
    ctx_.services.auth->authenticate(tx("Confirm to use fingerprint / Face ID for Kestrune"), [self](bool passed) {
        if (!self || !passed)
            return;
        self->save(self->prefs().copyWith({.biometric = true}));
        ui::toast(self, tx("Fingerprint / Face ID unlock is on"));
    });
}

void SecuritySection::setOwnerPin()
{
    QPointer<SecuritySection> self(this);
    // had is read before the dialog so the prompt title says New or Set as things stood at the
    // click.
    const bool had = prefs().hasOwnerPin();
    ui::requireOwnerPin(this, ctx_.state, [self, had](bool ok) {
        if (!self || !ok)
            return;
        ui::askNewPin(self, had ? tx("New owner PIN") : tx("Set owner PIN"), [self](std::optional<QString> pin) {
            if (!self || !pin)
                return;
            ui::guard(self, tx("Could not save"), [&] {
                // Only ownerPin changes, to the hash of the new PIN; the other preferences are
                // copied.
                self->ctx_.state.prefs().update(self->prefs().copyWith({.ownerPin = providers::hashPin(*pin)}));
                ui::toast(self, tx("Owner PIN saved"));
            });
        });
    });
}

void SecuritySection::removeOwnerPin()
{
    QPointer<SecuritySection> self(this);
    ui::requireOwnerPin(this, ctx_.state, [self](bool ok) {
        if (!self || !ok)
            return;
        // A clear flag removes the owner PIN; the other preferences are kept.
        self->save(self->prefs().copyWith({.clearOwnerPin = true}));
        ui::toast(self, tx("Owner PIN removed"));
    });
}

void SecuritySection::toggleHideProfit(bool on)
{
    refresh();
    // Hiding is saved at once; showing profit again needs the owner PIN, asked with its own prompt
    // text.
    if (on) {
        save(prefs().copyWith({.hideProfit = true}));
        return;
    }
    QPointer<SecuritySection> self(this);
    ui::requireOwnerPin(this, ctx_.state, [self](bool ok) {
        if (self && ok)
            self->save(self->prefs().copyWith({.hideProfit = false}));
    }, tx("Enter the owner PIN to show profit and cost."));
}

void SecuritySection::lockNow()
{
    // Clears the unlocked flag only when a lock and a PIN exist, the same condition that enables
    // the Lock now row.
    if (prefs().lockEnabled && prefs().hasPin())
        ctx_.state.unlocked().set(false);
}

// The business id is unused: these settings are device preferences and the same for every
// business.
QWidget* buildSecuritySection(const AppContext& ctx, const QString&)
{
    return new SecuritySection(ctx);
}

} // namespace settings
