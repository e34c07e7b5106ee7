/*
 * Shows one settings section's view for the current business and replaces it when the business
 * changes. The constructor hooks refresh to the state's revision watch and to the business-id
 * change signal; refresh builds a key from the section key and the business id and rebuilds only
 * when it differs from the one shown. buildView picks the catalogue builder or a placeholder.
 */
#include "features/settings/settingsbody.h"

#include "core/i18n.h"
#include "features/settings/settingscatalog.h"
#include "state/appstate.h"
#include "state/refreshscheduler.h"
#include "ui/controls/emptystate.h"
#include "ui/watch.h"

#include <QVBoxLayout>

namespace settings {

SettingsBody::SettingsBody(const AppContext& ctx, const QString& key, QWidget* parent)
    : QWidget(parent), ctx_(ctx), key_(key)
{
    setObjectName(QStringLiteral("settings_body"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    RefreshScheduler* scheduler = ui::watchRev(this, ctx_.state, [this] { refresh(); });
    scheduler->watch(&ctx_.state.businessId(), &BusinessIdNotifier::changed);
    refresh();
}

void SettingsBody::refresh()
{
    const auto id = ctx_.state.businessId().value();
    // A business counts only when the id is set and its record is loaded.
    const bool hasBusiness = id && ctx_.state.business().value();
    const QString viewKey = hasBusiness ? key_ + QLatin1Char('-') + *id : QString();
    if (viewKey == viewKey_)
        return;
    // The old view goes before the no-business check, so a vanished business leaves an empty body;
    // view_ is a QPointer, so deleting it when null does nothing.
    delete view_;
    viewKey_.clear();
    if (!hasBusiness)
        return;
    view_ = buildView(*id);
    layout_->addWidget(view_);
    viewKey_ = viewKey;
}

QWidget* SettingsBody::buildView(const QString& businessId) const
{
    const SettingsSection* section = sectionByKey(key_);
    QWidget* view = nullptr;
    if (!section) {
        view = new EmptyState(Icon::searchOff, i18n::tr(QStringLiteral("This setting was not found")), {.message = key_});
        view->setObjectName(QStringLiteral("settings_not_found"));
    } else if (section->build) {
        view = section->build(ctx_, businessId);
    } else {
        // A section without a view of its own yet names itself, so it is plain that nothing is missing.
        view = new EmptyState(section->icon, i18n::tr(section->title), {.message = i18n::tr(section->subtitle)});
        view->setObjectName(QStringLiteral("settings_unbuilt"));
    }
    return view;
}

} // namespace settings
