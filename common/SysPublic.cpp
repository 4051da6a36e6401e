#include "SysPublic.h"

#include "SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

void keepToOwner(const QString &path, bool isFolder)
{
    QFile::Permissions mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser;
    if (isFolder)
        mode |= QFile::ExeOwner | QFile::ExeUser;
    QFile::setPermissions(path, mode);
}

bool SaveSetting(const QString &name, const QString &value)
{
    auto store = openSettingsStore();
    if (store->status() != QSettings::NoError || !store->isWritable())
        return false;
    const bool isFile = store->format() == QSettings::IniFormat;
    const QString folder = QFileInfo(store->fileName()).absolutePath();
    if (isFile && QDir().mkpath(folder))
        keepToOwner(folder, true);
    store->setValue(name, value);
    store->sync();
    // The file is rewritten whole on every write: its mode is set again each time.
    if (isFile && QFileInfo::exists(store->fileName()))
        keepToOwner(store->fileName(), false);
    return store->status() == QSettings::NoError;
}

QString LoadSetting(const QString &name)
{
    auto store = openSettingsStore();
    const QVariant v = store->value(name);
    if (!v.isValid())
        return {};
    if (v.typeId() != QMetaType::QString)
        throw SettingError("stored value is not a string");
    return v.toString();
}

QString readConfigValue(const QString &name)
{
    auto store = openSettingsStore();
    const QVariant v = store->value(name);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

QString settingsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/vlok");
}
