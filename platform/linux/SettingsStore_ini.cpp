#include "SettingsStore.h"

#include "SysPublic.h"

#include <QDir>

std::unique_ptr<QSettings> openSettingsStore()
{
    return std::make_unique<QSettings>(
        QSettings::IniFormat, QSettings::UserScope, QStringLiteral("vlok"), QStringLiteral("vlok"));
}

std::vector<std::unique_ptr<QSettings>> legacySettingsStores()
{
    return {};
}

QString stateFolder()
{
    // XDG: an absolute $XDG_STATE_HOME, else ~/.local/state.
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!state.isEmpty() && !QDir::isRelativePath(state))
        return state;
    return QDir::homePath() + QStringLiteral("/.local/state");
}
