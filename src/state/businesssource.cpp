#include "state/businesssource.h"

#include "core/db.h"

QStringList DbBusinessSource::businessIds()
{
    QStringList ids;
    const Rows rows = db_.query(QStringLiteral("SELECT id FROM businesses WHERE deleted_at IS NULL ORDER BY created_at"));
    ids.reserve(rows.size());
    for (const Row& r : rows)
        ids.append(r.value(u"id").toString());
    return ids;
}

std::shared_ptr<const Business> DbBusinessSource::business(const QString&)
{
    return nullptr;
}

void DbBusinessSource::runRecurring(const QString&)
{
}
