#include "SysPublic.h"

#include <QSettings>

#include <memory>

namespace {

std::unique_ptr<QSettings> openStore()
{
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\vlok"), QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("vlok"),
        QStringLiteral("vlok"));
#endif
}

} // namespace

bool SaveSetting(const QString &name, const QString &value)
{
    auto store = openStore();
    if (store->status() != QSettings::NoError || !store->isWritable())
        return false;
    store->setValue(name, value);
    store->sync();
    return store->status() == QSettings::NoError;
}

QString LoadSetting(const QString &name)
{
    auto store = openStore();
    const QVariant v = store->value(name);
    if (!v.isValid())
        return {};
    if (v.typeId() != QMetaType::QString)
        throw SettingError("stored value is not a string");
    return v.toString();
}

QString readConfigValue(const QString &name)
{
    auto store = openStore();
    const QVariant v = store->value(name);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}
