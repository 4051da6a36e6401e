#include "StateFolder.h"

#include <QStandardPaths>

QString stateFolder()
{
    // %LOCALAPPDATA%: the user's own, never roamed to other machines.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}
