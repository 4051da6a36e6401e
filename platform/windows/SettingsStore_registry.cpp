#include "SettingsStore.h"

std::unique_ptr<QSettings> openSettingsStore()
{
    // Per user: a standard user cannot write under HKEY_LOCAL_MACHINE.
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\Software\\vlok"), QSettings::NativeFormat);
}

std::vector<std::unique_ptr<QSettings>> legacySettingsStores()
{
    std::vector<std::unique_ptr<QSettings>> stores;
    // Where Windows redirected an earlier program's writes to the machine's key, the newest
    // values are in the user's VirtualStore (a 32-bit program's under WOW6432Node).
    const QString virtualStore
        = QStringLiteral("HKEY_CURRENT_USER\\Software\\Classes\\VirtualStore\\MACHINE\\SOFTWARE\\");
    stores.push_back(
        std::make_unique<QSettings>(virtualStore + QStringLiteral("WOW6432Node\\vlok"), QSettings::NativeFormat));
    stores.push_back(std::make_unique<QSettings>(virtualStore + QStringLiteral("vlok"), QSettings::NativeFormat));
    const QString machine = QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\vlok");
    stores.push_back(std::make_unique<QSettings>(machine, QSettings::Registry32Format));
    stores.push_back(std::make_unique<QSettings>(machine, QSettings::Registry64Format));
    return stores;
}
