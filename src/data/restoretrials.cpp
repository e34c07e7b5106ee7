/*
 * Answers restore refusals on a kept in-memory copy of the source. A new copy is made only when
 * the stamp or the source's data version has changed.
 */
#include "data/restoretrials.h"

#include "core/db.h"
#include "data/repo.h"

RestoreTrials::RestoreTrials() = default;
RestoreTrials::~RestoreTrials() = default;

QHash<QString, RestoreRefusal> RestoreTrials::refusals(Db& source, qint64 stamp, const QStringList& docIds)
{
    QHash<QString, RestoreRefusal> out;
    if (docIds.isEmpty())
        return out;
    const qint64 version = source.dataVersion();
    // repo_ is reset before copy_ is replaced because it refers to the old copy. An empty list of
    // ids returns before any copy is made.
    if (!copy_ || stamp != stamp_ || version != dataVersion_) {
        repo_.reset();
        copy_ = source.copyToMemory();
        repo_ = std::make_unique<Repo>(*copy_);
        stamp_ = stamp;
        dataVersion_ = version;
        ++copies_;
    }
    for (const QString& id : docIds)
        if (std::optional<RestoreRefusal> refusal = repo_->restoreRefusal(id))
            out.insert(id, *std::move(refusal));
    return out;
}
