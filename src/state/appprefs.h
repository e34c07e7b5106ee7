#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace platform {
class PreferenceStore;
}

// Light, dark, or whatever the operating system uses; stored as its index.
enum class ThemeMode { system = 0, light = 1, dark = 2 };

// The device preferences: one immutable set of values, read from and written to the preference store.
// pin and ownerPin hold only the stored form made by providers::hashPin, never a PIN itself.
struct AppPrefs {
    ThemeMode themeMode = ThemeMode::system;
    QString lang = QStringLiteral("en");
    double textScale = 1.0;
    bool lockEnabled = false;
    std::optional<QString> pin;
    bool biometric = false;
    std::optional<QString> ownerPin;
    bool autoBackup = true;
    std::optional<QString> backupDir;
    bool hideProfit = false;

    // The fields copyWith may replace. The lock flag, the PIN and the backup folder are not among them:
    // lock changes build a whole new AppPrefs.
    struct Changes {
        std::optional<ThemeMode> themeMode{};
        std::optional<QString> lang{};
        std::optional<double> textScale{};
        std::optional<bool> biometric{};
        std::optional<QString> ownerPin{};
        bool clearOwnerPin = false; // wins over ownerPin
        std::optional<bool> autoBackup{};
        std::optional<bool> hideProfit{};
    };
    [[nodiscard]] AppPrefs copyWith(const Changes& changes) const;

    // A PIN counts as set when its stored form is not empty.
    [[nodiscard]] bool hasPin() const { return pin && !pin->isEmpty(); }
    [[nodiscard]] bool hasOwnerPin() const { return ownerPin && !ownerPin->isEmpty(); }

    // Builds the preferences from the store's keys; an absent or unreadable key gives its default.
    [[nodiscard]] static AppPrefs read(const platform::PreferenceStore& store);
    // Writes every field to its key, in field order; a null text removes its key.
    void write(platform::PreferenceStore& store) const;

    friend bool operator==(const AppPrefs&, const AppPrefs&) = default;
};

// A copy of prefs with the biometric flag, the lock flag and the app PIN's stored form replaced (none removes
// the PIN). copyWith never touches the lock flag or the PIN, so every lock change goes through here.
[[nodiscard]] AppPrefs prefsWith(const AppPrefs& prefs, bool biometric, bool lock, const std::optional<QString>& pin);

// The holder of the device preferences. Only the settings, security, appearance, backup and onboarding
// screens call update; everything else reads value() and listens to changed().
class AppPrefsNotifier : public QObject {
    Q_OBJECT
public:
    explicit AppPrefsNotifier(platform::PreferenceStore& store, QObject* parent = nullptr);

    [[nodiscard]] const AppPrefs& value() const { return value_; }
    // Writes every field to the store (persisting later, in the store's own time) and makes prefs the value.
    void update(const AppPrefs& prefs);

Q_SIGNALS:
    void changed();

private:
    platform::PreferenceStore& store_;
    AppPrefs value_;
};
