#include "state/businesssource.h"

#include "core/business.h"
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

std::shared_ptr<const Business> DbBusinessSource::business(const QString& id)
{
    const auto row = db_.one(QStringLiteral("SELECT * FROM businesses WHERE id = ?"), {id});
    return row ? std::make_shared<const Business>(Business::fromRow(*row)) : nullptr;
}

void DbBusinessSource::runRecurring(const QString&)
{
    // Recurring documents come with the repository.
}
