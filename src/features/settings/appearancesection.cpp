/*
 * Builds the settings panel for theme, language and text size, and writes each choice straight
 * into the stored app preferences. The controls keep no state of their own: refresh copies the
 * preferences into them, at construction and on every preferences change, so each save comes back
 * through refresh. The text-size slider differs while it is being dragged. dragged_ holds the
 * scale under the thumb, which only resizes the sample and shows a percentage label, and that
 * scale is saved when the slider is released. Every choice goes through save, which runs the
 * preferences update inside ui::guard with a "Could not save" message.
 */
#include "features/settings/appearancesection.h"

#include "core/i18n.h"
#include "features/settings/sectionviews.h"
#include "features/settings/settingscontrols.h"
#include "state/appstate.h"
#include "ui/controls/buttons.h"
#include "ui/controls/sectiontitle.h"
#include "ui/controls/segmentedbutton.h"
#include "ui/guard.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace settings {

namespace textsize {

int position(double scale)
{
    // Out-of-range scales are clamped first, then the offset from smallest is rounded to the
    // nearest 0.05 step. For example, 1.12 gives 0.27 / 0.05 = 5.4, so position 5, and 2.0 clamps
    // to 1.4, so position 11.
    const double clamped = std::clamp(scale, smallest, largest);
    return static_cast<int>(std::lround((clamped - smallest) / 0.05));
}

double scaleAt(int position)
{
    const int p = std::clamp(position, 0, steps);
    // Rounding to two decimals removes floating-point drift from 0.85 + p × 0.05, so position 3
    // yields exactly 1.0. That is the same value resetTextScale stores.
    return std::round((smallest + p * 0.05) * 100.0) / 100.0;
}

QString label(double scale)
{
    // 1.15 gives 115%. lround absorbs a product such as 114.999….
    return QString::number(std::lround(scale * 100)) + QLatin1Char('%');
}

} // namespace textsize

namespace {

// Pixel size of the sample text at scale 1.0, which showSample multiplies by the current scale.
constexpr double sampleBaseSize = 14;
constexpr int sampleRadius = 10;

} // namespace

AppearanceSection::AppearanceSection(const AppContext& ctx, QWidget* parent) : QWidget(parent), ctx_(ctx)
{
    setObjectName(QStringLiteral("appearance_section"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    column->addWidget(new SectionTitle(i18n::tr(QStringLiteral("Theme"))));
    // Segment keys are the ThemeMode integers as text. They match QString::number in refresh and
    // toInt in the chosen handler.
    theme_ = new SegmentedButton({{QStringLiteral("0"), i18n::tr(QStringLiteral("Auto")), Icon::brightnessAuto},
                                  {QStringLiteral("1"), i18n::tr(QStringLiteral("Light")), Icon::lightMode},
                                  {QStringLiteral("2"), i18n::tr(QStringLiteral("Dark")), Icon::darkMode}},
                                 QString());
    theme_->setObjectName(QStringLiteral("appearance_theme"));
    connect(theme_, &SegmentedButton::chosen, this, [this](const QString& v) { chooseTheme(v.toInt()); });
    column->addWidget(new SettingsCard({theme_}, 12));
    column->addWidget(new HelpText(
        i18n::tr(QStringLiteral("Auto follows your phone or computer setting. Dark is easier on the eyes at night."))));

    column->addWidget(new SectionTitle(i18n::tr(QStringLiteral("Language"))));
    // Segment keys are the codes stored in prefs.lang, which refresh passes back to setValue.
    language_ = new SegmentedButton({{QStringLiteral("en"), QStringLiteral("English")},
                                     {QStringLiteral("hi"), QStringLiteral("\u0939\u093F\u0928\u094D\u0926\u0940")}},
                                    QString());
    language_->setObjectName(QStringLiteral("appearance_language"));
    connect(language_, &SegmentedButton::chosen, this, &AppearanceSection::chooseLanguage);
    column->addWidget(new SettingsCard({language_}, 12));
    column->addWidget(new HelpText(i18n::tr(QStringLiteral(
        "Changes the app screens. Bills are still printed in English so every customer and GST officer can read them."))));

    column->addWidget(new SectionTitle(i18n::tr(QStringLiteral("Text size"))));
    auto* sizes = new QWidget;
    auto* sizesColumn = new QVBoxLayout(sizes);
    sizesColumn->setContentsMargins(0, 0, 0, 0);
    sizesColumn->setSpacing(10);
    auto* sliderRow = new QHBoxLayout;
    sliderRow->setSpacing(12);
    auto* small = new QLabel(QStringLiteral("A"));
    small->setFont(theme::current().font(13));
    sliderRow->addWidget(small);
    slider_ = new QSlider(Qt::Horizontal);
    slider_->setObjectName(QStringLiteral("appearance_text_size"));
    slider_->setRange(0, textsize::steps);
    slider_->setPageStep(1);
    slider_->setTickPosition(QSlider::NoTicks);
    sliderRow->addWidget(slider_, 1);
    auto* large = new QLabel(QStringLiteral("A"));
    large->setFont(theme::current().font(22, QFont::Bold));
    sliderRow->addWidget(large);
    dragLabel_ = ui::label(QString(), "subtitle");
    dragLabel_->setObjectName(QStringLiteral("appearance_text_size_label"));
    // Reserves room for the widest label ("000%"), so the slider does not shift width when the
    // label fills while dragging and empties afterwards.
    dragLabel_->setMinimumWidth(dragLabel_->fontMetrics().horizontalAdvance(QStringLiteral("000%")));
    dragLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    sliderRow->addWidget(dragLabel_);
    sizesColumn->addLayout(sliderRow);

    // Dragging moves only the sample; letting go (or a step by key or click) saves.
    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        // isSliderDown is true only during a mouse drag. Key presses and clicks on the track
        // arrive with it false and save at once.
        if (slider_->isSliderDown()) {
            dragged_ = textsize::scaleAt(position);
            showSample();
        } else {
            chooseTextScale(textsize::scaleAt(position));
        }
    });
    // Setting dragged_ on press, before any movement, makes the label appear immediately and stops
    // refresh from moving the slider under the thumb.
    connect(slider_, &QSlider::sliderPressed, this, [this] {
        dragged_ = textsize::scaleAt(slider_->value());
        showSample();
    });
    connect(slider_, &QSlider::sliderReleased, this, [this] {
        const double released = textsize::scaleAt(slider_->value());
        // Cleared before saving so that the refresh caused by the save resyncs the slider and
        // blanks the label.
        dragged_.reset();
        chooseTextScale(released);
    });

    auto* sampleBox = new QFrame;
    sampleBox->setObjectName(QStringLiteral("appearance_sample_box"));
    sampleBox->setStyleSheet(QStringLiteral("QFrame#appearance_sample_box { background: %1; border-radius: %2px; }")
                                 .arg(theme::withAlpha(theme::argb(theme::fixed::grey), 0.08).name(QColor::HexArgb))
                                 .arg(sampleRadius));
    auto* sampleLayout = new QVBoxLayout(sampleBox);
    sampleLayout->setContentsMargins(14, 12, 14, 12);
    sample_ = new QLabel(i18n::tr(QStringLiteral("Sample: Bill INV-25 \u00B7 \u20B91,250 received from Tamvel Traders")));
    sample_->setObjectName(QStringLiteral("appearance_sample"));
    sample_->setWordWrap(true);
    sampleLayout->addWidget(sample_);
    sizesColumn->addWidget(sampleBox);
    auto* reset = ui::textButton(i18n::tr(QStringLiteral("Reset to normal")));
    reset->setObjectName(QStringLiteral("appearance_reset"));
    connect(reset, &QPushButton::clicked, this, &AppearanceSection::resetTextScale);
    sizesColumn->addWidget(reset, 0, Qt::AlignRight);
    column->addWidget(new SettingsCard({sizes}, 16));

    refresh();
    // Also fires for changes this section saves itself, which keeps every control in line with
    // what was actually stored.
    connect(&ctx_.state.prefs(), &AppPrefsNotifier::changed, this, &AppearanceSection::refresh);
}

void AppearanceSection::refresh()
{
    const AppPrefs& prefs = ctx_.state.prefs().value();
    theme_->setValue(QString::number(static_cast<int>(prefs.themeMode)));
    language_->setValue(prefs.lang);
    // While dragging, the stored scale must not pull the thumb back. The blocker stops setValue
    // from emitting valueChanged, which would otherwise save again.
    if (!dragged_) {
        const QSignalBlocker quiet(slider_);
        slider_->setValue(textsize::position(prefs.textScale));
    }
    showSample();
}

double AppearanceSection::sampleScale() const
{
    return dragged_.value_or(ctx_.state.prefs().value().textScale);
}

void AppearanceSection::showSample()
{
    QFont f = sample_->font();
    // At scale 1.15 this gives 14 × 1.15 = 16.1, so 16 px. The max keeps the size at least 1 px
    // even for a zero or negative stored scale, since sampleScale does not clamp.
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(sampleBaseSize * sampleScale()))));
    sample_->setFont(f);
    dragLabel_->setText(dragged_ ? textsize::label(*dragged_) : QString());
}

void AppearanceSection::save(const AppPrefs& prefs)
{
    // Callers build prefs with copyWith from the current value, so fields not being changed are
    // kept.
    ui::guard(this, i18n::tr(QStringLiteral("Could not save")), [this, &prefs] { ctx_.state.prefs().update(prefs); });
}

void AppearanceSection::chooseTheme(int mode)
{
    // An out-of-range mode becomes 0 or 2 before the cast, so only the three offered theme modes
    // are stored.
    save(ctx_.state.prefs().value().copyWith({.themeMode = static_cast<ThemeMode>(std::clamp(mode, 0, 2))}));
}

void AppearanceSection::chooseLanguage(const QString& lang)
{
    save(ctx_.state.prefs().value().copyWith({.lang = lang}));
}

void AppearanceSection::chooseTextScale(double scale)
{
    save(ctx_.state.prefs().value().copyWith({.textScale = scale}));
}

QWidget* buildAppearanceSection(const AppContext& ctx, const QString&)
{
    // The section is created without a parent, so the caller is responsible for placing it in a
    // layout.
    return new AppearanceSection(ctx);
}

} // namespace settings
