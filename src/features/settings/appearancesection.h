#pragma once

#include "ui/appcontext.h"

#include <QWidget>

#include <optional>

class QLabel;
class QSlider;
class SegmentedButton;
struct AppPrefs;

namespace settings {

// The text sizes the slider offers: 0.85 to 1.4 in eleven steps of 0.05.
namespace textsize {
inline constexpr double smallest = 0.85;
inline constexpr double largest = 1.4;
inline constexpr int steps = 11;
// The slider position of a size: clamped into the range, then the nearest step.
[[nodiscard]] int position(double scale);
// The size at a slider position (clamped to 0 … steps).
[[nodiscard]] double scaleAt(int position);
// The slider's label: the size × 100, rounded, and "%".
[[nodiscard]] QString label(double scale);
} // namespace textsize

// Theme, language and text size: each choice is saved to the device preferences the moment it is
// made (the slider when it is let go), and the whole application follows at once.
class AppearanceSection : public QWidget {
    Q_OBJECT
public:
    explicit AppearanceSection(const AppContext& ctx, QWidget* parent = nullptr);

    // The choices, each inside the action guard.
    void chooseTheme(int mode);
    void chooseLanguage(const QString& lang);
    void chooseTextScale(double scale);
    void resetTextScale() { chooseTextScale(1.0); }

    [[nodiscard]] QSlider* slider() const { return slider_; }
    // The size the sample shows: the one being dragged, else the stored one (not clamped).
    [[nodiscard]] double sampleScale() const;

private:
    void refresh();
    void showSample();
    void save(const AppPrefs& prefs);

    AppContext ctx_;
    SegmentedButton* theme_;
    SegmentedButton* language_;
    QSlider* slider_;
    QLabel* dragLabel_;
    QLabel* sample_;
    std::optional<double> dragged_;
};

} // namespace settings
