#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QPalette>
#include <QString>

// The application's look: one theme per brightness, generated from the brand's seed colour, with every
// colour, size and radius the screens use. Screens never hard-code their own; custom-painted widgets
// read theme::current(), plain widgets get the palette and the generated style sheet.
namespace theme {

enum class Brightness { light, dark };
// The device preference "theme_mode": 0 system, 1 light, 2 dark.
enum class Mode { system = 0, light = 1, dark = 2 };

// The seed of the generated colour scheme, also the brand colour of the badge and the fixed blue.
inline constexpr QRgb seedColor = 0xFF3D3BF3;

// Colours that never change with the brightness: statuses, hints, quick-action tints.
namespace fixed {
inline constexpr QRgb green = 0xFF12A150;
inline constexpr QRgb amber = 0xFFF5A524;
inline constexpr QRgb red = 0xFFE5484D;
inline constexpr QRgb grey = 0xFF6E6E8A;
inline constexpr QRgb brand = seedColor;
inline constexpr QRgb teal = 0xFF0EA5A4;
} // namespace fixed

// An opaque or translucent QColor from 0xAARRGGBB.
[[nodiscard]] inline QColor argb(QRgb value) { return QColor::fromRgba(value); }
// The colour at the given opacity (0 to 1).
[[nodiscard]] QColor withAlpha(const QColor& color, double opacity);

// The colours a themed icon or text can follow through a theme change.
enum class Role { text, muted, primary, onPrimary, error, surface, white };

// The Material roles of the colour scheme.
struct ColorScheme {
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface, surfaceVariant, onSurfaceVariant;
    QColor outline, outlineVariant, inverseSurface, onInverseSurface, inversePrimary;
    QColor shadow, scrim;
};

// The roles of the type scale (sizes in logical pixels before the text scale).
enum class Text {
    displayLarge, displayMedium, displaySmall,
    headlineLarge, headlineMedium, headlineSmall,
    titleLarge, titleMedium, titleSmall,
    bodyLarge, bodyMedium, bodySmall,
    labelLarge, labelMedium, labelSmall,
};

// Sizes and radii, in logical pixels, the same in both brightnesses.
struct Metrics {
    int cardRadius = 14;
    int inputRadius = 12;
    int inputInset = 14;
    int buttonRadius = 12;
    int buttonMinHeight = 48;
    int buttonMinWidth = 48;
    int textButtonMinWidth = 40;
    int textButtonMinHeight = 44;
    double buttonLabelSize = 15;
    int chipRadius = 20;
    int fabRadius = 18;
    int dialogRadius = 20;
    int sheetRadius = 22;
    int listTileInset = 16;
    int navBarHeight = 66;
    double navLabelSize = 12;
    double focusBorder = 1.6;
    int railWide = 232;
    int railNarrow = 80;
    int bottomBarHeight = 68;
    int tabletWidth = 600;
    int wideWidth = 900;
};

// The complete look for one brightness.
struct Theme {
    Brightness brightness = Brightness::light;
    double textScale = 1.0;
    ColorScheme scheme;
    Metrics metrics;

    QColor scaffold;     // page background
    QColor text;         // every text style
    QColor textMuted;    // the grey of hints and captions (fixed::grey)
    QColor card;         // cards, inputs, the rail and the bottom bar
    QColor cardBorder;
    QColor inputBorder;  // enabled input border and chip border
    QColor divider;
    QColor nav;          // rail and bottom-bar background
    QColor navIndicator; // primary at 14 %

    QString fontFamily;  // Noto Sans (with Noto Sans Devanagari behind it) once fonts are installed
    QPalette palette;
    QString styleSheet;

    [[nodiscard]] bool isDark() const { return brightness == Brightness::dark; }
    [[nodiscard]] QColor color(Role role) const;
    // A size of the type scale, before the text scale (font() and px() apply it once).
    [[nodiscard]] double size(Text role) const;
    // The font of a type-scale role, or of an explicit size and weight; both scaled by the text scale.
    [[nodiscard]] QFont font(Text role) const;
    [[nodiscard]] QFont font(double size, int weight = QFont::Normal) const;
    // The height of a one-line input (text field, date box), so that fields in a row line up.
    [[nodiscard]] int fieldHeight() const;
    // Pixels of a text size after the text scale, for style sheets.
    [[nodiscard]] int px(double size) const;
};

// The theme of a brightness; the same result on every call with the same arguments.
[[nodiscard]] Theme buildTheme(Brightness brightness, double textScale = 1.0);

// Dark when the desktop's own palette has a dark window (read once, before the first apply);
// light when the platform reports nothing.
[[nodiscard]] Brightness systemBrightness();
[[nodiscard]] Brightness resolve(Mode mode);

// Loads the Noto faces and makes Noto Sans the application's font. Safe to call more than once.
void installFonts();
// Makes the theme the application's: palette, style sheet, font; custom-painted widgets repaint.
void apply(const Theme& theme);
// buildTheme of the mode's brightness, applied.
void applyMode(Mode mode, double textScale = 1.0);
// The theme last applied (the light one before any apply).
[[nodiscard]] const Theme& current();

// Announces every apply, for widgets that cache colours.
class Notifier : public QObject {
    Q_OBJECT
public:
    [[nodiscard]] static Notifier& instance();
Q_SIGNALS:
    void changed();
};

} // namespace theme
