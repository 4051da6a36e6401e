#include "StateFolder.h"

#include <QDir>

QString stateFolder()
{
    // XDG: an absolute $XDG_STATE_HOME, else ~/.local/state.
    const QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (!state.isEmpty() && !QDir::isRelativePath(state))
        return state;
    return QDir::homePath() + QStringLiteral("/.local/state");
}
