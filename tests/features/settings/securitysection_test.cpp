/*
 * Drives the security settings page and the owner-PIN gate through the app fixture, then checks
 * what they leave behind. Each case opens /settings/security at width 1000 for one business. It
 * answers PIN dialogs by typing into the field and pressing Return, or declines them by dismissing
 * the overlay, then reads prefs, switches and the toast. The fixture's clock reads the `now`
 * field, so moving `now` ends the wrong-PIN wait without sleeping. Every UI step is followed by
 * AppFixture::settle() so queued work has run before anything is checked.
 */
#include "features/appfixture.h"
#include "features/settings/securitysection.h"
#include "features/settings/settingscontrols.h"
#include "state/pin.h"
#include "ui/controls/sectiontitle.h"
#include "ui/dialogs.h"
#include "core/i18n.h"
#include "ui/pindialogs.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class SecurityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda reads `now` on every call, so later assignments to `now` change the time the
        // state sees.
        app.state->setClock([this] { return now; });
        app.addBusiness(QStringLiteral("Lotus Traders"));
        app.open(1000, QStringLiteral("/settings/security"));
    }
    // A PIN dialog counts as open exactly while a widget named pin_field can be found.
    [[nodiscard]] bool pinAsked() const { return app.find<QLineEdit>(QStringLiteral("pin_field")) != nullptr; }
    // Types into the open PIN dialog and presses OK (the dialog stays open when the PIN is too short).
    void answer(const QString& pin)
    {
        auto* field = app.find<QLineEdit>(QStringLiteral("pin_field"));
        ASSERT_NE(field, nullptr) << "no PIN dialog open";
        QTest::keyClicks(field, pin);
        QTest::keyClick(field, Qt::Key_Return);
        AppFixture::settle();
    }
    void cancel()
    {
        // Dismissing the overlay declines without an answer; the "cancelled" case shows the
        // callback then gets false with no toast.
        auto* overlay = app.window->findChild<ui::Overlay*>(QStringLiteral("pin_dialog"));
        ASSERT_NE(overlay, nullptr);
        overlay->dismiss();
        AppFixture::settle();
    }
    void click(const char* name)
    {
        auto* b = app.find<QAbstractButton>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        b->click();
        AppFixture::settle();
    }
    [[nodiscard]] QString toast() const
    {
        auto* t = app.find<QLabel>(QStringLiteral("toast_text"));
        return t ? t->text() : QString();
    }
    void setOwnerPin(const QString& pin)
    {
        // Only the hash from providers::hashPin is stored; copyWith keeps every other pref as it
        // was.
        AppPrefs p = app.state->prefs().value().copyWith({.ownerPin = providers::hashPin(pin)});
        app.state->prefs().update(p);
    }
    // Runs the owner-PIN gate from the page and records its answer.
    std::optional<bool> gate(const QString& reason = {})
    {
        // Shared so the callback can still write the result if it runs after this call returns; it
        // starts empty.
        auto result = std::make_shared<std::optional<bool>>();
        ui::requireOwnerPin(app.page(), *app.state, [result](bool ok) { *result = ok; }, reason);
        AppFixture::settle();
        // An empty result means the gate had not answered by the time settle() returned.
        return *result ? *result : std::optional<bool>();
    }

    // A fixed UTC start, so the 30 s wait is counted from a known time.
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
    AppFixture app;
};

TEST_F(SecurityTest, OwnerPinGate)
{
    // No owner PIN: passes at once, nothing asked.
    EXPECT_EQ(gate(), true);
    EXPECT_FALSE(pinAsked());

    setOwnerPin(QStringLiteral("4321"));
    struct Case {
        const char* name;
        QString typed; // empty: cancelled
        bool answer;
        QString toast;
    };
    // Each case opens a fresh dialog; an empty `typed` means the dialog is dismissed instead of
    // answered.
    const Case cases[] = {
        {"cancelled", {}, false, {}},
        {"wrong", QStringLiteral("1234"), false, QStringLiteral("Wrong PIN")},
        {"right", QStringLiteral("4321"), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto answered = std::make_shared<std::optional<bool>>();
        ui::requireOwnerPin(app.page(), *app.state, [answered](bool ok) { *answered = ok; });
        AppFixture::settle();
        ASSERT_TRUE(pinAsked());
        // Without a reason argument the dialog shows this default text.
        EXPECT_EQ(app.find<QLabel>(QStringLiteral("pin_reason"))->text(), QStringLiteral("Enter the owner PIN to continue."));
        // Clears any toast left by an earlier case, so "Wrong PIN" from that case cannot satisfy
        // this one.
        if (auto* old = app.find<QLabel>(QStringLiteral("toast_text")))
            old->setText(QString());
        if (c.typed.isEmpty())
            cancel();
        else
            answer(c.typed);
        // Comparing the optional with a bool fails if the callback never ran, because an empty
        // optional equals neither true nor false.
        EXPECT_EQ(*answered, c.answer);
        EXPECT_EQ(toast(), c.toast);
    }
}

TEST_F(SecurityTest, OwnerPinGateWaitsAfterFiveWrongPins)
{
    setOwnerPin(QStringLiteral("4321"));
    // Five wrong answers in a row, each in its own dialog.
    for (int i = 0; i < 5; ++i) {
        auto answered = std::make_shared<std::optional<bool>>();
        ui::requireOwnerPin(app.page(), *app.state, [answered](bool ok) { *answered = ok; });
        AppFixture::settle();
        answer(QStringLiteral("0000"));
        EXPECT_EQ(*answered, false);
    }
    // Now it refuses without asking, even the right PIN has no chance until the wait is over.
    EXPECT_EQ(gate(), false);
    EXPECT_FALSE(pinAsked());
    EXPECT_EQ(toast(), QStringLiteral("Too many wrong PINs. Try again in 30 s."));
    // Exactly 30 s later the gate asks again and accepts the right PIN.
    now = now.addSecs(30);
    auto answered = std::make_shared<std::optional<bool>>();
    ui::requireOwnerPin(app.page(), *app.state, [answered](bool ok) { *answered = ok; });
    AppFixture::settle();
    answer(QStringLiteral("4321"));
    EXPECT_EQ(*answered, true);
}

TEST_F(SecurityTest, PinDialogTakesOnlyFourToSixDigits)
{
    // A null callback is used, because only the dialog's input handling is checked here.
    ui::askPin(app.page(), QStringLiteral("PIN"), QStringLiteral("why"), nullptr);
    AppFixture::settle();
    auto* field = app.find<QLineEdit>(QStringLiteral("pin_field"));
    // Non-digits are dropped as typed: "1a2b3" leaves "123".
    QTest::keyClicks(field, QStringLiteral("1a2b3"));
    EXPECT_EQ(field->text(), QStringLiteral("123"));
    QTest::keyClick(field, Qt::Key_Return);
    AppFixture::settle();
    // Three digits are too few, so Return keeps the dialog open and shows the error.
    EXPECT_TRUE(pinAsked());
    EXPECT_EQ(app.find<QLabel>(QStringLiteral("pin_error"))->text(), QStringLiteral("PIN must be 4 to 6 digits"));
    // Appending "45678" to "123" stops at six digits: "123456", with "78" dropped.
    QTest::keyClicks(field, QStringLiteral("45678"));
    EXPECT_EQ(field->text(), QStringLiteral("123456"));
    cancel();
}

TEST_F(SecurityTest, TurningTheLockOnAsksTheNewPinTwiceAndDoesNotLockTheRunningApp)
{
    // Turning the lock on asks for the new PIN twice; 1234 then 1235 do not match, so the lock
    // stays off and the fingerprint row stays hidden.
    click("security_lock");
    answer(QStringLiteral("1234"));
    answer(QStringLiteral("1235"));
    EXPECT_EQ(toast(), QStringLiteral("The two PINs did not match. Try again."));
    EXPECT_FALSE(app.state->prefs().value().lockEnabled);
    EXPECT_FALSE(app.find<SettingSwitch>(QStringLiteral("security_lock"))->value());
    EXPECT_FALSE(app.find<QWidget>(QStringLiteral("security_bio"))->isVisible());

    click("security_lock");
    answer(QStringLiteral("123456"));
    answer(QStringLiteral("123456"));
    const AppPrefs& p = app.state->prefs().value();
    EXPECT_TRUE(p.lockEnabled);
    ASSERT_TRUE(p.pin);
    // The stored value does not contain the digits themselves, yet pinLength still reports 6.
    EXPECT_FALSE(p.pin->contains(QStringLiteral("123456")));
    EXPECT_EQ(providers::pinLength(p.pin), 6);
    // Enabling the lock leaves the running session unlocked.
    EXPECT_TRUE(app.state->unlocked().value());
    EXPECT_TRUE(app.find<SettingSwitch>(QStringLiteral("security_lock"))->value());
    // No fingerprint on this machine: the switch shows, off and disabled, and says why.
    auto* bio = app.find<SettingSwitch>(QStringLiteral("security_bio"));
    EXPECT_TRUE(bio->isVisible());
    EXPECT_FALSE(bio->isEnabled());
    EXPECT_FALSE(bio->value());

    // Locking now clears the unlocked state and routes to /lock.
    click("security_lock_now");
    EXPECT_FALSE(app.state->unlocked().value());
    EXPECT_EQ(app.router->location(), QStringLiteral("/lock"));
}

TEST_F(SecurityTest, TurningTheLockOffNeedsTheCurrentPinAndForgetsIt)
{
    // Starts with the lock on and a stored PIN hashed from 2468.
    app.state->prefs().update(prefsWith(app.state->prefs().value(), true, true, providers::hashPin(QStringLiteral("2468"))));
    AppFixture::settle();
    click("security_lock");
    // A wrong PIN refuses the change: the lock and its switch stay on.
    answer(QStringLiteral("1111"));
    EXPECT_EQ(toast(), QStringLiteral("Wrong PIN"));
    EXPECT_TRUE(app.state->prefs().value().lockEnabled);
    EXPECT_TRUE(app.find<SettingSwitch>(QStringLiteral("security_lock"))->value());

    click("security_lock");
    answer(QStringLiteral("2468"));
    const AppPrefs& p = app.state->prefs().value();
    EXPECT_FALSE(p.lockEnabled);
    // Turning the lock off also forgets the PIN and turns fingerprint off, and "lock now" can no
    // longer be pressed.
    EXPECT_FALSE(p.pin.has_value());
    EXPECT_FALSE(p.biometric);
    EXPECT_FALSE(app.find<QAbstractButton>(QStringLiteral("security_lock_now"))->isEnabled());
}

TEST_F(SecurityTest, OwnerPinSetChangeRemoveAndShowingProfit)
{
    // Setting the owner PIN asks for it twice, like the lock PIN.
    click("security_owner_set");
    answer(QStringLiteral("9876"));
    answer(QStringLiteral("9876"));
    EXPECT_TRUE(providers::checkPin(app.state->prefs().value().ownerPin, QStringLiteral("9876")));
    EXPECT_EQ(app.find<QLabel>(QStringLiteral("security_owner_title"))->text(), QStringLiteral("Owner PIN is set"));

    // Hiding needs nothing; showing again needs the owner PIN.
    click("security_hide_profit");
    EXPECT_TRUE(app.state->prefs().value().hideProfit);
    EXPECT_FALSE(pinAsked());
    click("security_hide_profit");
    EXPECT_EQ(app.find<QLabel>(QStringLiteral("pin_reason"))->text(), QStringLiteral("Enter the owner PIN to show profit and cost."));
    // Declining the dialog leaves profit hidden and the switch on.
    cancel();
    EXPECT_TRUE(app.state->prefs().value().hideProfit);
    EXPECT_TRUE(app.find<SettingSwitch>(QStringLiteral("security_hide_profit"))->value());
    click("security_hide_profit");
    answer(QStringLiteral("9876"));
    EXPECT_FALSE(app.state->prefs().value().hideProfit);

    click("security_owner_remove");
    answer(QStringLiteral("9876"));
    EXPECT_FALSE(app.state->prefs().value().ownerPin.has_value());
    // Removal also drops the owner_pin key from the backing store, not only from prefs.
    EXPECT_FALSE(app.store().values.contains(QStringLiteral("owner_pin")));
    EXPECT_EQ(toast(), QStringLiteral("Owner PIN removed"));
}

} // namespace

namespace {

// The settings sections that are widgets of their own show their texts in the chosen language, not
// the English that a class's own tr() would give.
TEST(SettingsSectionsInHindi, TitlesAreTranslated)
{
    // The fixture starts in Hindi, so section titles must come through i18n::tr rather than the
    // class's own tr().
    AppFixture app({.lang = QStringLiteral("hi")});
    app.addBusiness(QStringLiteral("Lotus Traders"));
    for (const auto& [location, english] :
         {std::pair{"/settings/security", "Owner PIN"}, std::pair{"/settings/business", "Basic details"}}) {
        app.open(1000, QString::fromLatin1(location));
        QStringList titles;
        for (const SectionTitle* title : app.window->findChildren<SectionTitle*>())
            titles << title->title();
        const QString hindi = i18n::tr(QString::fromLatin1(english));
        // Without a Hindi translation, the English title would pass the check below without
        // testing anything.
        ASSERT_NE(hindi, QString::fromLatin1(english));
        EXPECT_TRUE(titles.contains(hindi)) << location << ": " << titles.join(" | ").toStdString();
    }
}

} // namespace
