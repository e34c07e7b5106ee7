/*
 * Tests the color-appearance conversions, the theme builder, the switch between light and dark
 * modes, the inset of text in inputs, the brand pictures and credit line, and the drawing of
 * icons. The Hct tests compare conversions with fixed reference values and check that a color
 * survives a round trip. The ThemeBuild tests read fixed colors, tones derived from the seed, text
 * scaling and the generated style sheet. ThemeApply changes the process-wide mode and puts back
 * the one it found, so the tests after it see the same starting state.
 */
#include "ui/brand.h"
#include "ui/controls/icons.h"
#include "ui/theme.h"
#include "ui/theme_hct.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionFrame>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace theme;

TEST(Hct, KnownAppearanceOfPrimaries)
{
    struct Case {
        QRgb color;
        double hue;
        double chroma;
        double tone;
    };
    // Each case pairs a color with its expected hue, chroma and tone, each checked to within 0.01.
    const std::vector<Case> cases{
        {0xFFFF0000, 27.408, 113.357, 53.233},
        {0xFF00FF00, 142.139, 108.410, 87.737},
        {0xFF0000FF, 282.788, 87.230, 32.303},
        {0xFFFFFFFF, 209.492, 2.869, 100.0},
        {0xFF000000, 0.0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::number(c.color, 16).toStdString());
        const hct::Hct h = hct::fromArgb(c.color);
        // Black has zero chroma, so its hue carries no meaning and is skipped; white's small
        // chroma of 2.869 still has its hue checked.
        if (c.chroma > 0) {
            EXPECT_NEAR(h.hue, c.hue, 0.01);
        }
        EXPECT_NEAR(h.chroma, c.chroma, 0.01);
        EXPECT_NEAR(h.tone, c.tone, 0.01);
    }
}

TEST(Hct, RoundTripAndTonesOfAPalette)
{
    for (QRgb color : {0xFF3D3BF3u, 0xFF12A150u, 0xFFE5484Du, 0xFF6E6E8Au, 0xFFF5A524u}) {
        SCOPED_TRACE(QString::number(color, 16).toStdString());
        const hct::Hct h = hct::fromArgb(color);
        // Converting back from the color's own hue, chroma and tone may drift by rounding, so each
        // channel is allowed a difference of up to 2.
        const QRgb back = hct::toArgb(h.hue, h.chroma, h.tone);
        EXPECT_LE(std::abs(qRed(back) - qRed(color)), 2);
        EXPECT_LE(std::abs(qGreen(back) - qGreen(color)), 2);
        EXPECT_LE(std::abs(qBlue(back) - qBlue(color)), 2);
        // The chroma is raised to at least 48, so a nearly gray color still yields a colorful
        // palette; each requested tone must come back with a lightness within 0.6 of it.
        const hct::TonalPalette palette(h.hue, std::max(48.0, h.chroma));
        for (double t : {10.0, 20.0, 30.0, 40.0, 50.0, 80.0, 90.0, 95.0, 99.0})
            EXPECT_NEAR(hct::lstarFromArgb(palette.tone(t)), t, 0.6) << "tone " << t;
        // The two ends of the tone range are exact: tone 0 is opaque black and tone 100 is opaque
        // white, whatever the hue.
        EXPECT_EQ(palette.tone(0), 0xFF000000u);
        EXPECT_EQ(palette.tone(100), 0xFFFFFFFFu);
    }
}

TEST(ThemeBuild, FixedRolesInBothBrightnesses)
{
    const Theme light = buildTheme(Brightness::light);
    const Theme dark = buildTheme(Brightness::dark);
    EXPECT_EQ(light.scheme.primary.rgba(), 0xFF3D3BF3u);
    EXPECT_EQ(dark.scheme.primary.rgba(), 0xFF8B8AFFu);
    EXPECT_EQ(light.scheme.surface.rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(dark.scheme.surface.rgba(), 0xFF0F0F1Au);
    EXPECT_EQ(light.scheme.error.rgba(), 0xFFE5484Du);
    EXPECT_EQ(dark.scheme.error.rgba(), 0xFFE5484Du);
    EXPECT_EQ(light.scaffold.rgba(), 0xFFF6F6FBu);
    EXPECT_EQ(dark.scaffold.rgba(), 0xFF0F0F1Au);
    // Dark cards, inputs, rail and bar stand out from the page.
    EXPECT_EQ(dark.card.rgba(), 0xFF1A1A2Bu);
    EXPECT_EQ(dark.nav.rgba(), 0xFF1A1A2Bu);
    EXPECT_EQ(light.text.rgba(), 0xFF14142Bu);
    EXPECT_EQ(dark.text.rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(dark.cardBorder.rgba(), 0x1AFFFFFFu);
    EXPECT_EQ(dark.inputBorder.rgba(), 0x3DFFFFFFu);
    EXPECT_EQ(light.inputBorder.rgba(), 0xFFDADAE8u);
    EXPECT_EQ(light.divider.rgba(), 0xFFEDEDF5u);
    // The rail's selection indicator is the light primary color at 0.14 opacity, derived rather
    // than fixed.
    EXPECT_EQ(light.navIndicator, withAlpha(light.scheme.primary, 0.14));
}

TEST(ThemeBuild, RestOfTheSchemeComesFromTheSeed)
{
    const Theme light = buildTheme(Brightness::light);
    const Theme dark = buildTheme(Brightness::dark);
    // Only the hue is compared, within 3 degrees, because a role's tone is set separately and a
    // change of tone can shift the measured hue slightly.
    const double seedHue = hct::fromArgb(seedColor).hue;
    // Containers and secondaries keep the seed's hue at their tones.
    for (const QColor& c : {light.scheme.primaryContainer, dark.scheme.primaryContainer, light.scheme.secondary,
                            dark.scheme.onPrimaryContainer}) {
        const hct::Hct h = hct::fromArgb(c.rgba());
        EXPECT_NEAR(h.hue, seedHue, 3.0);
    }
    EXPECT_NEAR(hct::fromArgb(light.scheme.primaryContainer.rgba()).tone, 90, 1);
    EXPECT_NEAR(hct::fromArgb(dark.scheme.primaryContainer.rgba()).tone, 30, 1);
    EXPECT_NEAR(hct::fromArgb(light.scheme.outline.rgba()).tone, 50, 1);
}

TEST(ThemeBuild, SameResultOnEveryCallAndScaledText)
{
    const Theme a = buildTheme(Brightness::dark);
    const Theme b = buildTheme(Brightness::dark);
    // Two builds with the same inputs must give the same style sheet and palette, so rebuilding a
    // theme never changes the look by itself.
    EXPECT_EQ(a.styleSheet, b.styleSheet);
    EXPECT_EQ(a.palette, b.palette);
    const Theme big = buildTheme(Brightness::light, 1.4);
    // At a text scale of 1.4, a size of 14 becomes 19.6, which rounds to 20; the style sheet must
    // carry the same rounded value.
    EXPECT_EQ(big.px(14), 20);
    EXPECT_EQ(big.font(Text::titleLarge).pixelSize(), 31);
    EXPECT_TRUE(big.styleSheet.contains(QStringLiteral("font-size: 20px")));
    // A text scale of 0 is not kept but replaced by 1.0.
    EXPECT_EQ(buildTheme(Brightness::light, 0).textScale, 1.0);
}

// A role's size reaches the screen scaled once, whichever way a row asks for its font: a list's second
// line drawn from size(bodySmall) is never larger than the name above it, at any text size.
TEST(ThemeBuild, EveryTextSizeScalesARolesSizeOnce)
{
    for (double scale : {1.0, 1.2, 1.4}) {
        SCOPED_TRACE(scale);
        const Theme t = buildTheme(Brightness::light, scale);
        for (Text role : {Text::bodySmall, Text::bodyMedium, Text::bodyLarge, Text::titleSmall, Text::titleLarge}) {
            // A role's font and its size passed back through font() or px() must give the same
            // pixel size, so size() returns the unscaled base and the scale is applied only once.
            EXPECT_EQ(t.font(t.size(role), QFont::Bold).pixelSize(), t.font(role).pixelSize());
            EXPECT_EQ(t.px(t.size(role)), t.font(role).pixelSize());
        }
        EXPECT_LT(t.font(t.size(Text::bodySmall)).pixelSize(), t.font(15, QFont::Bold).pixelSize());
    }
}

// Chips grow with their text: at the largest size a chip's label has room in its height.
TEST(ThemeBuild, ChipsGrowWithTheTextSize)
{
    // The pattern captures the chip rule's min-height and font-size, and it expects min-height to
    // come before font-size inside the same block.
    QRegularExpression chip(QStringLiteral(R"(QPushButton\[kind="chip"\] \{[^}]*min-height: (\d+)px;[^}]*font-size: (\d+)px)"));
    for (double scale : {1.0, 1.4}) {
        SCOPED_TRACE(scale);
        const Theme t = buildTheme(Brightness::light, scale);
        const QRegularExpressionMatch m = chip.match(t.styleSheet);
        ASSERT_TRUE(m.hasMatch());
        QFont f = t.font(13, QFont::Medium);
        f.setPixelSize(m.captured(2).toInt());
        // The chip's height must fit one line of its label at the captured size plus 8 pixels, at
        // scale 1.4 as well as at 1.0.
        EXPECT_GE(m.captured(1).toInt(), QFontMetrics(f).height() + 8);
    }
}

TEST(ThemeApply, ModesAndTheSwitchOfBrandPictures)
{
    // The mode in force before the test is recorded so that it can be put back at the end.
    const Mode before = current().isDark() ? Mode::dark : Mode::light;
    QSignalSpy spy(&Notifier::instance(), &Notifier::changed);
    applyMode(Mode::dark);
    EXPECT_TRUE(current().isDark());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window).rgba(), 0xFF0F0F1Au);
    OmbrevaleMark mark;
    OmbrevaleLogo logo(11);
    OmbrevaleLogo white(11, true);
    EXPECT_EQ(mark.asset(), QStringLiteral("assets/brand/ombrevale-mark-reversed.svg"));
    EXPECT_EQ(logo.asset(), QStringLiteral("assets/brand/ombrevale-lockup-reversed.svg"));
    EXPECT_EQ(white.asset(), QStringLiteral("assets/brand/ombrevale-lockup-white.svg"));
    applyMode(Mode::light);
    EXPECT_EQ(mark.asset(), QStringLiteral("assets/brand/ombrevale-mark.svg"));
    EXPECT_EQ(logo.asset(), QStringLiteral("assets/brand/ombrevale-lockup.svg"));
    EXPECT_EQ(white.asset(), QStringLiteral("assets/brand/ombrevale-lockup-white.svg"));
    // One change signal for each of the two applyMode calls; the white lockup keeps the same asset
    // in both modes.
    EXPECT_EQ(spy.count(), 2);
    // The offscreen platform reports a light desktop.
    EXPECT_EQ(resolve(Mode::system), Brightness::light);
    EXPECT_EQ(logo.height(), 11);
    EXPECT_GT(logo.width(), 40);
    // Restores the global mode, since the application palette is shared by every later test.
    applyMode(before);
}

// A line edit that tells where its text area lies.
class InsetProbe : public QLineEdit {
public:
    // Forces the focus state on or off so that the text area can be measured in both states
    // without moving the keyboard.
    [[nodiscard]] QRect textArea(bool focused)
    {
        QStyleOptionFrame option;
        initStyleOption(&option);
        if (focused)
            option.state |= QStyle::State_HasFocus;
        else
            option.state &= ~QStyle::State_HasFocus;
        return style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    }
};

TEST(ThemeBuild, InputsInsetTheirTextBy14OnEverySide)
{
    for (const double scale : {1.0, 1.3}) {
        SCOPED_TRACE(scale);
        const Theme t = buildTheme(Brightness::light, scale);
        InsetProbe edit;
        edit.setStyleSheet(t.styleSheet);
        // The field is sized to the theme's field height, so the bottom inset is measured at the
        // height the theme asks for.
        edit.resize(240, t.fieldHeight());
        edit.ensurePolished();
        for (const bool focused : {false, true}) {
            SCOPED_TRACE(focused ? "focused" : "not focused");
            const QRect area = edit.textArea(focused);
            EXPECT_EQ(area.left(), 14);
            EXPECT_EQ(area.top(), 14);
            // QRect's right and bottom are inclusive, so the inset on that side is the size minus
            // one minus the edge.
            EXPECT_EQ(edit.width() - 1 - area.right(), 14);
            EXPECT_EQ(edit.height() - 1 - area.bottom(), 14);
        }
        EXPECT_EQ(edit.sizeHint().height(), t.fieldHeight());
    }
}

TEST(Brand, PicturesAndCreditLine)
{
    brand::initAssets();
    for (const char* name : {"ombrevale-lockup", "ombrevale-lockup-reversed", "ombrevale-lockup-white", "ombrevale-mark",
                             "ombrevale-mark-reversed"}) {
        SCOPED_TRACE(name);
        // Every picture must exist as a vector file among the resources, and its raster copy must
        // be 256 pixels high.
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/assets/brand/%1.svg").arg(QString::fromLatin1(name))));
        const QImage png(QStringLiteral(":/assets/brand/%1.png").arg(QString::fromLatin1(name)));
        EXPECT_EQ(png.height(), 256);
    }
    EXPECT_EQ(brand::makerUrl().host(), QStringLiteral("ombrevale.example"));
    struct Case {
        double size;
        double text;
    };
    // Each expected text size is 0.72 of the given size: 13 × 0.72 = 9.36, 15 × 0.72 = 10.8, and
    // 20 × 0.72 = 14.4.
    for (const Case& c : std::vector<Case>{{13, 9.36}, {15, 10.8}, {20, 14.4}}) {
        ByOmbrevale by({.size = c.size});
        EXPECT_NEAR(by.textSize(), c.text, 1e-9);
        // The label's font carries the fraction: no rounding to whole pixels.
        const auto* label = by.findChild<QLabel*>(QStringLiteral("by_text"));
        ASSERT_NE(label, nullptr);
        // The point size is turned back into pixels through the label's logical DPI so that it can
        // be compared with the fractional size.
        EXPECT_NEAR(label->font().pointSizeF() * label->logicalDpiY() / 72.0, c.text, 1e-3);
    }
    ByOmbrevale withName({.withProductName = true});
    ByOmbrevale without({.withProductName = false});
    EXPECT_EQ(withName.text(), QStringLiteral("Kestrune by "));
    EXPECT_EQ(without.text(), QStringLiteral("by "));
}

TEST(Icons, EveryIconRenders)
{
    // Steps through every enum value from 0 up to camera, so this relies on the icons being
    // numbered without gaps.
    for (int i = 0; i <= static_cast<int>(Icon::camera); ++i) {
        SCOPED_TRACE(i);
        for (bool filled : {false, true}) {
            const QImage img = icons::pixmap(static_cast<Icon>(i), Qt::black, 24, filled).toImage();
            int inked = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    inked += qAlpha(img.pixel(x, y)) > 0;
            // An icon counts as drawn when more than 10 of its pixels at size 24 have any opacity,
            // in both the outline and the filled form.
            EXPECT_GT(inked, 10);
        }
    }
}

} // namespace
