#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QUrl>

// The peer the bench holds the program against, in the same sitting and on the same
// stand-in site: a headless Chromium kept running under Playwright, a page per refresh
// (peer/kestrova-peer.mjs, run by Node.js). scripts/bench installs what it needs.
class PeerDriver : public QObject {
    Q_OBJECT
public:
    ~PeerDriver() override;

    // Starts the peer's browser and waits until it is ready; false (with why()) when it
    // cannot.
    bool start(const QString &script, const QString &chromium, const QUrl &startPage, const QString &user,
        const QString &password);
    // One refresh run, answered once its page has closed; false when it failed.
    bool run(int timeoutMs = 20000);
    // Drops the browser's cookies: the next run logs in.
    bool forget(int timeoutMs = 5000);
    qint64 pid() const { return m_process.processId(); }
    QString why() const { return m_why; }

private:
    // Sends a command and waits for the answer's line, woken by the peer's output.
    QByteArray ask(const QByteArray &command, int timeoutMs);
    QByteArray nextLine(int timeoutMs);

    QProcess m_process;
    QByteArray m_said;
    QString m_why;
};
