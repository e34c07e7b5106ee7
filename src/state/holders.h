#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

struct Business;
class BusinessSource;
struct AppPrefs;

namespace platform {
class PreferenceStore;
}

// The revision counter: starts at 0 and moves by one after every committed database change. Its value
// means nothing beyond "the data changed"; lists and totals listen to changed() and read again.
class RevNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] int value() const { return value_; }
    // Adds 1 and returns the value it had before. Only the database's change callback calls it.
    int bump();

Q_SIGNALS:
    void changed(int value);

private:
    int value_ = 0;
};

// The id of the current business, or none while no business exists.
// Computed on first read: the preference "business_id" when it names a live business, else the oldest
// live business (not written back). Afterwards it changes only through select() or invalidate().
class BusinessIdNotifier : public QObject {
    Q_OBJECT
public:
    BusinessIdNotifier(platform::PreferenceStore& store, BusinessSource& businesses, QObject* parent = nullptr);

    // Reading the list of businesses may throw a database error on first read.
    [[nodiscard]] std::optional<QString> value() const;
    // Makes id the current business and remembers it in the preference "business_id".
    void select(const QString& id);
    // Computes the id again on the next read (after a restore replaced the data).
    void invalidate();

Q_SIGNALS:
    void changed();

private:
    platform::PreferenceStore& store_;
    BusinessSource& businesses_;
    mutable bool built_ = false;
    mutable std::optional<QString> value_;
};

// The record of the current business, or null when there is none; read again after every database
// change and every change of the current business.
class BusinessHolder : public QObject {
    Q_OBJECT
public:
    BusinessHolder(RevNotifier& rev, BusinessIdNotifier& id, BusinessSource& businesses, QObject* parent = nullptr);

    [[nodiscard]] std::shared_ptr<const Business> value() const;

Q_SIGNALS:
    // After every database change and every change of the current business.
    void changed();

private:
    void markStale_();

    BusinessIdNotifier& id_;
    BusinessSource& businesses_;
    mutable bool stale_ = true;
    mutable std::shared_ptr<const Business> value_;
};

// The lock state: true while unlocked. Starts locked exactly when the lock is on and a PIN is set;
// later preference changes do not move it: only the lock screen (unlocking) and the lock action do.
class UnlockedNotifier : public QObject {
    Q_OBJECT
public:
    explicit UnlockedNotifier(const AppPrefs& prefs, QObject* parent = nullptr);

    [[nodiscard]] bool value() const { return value_; }
    void set(bool unlocked);

Q_SIGNALS:
    void changed(bool unlocked);

private:
    bool value_;
};
