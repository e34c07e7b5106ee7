/*
 * Adapts the repository to BusinessSource, copying each business it finds into a shared read-only
 * record.
 */
#include "state/businesssource.h"

#include "core/business.h"
#include "data/repo.h"

QStringList RepoBusinessSource::businessIds()
{
    QStringList ids;
    for (const Business& b : repo_.businesses())
        ids.append(b.id);
    return ids;
}

std::shared_ptr<const Business> RepoBusinessSource::business(const QString& id)
{
    auto b = repo_.business(id);
    return b ? std::make_shared<const Business>(std::move(*b)) : nullptr;
}

// The run's return value is discarded; only its exceptions reach the caller.
void RepoBusinessSource::runRecurring(const QString& businessId)
{
    (void)repo_.runRecurring(businessId);
}
