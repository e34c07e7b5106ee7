/*
 * Builds and installs the application's look. buildTheme derives a Material 3 style scheme from
 * the seed colour, pins a few roles to fixed colours, and from the result makes a QPalette and one
 * application-wide style sheet. apply installs the bundled font families once, and rebuilds the
 * theme if its recorded font family no longer matches the application font. It then switches to
 * Fusion, scales the application font and sets the palette and sheet before emitting the
 * notifier's changed signal. The theme in use lives in one function-local static, which current()
 * fills with a light theme when asked before any apply. Sizes pass through px(), so a text scale
 * of 1.25 turns 14 pixels into lround(17.5) = 18.
 */
#include "ui/theme.h"

#include "core/errors.h"
#include "services/pdf_fonts.h"
#include "ui/brand.h"
#include "ui/theme_hct.h"

#include <QApplication>
#include <QFontDatabase>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

#include <cmath>
#include <optional>

namespace theme {

namespace {

// Fixed colours that buildTheme puts in place of the seed's tones: the dark primary, surface,
// scaffold and card, and the light scaffold and text.
constexpr QRgb darkPrimary = 0xFF8B8AFF;
constexpr QRgb darkSurface = 0xFF0F0F1A;
constexpr QRgb darkCard = 0xFF1A1A2B;
constexpr QRgb lightScaffold = 0xFFF6F6FB;
constexpr QRgb lightText = 0xFF14142B;

// One tone of a tonal palette, converted through argb into a QColor.
QColor tone(const hct::TonalPalette& p, double t) { return argb(p.tone(t)); }

// The Material 3 scheme of the seed: each role is a fixed tone of one of the core palettes.
ColorScheme schemeFromSeed(QRgb seed, Brightness brightness)
{
    // The core palette spreads the seed over the primary, secondary, tertiary, error, neutral and
    // neutral-variant palettes that the roles below read.
    const hct::CorePalette core = hct::CorePalette::of(seed);
    const bool dark = brightness == Brightness::dark;
    // Tones of a role in light / dark.
    auto pick = [dark](const hct::TonalPalette& p, double light, double darkTone) {
        return tone(p, dark ? darkTone : light);
    };
    ColorScheme s;
    // Light roles sit at tone 40 with their on-colour at 100, and containers sit at 90 with theirs
    // at 10. Dark mirrors these (80 on 20, 30 on 90), so each on-colour stays at least 60 tones
    // away from its role in both brightnesses.
    s.primary = pick(core.primary, 40, 80);
    s.onPrimary = pick(core.primary, 100, 20);
    s.primaryContainer = pick(core.primary, 90, 30);
    s.onPrimaryContainer = pick(core.primary, 10, 90);
    s.secondary = pick(core.secondary, 40, 80);
    s.onSecondary = pick(core.secondary, 100, 20);
    s.secondaryContainer = pick(core.secondary, 90, 30);
    s.onSecondaryContainer = pick(core.secondary, 10, 90);
    s.tertiary = pick(core.tertiary, 40, 80);
    s.onTertiary = pick(core.tertiary, 100, 20);
    s.tertiaryContainer = pick(core.tertiary, 90, 30);
    s.onTertiaryContainer = pick(core.tertiary, 10, 90);
    s.error = pick(core.error, 40, 80);
    s.onError = pick(core.error, 100, 20);
    s.errorContainer = pick(core.error, 90, 30);
    s.onErrorContainer = pick(core.error, 10, 90);
    // Surface roles come from the neutral palettes; buildTheme afterwards replaces surface with a
    // fixed colour.
    s.surface = pick(core.neutral, 99, 10);
    s.onSurface = pick(core.neutral, 10, 90);
    s.surfaceVariant = pick(core.neutralVariant, 90, 30);
    s.onSurfaceVariant = pick(core.neutralVariant, 30, 80);
    s.outline = pick(core.neutralVariant, 50, 60);
    s.outlineVariant = pick(core.neutralVariant, 80, 30);
    // The inverse roles swap ends: a dark tone (20) in the light scheme and a light one (90) in
    // the dark scheme. The tool tips and palette use them.
    s.inverseSurface = pick(core.neutral, 20, 90);
    s.onInverseSurface = pick(core.neutral, 95, 20);
    s.inversePrimary = pick(core.primary, 80, 40);
    s.shadow = QColor(Qt::black);
    s.scrim = QColor(Qt::black);
    return s;
}

// Size in unscaled pixels and QFont weight of one text role.
struct TypeStyle {
    double size;
    int weight;
};

// The type scale per role: the title roles below titleLarge and all label roles are Medium, every
// other role is Normal.
TypeStyle typeStyle(Text role)
{
    switch (role) {
    case Text::displayLarge: return {57, QFont::Normal};
    case Text::displayMedium: return {45, QFont::Normal};
    case Text::displaySmall: return {36, QFont::Normal};
    case Text::headlineLarge: return {32, QFont::Normal};
    case Text::headlineMedium: return {28, QFont::Normal};
    case Text::headlineSmall: return {24, QFont::Normal};
    case Text::titleLarge: return {22, QFont::Normal};
    case Text::titleMedium: return {16, QFont::Medium};
    case Text::titleSmall: return {14, QFont::Medium};
    case Text::bodyLarge: return {16, QFont::Normal};
    case Text::bodyMedium: return {14, QFont::Normal};
    case Text::bodySmall: return {12, QFont::Normal};
    case Text::labelLarge: return {14, QFont::Medium};
    case Text::labelMedium: return {12, QFont::Medium};
    case Text::labelSmall: return {11, QFont::Medium};
    }
    // Reached only for a value that no case names; it falls back to the bodyMedium size and
    // weight.
    return {14, QFont::Normal};
}

// A colour in style-sheet syntax: #rrggbb when fully opaque, otherwise rgba with red, green, blue
// and alpha each as 0–255.
QString css(const QColor& c)
{
    if (c.alpha() == 255)
        return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Maps the theme's colours onto QPalette roles for the style's own drawing; Mid, Midlight and Dark
// carry the input border, card border and muted text.
QPalette buildPalette(const Theme& t)
{
    QPalette p;
    const QColor disabledText = withAlpha(t.text, 0.38);
    p.setColor(QPalette::Window, t.scaffold);
    p.setColor(QPalette::WindowText, t.text);
    p.setColor(QPalette::Base, t.card);
    // AlternateBase has no theme field, so its light and dark colours are fixed here.
    p.setColor(QPalette::AlternateBase, t.isDark() ? argb(0xFF222236) : argb(0xFFF9F9FD));
    p.setColor(QPalette::Text, t.text);
    p.setColor(QPalette::PlaceholderText, withAlpha(t.text, 0.45));
    p.setColor(QPalette::Button, t.card);
    p.setColor(QPalette::ButtonText, t.text);
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::Highlight, t.scheme.primary);
    p.setColor(QPalette::HighlightedText, t.scheme.onPrimary);
    p.setColor(QPalette::Link, t.scheme.primary);
    p.setColor(QPalette::LinkVisited, t.scheme.primary);
    p.setColor(QPalette::ToolTipBase, t.scheme.inverseSurface);
    p.setColor(QPalette::ToolTipText, t.scheme.onInverseSurface);
    p.setColor(QPalette::Light, t.card);
    p.setColor(QPalette::Midlight, t.cardBorder);
    p.setColor(QPalette::Mid, t.inputBorder);
    p.setColor(QPalette::Dark, t.textMuted);
    p.setColor(QPalette::Shadow, withAlpha(Qt::black, 0.3));
    // This runs after the roles above because setColor without a group sets every group, which
    // would overwrite the disabled colour. Only these three text roles differ when disabled.
    for (auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, disabledText);
    return p;
}

// The one style sheet of a theme. Widgets pick a variant through the dynamic property "kind".
QString buildStyleSheet(const Theme& t)
{
    // Builds the sheet as one string, each rule filled through arg. Font sizes pass through px, so
    // the text scale grows them, while most borders, radii and paddings stay in unscaled pixels.
    const Metrics& m = t.metrics;
    const ColorScheme& s = t.scheme;
    const QString primary = css(s.primary);
    const QString onPrimary = css(s.onPrimary);
    const QString text = css(t.text);
    const QString muted = css(t.textMuted);
    const QString card = css(t.card);
    const QString inputBorder = css(t.inputBorder);
    // Overlay tints are the text or primary colour at low alpha, so one formula darkens light
    // surfaces and lightens dark ones.
    const QString hover = css(withAlpha(t.text, 0.06));
    const QString pressed = css(withAlpha(t.text, 0.10));
    const QString primaryHover = css(withAlpha(s.primary, 0.08));
    const QString disabledFill = css(withAlpha(t.text, 0.12));
    const QString disabledText = css(withAlpha(t.text, 0.38));
    const QString red = css(argb(fixed::red));
    // The focus border width is rounded to whole pixels; a width of 1.5 would become 2.
    const int focus = static_cast<int>(std::lround(m.focusBorder));
    // The field keeps its height; the inset of 14 on every side includes the 1-pixel border.
    const int inputPad = m.inputInset - 1;
    // The content's minimum height is the field height less the padding and the 1-pixel border on
    // both sides. At scale 1 with inset 14 (pad 13), fieldHeight is 52 and the minimum is 52 − 26
    // − 2 = 24.
    const int inputMinHeight = t.fieldHeight() - 2 * inputPad - 2;
    // Chips and segments grow with their text, so that a larger text size never clips a label.
    const int chipHeight = std::max(34, static_cast<int>(std::lround(34 * t.textScale)));

    // Rules are appended in order, and with equal specificity the later rule wins, so the state
    // and kind rules follow the rules they refine.
    QString q;
    // Sizes of plain texts come from the application font (scaled by apply), so that a widget's own
    // font still wins over the style sheet.
    q += QStringLiteral("QWidget { color: %1; }\n").arg(text);
    // Tool tips use the inverse surface colours, the same pair the palette gives ToolTipBase and
    // ToolTipText.
    q += QStringLiteral("QToolTip { color: %1; background: %2; border: none; padding: 6px 8px; border-radius: 6px; font-size: %3px; }\n")
             .arg(css(s.onInverseSurface), css(s.inverseSurface)).arg(t.px(12));
    q += QStringLiteral("QScrollArea { background: transparent; border: none; }\n");
    // kind is a dynamic property; Qt matches property selectors when a widget is polished, so a
    // widget that changes kind afterwards needs polishing again.
    q += QStringLiteral("QWidget[kind=\"transparent\"] { background: transparent; }\n");

    // Surfaces.
    q += QStringLiteral("QFrame[kind=\"card\"] { background: %1; border: 1px solid %2; border-radius: %3px; }\n")
             .arg(card, css(t.cardBorder)).arg(m.cardRadius);
    // Minimum and maximum height both at 1 pin the divider to a 1-pixel line whatever height the
    // layout offers.
    q += QStringLiteral("QFrame[kind=\"divider\"] { background: %1; border: none; min-height: 1px; max-height: 1px; }\n")
             .arg(css(t.divider));
    q += QStringLiteral("QFrame[kind=\"vdivider\"] { background: %1; border: none; min-width: 1px; max-width: 1px; }\n")
             .arg(css(t.divider));
    q += QStringLiteral("QFrame[kind=\"dialog\"] { background: %1; border: none; border-radius: %2px; }\n")
             .arg(card).arg(m.dialogRadius);
    // Only the sheet's top corners are rounded; the bottom radii are set to 0 explicitly.
    q += QStringLiteral("QFrame[kind=\"sheet\"] { background: %1; border: none; border-top-left-radius: %2px; "
                        "border-top-right-radius: %2px; border-bottom-left-radius: 0; border-bottom-right-radius: 0; }\n")
             .arg(card).arg(m.sheetRadius);
    q += QStringLiteral("QFrame[kind=\"handle\"] { background: %1; border: none; border-radius: 2px; }\n")
             .arg(css(withAlpha(t.text, 0.4)));
    q += QStringLiteral("QFrame[kind=\"nav\"] { background: %1; border: none; }\n").arg(css(t.nav));
    q += QStringLiteral("QWidget[kind=\"page\"] { background: %1; }\n").arg(css(t.scaffold));
    q += QStringLiteral("QFrame[kind=\"appbar\"] { background: %1; border: none; }\n").arg(css(t.scaffold));
    // The bottom line appears only while scrolled is "true"; with two attribute selectors this
    // rule outranks the plain appbar rule.
    q += QStringLiteral("QFrame[kind=\"appbar\"][scrolled=\"true\"] { border-bottom: 1px solid %1; }\n").arg(css(t.divider));

    // Text variants.
    q += QStringLiteral("QLabel { background: transparent; }\n");
    // Caption, error, field label, title and subtitle labels set their own pixel sizes through px.
    // Plain and muted labels keep the application font.
    q += QStringLiteral("QLabel[kind=\"muted\"] { color: %1; }\n").arg(muted);
    q += QStringLiteral("QLabel[kind=\"caption\"] { color: %1; font-size: %2px; }\n").arg(muted).arg(t.px(12));
    q += QStringLiteral("QLabel[kind=\"error\"] { color: %1; font-size: %2px; }\n").arg(red).arg(t.px(12));
    q += QStringLiteral("QLabel[kind=\"fieldLabel\"] { color: %1; font-size: %2px; font-weight: 500; }\n")
             .arg(css(withAlpha(t.text, 0.75))).arg(t.px(12.5));
    q += QStringLiteral("QLabel[kind=\"title\"] { font-size: %1px; font-weight: 700; }\n").arg(t.px(22));
    q += QStringLiteral("QLabel[kind=\"subtitle\"] { font-size: %1px; font-weight: 600; }\n").arg(t.px(16));

    // Inputs: dense, filled, 14 inset, radius 12, the focused border in the primary colour.
    const QString inputs = QStringLiteral("QLineEdit, QTextEdit, QPlainTextEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit");
    // Qt's min-height counts the content box, so padding and border add to it and the whole input
    // ends at fieldHeight.
    q += QStringLiteral("%1 { background: %2; border: 1px solid %3; border-radius: %4px; padding: %5px; "
                        "selection-background-color: %6; selection-color: %7; min-height: %8px; }\n")
             .arg(inputs, card, inputBorder).arg(m.inputRadius).arg(inputPad)
             .arg(primary, onPrimary).arg(inputMinHeight);
    q += QStringLiteral("QTextEdit, QPlainTextEdit { padding: %1px; }\n").arg(inputPad - 6);
    // When focused, the border grows to the focus width and the padding shrinks by as much
    // (inputInset − focus). With inset 14 and border 2, that gives 2 + 12 = 14, so neither the
    // text nor the outer size moves.
    q += QStringLiteral("QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QComboBox:focus, QSpinBox:focus, "
                        "QDoubleSpinBox:focus, QDateEdit:focus { border: %1px solid %2; padding: %3px; }\n")
             .arg(focus).arg(primary).arg(m.inputInset - focus);
    q += QStringLiteral("QTextEdit:focus, QPlainTextEdit:focus { padding: %1px; }\n").arg(m.inputInset - focus - 6);
    // An invalid line edit takes the focused geometry with a red border, so marking it does not
    // shift its text either.
    q += QStringLiteral("QLineEdit[invalid=\"true\"] { border: %1px solid %2; padding: %3px; }\n")
             .arg(focus).arg(red).arg(m.inputInset - focus);
    // A frame of kind field looks like an input; whoever owns it switches its border through the
    // focused and invalid properties.
    q += QStringLiteral("QFrame[kind=\"field\"] { background: %1; border: 1px solid %2; border-radius: %3px; }\n")
             .arg(card, inputBorder).arg(m.inputRadius);
    q += QStringLiteral("QFrame[kind=\"field\"][focused=\"true\"] { border: %1px solid %2; }\n").arg(focus).arg(primary);
    q += QStringLiteral("QFrame[kind=\"field\"][invalid=\"true\"] { border: %1px solid %2; }\n").arg(focus).arg(red);
    q += QStringLiteral("QLineEdit:disabled, QComboBox:disabled { color: %1; background: %2; }\n").arg(disabledText, hover);
    // readOnly is QLineEdit's own property, so read-only fields match without setting anything by
    // hand; they get a 3 per cent text-coloured tint.
    q += QStringLiteral("QLineEdit[readOnly=\"true\"] { background: %1; }\n").arg(css(withAlpha(t.text, 0.03)));
    q += QStringLiteral("QComboBox::drop-down { border: none; width: 28px; }\n");
    // The combo box's popup list keeps the card colour, with a primary-tinted selection in the
    // normal text colour.
    q += QStringLiteral("QComboBox QAbstractItemView { background: %1; border: 1px solid %2; selection-background-color: %3; "
                        "selection-color: %4; outline: none; }\n")
             .arg(card, css(t.cardBorder), primaryHover, text);
    // Search fields keep 36 pixels free at the left. When focused, the padding drops by the extra
    // border width, to 35 for a 2-pixel border, so the text stays put.
    q += QStringLiteral("QLineEdit[kind=\"search\"] { padding-left: %1px; }\n").arg(36);
    q += QStringLiteral("QLineEdit[kind=\"search\"]:focus { padding-left: %1px; }\n").arg(36 - (focus - 1));

    // Buttons. The default push button is the outlined one. No min-width: a style sheet's minimum width
    // becomes the button's own minimum size, below its label, and a crowded row then squeezes the label
    // away; without it a button is never narrower than its label, and its padding keeps it as wide as
    // the metrics ask.
    q += QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: %3px; "
                        "padding: 0 18px; min-height: %4px; font-size: %5px; font-weight: 600; }\n")
             .arg(primary, inputBorder).arg(m.buttonRadius).arg(m.buttonMinHeight - 2).arg(t.px(14));
    // Hover and press tint the outlined button with the primary colour at 8 and 14 per cent.
    q += QStringLiteral("QPushButton:hover { background: %1; }\n").arg(primaryHover);
    q += QStringLiteral("QPushButton:pressed { background: %1; }\n").arg(css(withAlpha(s.primary, 0.14)));
    q += QStringLiteral("QPushButton:disabled { color: %1; border-color: %2; }\n").arg(disabledText, disabledFill);
    // Filled and danger buttons share size, weight and a 20-pixel side padding; the danger rule
    // below then swaps in red and white text.
    q += QStringLiteral("QPushButton[kind=\"filled\"], QPushButton[kind=\"danger\"] { background: %1; color: %2; border: 1px solid %1; "
                        "font-size: %3px; font-weight: 600; padding: 0 20px; }\n")
             .arg(primary, onPrimary).arg(t.px(m.buttonLabelSize));
    // darker(110) is about 10 per cent darker, but a factor below 100, as in the dark theme, makes
    // QColor lighter. Hover and press therefore brighten the primary on dark surfaces.
    q += QStringLiteral("QPushButton[kind=\"filled\"]:hover { background: %1; border-color: %1; }\n")
             .arg(css(s.primary.darker(t.isDark() ? 95 : 110)));
    q += QStringLiteral("QPushButton[kind=\"filled\"]:pressed { background: %1; border-color: %1; }\n")
             .arg(css(s.primary.darker(t.isDark() ? 90 : 120)));
    q += QStringLiteral("QPushButton[kind=\"danger\"] { background: %1; color: white; border-color: %1; }\n").arg(red);
    q += QStringLiteral("QPushButton[kind=\"danger\"]:hover { background: %1; border-color: %1; }\n")
             .arg(css(argb(fixed::red).darker(110)));
    // Disabled filled and danger buttons lose their colour: a faint text-coloured fill with a
    // transparent border.
    q += QStringLiteral("QPushButton[kind=\"filled\"]:disabled, QPushButton[kind=\"danger\"]:disabled { background: %1; "
                        "color: %2; border-color: transparent; }\n")
             .arg(disabledFill, disabledText);
    // Text buttons have no border and a smaller minimum height from the metrics.
    q += QStringLiteral("QPushButton[kind=\"text\"] { border: none; padding: 0 12px; min-height: %1px; }\n")
             .arg(m.textButtonMinHeight);
    // Chips are pinned to chipHeight − 2 of content plus two border pixels: 34 at scale 1,
    // lround(34 × 1.3) = 44 at scale 1.3. The radius is at most half that height, so the ends stay
    // round.
    q += QStringLiteral("QPushButton[kind=\"chip\"] { color: %1; background: %2; border: 1px solid %3; border-radius: %4px; "
                        "padding: 0 14px 0 10px; min-height: %5px; max-height: %5px; font-weight: 500; font-size: %6px; }\n")
             .arg(text, card, inputBorder).arg(std::min(m.chipRadius, chipHeight / 2)).arg(chipHeight - 2).arg(t.px(13));
    q += QStringLiteral("QPushButton[kind=\"chip\"]:hover { background: %1; }\n").arg(css(withAlpha(t.text, 0.04)));
    // A selected chip is tinted with the primary colour at 12 per cent and draws its border and
    // text in primary.
    q += QStringLiteral("QPushButton[kind=\"chip\"][selected=\"true\"] { background: %1; border-color: %2; color: %2; }\n")
             .arg(css(withAlpha(s.primary, 0.12)), primary);
    // Segmented choices: joined pills, the selected one tinted; the white form sits on the brand's gradient.
    q += QStringLiteral("QPushButton[kind=\"segment\"] { color: %1; background: transparent; border: 1px solid %2; border-radius: 0; "
                        "padding: 0 12px; min-height: %3px; max-height: %3px; min-width: 0; font-weight: 500; font-size: %4px; }\n")
             .arg(text, inputBorder).arg(chipHeight + 4).arg(t.px(14));
    // Only the outer ends of a row of segments are rounded, with radius (chipHeight + 6) / 2,
    // which is half the outer height: 20 at scale 1. Middle and last segments drop their left
    // border, so neighbours share one line.
    q += QStringLiteral("QPushButton[kind=\"segment\"][segment=\"first\"] { border-top-left-radius: %1px; border-bottom-left-radius: %1px; }\n"
                        "QPushButton[kind=\"segment\"][segment=\"last\"] { border-top-right-radius: %1px; border-bottom-right-radius: %1px; }\n"
                        "QPushButton[kind=\"segment\"][segment=\"middle\"], QPushButton[kind=\"segment\"][segment=\"last\"] { border-left: none; }\n")
             .arg((chipHeight + 6) / 2);
    q += QStringLiteral("QPushButton[kind=\"segment\"]:hover { background: %1; }\n").arg(css(withAlpha(t.text, 0.04)));
    // A checked segment in the dark theme keeps the text colour over a 28 per cent tint; in the
    // light theme its text turns primary over 14 per cent.
    q += QStringLiteral("QPushButton[kind=\"segment\"]:checked { background: %1; color: %2; font-weight: 600; }\n")
             .arg(css(withAlpha(s.primary, t.isDark() ? 0.28 : 0.14)), t.isDark() ? text : primary);
    // On the brand's gradient, segments use white text and translucent white borders and fills
    // instead of theme colours.
    q += QStringLiteral("QPushButton[kind=\"segment\"][onBrand=\"true\"] { color: white; border-color: rgba(255,255,255,150); }\n"
                        "QPushButton[kind=\"segment\"][onBrand=\"true\"]:hover { background: rgba(255,255,255,30); }\n"
                        "QPushButton[kind=\"segment\"][onBrand=\"true\"]:checked { background: rgba(255,255,255,60); color: white; }\n");
    // The button with the keyboard, which Enter and Space press (in a question, the answer it opens on),
    // shows which it is: a stronger border, a tint where a button has none.
    const QString focusTint = css(withAlpha(s.primary, 0.14));
    // With the keyboard, the border grows from 1 to 2 pixels and the side padding drops from 18 to
    // 17, so the label does not move.
    q += QStringLiteral("QPushButton:focus { outline: none; border: 2px solid %1; padding: 0 17px; }\n").arg(primary);
    // Filled and danger buttons already have a border in their fill colour, so focus draws it in
    // the text colour, with padding 20 → 19.
    q += QStringLiteral("QPushButton[kind=\"filled\"]:focus, QPushButton[kind=\"danger\"]:focus { border: 2px solid %1; padding: 0 19px; }\n")
             .arg(text);
    // Text buttons have no border to thicken, so focus shows as a tint only.
    q += QStringLiteral("QPushButton[kind=\"text\"]:focus { border: none; padding: 0 12px; background: %1; }\n").arg(focusTint);
    q += QStringLiteral("QPushButton[kind=\"chip\"]:focus { border: 2px solid %1; padding: 0 13px 0 9px; }\n").arg(primary);
    q += QStringLiteral("QPushButton[kind=\"segment\"]:focus { border: 2px solid %1; padding: 0 11px; }\n").arg(primary);
    // An outlined button whose act cannot be undone ("Empty bin") stays red, with the keyboard or without.
    q += QStringLiteral("QPushButton[tone=\"danger\"], QPushButton[tone=\"danger\"]:focus { color: %1; border-color: %1; }\n")
             .arg(red);
    // Tool buttons are borderless; hover, press and focus each show only as a background tint.
    q += QStringLiteral("QToolButton { background: transparent; border: none; border-radius: 20px; padding: 8px; }\n");
    q += QStringLiteral("QToolButton:hover { background: %1; }\n").arg(hover);
    q += QStringLiteral("QToolButton:pressed { background: %1; }\n").arg(pressed);
    q += QStringLiteral("QToolButton:focus { outline: none; background: %1; }\n").arg(focusTint);
    q += QStringLiteral("QToolButton[kind=\"filled\"] { background: %1; }\n").arg(primary);
    q += QStringLiteral("QToolButton[kind=\"filled\"]:hover { background: %1; }\n").arg(css(s.primary.darker(110)));
    // Floating and round tool buttons take the primary fill. The floating one's radius comes from
    // the metrics, the round one's is a fixed 28.
    q += QStringLiteral("QToolButton[kind=\"fab\"] { background: %1; border-radius: %2px; }\n").arg(primary).arg(m.fabRadius);
    q += QStringLiteral("QToolButton[kind=\"fab\"]:hover { background: %1; }\n").arg(css(s.primary.darker(110)));
    q += QStringLiteral("QToolButton[kind=\"round\"] { background: %1; border-radius: %2px; }\n").arg(primary).arg(28);
    q += QStringLiteral("QToolButton[kind=\"round\"]:hover { background: %1; }\n").arg(css(s.primary.darker(110)));

    // Lists and tables.
    // Tables of the SimpleTable kind only: the calendar's own table keeps the style's item drawing.
    q += QStringLiteral("QTableView[kind=\"table\"] { background: transparent; border: none; gridline-color: transparent; "
                        "selection-background-color: %1; selection-color: %2; outline: none; }\n")
             .arg(primaryHover, text);
    // Each cell draws its own bottom line, so rows are separated while the grid itself stays
    // transparent.
    q += QStringLiteral("QTableView[kind=\"table\"]::item { padding: 0 12px; border-bottom: 1px solid %1; }\n").arg(css(t.divider));
    q += QStringLiteral("QTableView[kind=\"table\"]::item:hover { background: %1; }\n").arg(css(withAlpha(t.text, 0.03)));
    q += QStringLiteral("QTableView[kind=\"table\"] QHeaderView { background: transparent; border: none; }\n");
    // Header sections are at least 40 pixels high, with the text at 70 per cent and a divider
    // underneath.
    q += QStringLiteral("QTableView[kind=\"table\"] QHeaderView::section { background: %1; color: %2; border: none; border-bottom: 1px solid %3; "
                        "padding: 0 12px; font-size: %4px; font-weight: 600; min-height: 40px; }\n")
             .arg(css(withAlpha(t.text, 0.03)), css(withAlpha(t.text, 0.7)), css(t.divider)).arg(t.px(12.5));
    q += QStringLiteral("QListView { background: transparent; border: none; outline: none; }\n");

    // Menus.
    q += QStringLiteral("QMenu { background: %1; border: 1px solid %2; border-radius: 10px; padding: 6px 0; }\n")
             .arg(card, css(t.cardBorder));
    // Menu items get padding and a scaled 14-pixel text; the hovered item takes the light primary
    // tint.
    q += QStringLiteral("QMenu::item { padding: 9px 24px 9px 16px; background: transparent; font-size: %1px; }\n").arg(t.px(14));
    q += QStringLiteral("QMenu::item:selected { background: %1; }\n").arg(primaryHover);
    q += QStringLiteral("QMenu::separator { height: 1px; background: %1; margin: 4px 0; }\n").arg(css(t.divider));

    // Slim scroll bars.
    q += QStringLiteral("QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }\n");
    q += QStringLiteral("QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }\n");
    q += QStringLiteral("QScrollBar::handle { background: %1; border-radius: 3px; min-height: 30px; min-width: 30px; }\n")
             .arg(css(withAlpha(t.text, 0.25)));
    q += QStringLiteral("QScrollBar::handle:hover { background: %1; }\n").arg(css(withAlpha(t.text, 0.4)));
    // Zero-size add-line and sub-line remove the arrow buttons, leaving only the handle on a
    // transparent groove.
    q += QStringLiteral("QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }\n");
    q += QStringLiteral("QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }\n");

    // Buttons that open a menu draw their own symbol (three dots, a chevron); the platform's extra arrow
    // would sit under it.
    q += QStringLiteral("QToolButton::menu-indicator, QPushButton::menu-indicator { image: none; width: 0; }\n");

    // The calendar of the date pickers.
    q += QStringLiteral("QCalendarWidget QWidget#qt_calendar_navigationbar { background: %1; }\n").arg(card);
    // The calendar's month and year buttons use the text colour and a smaller radius than the 20
    // that all tool buttons get.
    q += QStringLiteral("QCalendarWidget QToolButton { color: %1; font-weight: 600; border-radius: 8px; padding: 6px; }\n").arg(text);
    q += QStringLiteral("QCalendarWidget QToolButton::menu-indicator { image: none; }\n");
    q += QStringLiteral("QCalendarWidget QSpinBox { min-height: 24px; padding: 2px 6px; }\n");
    return q;
}

// The theme in use; the light one is built only when asked for before any was applied (building one
// takes a few milliseconds, which start-up would spend twice).
struct Current {
    // Empty until apply or current fills it.
    std::optional<Theme> theme;
};

// A function-local static created on first call and shared by apply and current.
Current& state()
{
    static Current c;
    return c;
}

} // namespace

// The opacity multiplies the colour's own alpha rather than replacing it: 0.5 on a colour already
// at half opacity gives a quarter. The opacity is clamped to 0..1 first.
QColor withAlpha(const QColor& color, double opacity)
{
    QColor c = color;
    c.setAlphaF(static_cast<float>(std::clamp(opacity, 0.0, 1.0) * color.alphaF()));
    return c;
}

// Maps a role to one theme colour; surface answers card, not scheme.surface.
QColor Theme::color(Role role) const
{
    switch (role) {
    case Role::text: return text;
    case Role::muted: return textMuted;
    case Role::primary: return scheme.primary;
    case Role::onPrimary: return scheme.onPrimary;
    case Role::error: return scheme.error;
    case Role::surface: return card;
    case Role::white: return QColor(Qt::white);
    }
    // Reached only for a role no case names.
    return text;
}

// Unscaled: every size reaches the screen through font() or px(), which scale it; a scaled size here
// made the rows drawn from it grow twice with the text size.
double Theme::size(Text role) const { return typeStyle(role).size; }

QFont Theme::font(Text role) const
{
    // Looks up the role's unscaled size and weight; the overload below applies the text scale.
    const TypeStyle style = typeStyle(role);
    return font(style.size, style.weight);
}

QFont Theme::font(double size, int weight) const
{
    // Starts from the application font, so its other settings carry over. The family is replaced
    // only when the theme recorded one, and the size is set in scaled pixels.
    QFont f = QApplication::font();
    if (!fontFamily.isEmpty())
        f.setFamily(fontFamily);
    f.setPixelSize(px(size));
    f.setWeight(static_cast<QFont::Weight>(weight));
    return f;
}

// Only the text part scales: 14 + 4 + 16 + 16 + 2 = 52 at scale 1, and 21 + 38 = 59 at scale 1.5.
int Theme::fieldHeight() const { return px(14) + 4 + 2 * 8 + 2 * 8 + 2; }

// Rounds to the nearest pixel and never returns less than 1: 12.5 at scale 1 gives 13.
int Theme::px(double size) const { return std::max(1, static_cast<int>(std::lround(size * textScale))); }

Theme buildTheme(Brightness brightness, double textScale)
{
    Theme t;
    t.brightness = brightness;
    // A zero or negative text scale falls back to 1.
    t.textScale = textScale > 0 ? textScale : 1.0;
    // schemeFromSeed fills every role; the assignments after it override the seed's tones for
    // those roles.
    t.scheme = schemeFromSeed(seedColor, brightness);
    const bool dark = brightness == Brightness::dark;
    // The four fixed roles.
    t.scheme.primary = argb(dark ? darkPrimary : seedColor);
    t.scheme.surface = argb(dark ? darkSurface : 0xFFFFFFFF);
    t.scheme.error = argb(fixed::red);
    t.scaffold = argb(dark ? darkSurface : lightScaffold);

    // Text is white in the dark theme and a fixed dark colour in the light one; muted text starts
    // from the fixed grey.
    t.text = argb(dark ? 0xFFFFFFFF : lightText);
    t.textMuted = argb(fixed::grey);
    if (dark)
        t.textMuted = argb(0xFF9A9AB4); // the same grey lifted so that it stays readable on the dark surfaces
    t.card = argb(dark ? darkCard : 0xFFFFFFFF);
    t.cardBorder = argb(dark ? 0x1AFFFFFF : 0xFFE8E8F2);
    t.inputBorder = argb(dark ? 0x3DFFFFFF : 0xFFDADAE8);
    t.divider = argb(dark ? 0x1AFFFFFF : 0xFFEDEDF5);
    // The navigation surface uses the card colour, and its indicator is the final primary at 14
    // per cent.
    t.nav = t.card;
    t.navIndicator = withAlpha(t.scheme.primary, 0.14);
    // Records the application font's family at build time; apply compares it with the family then
    // in use and rebuilds on a mismatch.
    t.fontFamily = QApplication::font().family();
    // Palette and style sheet come last because both read the finished colour fields.
    t.palette = buildPalette(t);
    t.styleSheet = buildStyleSheet(t);
    return t;
}

Brightness systemBrightness()
{
    // Qt 6.4 has no colour-scheme query; the platform's own palette (taken before the application sets
    // its own) tells whether the desktop runs dark.
    static const QPalette platform = QGuiApplication::palette();
    // The static is filled on the first call only, so later calls report the desktop's palette
    // from then, even after the application sets its own. A window lightness under 128 of 255
    // counts as dark.
    return platform.color(QPalette::Window).lightness() < 128 ? Brightness::dark : Brightness::light;
}

Brightness resolve(Mode mode)
{
    // Mode::system falls through the switch to the platform's brightness.
    switch (mode) {
    case Mode::light: return Brightness::light;
    case Mode::dark: return Brightness::dark;
    case Mode::system: break;
    }
    return systemBrightness();
}

void installFonts()
{
    // The body runs on the first call only; the flag is set before the work.
    static bool done = false;
    if (done)
        return;
    done = true;
    // Remember the desktop's palette before anything of ours replaces it.
    (void)systemBrightness();
    // The families form a fallback list: the regular bundled face first, then the Devanagari face
    // when one exists, for glyphs the first lacks.
    QStringList families;
    brand::initAssets();
    try {
        const PdfFonts& fonts = PdfFonts::faces();
        families << fonts.regular;
        if (!fonts.devanagari.isEmpty())
            families << fonts.devanagari;
    } catch (const AppError&) {
        // Without the bundled faces the installed Noto Sans (or the desktop's font) still serves.
        families << QStringLiteral("Noto Sans") << QStringLiteral("Noto Sans Devanagari");
    }
    QFont f = QApplication::font();
    f.setFamilies(families);
    // 14 unscaled pixels; apply sets the scaled size afterwards.
    f.setPixelSize(14);
    f.setHintingPreference(QFont::PreferNoHinting);
    QApplication::setFont(f);
}

void apply(const Theme& theme)
{
    installFonts();
    Theme t = theme;
    // A theme built before installFonts changed the application font records another family. It is
    // rebuilt with the same brightness and scale, so its fonts and sheet use the installed family.
    if (t.fontFamily != QApplication::font().family())
        t = buildTheme(theme.brightness, theme.textScale);
    // Stored first, so anything reading current() while the style, font, palette and sheet are set
    // already sees the new theme.
    state().theme = t;
    // Without a QApplication, only the stored theme and the signal change.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Fusion is set only when another style is active, so repeated applies keep the existing
        // style object.
        if (QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0)
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QFont f = QApplication::font();
        // The application font takes the scaled base size: a scale of 1.25 makes it 18 pixels.
        f.setPixelSize(t.px(14));
        QApplication::setFont(f);
        QApplication::setPalette(t.palette);
        app->setStyleSheet(t.styleSheet);
    }
    // Emitted on every apply, even when the theme is unchanged.
    Q_EMIT Notifier::instance().changed();
}

void applyMode(Mode mode, double textScale)
{
    // installFonts runs before buildTheme, so the theme records the bundled family and apply need
    // not build it a second time.
    installFonts();
    apply(buildTheme(resolve(mode), textScale));
}

const Theme& current()
{
    Current& c = state();
    // Builds a light theme with the default text scale on first use, without applying it; a later
    // apply replaces it.
    if (!c.theme)
        c.theme = buildTheme(Brightness::light);
    return *c.theme;
}

Notifier& Notifier::instance()
{
    // One notifier for the process, created on first use.
    static Notifier n;
    return n;
}

} // namespace theme
