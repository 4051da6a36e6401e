/*
 * Runs a session bus and a keyring on it as child processes, and works that keyring with
 * command-line tools. The bus comes first, because its address goes into the environment that the
 * keyring and the tools are started with. An empty address stands for no bus, and stop() brings
 * the object back to that state.
 */
#include "PrivateKeyring.h"

#include "TestSupport.h"

#include <QFile>

bool PrivateKeyring::start(const Options &options)
{
    return startBus(options) && startKeyring(options);
}

bool PrivateKeyring::startBus(const Options &options)
{
    // Ends what an earlier start left running, so that one object holds at most one bus and one
    // keyring.
    stop();
    m_address = TestSupport::startPrivateBus(m_bus, options.busAddress);
    return !m_address.isEmpty();
}

bool PrivateKeyring::startKeyring(const Options &options)
{
    // Needs startBus() to have succeeded, and refuses a second keyring while the first is starting
    // or running.
    if (m_address.isEmpty() || m_keyring.state() != QProcess::NotRunning)
        return false;
    // The object's own folder lasts as long as the object, beyond a stop().
    const QString folder = options.dataFolder.isEmpty() ? m_folder.path() : options.dataFolder;
    m_keyring.setProcessEnvironment(environment());
    m_keyring.start(QStringLiteral(KESTROVA_KEYRING_SCRIPT), { folder, QString::fromUtf8(options.password) });
    if (!m_keyring.waitForStarted(5000))
        return false;
    if (TestSupport::waitForOutput(m_keyring, "ready", 10000))
        return true;
    qWarning("private keyring did not start: %s", m_keyring.readAllStandardError().constData());
    return false;
}

void PrivateKeyring::stop()
{
    // The keyring goes before the bus it is connected to.
    TestSupport::stopProcess(m_keyring);
    TestSupport::stopProcess(m_bus);
    // The socket's path is cut out of the address: "unix:path=/tmp/b,guid=1" gives "/tmp/b,guid=1"
    // after the first "=", then "/tmp/b" before the comma.
    if (m_address.startsWith(QLatin1String("unix:path=")))
        QFile::remove(m_address.section(QLatin1Char('='), 1).section(QLatin1Char(','), 0, 0));
    m_address.clear();
}

QProcessEnvironment PrivateKeyring::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    return env;
}

int PrivateKeyring::lock()
{
    QProcess tool;
    tool.setProcessEnvironment(environment());
    // Locks every collection, as a screen locker or "lock keyring" does.
    tool.start(QStringLiteral("dbus-send"),
        { QStringLiteral("--session"), QStringLiteral("--print-reply"),
            QStringLiteral("--dest=org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
            QStringLiteral("org.freedesktop.Secret.Service.Lock"),
            QStringLiteral("array:objpath:/org/freedesktop/secrets/collection/login,/org/freedesktop/secrets/"
                           "aliases/default") });
    tool.waitForFinished(10000);
    return tool.exitCode();
}

int PrivateKeyring::tool(const QStringList &arguments, const QByteArray &input)
{
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(QStringLiteral("secret-tool"), arguments);
    p.write(input);
    // Closing the channel gives the tool its end of input; one that reads a secret from there
    // would otherwise wait on.
    p.closeWriteChannel();
    if (!p.waitForFinished(5000))
        return -1;
    return p.exitCode();
}

QStringList PrivateKeyring::promptWindows()
{
    return TestSupport::runTool(QStringLiteral("xdotool"),
        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--class"),
            QStringLiteral("gcr-prompter") })
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void PrivateKeyring::answerPrompt(const QStringList &keys)
{
    for (const QString &window : promptWindows()) {
        TestSupport::runTool(
            QStringLiteral("xdotool"), { QStringLiteral("windowactivate"), QStringLiteral("--sync"), window });
    }
    // The keys go to whichever window has the focus, so with no prompt on the screen they land
    // elsewhere.
    for (const QString &k : keys) {
        if (k.startsWith(QLatin1Char('+')))
            TestSupport::runTool(QStringLiteral("xdotool"), { QStringLiteral("type"), k.mid(1) });
        else
            TestSupport::runTool(QStringLiteral("xdotool"), { QStringLiteral("key"), k });
    }
}
