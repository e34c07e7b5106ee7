/*
 * Drives the onboarding page through its real widgets inside an AppFixture. It covers landing
 * there on an empty database, validation messages, the not-registered GST choice, the sample shop,
 * add mode with Cancel, a failing save and switching language. The helpers type, choose and click
 * do what a user would. Each test then reads the outcome back from the database, the app state,
 * the stored values and the router. Widgets are found by object name, so renaming one on the page
 * breaks these tests.
 */
#include "core/business.h"
#include "core/i18n.h"
#include "features/appfixture.h"
#include "ui/controls/appfield.h"
#include "ui/controls/choicefield.h"
#include "ui/controls/segmentedbutton.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The onboarding page driven through its widgets.
class OnboardingScreenTest : public ::testing::Test {
protected:
    // When the field wraps a line edit, it is cleared and typed key by key, so the page's
    // per-keystroke handling (upper-casing a GSTIN, moving the state) runs as it would for a user.
    // Fields without a line edit get setText.
    void type(const char* field, const QString& text)
    {
        auto* f = app.find<AppField>(QString::fromLatin1(field));
        ASSERT_NE(f, nullptr) << field;
        if (f->lineEdit()) {
            f->lineEdit()->clear();
            QTest::keyClicks(f->lineEdit(), text);
        } else {
            f->setText(text);
        }
    }
    // Selects by item data, not shown text, and fails if the value is not offered at all.
    void choose(const char* field, const QString& value)
    {
        auto* c = app.find<ChoiceField>(QString::fromLatin1(field));
        ASSERT_NE(c, nullptr) << field;
        const int index = c->combo()->findData(value);
        ASSERT_GE(index, 0) << value.toStdString();
        c->combo()->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt emits only for user picks, so it is
        // emitted by hand for the page to react.
        Q_EMIT c->combo()->activated(index);
    }
    void click(const char* name)
    {
        auto* b = app.find<QAbstractButton>(QString::fromLatin1(name));
        ASSERT_NE(b, nullptr) << name;
        // Requiring visibility keeps a test from pressing a button the user could not see. settle
        // lets the save and navigation that follow a click finish before the checks run.
        ASSERT_TRUE(b->isVisible()) << name;
        b->click();
        AppFixture::settle();
    }
    // Counts rows straight from the database, independent of what the repository or the page
    // report.
    [[nodiscard]] int businessCount() const { return app.db->scalar(QStringLiteral("SELECT COUNT(*) FROM businesses")).toInt(); }

    AppFixture app;
};

TEST_F(OnboardingScreenTest, AnEmptyDatabaseLandsHereAndTheFirstBusinessOpensTheApp)
{
    // Asking for home with no business must redirect to onboarding, and first run offers no Cancel
    // since there is nothing to go back to.
    app.open(1000, QStringLiteral("/"));
    ASSERT_EQ(app.router->location(), QStringLiteral("/onboarding"));
    EXPECT_EQ(app.page()->objectName(), QStringLiteral("onboarding_screen"));
    EXPECT_EQ(app.find(QStringLiteral("onboarding_cancel")), nullptr);
    EXPECT_EQ(app.find<QLabel>(QStringLiteral("onboarding_title"))->text(), QStringLiteral("Set up your business"));

    type("onboarding_name", QStringLiteral("  Kirana  "));
    choose("onboarding_type", QStringLiteral("Grocery / Kirana"));
    type("onboarding_gstin", QStringLiteral("27aapfu0939f1zv"));
    // Lower-case typing is shown upper-cased, and the state list follows the GSTIN's code.
    EXPECT_EQ(app.find<AppField>(QStringLiteral("onboarding_gstin"))->text(), QStringLiteral("27AAPFU0939F1ZV"));
    EXPECT_EQ(app.find<ChoiceField>(QStringLiteral("onboarding_state"))->value(), QStringLiteral("27"));
    EXPECT_EQ(app.find<ChoiceField>(QStringLiteral("onboarding_state"))->combo()->currentText(),
              QStringLiteral("27 - Maharashtra"));
    click("onboarding_start");

    ASSERT_EQ(businessCount(), 1);
    const QList<Business> all = app.repo->businesses();
    const Business& b = all.first();
    EXPECT_EQ(b.name, QStringLiteral("Kirana"));
    EXPECT_EQ(b.gstin, QStringLiteral("27AAPFU0939F1ZV"));
    EXPECT_EQ(b.stateCode, QStringLiteral("27"));
    EXPECT_EQ(b.category, QStringLiteral("Grocery / Kirana"));
    // The second argument of get is the fallback; each is the opposite of the expected value, so a
    // missing key fails the check.
    EXPECT_TRUE(b.get(QStringLiteral("enable_batch"), false));
    EXPECT_FALSE(b.get(QStringLiteral("show_batch"), true));
    EXPECT_FALSE(b.get(QStringLiteral("enable_serial"), true));
    EXPECT_TRUE(b.get(QStringLiteral("show_mrp"), false));
    // No UPI id was typed, so no UPI account exists.
    EXPECT_EQ(app.db->scalar(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE kind = 'upi'")).toInt(), 0);
    // After the save, the new business is selected both in the app state and in the stored
    // business_id. The app goes home with no message shown.
    EXPECT_EQ(app.state->businessId().value(), b.id);
    EXPECT_EQ(app.store().values.value(QStringLiteral("business_id")).toString(), b.id);
    EXPECT_EQ(app.router->location(), QStringLiteral("/"));
    EXPECT_TRUE(app.messages.isEmpty()) << app.messages.join(u'\n').toStdString();
}

TEST_F(OnboardingScreenTest, ABlankNameOrABadGstinStaysOnThePageWithTheMessage)
{
    // Opened at width 500; one press of Start reports both messages at once and writes nothing.
    app.open(500, QStringLiteral("/onboarding"));
    type("onboarding_name", QStringLiteral("   "));
    type("onboarding_gstin", QStringLiteral("27AAPFU0939F1ZW"));
    click("onboarding_start");
    EXPECT_EQ(app.find<AppField>(QStringLiteral("onboarding_name"))->error(), QStringLiteral("Enter your business name"));
    EXPECT_EQ(app.find<AppField>(QStringLiteral("onboarding_gstin"))->error(), QStringLiteral("This GSTIN does not look right"));
    EXPECT_EQ(businessCount(), 0);
    EXPECT_EQ(app.router->location(), QStringLiteral("/onboarding"));
}

TEST_F(OnboardingScreenTest, NotRegisteredHidesTheGstinAndSavesNeitherItNorItsState)
{
    app.open(1000, QStringLiteral("/onboarding"));
    type("onboarding_name", QStringLiteral("Chai Corner"));
    type("onboarding_gstin", QStringLiteral("27AAPFU0939F1ZV"));
    // The state is chosen after typing a GSTIN, then Not registered hides the GSTIN field. The
    // save must drop the GSTIN and keep 24 rather than the GSTIN's 27.
    choose("onboarding_state", QStringLiteral("24"));
    click("segment_none");
    EXPECT_FALSE(app.find(QStringLiteral("onboarding_gstin"))->isVisible());
    type("onboarding_upi", QStringLiteral("chai@okbank"));
    click("onboarding_start");
    ASSERT_EQ(businessCount(), 1);
    const Business b = app.repo->businesses().first();
    EXPECT_EQ(b.gstType, QStringLiteral("none"));
    EXPECT_EQ(b.gstin, std::nullopt);
    EXPECT_EQ(b.stateCode, QStringLiteral("24"));
    // The UPI id still creates a UPI account when the shop is not GST registered.
    EXPECT_EQ(app.db->scalar(QStringLiteral("SELECT COUNT(*) FROM accounts WHERE kind = 'upi' AND upi_id = 'chai@okbank'")).toInt(), 1);
}

TEST_F(OnboardingScreenTest, TheSampleShopIsMadeAndOpened)
{
    app.open(1000, QStringLiteral("/onboarding"));
    // The sample shop is saved with is_demo set and opened directly, with no form filled in.
    click("onboarding_demo");
    ASSERT_EQ(businessCount(), 1);
    const Business b = app.repo->businesses().first();
    EXPECT_TRUE(b.get(QStringLiteral("is_demo"), false));
    EXPECT_EQ(app.state->businessId().value(), b.id);
    EXPECT_EQ(app.router->location(), QStringLiteral("/"));
}

TEST_F(OnboardingScreenTest, AddModeAddsBesideTheOthersOrCancelsWithoutAWrite)
{
    // addBusiness seeds one business first, so onboarding is reached only through the ?add=1
    // route, which has its own title and offers Cancel.
    const QString first = app.addBusiness(QStringLiteral("Lotus Traders"));
    app.open(1000, QStringLiteral("/onboarding?add=1"));
    ASSERT_EQ(app.router->location(), QStringLiteral("/onboarding?add=1"));
    EXPECT_EQ(app.find<QLabel>(QStringLiteral("onboarding_title"))->text(), QStringLiteral("Add a business"));
    click("onboarding_cancel");
    EXPECT_EQ(app.router->location(), QStringLiteral("/"));
    // Cancel goes home and leaves the single seeded business as the only one.
    EXPECT_EQ(businessCount(), 1);

    app.router->go(QStringLiteral("/onboarding?add=1"));
    AppFixture::settle();
    type("onboarding_name", QStringLiteral("Second Shop"));
    click("onboarding_start");
    EXPECT_EQ(businessCount(), 2);
    // The newly added business becomes the selected one, while the first stays unchanged in the
    // repository.
    EXPECT_NE(app.state->businessId().value(), first);
    EXPECT_EQ(app.state->business().value()->name, QStringLiteral("Second Shop"));
    EXPECT_EQ(app.router->location(), QStringLiteral("/"));
    EXPECT_EQ(app.repo->business(first)->name, QStringLiteral("Lotus Traders"));

    // Each press of the sample shop adds one more.
    for (int i = 0; i < 2; ++i) {
        app.router->go(QStringLiteral("/onboarding?add=1"));
        AppFixture::settle();
        click("onboarding_demo");
        EXPECT_EQ(app.router->location(), QStringLiteral("/"));
    }
    // Two named businesses plus two sample shops give four, so the sample shop is never reused.
    EXPECT_EQ(businessCount(), 4);
}

TEST_F(OnboardingScreenTest, AFailedSaveSaysSoAndKeepsTheForm)
{
    app.open(1000, QStringLiteral("/onboarding"));
    // Dropping a table the save writes to forces a failure after validation has passed.
    app.db->exec(QStringLiteral("DROP TABLE godowns"));
    type("onboarding_name", QStringLiteral("Kirana"));
    click("onboarding_start");
    ASSERT_EQ(app.messages.size(), 1);
    EXPECT_TRUE(app.messages.first().startsWith(QStringLiteral("Could not save: "))) << app.messages.first().toStdString();
    // A failed save leaves no business row behind, shows exactly one message with that prefix,
    // stays on the page and keeps what was typed.
    EXPECT_EQ(businessCount(), 0);
    EXPECT_EQ(app.router->location(), QStringLiteral("/onboarding"));
    EXPECT_EQ(app.find<AppField>(QStringLiteral("onboarding_name"))->text(), QStringLiteral("Kirana"));
}

TEST_F(OnboardingScreenTest, ChoosingHindiIsStoredAtOnceAndKeepsWhatWasTyped)
{
    const QString first = app.addBusiness(QStringLiteral("Lotus Traders"));
    app.open(1000, QStringLiteral("/onboarding?add=1"));
    type("onboarding_name", QStringLiteral("Naya Store"));
    type("onboarding_gstin", QStringLiteral("27AAPFU0939F1ZV"));
    choose("onboarding_state", QStringLiteral("24"));
    // Picking Hindi stores lang in the prefs and in the store at once, before any save, and
    // rebuilds the page.
    click("segment_hi");
    EXPECT_EQ(app.state->prefs().value().lang, QStringLiteral("hi"));
    EXPECT_EQ(app.store().values.value(QStringLiteral("lang")).toString(), QStringLiteral("hi"));
    // The page was built again in Hindi: only "Cancel" is translated, and the typed text is still there.
    EXPECT_EQ(app.find<QPushButton>(QStringLiteral("onboarding_cancel"))->text(), i18n::tr(QStringLiteral("Cancel")));
    // Comparing with both the translation and the English word proves the rebuilt button really
    // changed its text.
    EXPECT_NE(app.find<QPushButton>(QStringLiteral("onboarding_cancel"))->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(app.find<QPushButton>(QStringLiteral("onboarding_start"))->text(), QStringLiteral("Start billing"));
    // Besides the typed text, the hand-picked state 24 (not the GSTIN's 27) and the language
    // segment survive the rebuild.
    EXPECT_EQ(app.find<AppField>(QStringLiteral("onboarding_name"))->text(), QStringLiteral("Naya Store"));
    EXPECT_EQ(app.find<AppField>(QStringLiteral("onboarding_gstin"))->text(), QStringLiteral("27AAPFU0939F1ZV"));
    EXPECT_EQ(app.find<ChoiceField>(QStringLiteral("onboarding_state"))->value(), QStringLiteral("24"));
    EXPECT_EQ(app.find<SegmentedButton>(QStringLiteral("onboarding_language"))->value(), QStringLiteral("hi"));
}

} // namespace
