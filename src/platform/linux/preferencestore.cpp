/*
 * Keeps preferences in an INI file through QSettings, with an in-memory map that value and keys
 * read from. load has to run first to attach the file; until then setValue changes only the map.
 * After that, writes go to both, and sync and the destructor flush the file and keep it readable
 * by its owner only.
 */
#include "platform/linux/linuxservices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace platform {

SettingsPreferenceStore::SettingsPreferenceStore()
    : SettingsPreferenceStore(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
                              + QStringLiteral("/preferences.ini"))
{
}

SettingsPreferenceStore::SettingsPreferenceStore(const QString& path) : path_(path) {}

namespace {

// The file holds the PINs' stored forms and the wrong-PIN count: nobody but its owner may read it.
constexpr QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

} // namespace

// Flushes pending writes, so values set since the last sync reach the file.
SettingsPreferenceStore::~SettingsPreferenceStore()
{
    sync();
}

bool SettingsPreferenceStore::load()
{
    const QFileInfo file(path_);
    // A path that exists but is a folder or is unreadable fails the load and attaches no file.
    if (file.exists() && (!file.isFile() || !file.isReadable()))
        return false;
    if (!file.exists()) {
        // Made empty and owner-only before the first write, so the values are never readable by others.
        QDir().mkpath(file.absolutePath());
        QFile blank(path_);
        if (blank.open(QIODevice::WriteOnly))
            blank.close();
    }
    // Applied on every load, so an older file with wider permissions is tightened too.
    QFile::setPermissions(path_, ownerOnly);
    settings_ = std::make_unique<QSettings>(path_, QSettings::IniFormat);
    if (settings_->status() != QSettings::NoError)
        return false;
    // The map is refilled from the file, so keys set before load that the file lacks are dropped.
    values_.clear();
    for (const QString& key : settings_->allKeys())
        values_.insert(key, settings_->value(key));
    return true;
}

QVariant SettingsPreferenceStore::value(const QString& key) const
{
    return values_.value(key);
}

void SettingsPreferenceStore::setValue(const QString& key, const QVariant& value)
{
    if (value.isNull()) {
        values_.remove(key);
        if (settings_)
            settings_->remove(key);
        return;
    }
    values_.insert(key, value);
    if (settings_)
        settings_->setValue(key, value);
}

QStringList SettingsPreferenceStore::keys() const
{
    return values_.keys();
}

void SettingsPreferenceStore::sync()
{
    if (!settings_)
        return;
    settings_->sync();
    // Permissions are applied again after QSettings has rewritten the file.
    QFile::setPermissions(path_, ownerOnly);
}

} // namespace platform
