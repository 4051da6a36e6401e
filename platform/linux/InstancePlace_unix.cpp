// The single instance's place on Unix: the session's runtime folder where it is the user's
// alone, else a private folder in the user's cache, or (for a socket path that would not
// fit) one in the temporary folder.
#include "InstancePlace.h"

#include "SysPublic.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <unistd.h>

namespace {

const QString LockSuffix = QStringLiteral(".lock");
const QString SocketSuffix = QStringLiteral(".socket");
// A socket's path has room for 107 bytes only.
constexpr int MaxSocketPath = 107;

bool owned(const QFileInfo &info)
{
    return info.ownerId() == ::geteuid();
}

// A folder that this user owns and nobody else may write into.
bool isPrivateFolder(const QString &dir)
{
    const QFileInfo info(dir);
    if (dir.isEmpty() || !info.isDir() || !owned(info))
        return false;
    return !(info.permissions() & (QFile::WriteGroup | QFile::WriteOther));
}

QString folder(const QString &name)
{
    // Not Qt's fallback under /tmp for a missing runtime folder, which another user may
    // have made first.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime))
        return runtime;
    QString own = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/kestrova-refresher/run");
    // Below a long home folder, a folder of the user's own in the temporary folder
    // instead, where nobody else may write.
    if (QFile::encodeName(own + QLatin1Char('/') + name + SocketSuffix).size() > MaxSocketPath) {
        const QString shortFolder
            = QDir::tempPath() + QStringLiteral("/kestrova-refresher-") + QString::number(::geteuid());
        QDir().mkdir(shortFolder);
        // The folder is the user's alone, whatever the umask made of it.
        const QFileInfo info(shortFolder);
        if (info.isDir() && !info.isSymLink() && owned(info))
            keepToOwner(shortFolder, true);
        if (!QFileInfo(shortFolder).isSymLink() && isPrivateFolder(shortFolder))
            own = shortFolder;
    }
    if (QDir().mkpath(own))
        keepToOwner(own, true);
    return own;
}

} // namespace

namespace InstancePlace {

QString lockPath(const QString &name)
{
    return folder(name) + QLatin1Char('/') + name + LockSuffix;
}

QString socketName(const QString &name)
{
    return folder(name) + QLatin1Char('/') + name + SocketSuffix;
}

bool ownedByUser(const QString &path)
{
    return owned(QFileInfo(path));
}

bool ownSocket(const QString &socketName)
{
    const QFileInfo socket(socketName);
    return socket.exists() && owned(socket);
}

} // namespace InstancePlace
