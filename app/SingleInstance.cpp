#include "SingleInstance.h"

#include "Diagnostics.h"
#include "SysPublic.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {

const QByteArray ShowRequest = "show\n";
const QString SocketSuffix = QStringLiteral(".socket");
const QByteArray Answer = "ok\n";
// A lock whose content cannot be read and that is older than this is stale.
constexpr qint64 UnreadableLockAgeMs = 5000;

// Whether `path` belongs to this user (another user's file there is not to be trusted).
bool ownedByUser(const QFileInfo &info)
{
#ifdef Q_OS_UNIX
    return info.ownerId() == ::geteuid();
#else
    Q_UNUSED(info);
    return true;
#endif
}

// A folder that this user owns and nobody else may write into.
bool isPrivateFolder(const QString &dir)
{
    const QFileInfo info(dir);
    if (dir.isEmpty() || !info.isDir() || !ownedByUser(info))
        return false;
#ifdef Q_OS_UNIX
    const QFile::Permissions others = QFile::WriteGroup | QFile::WriteOther;
    return !(info.permissions() & others);
#else
    return true;
#endif
}

} // namespace

QString SingleInstance::baseName(const QString &settingsFolder)
{
    const QByteArray key = QDir::cleanPath(QDir(settingsFolder).absolutePath()).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("kestrova-refresher-") + QString::fromLatin1(hash);
}

QString SingleInstance::folder(const QString &name)
{
    // Never a shared folder such as /tmp, where another user could plant a lock or a
    // socket under a name anyone can compute: the session's runtime folder where it is the
    // user's alone, else a private folder in the user's cache (not Qt's fallback under
    // /tmp, which another user may have made first).
#ifdef Q_OS_UNIX
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
#else
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
#endif
    if (isPrivateFolder(runtime))
        return runtime;
    QString own = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation)
        + QStringLiteral("/kestrova-refresher/run");
#ifdef Q_OS_UNIX
    // A socket's path has room for 107 bytes only. Below a long home folder, a folder of
    // the user's own in the temporary folder instead, where nobody else may write.
    if (QFile::encodeName(own + QLatin1Char('/') + name + SocketSuffix).size() > 107) {
        const QString shortFolder
            = QDir::tempPath() + QStringLiteral("/kestrova-refresher-") + QString::number(::geteuid());
        QDir().mkdir(shortFolder);
        // The folder is the user's alone, whatever the umask made of it.
        const QFileInfo info(shortFolder);
        if (info.isDir() && !info.isSymLink() && ownedByUser(info))
            keepToOwner(shortFolder, true);
        if (!QFileInfo(shortFolder).isSymLink() && isPrivateFolder(shortFolder))
            own = shortFolder;
    }
#else
    Q_UNUSED(name);
#endif
    if (QDir().mkpath(own))
        keepToOwner(own, true);
    return own;
}

SingleInstance::SingleInstance(const QString &settingsFolder, QObject *parent)
    : QObject(parent)
{
    const QString name = baseName(settingsFolder);
    const QString base = folder(name) + QLatin1Char('/') + name;
    m_lockPath = base + QStringLiteral(".lock");
    m_socketPath = base + SocketSuffix;
}

SingleInstance::~SingleInstance()
{
    stopListening();
    if (m_lock)
        m_lock->unlock();
}

bool SingleInstance::claim()
{
    if (QFileInfo::exists(m_lockPath))
        removeUnusableLock();
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // Only a lock whose program is gone is stale, however old it is.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return false;
    }
    // A socket left by a program that did not end cleanly (or planted) is ours to replace.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::serve);
    if (!m_server->listen(m_socketPath))
        qCWarning(lcApp).noquote() << QStringLiteral("a later start cannot find this program: %1 (%2)")
                                          .arg(QDir::toNativeSeparators(m_socketPath), m_server->errorString());
    return true;
}

void SingleInstance::removeUnusableLock()
{
    // Starts at the same moment may all find the same unusable lock. Its removal goes under
    // the removal lock that QLockFile itself takes to remove a stale lock, and the lock is
    // looked at again there: a start never removes a lock another has just taken.
    QLockFile removal(m_lockPath + QStringLiteral(".rmlock"));
    removal.setStaleLockTime(0);
    if (!removal.tryLock(0))
        return; // another start is at it
    const QFileInfo existing(m_lockPath);
    if (!existing.exists())
        return;
    // Another user's file is no lock of ours; an unreadable one (cut short by a power
    // failure) names no program, and once it is a few seconds old, no program is still
    // writing it.
    QLockFile probe(m_lockPath);
    qint64 pid = 0;
    QString host, app;
    const bool readable = probe.getLockInfo(&pid, &host, &app);
    const bool old = existing.lastModified().msecsTo(QDateTime::currentDateTime()) > UnreadableLockAgeMs;
    if (!ownedByUser(existing) || (!readable && old))
        QFile::remove(m_lockPath);
}

void SingleInstance::stopListening()
{
    if (m_server) {
        m_server->close();
        QLocalServer::removeServer(m_socketPath);
    }
}

void SingleInstance::serve()
{
    while (QLocalSocket *peer = m_server->nextPendingConnection()) {
        connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        connect(peer, &QLocalSocket::readyRead, peer, [this, peer] {
            if (!peer->canReadLine()) {
                // A request is one short line; anything longer is not one of ours.
                if (peer->bytesAvailable() > 64)
                    peer->abort();
                return;
            }
            if (peer->readLine(64) == ShowRequest) {
                peer->write(Answer);
                peer->flush();
                Q_EMIT activationRequested();
            }
            peer->disconnectFromServer();
        });
        // A peer that says nothing is dropped.
        QTimer::singleShot(5000, peer, [peer] { peer->abort(); });
    }
}

SingleInstance::HandOver SingleInstance::handOver(int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        // The running program may still be starting and not listen yet, or be ending and
        // listen no more: ask it, and in between see whether its lock came free.
        if (askToShow(int(std::min<qint64>(deadline.remainingTime(), 1000))))
            return HandOver::Shown;
        if (claim())
            return HandOver::Claimed;
        QThread::msleep(100);
    }
    return HandOver::NoAnswer;
}

bool SingleInstance::askToShow(int timeoutMs)
{
    // Only a socket of this user's own is asked.
    const QFileInfo socketFile(m_socketPath);
    if (!socketFile.exists() || !ownedByUser(socketFile))
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(int(deadline.remainingTime())))
        return false;
    socket.write(ShowRequest);
    if (!socket.waitForBytesWritten(int(deadline.remainingTime())))
        return false;
    while (!socket.canReadLine() && socket.waitForReadyRead(int(deadline.remainingTime()))) { }
    return socket.readLine(64) == Answer;
}
