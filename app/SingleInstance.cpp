#include "SingleInstance.h"

#include "Diagnostics.h"
#include "InstancePlace.h"
#include "SysPublic.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QTimer>

namespace {

const QByteArray ShowRequest = "show\n";
const QByteArray Answer = "ok\n";
// A lock whose content cannot be read and that is older than this is stale.
constexpr qint64 UnreadableLockAgeMs = 5000;

} // namespace

QString SingleInstance::baseName(const QString &settingsFolder)
{
    const QByteArray key = QDir::cleanPath(QDir(settingsFolder).absolutePath()).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("kestrova-refresher-") + QString::fromLatin1(hash);
}

SingleInstance::SingleInstance(const QString &settingsFolder, QObject *parent)
    : QObject(parent)
{
    const QString name = baseName(settingsFolder);
    m_lockPath = InstancePlace::lockPath(name);
    m_socketPath = InstancePlace::socketName(name);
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
        qCWarning(lcApp).noquote() << QCoreApplication::translate(
            "SingleInstance", "a later start cannot find this program: %1 (%2)")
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
    if (!InstancePlace::ownedByUser(m_lockPath) || (!readable && old))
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
    if (!InstancePlace::ownSocket(m_socketPath))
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
