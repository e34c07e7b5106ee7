/*
 * Tests the text-size slider's scale mapping and the appearance settings page, driven through its
 * widgets. The first test checks the free `textsize` functions on their own. The fixture then
 * opens the appearance page for a fresh business. Each later test clicks or drags a control, lets
 * queued work settle, and checks both the in-memory preferences and the stored key. `section()`
 * looks the page up again on every call because changing the language builds the page anew.
 */
#include "core/i18n.h"
#include "features/appfixture.h"
#include "features/settings/appearancesection.h"
#include "ui/controls/segmentedbutton.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSlider>

#include <gtest/gtest.h>

namespace {

using settings::AppearanceSection;
namespace textsize = settings::textsize;

TEST(TextSizeTest, SliderPositionsAndLabels)
{
    struct Case {
        double scale;
        int position;
    };
    // The expected positions fit steps of 0.05 from 0.85, rounded to the nearest: (1.12 − 0.85) /
    // 0.05 = 5.4 gives 5, and 1.13 gives 5.6, so 6. Scales below 0.85 or above 1.4 land on the
    // nearer end.
    const Case cases[] = {{0.85, 0}, {1.0, 3}, {1.4, 11}, {0.5, 0}, {2.0, 11}, {1.12, 5}, {1.13, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(textsize::position(c.scale), c.position);
    }
    EXPECT_DOUBLE_EQ(textsize::scaleAt(0), 0.85);
    EXPECT_DOUBLE_EQ(textsize::scaleAt(3), 1.0);
    EXPECT_DOUBLE_EQ(textsize::scaleAt(11), 1.4);
    // A position past the last step gives the top scale rather than extrapolating.
    EXPECT_DOUBLE_EQ(textsize::scaleAt(12), 1.4);
    EXPECT_EQ(textsize::label(0.85), QStringLiteral("85%"));
    EXPECT_EQ(textsize::label(1.4), QStringLiteral("140%"));
}

class AppearanceSectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        app.addBusiness(QStringLiteral("Lotus Traders"));
        // The first argument is the window width.
        app.open(1000, QStringLiteral("/settings/appearance"));
    }
    // Looked up fresh each time, since a language change rebuilds the page and would leave a kept
    // pointer dangling.
    [[nodiscard]] AppearanceSection* section() const { return app.find<AppearanceSection>(QStringLiteral("appearance_section")); }
    void click(const QString& name)
    {
        auto* b = app.find<QAbstractButton>(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        b->click();
        // Lets the stores and rebuilds the click started finish before the caller checks anything.
        AppFixture::settle();
    }
    // Drags the slider to a position and lets go.
    void drag(int position)
    {
        QSlider* s = section()->slider();
        // While the slider is held down, moving it only previews the size. The label and sample
        // follow the position, and nothing is saved until release.
        s->setSliderDown(true);
        s->setValue(position);
        EXPECT_EQ(app.find<QLabel>(QStringLiteral("appearance_text_size_label"))->text(),
                  textsize::label(textsize::scaleAt(position)));
        EXPECT_DOUBLE_EQ(section()->sampleScale(), textsize::scaleAt(position));
        s->setSliderDown(false);
        AppFixture::settle();
    }

    AppFixture app;
};

TEST_F(AppearanceSectionTest, ThemeChoicesAreStoredAtOnce)
{
    struct Case {
        const char* segment;
        ThemeMode mode;
    };
    // Each case picks a different mode from the one before, so every click is a real change that
    // must be written.
    const Case cases[] = {{"segment_2", ThemeMode::dark}, {"segment_1", ThemeMode::light}, {"segment_0", ThemeMode::system}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.segment);
        click(QString::fromLatin1(c.segment));
        EXPECT_EQ(app.state->prefs().value().themeMode, c.mode);
        // The store keeps the mode as its integer enum value.
        EXPECT_EQ(app.store().values.value(QStringLiteral("theme_mode")).toInt(), static_cast<int>(c.mode));
        EXPECT_TRUE(app.find<QAbstractButton>(QString::fromLatin1(c.segment))->isChecked());
    }
}

TEST_F(AppearanceSectionTest, TheSliderStoresTheSizeWhereItIsLetGo)
{
    const double before = app.state->prefs().value().textScale;
    QSlider* s = section()->slider();
    s->setSliderDown(true);
    s->setValue(0);
    EXPECT_DOUBLE_EQ(app.state->prefs().value().textScale, before); // dragging saves nothing
    s->setSliderDown(false);
    AppFixture::settle();
    EXPECT_DOUBLE_EQ(app.state->prefs().value().textScale, 0.85);
    EXPECT_DOUBLE_EQ(app.store().values.value(QStringLiteral("text_scale")).toDouble(), 0.85);
    // Once the slider is let go, the size label goes empty; it only shows during a drag.
    EXPECT_EQ(app.find<QLabel>(QStringLiteral("appearance_text_size_label"))->text(), QString());

    drag(11);
    EXPECT_DOUBLE_EQ(app.state->prefs().value().textScale, 1.4);
    EXPECT_EQ(section()->slider()->value(), 11);

    // Reset goes back to scale 1.0, which is slider position 3.
    click(QStringLiteral("appearance_reset"));
    EXPECT_DOUBLE_EQ(app.state->prefs().value().textScale, 1.0);
    EXPECT_EQ(section()->slider()->value(), 3);
}

TEST_F(AppearanceSectionTest, AStoredSizeOutsideTheRangeSitsAtTheNearerEnd)
{
    // A stored scale outside the slider's range is not clamped in the sample. Only the slider sits
    // at its end.
    app.state->prefs().update(app.state->prefs().value().copyWith({.textScale = 1.8}));
    AppFixture::settle();
    EXPECT_EQ(section()->slider()->value(), 11);
    EXPECT_DOUBLE_EQ(section()->sampleScale(), 1.8);
    app.state->prefs().update(app.state->prefs().value().copyWith({.textScale = 0.6}));
    AppFixture::settle();
    EXPECT_EQ(section()->slider()->value(), 0);
}

TEST_F(AppearanceSectionTest, HindiIsStoredAndShownAtOnce)
{
    EXPECT_EQ(app.find<QAbstractButton>(QStringLiteral("segment_hi"))->text(), QStringLiteral("हिन्दी"));
    click(QStringLiteral("segment_hi"));
    EXPECT_EQ(app.state->prefs().value().lang, QStringLiteral("hi"));
    EXPECT_EQ(app.store().values.value(QStringLiteral("lang")).toString(), QStringLiteral("hi"));
    // The section must exist again after the Hindi rebuild, before its children are looked up.
    ASSERT_NE(section(), nullptr);
    // The page is built again in Hindi; the two language names stay as they are.
    EXPECT_EQ(app.find<QLabel>(QStringLiteral("app_bar_title"))->text(), QStringLiteral("रूप और भाषा"));
    EXPECT_EQ(app.find<QAbstractButton>(QStringLiteral("segment_en"))->text(), QStringLiteral("English"));
    EXPECT_EQ(app.find<QAbstractButton>(QStringLiteral("segment_hi"))->text(), QStringLiteral("हिन्दी"));
    EXPECT_EQ(app.find<QAbstractButton>(QStringLiteral("segment_2"))->text(), QStringLiteral("गहरा"));
    // The language control's value is the code, not the shown name.
    EXPECT_EQ(app.find<SegmentedButton>(QStringLiteral("appearance_language"))->value(), QStringLiteral("hi"));
    EXPECT_EQ(app.find<QLabel>(QStringLiteral("appearance_sample"))->text(),
              QStringLiteral("नमूना: बिल INV-25 · Tamvel Traders से ₹1,250 मिले"));

    click(QStringLiteral("segment_en"));
    EXPECT_EQ(app.find<QLabel>(QStringLiteral("app_bar_title"))->text(), QStringLiteral("Appearance & language"));
}

} // namespace
