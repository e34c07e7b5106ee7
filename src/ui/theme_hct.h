#pragma once

#include <QRgb>

// The HCT colour space (CAM16 hue and chroma with CIE L* as tone) and the tonal palettes built on it,
// from which the theme derives its colour scheme.
namespace theme::hct {

// CAM16 hue (degrees, 0 to 360), chroma and the CIE L* tone (0 to 100) of a colour.
struct Hct {
    double hue = 0;
    double chroma = 0;
    double tone = 0;
};

// Hue, chroma and tone of an opaque colour under the default viewing conditions.
[[nodiscard]] Hct fromArgb(QRgb argb);
// The displayable colour with the given hue and tone whose chroma is as close as possible to the
// requested one (lower when the colour would fall outside sRGB).
[[nodiscard]] QRgb toArgb(double hue, double chroma, double tone);
// CIE L* of a colour.
[[nodiscard]] double lstarFromArgb(QRgb argb);

// The colours of one hue and chroma at every tone.
class TonalPalette {
public:
    TonalPalette(double hue, double chroma) : hue_(hue), chroma_(chroma) {}
    [[nodiscard]] QRgb tone(double t) const { return toArgb(hue_, chroma_, t); }
    [[nodiscard]] double hue() const { return hue_; }
    [[nodiscard]] double chroma() const { return chroma_; }

private:
    double hue_;
    double chroma_;
};

// The five key palettes of a seed colour and the error palette: primary keeps the seed's hue with at
// least 48 of chroma, secondary and the neutrals are quieter forms of the same hue, tertiary turns 60°.
struct CorePalette {
    TonalPalette primary;
    TonalPalette secondary;
    TonalPalette tertiary;
    TonalPalette neutral;
    TonalPalette neutralVariant;
    TonalPalette error;

    [[nodiscard]] static CorePalette of(QRgb seed);
};

} // namespace theme::hct
