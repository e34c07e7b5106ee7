/*
 * Shows one settings section as a page of its own: a SettingsBody for the key, inside an AppPage
 * titled from the catalog's section and as wide as pageMaxWidth allows for that key. Back is
 * handled inside ui::guard and pops the router, or goes to the settings hub when nothing is left
 * to pop.
 */
#include "features/settings/settingssectionscreen.h"

#include "core/i18n.h"
#include "features/settings/settingsbody.h"
#include "features/settings/settingscatalog.h"
#include "ui/controls/apppage.h"
#include "ui/guard.h"
#include "ui/router.h"

#include <QVBoxLayout>

namespace settings {

SettingsSectionScreen::SettingsSectionScreen(const AppContext& ctx, const QString& key, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settings_section_screen"));
    const SettingsSection* section = sectionByKey(key);
    body_ = new SettingsBody(ctx, key);
    Router& router = ctx.router;
    page_ = new AppPage(i18n::tr(section ? section->title : QStringLiteral("Settings")), body_,
                        {.maxWidth = pageMaxWidth(key), .onBack = [this, &router] {
                             ui::guard(this, i18n::tr(QStringLiteral("Something went wrong")), [&router] {
                                 if (!router.pop())
                                     router.go(QStringLiteral("/settings"));
                             });
                         }});
    auto* layout = new QVBoxLayout(this);
    // Zero margins let the page fill the widget edge to edge.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(page_);
}

} // namespace settings
