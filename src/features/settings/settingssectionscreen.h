#pragma once

#include "ui/appcontext.h"

#include <QWidget>

class AppPage;

namespace settings {

class SettingsBody;

// One settings section as a page of its own ("/settings/:section"), titled with the section's title
// ("Settings" for a key that names no section), with a way back.
class SettingsSectionScreen : public QWidget {
    Q_OBJECT
public:
    SettingsSectionScreen(const AppContext& ctx, const QString& key, QWidget* parent = nullptr);

    [[nodiscard]] AppPage* page() const { return page_; }
    [[nodiscard]] SettingsBody* body() const { return body_; }

private:
    AppPage* page_;
    SettingsBody* body_;
};

} // namespace settings
