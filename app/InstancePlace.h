#pragma once

#include <QString>

// Where the single instance keeps its lock and its local socket, and whose they are: never
// a shared folder where another user could plant a lock or a socket under a name anyone
// can compute. Each system has its own file (platform/<system>/).
namespace InstancePlace {

// The lock file's path, and the local socket's name (a path on Unix, a named pipe's name on
// Windows), for the instance called `name`.
QString lockPath(const QString &name);
QString socketName(const QString &name);

// Whether the file at `path` (a lock) belongs to this user.
bool ownedByUser(const QString &path);
// Whether the socket at `socketName` is there and is this user's own: only such a socket is
// asked to show the running program.
bool ownSocket(const QString &socketName);

} // namespace InstancePlace
