/*
 * Connects the shared holders to the database, the preference store and the business source, and
 * gives screens checked access to the repository and the current business. The revision counter
 * only moves once watchDatabase has installed the database's change callback, and the destructor
 * removes that callback again.
 */
#include "state/appstate.h"

#include "core/db.h"
#include "core/errors.h"

// Order matters here: business_ holds references to rev_ and businessId_, and unlocked_ reads
// prefs_.value(), so those members must be declared, and thus built, before the ones that use
// them.
AppState::AppState(Db& db, platform::PreferenceStore& store, BusinessSource& businesses, Repo* repo, QObject* parent)
    : QObject(parent),
      db_(db),
      store_(store),
      businesses_(businesses),
      repo_(repo),
      businessId_(store, businesses),
      business_(rev_, businessId_, businesses),
      prefs_(store),
      unlocked_(prefs_.value())
{
}

AppState::~AppState()
{
    // The database may outlive the container; its callback must not reach a destroyed counter.
    db_.onChange = nullptr;
}

Repo& AppState::repo() const
{
    if (!repo_)
        throw AppError(QStringLiteral("repository not available"));
    return *repo_;
}

providers::PinThrottle AppState::pinThrottle(providers::PinKind kind)
{
    return providers::PinThrottle(store_, kind, [this] { return now(); }, &waits_);
}

void AppState::watchDatabase()
{
    db_.onChange = [this] { rev_.bump(); };
}

QString AppState::bizId() const
{
    const auto id = businessId_.value();
    if (!id)
        throw AppError(QStringLiteral("no current business"));
    return *id;
}

std::shared_ptr<const Business> AppState::biz() const
{
    auto b = business_.value();
    if (!b)
        throw AppError(QStringLiteral("no current business"));
    return b;
}
