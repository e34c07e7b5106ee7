#include "platform/linux/linuxservices.h"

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

SettingsPreferenceStore::~SettingsPreferenceStore() = default;

bool SettingsPreferenceStore::load()
{
    const QFileInfo file(path_);
    if (file.exists() && (!file.isFile() || !file.isReadable()))
        return false;
    settings_ = std::make_unique<QSettings>(path_, QSettings::IniFormat);
    if (settings_->status() != QSettings::NoError)
        return false;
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
    if (settings_)
        settings_->sync();
}

} // namespace platform
