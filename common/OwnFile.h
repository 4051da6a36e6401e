#pragma once

#include <QByteArray>
#include <QString>

// A file of the program's own (the login budget, the run history), written as the user's
// alone and read as what it should be whatever lies there: only a regular file is opened (a FIFO, a device or a link to
// one would block or never end), and no more than its stated limit is read. One that is not a regular file, or is
// larger than its limit, is set aside (renamed beside it, with a warning in the log) so that the program goes on
// without it.
namespace OwnFile {

enum class Status {
    Missing, // nothing there: the part starts empty
    Read, // `data` holds the whole file
    SetAside, // something was there that cannot be the file; it was moved aside
    Unreadable, // a regular file that could not be read (rights, an I/O error)
};

struct Contents {
    Status status = Status::Missing;
    QByteArray data;
};

Contents read(const QString &path, qint64 maxBytes);

// Where something that is not a regular file lies at `path` (a FIFO, a device, a folder, a
// link to one of them), or a file larger than `maxBytes`, sets it aside and says so; true
// when `path` is free or a file within the limit.
bool keepOnlyAFile(const QString &path, qint64 maxBytes);

// The name a file is set aside under: "<path>.set-aside-<when>".
QString asideName(const QString &path);

// Makes `folder` (and those above it) where missing, the user's alone (0700); false when
// it could not be made.
bool makeFolder(const QString &folder);
// Replaces the file at `path` whole with `data` (a kill leaves the old file or the new one),
// the user's alone from the start (0600, in a folder of 0700): "" when it is written, else
// the system's words for why not.
QString replace(const QString &path, const QByteArray &data);

} // namespace OwnFile
