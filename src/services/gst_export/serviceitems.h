#pragma once

#include "core/doc.h"
#include "core/item.h"
#include "data/repo.h"

#include <QHash>
#include <QString>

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

} // namespace gst_export
