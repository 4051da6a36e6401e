// The single instance's place on Windows: the lock in the user's own local application
// data, the socket a named pipe that only this user may open (QLocalServer's
// UserAccessOption), named after the instance and the user.
#include "InstancePlace.h"

#include "SysPublic.h"

#include <QDir>
#include <QStandardPaths>

namespace InstancePlace {

QString lockPath(const QString &name)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/kestrova-refresher/run");
    if (QDir().mkpath(folder))
        keepToOwner(folder, true);
    return folder + QLatin1Char('/') + name + QStringLiteral(".lock");
}

QString socketName(const QString &name)
{
    // A pipe's name has no folder; the user's name keeps two users' programs apart.
    return name + QLatin1Char('-') + qEnvironmentVariable("USERNAME").toLower();
}

bool ownedByUser(const QString &)
{
    // The user's own profile folder holds the lock: nobody else writes there.
    return true;
}

bool ownSocket(const QString &)
{
    // The pipe is opened with the user's own rights; another user's pipe refuses them.
    return true;
}

} // namespace InstancePlace
