#include "SettingsStore.h"

std::unique_ptr<QSettings> openSettingsStore()
{
    return std::make_unique<QSettings>(
        QSettings::IniFormat, QSettings::UserScope, QStringLiteral("vlok"), QStringLiteral("vlok"));
}
