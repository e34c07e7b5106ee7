#include "data/repo.h"

QString Repo::saveParty(const Party& party)
{
    Row row = party.toMap();
    row.remove(u"loyalty_points");
    if (!party.id.isEmpty()) {
        db_.update(QStringLiteral("parties"), party.id, row);
        audit(party.businessId, QStringLiteral("party"), party.id, QStringLiteral("edit"), party.name);
        return party.id;
    }
    const QString id = db_.insert(QStringLiteral("parties"), row);
    audit(party.businessId, QStringLiteral("party"), id, QStringLiteral("create"), party.name);
    return id;
}
