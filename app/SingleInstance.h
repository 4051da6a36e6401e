#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

// One program per settings folder. The first start holds a lock file and listens on a
// local socket, both in a folder that only the user can write to (the runtime folder, or
// a private folder in the cache where the runtime folder is missing or not the user's
// alone), named after the settings folder; a later start finds the lock taken, asks the
// running program to show itself, and ends. A lock left by a program that crashed or was
// killed is taken over, and so is one whose content cannot be read (a power cut may leave
// it empty) once it is a few seconds old; that removal goes under QLockFile's own removal
// lock, so that starts at the same moment cannot remove each other's. A program that is
// ending answers nobody: a start during its end waits for its lock and runs.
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

    enum class HandOver { Shown, Claimed, NoAnswer };
    // For a later start: asks the running program to show its window (Shown); where it
    // does not answer (it is ending), waits up to `timeoutMs` for its lock and takes it
    // (Claimed: this start is now the first).
    HandOver handOver(int timeoutMs = 8000);

    // Stops taking requests (the program is ending).
    void stopListening();

    // The common part of the lock's and the socket's names.
    static QString baseName(const QString &settingsFolder);

Q_SIGNALS:
    // A later start asked this program to show itself.
    void activationRequested();

private:
    // Removes a lock that is another user's, or unreadable and a few seconds old.
    void removeUnusableLock();
    bool askToShow(int timeoutMs);
    void serve();

    QString m_lockPath;
    QString m_socketPath;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
