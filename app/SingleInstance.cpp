#include "SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

namespace {

const QByteArray ShowRequest = "show\n";
const QByteArray Answer = "ok\n";

QString baseName(const QString &settingsFolder)
{
    const QByteArray key = QDir::cleanPath(QDir(settingsFolder).absolutePath()).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16);
    return QStringLiteral("kestrova-refresher-") + QString::fromLatin1(hash);
}

QString runtimeFolder()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir;
}

} // namespace

SingleInstance::SingleInstance(const QString &settingsFolder, QObject *parent)
    : QObject(parent)
{
    const QString base = runtimeFolder() + QLatin1Char('/') + baseName(settingsFolder);
    m_lockPath = base + QStringLiteral(".lock");
    m_socketPath = base + QStringLiteral(".socket");
}

SingleInstance::~SingleInstance()
{
    if (m_server)
        m_server->close();
    if (m_lock)
        m_lock->unlock();
}

bool SingleInstance::claim()
{
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    // Only a lock whose program is gone is stale, however old it is.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return false;
    }
    // A socket left by a program that did not end cleanly is ours to replace.
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::serve);
    m_server->listen(m_socketPath);
    return true;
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

bool SingleInstance::activateRunning(int timeoutMs)
{
    // The running program may still be starting and not listen yet: try until it does.
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        QLocalSocket socket;
        socket.connectToServer(m_socketPath);
        if (socket.waitForConnected(int(std::min<qint64>(deadline.remainingTime(), 1000)))) {
            socket.write(ShowRequest);
            if (socket.waitForBytesWritten(int(deadline.remainingTime()))) {
                while (!socket.canReadLine() && socket.waitForReadyRead(int(deadline.remainingTime()))) { }
                if (socket.readLine(64) == Answer)
                    return true;
            }
        }
        QThread::msleep(100);
    }
    return false;
}
