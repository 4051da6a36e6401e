/*
 * Keeps the settings in a per-user INI file and names no older stores.
 */
#include "SettingsStore.h"

std::unique_ptr<QSettings> openSettingsStore()
{
    return std::make_unique<QSettings>(
        QSettings::IniFormat, QSettings::UserScope, QStringLiteral("vlok"), QStringLiteral("vlok"));
}

std::vector<std::unique_ptr<QSettings>> legacySettingsStores()
{
    return {};
}
