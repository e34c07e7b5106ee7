#pragma once

#include "ui/controls/icons.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

struct AppContext;
struct Business;
class QWidget;

namespace settings {

// Builds the view of one section for one business. The view is built afresh for every other business
// (and every other section), so it may read its business once and keep form state of its own.
using SectionBuilder = QWidget* (*)(const AppContext& ctx, const QString& businessId);

// One entry of the settings catalogue. Title, subtitle and group are English; screens translate them.
struct SettingsSection {
    QString key;
    QString title;
    QString subtitle;
    Icon icon;
    QString group;
    SectionBuilder build = nullptr; // null while the section has no view of its own: a placeholder shows
};

// The thirteen sections in list order; the groups follow in the order they first occur.
[[nodiscard]] const std::vector<SettingsSection>& settingsSections();
// The section with that key, or null.
[[nodiscard]] const SettingsSection* sectionByKey(const QString& key);
// "Business", "Data & safety", "App".
[[nodiscard]] QStringList settingsGroups();

// Shown above the hub's list for a sample shop; null while there is none.
[[nodiscard]] SectionBuilder demoBannerBuilder();

// The hub's choice of section: the query's key when it names a section, else "business". Afterwards
// only open() changes it.
class SettingsSelection {
public:
    explicit SettingsSelection(const std::optional<QString>& queryKey);
    [[nodiscard]] QString selected() const { return selected_; }
    // Opening a section: on a wide window it becomes the selected one (the detail pane follows) and
    // nothing is returned; otherwise the address of the section's own page to push.
    [[nodiscard]] std::optional<QString> open(const QString& key, bool wide);
    // Selects a key directly (a rebuilt hub taking over its predecessor's choice).
    void restore(const QString& key);

private:
    QString selected_;
};

// The address of a section's own page.
[[nodiscard]] QString sectionLocation(const QString& key);
// Widest the section's view gets: in the hub's detail pane, and on its own page.
[[nodiscard]] int detailMaxWidth(const QString& key);
[[nodiscard]] int pageMaxWidth(const QString& key);

// The hub's business card: the avatar's letter (the first character of the name, a whole character even
// when it is made of several code points, upper-cased; "₹" without a business or name) and the line
// under the name (the GSTIN or "Not registered for GST", then " · " and the phone when there is one).
[[nodiscard]] QString avatarLetter(const Business* business);
[[nodiscard]] QString businessLine(const Business& business);

// The line at the foot of the hub.
[[nodiscard]] QString versionLine();

} // namespace settings
