/*
 * Reads and replaces whole files under a size limit, and renames out of the way what cannot be the
 * file. Both read and keepOnlyAFile look at the path first and hand a misfit to setAside, which
 * logs it; read passes the resulting status on, with no data. For writing, replace makes the
 * folder first and swaps the new bytes in only once they are complete.
 */
#include "OwnFile.h"

#include "Diagnostics.h"
#include "SysPublic.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace OwnFile {

// UTC keeps the names in time order when the local clock is put back; the milliseconds tell apart
// two files set aside within one second.
QString asideName(const QString &path)
{
    return path + QStringLiteral(".set-aside-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
}

namespace {

    Contents setAside(const QString &path, const QString &why)
    {
        const QString aside = asideName(path);
        // QFile::rename does not overwrite: if the aside name is taken it fails and the file stays
        // where it is.
        const bool moved = QFile::rename(path, aside);
        qCWarning(lcApp).noquote() << QCoreApplication::translate("OwnFile", "%1 cannot be read (%2); %3")
                                          .arg(QDir::toNativeSeparators(path), why,
                                              moved ? QCoreApplication::translate("OwnFile", "moved aside to %1")
                                                          .arg(QDir::toNativeSeparators(aside))
                                                    : QCoreApplication::translate("OwnFile", "left where it is"));
        return { Status::SetAside, {} };
    }

} // namespace

bool keepOnlyAFile(const QString &path, qint64 maxBytes)
{
    // A link to a file is a file (a settings file kept elsewhere); a link to anything else is not.
    const QFileInfo info(path);
    if (!info.exists() || (info.isFile() && info.size() <= maxBytes))
        return true;
    setAside(path,
        info.isFile() ? QCoreApplication::translate("OwnFile", "it is larger than %1 bytes").arg(maxBytes)
                      : QCoreApplication::translate("OwnFile", "it is not a regular file"));
    // Looks again, because the status from setAside is the same whether or not the rename worked.
    return !QFileInfo::exists(path);
}

Contents read(const QString &path, qint64 maxBytes)
{
    // Not followed: a link is not the file, wherever it points.
    const QFileInfo info(path);
    // QFileInfo::exists follows links, so a dangling link looks absent; the second test sends it
    // on to be set aside instead of being reported as Missing.
    if (!info.exists() && !info.isSymLink())
        return { Status::Missing, {} };
    if (info.isSymLink() || !info.isFile())
        return setAside(path, QCoreApplication::translate("OwnFile", "it is not a regular file"));
    if (info.size() > maxBytes)
        return setAside(path, QCoreApplication::translate("OwnFile", "it is larger than %1 bytes").arg(maxBytes));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return { Status::Unreadable, {} };
    // It may have grown since it was looked at: never more than the limit.
    QByteArray data = file.read(maxBytes + 1);
    // One byte more than the limit was asked for: with a limit of 100, getting 101 proves the file
    // too large, while 100 is still accepted.
    if (data.size() > maxBytes) {
        // Closed before the rename, which Windows may refuse for an open file.
        file.close();
        return setAside(path, QCoreApplication::translate("OwnFile", "it is larger than %1 bytes").arg(maxBytes));
    }
    return { Status::Read, data };
}

bool makeFolder(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    // Runs for a folder that was already there too, since mkpath also succeeds then.
    keepToOwner(folder, true);
    return true;
}

QString replace(const QString &path, const QByteArray &data)
{
    QSaveFile file(path);
    // The folder must be there before open, because QSaveFile puts its temporary file beside the
    // target.
    if (!makeFolder(QFileInfo(path).path()))
        return QCoreApplication::translate("OwnFile", "its folder cannot be made");
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // Set before any data is written, so the contents are not exposed under wider default rights.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // Until commit succeeds the old file is untouched; returning early drops the temporary file.
    if (file.write(data) != data.size() || !file.commit())
        return file.errorString();
    return {};
}

} // namespace OwnFile
