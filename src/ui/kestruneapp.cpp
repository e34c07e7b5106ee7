/*
 * Hosts the router's view edge to edge and mirrors the stored preferences. The constructor applies
 * language, theme and text scale once. On each preference change only what differs is applied
 * again. The application font in place before construction is put back on destruction, undoing
 * what the theme's scaling changed.
 */
#include "ui/kestruneapp.h"

#include "core/i18n.h"
#include "state/appstate.h"
#include "ui/controls/buttons.h"
#include "ui/guard.h"
#include "ui/router.h"
#include "ui/theme.h"

#include <QApplication>
#include <QVBoxLayout>

namespace {

// The theme of the mode, its texts scaled: the theme's style sheet sizes every text.
void applyLook(const AppPrefs& prefs)
{
    theme::applyMode(static_cast<theme::Mode>(prefs.themeMode), prefs.textScale);
}

} // namespace

KestruneApp::KestruneApp(AppState& state, Router& router, QWidget* parent)
    : QWidget(parent), state_(state), router_(router), baseFont_(QApplication::font())
{
    setObjectName(QStringLiteral("kestruneApp"));
    setWindowTitle(QStringLiteral("Kestrune by Ombrevale"));
    ui::enterPressesButtons();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(router.view());

    const AppPrefs& prefs = state.prefs().value();
    lang_ = prefs.lang;
    textScale_ = prefs.textScale;
    themeMode_ = static_cast<int>(prefs.themeMode);
    i18n::setCurrentLang(lang_);
    applyLook(prefs);
    connect(&state.prefs(), &AppPrefsNotifier::changed, this, &KestruneApp::applyPrefs_);
}

KestruneApp::~KestruneApp()
{
    QApplication::setFont(baseFont_);
}

void KestruneApp::applyPrefs_()
{
    const AppPrefs& prefs = state_.prefs().value();
    // A theme change alone only restyles. Pages are rebuilt only when the language or the scale
    // also moved.
    if (static_cast<int>(prefs.themeMode) != themeMode_) {
        themeMode_ = static_cast<int>(prefs.themeMode);
        applyLook(prefs);
    }
    // The same language and a scale equal within qFuzzyCompare's tolerance leave nothing to redo.
    if (prefs.lang == lang_ && qFuzzyCompare(prefs.textScale, textScale_))
        return;
    lang_ = prefs.lang;
    textScale_ = prefs.textScale;
    i18n::setCurrentLang(lang_);
    // The look is applied again because the style sheet sizes every text by the new scale. When
    // the theme branch already ran, it is applied twice.
    applyLook(prefs);
    // Pages are rebuilt after the language is set, so every text is translated anew. A throw from
    // rebuilding is shown as a message instead of escaping the slot.
    ui::guard(this, i18n::tr(QStringLiteral("Something went wrong")), [this] { router_.rebuildPages(); });
}
