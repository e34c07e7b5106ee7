#pragma once

#include "core/doc.h"
#include "core/errors.h"
#include "core/item.h"
#include "data/repo.h"
#include "services/gst_export/portaljson.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>

namespace gst_export {

// Whether an item is a service, read once per item of a file.
class ServiceItems {
public:
    explicit ServiceItems(Repo& repo) : repo_(repo) {}
    bool isService(const std::optional<QString>& itemId)
    {
        if (!itemId || itemId->isEmpty())
            return false;
        auto it = known_.constFind(*itemId);
        if (it == known_.constEnd()) {
            const auto item = repo_.item(*itemId);
            it = known_.insert(*itemId, item && item->type == u"service");
        }
        return *it;
    }
    // A service item, or an HSN (trimmed) starting with "99".
    bool isServiceLine(const DocLine& line)
    {
        return isService(line.itemId) || line.hsn.value_or(QString()).trimmed().startsWith(u"99");
    }

private:
    Repo& repo_;
    QHash<QString, bool> known_;
};

// Builds one entry of a portal file per document that still exists, in the order given, from the
// seller (its record, whether it is registered for regular GST, its GSTIN) and the document's party;
// each document's problems are noted under its id in `result`. Throws ValidationError for an unknown
// business.
using PortalEntry = std::function<PortalJson(const Business& biz, bool regular, const QString& gstin, const Doc& doc,
                                             const std::optional<Party>& party, ServiceItems& services,
                                             QStringList& problems)>;
inline PortalJson portalEntries(Repo& repo, const QString& businessId, const QList<QString>& docIds,
                                ExportResult& result, const PortalEntry& entry)
{
    const auto biz = repo.business(businessId);
    if (!biz)
        throw ValidationError(QStringLiteral("No business with the id %1").arg(businessId));
    const bool regular = biz->gstType != u"none" && biz->gstType != u"composition";
    const QString gstin = biz->gstin.value_or(QString()).trimmed().toUpper();
    ServiceItems services(repo);
    PortalJson entries = PortalJson::array();
    // The first number of each kind of document the file holds: the portals refuse a file in which two
    // documents of one kind read as one number, so a repeat is named with the first.
    QHash<QString, QString> firstNumber;
    for (const QString& id : docIds) {
        const auto doc = repo.doc(id);
        if (!doc)
            continue;
        std::optional<Party> party;
        if (doc->partyId)
            party = repo.party(*doc->partyId);
        QStringList problems;
        entries.push(entry(*biz, regular, gstin, *doc, party, services, problems));
        const QString key = doc->type.code() + u'|' + portalNumberKey(doc->number);
        if (const auto it = firstNumber.constFind(key); it != firstNumber.constEnd())
            problems << repeatedNumberProblem(doc->number, *it);
        else
            firstNumber.insert(key, doc->number);
        if (!problems.isEmpty())
            result.problems.push_back(DocProblems{doc->id, doc->number, problems});
    }
    return entries;
}

} // namespace gst_export
