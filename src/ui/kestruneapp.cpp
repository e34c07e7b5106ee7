#include "ui/kestruneapp.h"

#include "core/i18n.h"
#include "state/appstate.h"
#include "ui/guard.h"
#include "ui/router.h"

#include <QApplication>
#include <QVBoxLayout>

namespace {

void applyTextScale(const QFont& base, double scale)
{
    QFont font = base;
    if (base.pointSizeF() > 0)
        font.setPointSizeF(base.pointSizeF() * scale);
    else
        font.setPixelSize(qMax(1, qRound(base.pixelSize() * scale)));
    QApplication::setFont(font);
}

} // namespace

KestruneApp::KestruneApp(AppState& state, Router& router, QWidget* parent)
    : QWidget(parent), state_(state), router_(router), baseFont_(QApplication::font())
{
    setObjectName(QStringLiteral("kestruneApp"));
    setWindowTitle(QStringLiteral("Kestrune by Ombrevale"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(router.view());

    const AppPrefs& prefs = state.prefs().value();
    lang_ = prefs.lang;
    textScale_ = prefs.textScale;
    i18n::setCurrentLang(lang_);
    applyTextScale(baseFont_, textScale_);
    // TODO: apply AppPrefs::themeMode here once the theme exists.
    connect(&state.prefs(), &AppPrefsNotifier::changed, this, &KestruneApp::applyPrefs_);
}

KestruneApp::~KestruneApp()
{
    QApplication::setFont(baseFont_);
}

void KestruneApp::applyPrefs_()
{
    const AppPrefs& prefs = state_.prefs().value();
    if (prefs.lang == lang_ && qFuzzyCompare(prefs.textScale, textScale_))
        return;
    lang_ = prefs.lang;
    textScale_ = prefs.textScale;
    i18n::setCurrentLang(lang_);
    applyTextScale(baseFont_, textScale_);
    ui::guard(this, i18n::tr(QStringLiteral("Something went wrong")), [this] { router_.rebuildPages(); });
}
