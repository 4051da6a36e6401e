#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// One program per settings folder. The first start holds a lock file and listens on a
// local socket, both in the user's runtime folder and named after the settings folder; a
// later start finds the lock taken, asks the running program to show itself, and ends.
// A lock left by a program that crashed or was killed is taken over.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    // `settingsFolder` keys the instance: programs with other settings folders are
    // independent of each other.
    explicit SingleInstance(const QString &settingsFolder, QObject *parent = nullptr);
    ~SingleInstance() override;

    // True when this is the first program for the folder; it then takes requests from
    // later starts.
    bool claim();
    // Asks the running program to show its window; true once it answered.
    bool activateRunning(int timeoutMs = 5000);

Q_SIGNALS:
    // A later start asked this program to show itself.
    void activationRequested();

private:
    void serve();

    QString m_lockPath;
    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
