/*
 * Tests the business list in settings. It covers the subtitle and typed-name check on their own,
 * then the list page with two businesses, the later one current. Deleting goes through a chain of
 * overlays: the row's delete button, a confirmation, a prompt for the name, and an owner PIN
 * prompt when one is set. Each step is answered on the topmost overlay and then settled. Switching
 * businesses and the sample-data banner are checked through the same rows and the business
 * section.
 */
#include "core/db.h"
#include "core/party.h"
#include "features/appfixture.h"
#include "features/settings/businessessection.h"
#include "state/pin.h"
#include "ui/controls/appfield.h"
#include "ui/dialogs.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(BusinessesList, SubtitleAndNameCheck)
{
    // Being a demo business decides the subtitle before GSTIN or city is looked at.
    Business demo{.name = QStringLiteral("Sample")};
    demo.settings.insert(QStringLiteral("is_demo"), true);
    EXPECT_EQ(settings::businessSubtitle(demo), QStringLiteral("Sample data"));
    // A blank city adds nothing, so only the GSTIN shows. A real city is joined after a middle
    // dot.
    EXPECT_EQ(settings::businessSubtitle(Business{.gstin = QStringLiteral("27AAPFU0939F1ZV"), .city = QStringLiteral(" ")}),
              QStringLiteral("27AAPFU0939F1ZV"));
    EXPECT_EQ(settings::businessSubtitle(Business{.gstin = QStringLiteral("27AAPFU0939F1ZV"), .city = QStringLiteral("Pune")}),
              QStringLiteral("27AAPFU0939F1ZV \u00B7 Pune"));
    // The typed name is trimmed and compared without case, but a missing letter fails.
    EXPECT_TRUE(settings::nameConfirms(QStringLiteral("  ram STORES "), QStringLiteral("Ram Stores")));
    EXPECT_FALSE(settings::nameConfirms(QStringLiteral("Ram Store"), QStringLiteral("Ram Stores")));
}

class BusinessesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Created first, so the business added next is the current one and `other` is the one that
        // can be deleted.
        other = app.repo->createBusiness(Business{.name = QStringLiteral("Ram Stores"), .city = QStringLiteral("Pune")});
        current = app.addBusiness(QStringLiteral("Lotus Traders"));
        app.open(1000, QStringLiteral("/settings/businesses"));
    }
    QAbstractButton* button(const QString& rowId, const char* name) const
    {
        // Yields null when the row is gone, so callers can test for a button's absence without
        // crashing.
        QWidget* row = app.find<QWidget>(QStringLiteral("business_row_") + rowId);
        return row ? row->findChild<QAbstractButton*>(QString::fromLatin1(name)) : nullptr;
    }
    void clickOk()
    {
        // The last open overlay is the topmost dialog, the one awaiting an answer.
        auto* ok = ui::openOverlays(app.window.get()).last()->findChild<QAbstractButton*>(QStringLiteral("dialog_ok"));
        ASSERT_NE(ok, nullptr);
        ok->click();
        AppFixture::settle();
    }
    void typeName(const QString& text)
    {
        auto* field = app.find<AppField>(QStringLiteral("prompt_field"));
        ASSERT_NE(field, nullptr);
        field->lineEdit()->setText(text);
        clickOk();
    }
    [[nodiscard]] QString toast() const
    {
        auto* t = app.find<QLabel>(QStringLiteral("toast_text"));
        return t ? t->text() : QString();
    }
    [[nodiscard]] bool deleted(const QString& id) const
    {
        // Deletion is soft: the row stays, with `deleted_at` filled in.
        return !app.db->scalar(QStringLiteral("SELECT deleted_at FROM businesses WHERE id = ?"), {id}).isNull();
    }

    AppFixture app;
    QString other, current;
};

TEST_F(BusinessesTest, TheCurrentBusinessIsActiveAndHasNoDelete)
{
    EXPECT_NE(app.find<QWidget>(QStringLiteral("business_row_") + current)->findChild<QLabel*>(QStringLiteral("business_active")), nullptr);
    EXPECT_EQ(button(current, "business_delete"), nullptr);
    ASSERT_NE(button(other, "business_delete"), nullptr);
    for (auto* banner : app.window->findChildren<settings::DemoBanner*>())
        EXPECT_FALSE(banner->isShown());
}

TEST_F(BusinessesTest, DeletingNeedsTheNameTypedAndTouchesOnlyTheBusinessRow)
{
    // This party belongs to the business being deleted, so that the count further down can show
    // its rows are left alone.
    app.repo->saveParty(Party{.businessId = other, .name = QStringLiteral("Asha")});
    button(other, "business_delete")->click();
    AppFixture::settle();
    // The first OK answers the confirmation, which opens the name prompt.
    clickOk();
    typeName(QStringLiteral("Ram Store"));
    EXPECT_EQ(toast(), QStringLiteral("The name did not match. Nothing was deleted."));
    EXPECT_FALSE(deleted(other));

    button(other, "business_delete")->click();
    AppFixture::settle();
    clickOk();
    typeName(QStringLiteral("  ram STORES "));
    EXPECT_TRUE(deleted(other));
    // Deleting a business that is not current keeps the current one selected.
    EXPECT_EQ(app.state->businessId().value(), current);
    EXPECT_EQ(app.db->scalar(QStringLiteral("SELECT COUNT(*) FROM parties WHERE business_id = ? AND deleted_at IS NULL"), {other}).toInt(), 1);
    // The entry is logged under the business still in use, as its newest entry.
    const Rows log = app.repo->auditLog(current);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.first().value(u"entity_id").toString(), other);
    EXPECT_EQ(log.first().value(u"summary").toString(), QStringLiteral("Business Ram Stores deleted"));
    EXPECT_EQ(app.find<QWidget>(QStringLiteral("business_row_") + other), nullptr);
}

TEST_F(BusinessesTest, AWrongOwnerPinDeletesNothing)
{
    // With an owner PIN stored as a hash, a matching name still leads to a PIN prompt before
    // anything is deleted.
    app.state->prefs().update(app.state->prefs().value().copyWith({.ownerPin = providers::hashPin(QStringLiteral("4321"))}));
    button(other, "business_delete")->click();
    AppFixture::settle();
    clickOk();
    typeName(QStringLiteral("Ram Stores"));
    auto* pin = app.find<QLineEdit>(QStringLiteral("pin_field"));
    ASSERT_NE(pin, nullptr);
    QTest::keyClicks(pin, QStringLiteral("1111"));
    QTest::keyClick(pin, Qt::Key_Return);
    AppFixture::settle();
    EXPECT_EQ(toast(), QStringLiteral("Wrong PIN"));
    EXPECT_FALSE(deleted(other));
}

TEST_F(BusinessesTest, SwitchingAndTheDemoBanner)
{
    button(other, "business_switch")->click();
    AppFixture::settle();
    EXPECT_EQ(app.state->businessId().value(), other);
    EXPECT_EQ(toast(), QStringLiteral("Switched to Ram Stores"));

    JsonMap demo;
    demo.insert(QStringLiteral("is_demo"), true);
    // The demo flag is set on `other` while it is current, so the business section shows the
    // banner.
    app.repo->updateSettings(other, demo);
    app.open(1000, QStringLiteral("/settings/business"));
    auto* banner = app.find<settings::DemoBanner>(QStringLiteral("demo_banner"));
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isShown());
    // Switching back to a business without the flag must hide the banner or drop it altogether.
    app.state->businessId().select(current);
    AppFixture::settle();
    app.open(1000, QStringLiteral("/settings/business"));
    banner = app.find<settings::DemoBanner>(QStringLiteral("demo_banner"));
    EXPECT_TRUE(!banner || !banner->isShown());
}

// The sample shop's banner stands above the list wherever the list stands alone, also after the window
// was wide enough for the two panes with the business section shown beside the list (where the banner
// gives way to the section's own).
TEST_F(BusinessesTest, TheDemoBannerShowsAboveTheListStandingAlone)
{
    JsonMap demo;
    demo.insert(QStringLiteral("is_demo"), true);
    app.repo->updateSettings(current, demo);
    // The page is first opened wide enough for two panes, then narrowed. Each width must still
    // show the banner inside the list itself.
    for (const int width : {900, 500}) {
        SCOPED_TRACE(width);
        app.open(1200, QStringLiteral("/settings?s=business"));
        app.resize(width);
        AppFixture::settle();
        QWidget* list = app.find(QStringLiteral("settings_list"));
        ASSERT_NE(list, nullptr);
        auto* banner = list->findChild<settings::DemoBanner*>(QStringLiteral("demo_banner"));
        ASSERT_NE(banner, nullptr);
        EXPECT_TRUE(banner->isVisible());
    }
}

} // namespace
