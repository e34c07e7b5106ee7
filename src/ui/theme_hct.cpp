/*
 * Converts between sRGB colours and a hue, chroma and tone description, with tone as CIE L* and
 * hue and chroma taken from a CAM16 appearance model under one fixed set of viewing conditions.
 * Cam::fromArgb and Cam::toArgb run that model in both directions, and both read the Viewing
 * values that vc() builds on first use. The public toArgb searches twice: over chroma in its own
 * loop, and over lightness inside findCamByJ for each chroma it tries. This lets it return a
 * displayable colour at the wanted tone even when the wanted chroma cannot be shown.
 * CorePalette::of uses fromArgb to split a seed colour into its hue and chroma.
 */
#include "ui/theme_hct.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace theme::hct {

namespace {

constexpr double pi = std::numbers::pi;
constexpr double labE = 216.0 / 24389.0;
constexpr double labKappa = 24389.0 / 27.0;
constexpr double whiteD65[3] = {95.047, 100.0, 108.883};

double radians(double deg) { return deg * pi / 180.0; }
double degrees(double rad) { return rad * 180.0 / pi; }
double signum(double v) { return v < 0 ? -1.0 : (v > 0 ? 1.0 : 0.0); }
// Wraps any angle into [0, 360): -30 stays -30 after fmod and becomes 330; 725 becomes 5.
double sanitizeDegrees(double deg)
{
    deg = std::fmod(deg, 360.0);
    return deg < 0 ? deg + 360.0 : deg;
}

// sRGB channel (0 to 255) to linear light (0 to 100), and back.
double linearized(int channel)
{
    // 255 gives n = 1 and so 100; dark channels use the linear segment instead of the power curve.
    const double n = channel / 255.0;
    return 100.0 * (n <= 0.040449936 ? n / 12.92 : std::pow((n + 0.055) / 1.055, 2.4));
}
int delinearized(double linear)
{
    const double n = linear / 100.0;
    const double d = n <= 0.0031308 ? n * 12.92 : 1.055 * std::pow(n, 1.0 / 2.4) - 0.055;
    // Rounding and then clamping keeps values outside 0 to 100 linear, which the CAM inverse can
    // produce, inside a valid 0 to 255 channel.
    return std::clamp(static_cast<int>(std::lround(d * 255.0)), 0, 255);
}

QRgb argbFromXyz(double x, double y, double z)
{
    const double r = 3.2413774792388685 * x - 1.5376652402851851 * y - 0.49885366846268053 * z;
    const double g = -0.9691452513005321 * x + 1.8758853451067872 * y + 0.04156585616912061 * z;
    const double b = 0.05562093689691305 * x - 0.20395524564742123 * y + 1.0571799111011314 * z;
    return qRgb(delinearized(r), delinearized(g), delinearized(b));
}

// Above labE the cube root is used; below it a straight line with slope labKappa. Zero maps to
// 16/116, so black comes out at L* 0.
double labF(double t) { return t > labE ? std::cbrt(t) : (labKappa * t + 16.0) / 116.0; }
double labInvF(double ft)
{
    const double ft3 = ft * ft * ft;
    return ft3 > labE ? ft3 : (116.0 * ft - 16.0) / labKappa;
}
double yFromLstar(double lstar) { return 100.0 * labInvF((lstar + 16.0) / 116.0); }

// Gives the neutral grey of a tone. toArgb falls back to it whenever no chromatic colour fits.
QRgb argbFromLstar(double lstar)
{
    const int c = delinearized(yFromLstar(lstar));
    return qRgb(c, c, c);
}

// CAM16 viewing conditions of a grey background of L* 50 under 200/π lux-equivalent (the common
// default for screen colours), computed once.
struct Viewing {
    double n, aw, nbb, ncb, c, nc, fl, flRoot, z;
    double rgbD[3];

    Viewing()
    {
        // Only surround 2.0 is used, so f = 1.0, c = 0.59 + 0.1 × 1.0 = 0.69 and nc = 1.0.
        const double adaptingLuminance = 200.0 / pi * yFromLstar(50.0) / 100.0;
        const double backgroundLstar = 50.0;
        const double surround = 2.0;
        const double rW = whiteD65[0] * 0.401288 + whiteD65[1] * 0.650173 + whiteD65[2] * -0.051461;
        const double gW = whiteD65[0] * -0.250268 + whiteD65[1] * 1.204414 + whiteD65[2] * 0.045854;
        const double bW = whiteD65[0] * -0.002079 + whiteD65[1] * 0.048952 + whiteD65[2] * 0.953127;
        const double f = 0.8 + surround / 10.0;
        c = f >= 0.9 ? 0.59 + (0.69 - 0.59) * ((f - 0.9) * 10.0) : 0.525 + (0.59 - 0.525) * ((f - 0.8) * 10.0);
        double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
        // The degree of adaptation is kept within 0 to 1 before it scales the white-point gains in
        // rgbD.
        d = std::clamp(d, 0.0, 1.0);
        nc = f;
        rgbD[0] = d * (100.0 / rW) + 1.0 - d;
        rgbD[1] = d * (100.0 / gW) + 1.0 - d;
        rgbD[2] = d * (100.0 / bW) + 1.0 - d;
        const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
        const double k4 = k * k * k * k;
        const double k4F = 1.0 - k4;
        fl = k4 * adaptingLuminance + 0.1 * k4F * k4F * std::cbrt(5.0 * adaptingLuminance);
        n = yFromLstar(backgroundLstar) / whiteD65[1];
        z = 1.48 + std::sqrt(n);
        nbb = 0.725 / std::pow(n, 0.2);
        ncb = nbb;
        const double w[3] = {rW, gW, bW};
        double rgbA[3];
        for (int i = 0; i < 3; ++i) {
            const double af = std::pow(fl * rgbD[i] * w[i] / 100.0, 0.42);
            rgbA[i] = 400.0 * af / (af + 27.13);
        }
        aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * nbb;
        flRoot = std::pow(fl, 0.25);
    }
};

// The function-local static builds the conditions once, on first use, and every later call shares
// them.
const Viewing& vc()
{
    static const Viewing v;
    return v;
}

// A colour's CAM16 appearance: lightness J, chroma, hue and the CAM16-UCS coordinates used for distances.
struct Cam {
    double hue = 0, chroma = 0, j = 0;
    double jstar = 0, astar = 0, bstar = 0;

    // Compares in the UCS coordinates, not in J, chroma and hue, so that hue differences near 0
    // and 360 degrees do not count as large.
    [[nodiscard]] double distance(const Cam& o) const
    {
        const double dj = jstar - o.jstar, da = astar - o.astar, db = bstar - o.bstar;
        return 1.41 * std::pow(std::sqrt(dj * dj + da * da + db * db), 0.63);
    }

    static Cam fromJch(double j, double chroma, double hue)
    {
        const Viewing& v = vc();
        Cam cam;
        cam.j = j;
        cam.chroma = chroma;
        cam.hue = hue;
        const double m = chroma * v.flRoot;
        const double hr = radians(hue);
        // At J 100, jstar = 1.7 × 100 / 1.7 = 100, so both scales end at 100.
        cam.jstar = (1.0 + 100.0 * 0.007) * j / (1.0 + 0.007 * j);
        const double mstar = 1.0 / 0.0228 * std::log1p(0.0228 * m);
        cam.astar = mstar * std::cos(hr);
        cam.bstar = mstar * std::sin(hr);
        return cam;
    }

    static Cam fromArgb(QRgb argb)
    {
        const Viewing& v = vc();
        const double r = linearized(qRed(argb)), g = linearized(qGreen(argb)), b = linearized(qBlue(argb));
        const double x = 0.41233895 * r + 0.35762064 * g + 0.18051042 * b;
        const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
        const double z = 0.01932141 * r + 0.11916382 * g + 0.95034478 * b;
        const double rgbC[3] = {0.401288 * x + 0.650173 * y - 0.051461 * z,
                                -0.250268 * x + 1.204414 * y + 0.045854 * z,
                                -0.002079 * x + 0.048952 * y + 0.953127 * z};
        double rgbA[3];
        for (int i = 0; i < 3; ++i) {
            const double dd = v.rgbD[i] * rgbC[i];
            const double af = std::pow(v.fl * std::abs(dd) / 100.0, 0.42);
            // signum keeps the sign of negative cone responses, because the power is taken of the
            // absolute value.
            rgbA[i] = signum(dd) * 400.0 * af / (af + 27.13);
        }
        const double a = (11.0 * rgbA[0] - 12.0 * rgbA[1] + rgbA[2]) / 11.0;
        const double bb = (rgbA[0] + rgbA[1] - 2.0 * rgbA[2]) / 9.0;
        const double u = (20.0 * rgbA[0] + 20.0 * rgbA[1] + 21.0 * rgbA[2]) / 20.0;
        const double p2 = (40.0 * rgbA[0] + 20.0 * rgbA[1] + rgbA[2]) / 20.0;
        const double hue = sanitizeDegrees(degrees(std::atan2(bb, a)));
        const double ac = p2 * v.nbb;
        const double j = 100.0 * std::pow(ac / v.aw, v.c * v.z);
        // Hues below 20.14 are shifted up by 360 before eHue. The same shift is not applied in
        // toArgb.
        const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
        const double eHue = 0.25 * (std::cos(radians(huePrime) + 2.0) + 3.8);
        const double p1 = 50000.0 / 13.0 * eHue * v.nc * v.ncb;
        const double t = p1 * std::hypot(a, bb) / (u + 0.305);
        const double alpha = std::pow(1.64 - std::pow(0.29, v.n), 0.73) * std::pow(t, 0.9);
        return fromJch(j, alpha * std::sqrt(j / 100.0), hue);
    }

    [[nodiscard]] QRgb toArgb() const
    {
        const Viewing& v = vc();
        // Zero chroma or zero J gives alpha 0. This avoids dividing by sqrt(0) when J is 0.
        const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
        const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, v.n), 0.73), 1.0 / 0.9);
        const double hr = radians(hue);
        const double eHue = 0.25 * (std::cos(hr + 2.0) + 3.8);
        const double ac = v.aw * std::pow(j / 100.0, 1.0 / v.c / v.z);
        const double p1 = eHue * (50000.0 / 13.0) * v.nc * v.ncb;
        const double p2 = ac / v.nbb;
        const double hs = std::sin(hr), hc = std::cos(hr);
        const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hc + 108.0 * t * hs);
        const double a = gamma * hc, b = gamma * hs;
        const double rgbA[3] = {(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0,
                                (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
                                (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};
        double f[3];
        for (int i = 0; i < 3; ++i) {
            // The max with 0 keeps the base from going negative when a response is 400 or more in
            // magnitude, so pow gets no negative base.
            const double base = std::max(0.0, 27.13 * std::abs(rgbA[i]) / (400.0 - std::abs(rgbA[i])));
            f[i] = signum(rgbA[i]) * (100.0 / v.fl) * std::pow(base, 1.0 / 0.42) / v.rgbD[i];
        }
        const double x = 1.86206786 * f[0] - 1.01125463 * f[1] + 0.14918677 * f[2];
        const double y = 0.38752654 * f[0] + 0.62144744 * f[1] - 0.00897398 * f[2];
        const double z = -0.01584150 * f[0] - 0.03412294 * f[1] + 1.04996444 * f[2];
        return argbFromXyz(x, y, z);
    }
};

// The in-gamut colour of the given hue and chroma whose tone is closest to the wanted one: a binary
// search over CAM16 lightness, keeping the clipped colour that lands within 0.2 of the tone and stays
// near the requested hue and chroma.
std::optional<Cam> findCamByJ(double hue, double chroma, double tone)
{
    double low = 0.0, high = 100.0;
    double bestDl = 1000.0, bestDe = 1000.0;
    std::optional<Cam> best;
    // The J range starts at 100 wide and halves each round, so the loop ends after 14 rounds
    // unless the break fires first.
    while (std::abs(low - high) > 0.01) {
        const double mid = low + (high - low) / 2.0;
        const QRgb clipped = Cam::fromJch(mid, chroma, hue).toArgb();
        const double clippedLstar = lstarFromArgb(clipped);
        const double dl = std::abs(tone - clippedLstar);
        // Only colours whose L* is within 0.2 of the tone are candidates. Among those, the one
        // with the smallest UCS distance to the requested hue (at most 1.0) is kept, and ties go
        // to the later one.
        if (dl < 0.2) {
            const Cam cam = Cam::fromArgb(clipped);
            // The comparison colour reuses the clipped colour's own J and chroma, so de measures
            // hue drift only.
            const double de = cam.distance(Cam::fromJch(cam.j, cam.chroma, hue));
            if (de <= 1.0 && de <= bestDe) {
                bestDl = dl;
                bestDe = de;
                best = cam;
            }
        }
        // Exits early only on an exact match in both tone and hue.
        if (bestDl == 0.0 && bestDe == 0.0)
            break;
        // The search moves towards the wanted tone using the clipped colour's L*, not mid itself.
        if (clippedLstar < tone)
            low = mid;
        else
            high = mid;
    }
    // Empty when no round came within 0.2 of the tone near the hue.
    return best;
}

} // namespace

double lstarFromArgb(QRgb argb)
{
    const double y = 0.2126 * linearized(qRed(argb)) + 0.7152 * linearized(qGreen(argb))
        + 0.0722 * linearized(qBlue(argb));
    // White gives Y 100, labF(1) = 1 and so L* 100.
    return 116.0 * labF(y / 100.0) - 16.0;
}

Hct fromArgb(QRgb argb)
{
    const Cam cam = Cam::fromArgb(argb);
    // The tone is L* from luminance, not CAM16 J, so it matches what toArgb takes as its tone.
    return {cam.hue, cam.chroma, lstarFromArgb(argb)};
}

QRgb toArgb(double hue, double chroma, double tone)
{
    // Near-grey requests and tones that round to 0 or 100 skip the search. For example, tone 99.6
    // rounds to 100 and gives plain grey.
    if (chroma < 1.0 || std::round(tone) <= 0.0 || std::round(tone) >= 100.0)
        return argbFromLstar(tone);
    hue = sanitizeDegrees(hue);
    // Search the highest chroma (up to the requested one) at which the tone can be shown.
    double high = chroma, mid = chroma, low = 0.0;
    bool firstLoop = true;
    std::optional<Cam> answer;
    while (std::abs(low - high) >= 0.4) {
        const std::optional<Cam> possible = findCamByJ(hue, mid, tone);
        // The full requested chroma is tried first and returned as soon as it fits. Otherwise the
        // search halves the chroma range [0, chroma].
        if (firstLoop) {
            if (possible)
                return possible->toArgb();
            firstLoop = false;
        } else if (!possible) {
            // Too much chroma at this tone, so the upper bound comes down.
            high = mid;
        } else {
            answer = possible;
            // Records the highest chroma found so far that can be shown, then searches above it.
            low = mid;
        }
        mid = low + (high - low) / 2.0;
    }
    // If no chroma above 0 could be shown, the result is the grey of the tone.
    return answer ? answer->toArgb() : argbFromLstar(tone);
}

CorePalette CorePalette::of(QRgb seed)
{
    const Hct h = fromArgb(seed);
    // The first palette takes the seed's chroma but never less than 48. The next four keep the
    // seed hue or turn it by 60 degrees at fixed low chromas. The last uses hue 25 and chroma 84
    // whatever the seed is.
    return CorePalette{TonalPalette(h.hue, std::max(48.0, h.chroma)),
                       TonalPalette(h.hue, 16.0),
                       TonalPalette(h.hue + 60.0, 24.0),
                       TonalPalette(h.hue, 4.0),
                       TonalPalette(h.hue, 8.0),
                       TonalPalette(25.0, 84.0)};
}

} // namespace theme::hct
