/*
 * Maps AppPrefs to and from a PreferenceStore under fixed text keys, with readers that accept
 * either a typed value or its text form. read passes each key through a reader together with that
 * field's default, and write sets every key, turning an absent optional text into a null QVariant.
 * copyWith and prefsWith build modified copies. AppPrefsNotifier reads the store once at
 * construction and afterwards changes its value only through update.
 */
#include "state/appprefs.h"

#include "platform/platform.h"

namespace {

// These strings are the stored names, so renaming one makes earlier stored values unreadable.
const QString kThemeMode = QStringLiteral("theme_mode");
const QString kLang = QStringLiteral("lang");
const QString kTextScale = QStringLiteral("text_scale");
const QString kLockEnabled = QStringLiteral("lock_enabled");
const QString kPin = QStringLiteral("pin");
const QString kBiometric = QStringLiteral("biometric");
const QString kOwnerPin = QStringLiteral("owner_pin");
const QString kAutoBackup = QStringLiteral("auto_backup");
const QString kBackupDir = QStringLiteral("backup_dir");
const QString kHideProfit = QStringLiteral("hide_profit");

// Stores keep values in their own types (an INI file gives every value back as text), so each reader
// accepts the text form too and falls back to the default on anything it cannot read.
bool readBool(const platform::PreferenceStore& store, const QString& key, bool fallback)
{
    const QVariant v = store.value(key);
    if (!v.isValid() || v.isNull())
        return fallback;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    // Example: " True " becomes "true" and reads as true, while "yes" gives the fallback.
    const QString text = v.toString().trimmed().toLower();
    if (text == u"true" || text == u"1")
        return true;
    if (text == u"false" || text == u"0")
        return false;
    return fallback;
}

double readReal(const platform::PreferenceStore& store, const QString& key, double fallback)
{
    // A missing value or text that does not parse as a number fails the conversion and gives the
    // fallback.
    const QVariant v = store.value(key);
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : fallback;
}

std::optional<QString> readText(const platform::PreferenceStore& store, const QString& key)
{
    const QVariant v = store.value(key);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    // Any stored value is converted to text. A stored empty text stays empty rather than becoming
    // none, and hasPin then treats it as unset.
    return v.toString();
}

ThemeMode readThemeMode(const platform::PreferenceStore& store)
{
    bool ok = false;
    // The text form "2" also converts and gives dark.
    const int i = store.value(kThemeMode).toInt(&ok);
    // Only 0 to 2 are ever written; anything else follows the system.
    if (!ok || i < 0 || i > 2)
        return ThemeMode::system;
    return static_cast<ThemeMode>(i);
}

QVariant textOrNull(const std::optional<QString>& s)
{
    return s ? QVariant(*s) : QVariant();
}

} // namespace

AppPrefs AppPrefs::copyWith(const Changes& c) const
{
    // Fields that Changes cannot name, which are lockEnabled, pin and backupDir, always carry over
    // from this copy.
    AppPrefs p = *this;
    if (c.themeMode)
        p.themeMode = *c.themeMode;
    if (c.lang)
        p.lang = *c.lang;
    if (c.textScale)
        p.textScale = *c.textScale;
    if (c.biometric)
        p.biometric = *c.biometric;
    if (c.clearOwnerPin)
        p.ownerPin.reset();
    else if (c.ownerPin)
        p.ownerPin = *c.ownerPin;
    if (c.autoBackup)
        p.autoBackup = *c.autoBackup;
    if (c.hideProfit)
        p.hideProfit = *c.hideProfit;
    return p;
}

AppPrefs prefsWith(const AppPrefs& prefs, bool biometric, bool lock, const std::optional<QString>& pin)
{
    AppPrefs p = prefs;
    p.biometric = biometric;
    p.lockEnabled = lock;
    // The PIN is taken as given, so none clears it.
    p.pin = pin;
    return p;
}

AppPrefs AppPrefs::read(const platform::PreferenceStore& store)
{
    AppPrefs p;
    p.themeMode = readThemeMode(store);
    p.lang = readText(store, kLang).value_or(QStringLiteral("en"));
    p.textScale = readReal(store, kTextScale, 1.0);
    p.lockEnabled = readBool(store, kLockEnabled, false);
    p.pin = readText(store, kPin);
    p.biometric = readBool(store, kBiometric, false);
    p.ownerPin = readText(store, kOwnerPin);
    p.autoBackup = readBool(store, kAutoBackup, true);
    p.backupDir = readText(store, kBackupDir);
    p.hideProfit = readBool(store, kHideProfit, false);
    return p;
}

void AppPrefs::write(platform::PreferenceStore& store) const
{
    // The theme is stored as its index, which is the form readThemeMode expects.
    store.setValue(kThemeMode, static_cast<int>(themeMode));
    store.setValue(kLang, lang);
    store.setValue(kTextScale, textScale);
    store.setValue(kLockEnabled, lockEnabled);
    store.setValue(kPin, textOrNull(pin));
    store.setValue(kBiometric, biometric);
    store.setValue(kOwnerPin, textOrNull(ownerPin));
    store.setValue(kAutoBackup, autoBackup);
    store.setValue(kBackupDir, textOrNull(backupDir));
    store.setValue(kHideProfit, hideProfit);
}

AppPrefsNotifier::AppPrefsNotifier(platform::PreferenceStore& store, QObject* parent)
    : QObject(parent), store_(store), value_(AppPrefs::read(store))
{
}

// The store is written before the value changes, so listeners of changed see a value matching the
// store. Every update emits changed, even when prefs equals the current value.
void AppPrefsNotifier::update(const AppPrefs& prefs)
{
    prefs.write(store_);
    value_ = prefs;
    Q_EMIT changed();
}
