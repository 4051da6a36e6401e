/*
 * Talks to a node child process in lines: one command out on its standard input, one answer back
 * on its standard output. start() must succeed first, as it consumes the opening "ready" line;
 * run() and forget() then go through ask(). Answers are matched to commands by order alone, so one
 * must be answered before the next is sent.
 */
#include "PeerDriver.h"

#include "TestSupport.h"

#include <QEventLoop>
#include <QTimer>

PeerDriver::~PeerDriver()
{
    // Asked to quit first, the peer has 5 s to end by itself before it is stopped.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.write("quit\n");
        if (!m_process.waitForFinished(5000))
            TestSupport::stopProcess(m_process);
    }
}

bool PeerDriver::start(
    const QString &script, const QString &chromium, const QUrl &startPage, const QString &user, const QString &password)
{
    // The environment set here replaces the inherited one, so it starts as a copy of it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KESTROVA_PEER_USER"), user);
    env.insert(QStringLiteral("KESTROVA_PEER_PASSWORD"), password);
    m_process.setProcessEnvironment(env);
    // Errors go to the bench's own error output, leaving only standard output to be read as
    // answers.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("node"), { script, chromium, startPage.toString() });
    if (!m_process.waitForStarted(5000)) {
        m_why = QStringLiteral("node did not start: %1").arg(m_process.errorString());
        return false;
    }
    const QByteArray first = nextLine(30000);
    if (first != "ready") {
        m_why = QStringLiteral("the peer's browser did not start (%1)").arg(QString::fromUtf8(first));
        TestSupport::stopProcess(m_process);
        return false;
    }
    return true;
}

bool PeerDriver::run(int timeoutMs)
{
    // A timeout or an exit gives an empty line, which counts as failure here.
    return ask("run", timeoutMs) == "done";
}

bool PeerDriver::forget(int timeoutMs)
{
    return ask("forget", timeoutMs) == "ok";
}

QByteArray PeerDriver::ask(const QByteArray &command, int timeoutMs)
{
    m_process.write(command + '\n');
    return nextLine(timeoutMs);
}

QByteArray PeerDriver::nextLine(int timeoutMs)
{
    // Output comes in arbitrary pieces: from "ready\ndo" this takes "ready" and keeps "do" until
    // "ne\n" completes it.
    const auto take = [this](QByteArray *line) {
        m_said += m_process.readAllStandardOutput();
        const qsizetype end = m_said.indexOf('\n');
        if (end < 0)
            return false;
        *line = m_said.left(end).trimmed();
        m_said.remove(0, end + 1);
        return true;
    };
    QByteArray line;
    // A line already buffered may bring no further signal, so it is looked for before waiting.
    if (take(&line))
        return line;
    QEventLoop loop;
    connect(&m_process, &QProcess::readyReadStandardOutput, &loop, [&] {
        if (take(&line))
            loop.quit();
    });
    connect(&m_process, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return line;
}
