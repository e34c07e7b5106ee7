/*
 * Holds values worked out lazily over the business source. The current id is resolved on first
 * read and then kept until select or invalidate. The business record is read again on the first
 * read after any revision bump or change of id. Signals fire when a value is dropped, not when it
 * is computed again, so listeners read it again themselves.
 */
#include "state/holders.h"

#include "platform/platform.h"
#include "state/appprefs.h"
#include "state/businesssource.h"

namespace {
const QString kBusinessId = QStringLiteral("business_id");
}

int RevNotifier::bump()
{
    const int before = value_++;
    Q_EMIT changed(value_);
    return before;
}

BusinessIdNotifier::BusinessIdNotifier(platform::PreferenceStore& store, BusinessSource& businesses, QObject* parent)
    : QObject(parent), store_(store), businesses_(businesses)
{
}

std::optional<QString> BusinessIdNotifier::value() const
{
    if (!built_) {
        const QStringList ids = businesses_.businessIds();
        const QVariant remembered = store_.value(kBusinessId);
        // A remembered id that names a deleted or unknown business is ignored: with ids [a, b] and
        // remembered c, the value is a.
        if (!remembered.isNull() && ids.contains(remembered.toString()))
            value_ = remembered.toString();
        else if (!ids.isEmpty())
            value_ = ids.first();
        else
            value_.reset();
        built_ = true;
    }
    return value_;
}

void BusinessIdNotifier::select(const QString& id)
{
    store_.setValue(kBusinessId, id);
    value_ = id;
    built_ = true;
    Q_EMIT changed();
}

void BusinessIdNotifier::invalidate()
{
    built_ = false;
    value_.reset();
    Q_EMIT changed();
}

BusinessHolder::BusinessHolder(RevNotifier& rev, BusinessIdNotifier& id, BusinessSource& businesses, QObject* parent)
    : QObject(parent), id_(id), businesses_(businesses)
{
    connect(&rev, &RevNotifier::changed, this, &BusinessHolder::markStale_);
    connect(&id, &BusinessIdNotifier::changed, this, &BusinessHolder::markStale_);
}

std::shared_ptr<const Business> BusinessHolder::value() const
{
    if (stale_) {
        const auto id = id_.value();
        // With no current id the record is null, and the source is not asked.
        value_ = id ? businesses_.business(*id) : nullptr;
        stale_ = false;
    }
    return value_;
}

void BusinessHolder::markStale_()
{
    stale_ = true;
    value_.reset();
    Q_EMIT changed();
}

UnlockedNotifier::UnlockedNotifier(const AppPrefs& prefs, QObject* parent)
    : QObject(parent), value_(!(prefs.lockEnabled && prefs.hasPin()))
{
}

void UnlockedNotifier::set(bool unlocked)
{
    // Setting the value it already has emits nothing.
    if (value_ == unlocked)
        return;
    value_ = unlocked;
    Q_EMIT changed(unlocked);
}
