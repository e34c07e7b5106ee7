#pragma once

#include "state/appprefs.h"
#include "state/holders.h"
#include "state/pinthrottle.h"

#include <QDateTime>
#include <QObject>

#include <functional>

#include <memory>

struct Business;
class BusinessSource;
class Db;
class Repo;

namespace platform {
class PreferenceStore;
}

// The application's state container: the open database, the repository, the preference store and the
// holders the screens share. Start-up creates one per run; screens get it by injection, read values
// once, and listen to the holders' changed() signals to follow them.
class AppState : public QObject {
    Q_OBJECT
public:
    // repo may be null (tests of the holders alone); repo() then throws.
    AppState(Db& db, platform::PreferenceStore& store, BusinessSource& businesses, Repo* repo = nullptr,
             QObject* parent = nullptr);
    ~AppState() override;

    [[nodiscard]] Db& db() const { return db_; }
    [[nodiscard]] platform::PreferenceStore& prefStore() const { return store_; }
    [[nodiscard]] BusinessSource& businesses() const { return businesses_; }
    [[nodiscard]] Repo& repo() const;

    [[nodiscard]] RevNotifier& rev() { return rev_; }
    [[nodiscard]] BusinessIdNotifier& businessId() { return businessId_; }
    [[nodiscard]] BusinessHolder& business() { return business_; }
    [[nodiscard]] AppPrefsNotifier& prefs() { return prefs_; }
    [[nodiscard]] UnlockedNotifier& unlocked() { return unlocked_; }

    // The time the PIN throttles count by: the system clock unless a test set its own.
    [[nodiscard]] QDateTime now() const { return clock_ ? clock_() : QDateTime::currentDateTime(); }
    // A test's clock also drives the PIN waits, unless the test then sets a wait clock of its own.
    void setClock(std::function<QDateTime()> clock)
    {
        clock_ = std::move(clock);
        setWaitClock([this] { return now().toMSecsSinceEpoch(); });
    }
    // The monotonic clock the PIN waits run on while the app runs; a test may set its own.
    void setWaitClock(std::function<qint64()> monotonicMs) { waits_ = providers::PinWaitClock(std::move(monotonicMs)); }
    // The wrong-PIN count of the app PIN or the owner PIN, kept in the preference store.
    [[nodiscard]] providers::PinThrottle pinThrottle(providers::PinKind kind);

    // Makes every committed database write bump the revision counter (the database's change callback).
    void watchDatabase();

    // Short forms for screens that the router shows only while a business exists: both throw AppError
    // when there is no current business.
    [[nodiscard]] QString bizId() const;
    [[nodiscard]] std::shared_ptr<const Business> biz() const;

private:
    Db& db_;
    platform::PreferenceStore& store_;
    BusinessSource& businesses_;
    Repo* repo_;
    RevNotifier rev_;
    BusinessIdNotifier businessId_;
    BusinessHolder business_;
    AppPrefsNotifier prefs_;
    UnlockedNotifier unlocked_;
    std::function<QDateTime()> clock_;
    providers::PinWaitClock waits_;
};
