/*
 * Runs the program as a child process inside a temporary home and works its X windows through
 * xdotool, xprop and wmctrl. The constructor builds a private environment, the setters change that
 * environment, the settings file or the launch options, and launch() hands them to the process, so
 * an environment change made later reaches only the next start. start() adds a wait for the main
 * window to launch(). The window helpers find their windows by the running process's id, so they
 * need a started program.
 */
#include "ProgramRunner.h"

#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>

#include <csignal>

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#ifndef KESTROVA_PROGRAM
#error "KESTROVA_PROGRAM must name the program's executable"
#endif

ProgramRunner::ProgramRunner()
    : m_env(TestSupport::programEnvironment())
{
    for (const char *sub : { "config", "data", "cache", "state", "runtime" })
        QDir(m_home.path()).mkpath(QLatin1String(sub));
    // The XDG base directory rules want the runtime folder open to its owner alone, which mkpath()
    // does not ensure by itself.
    QFile::setPermissions(
        m_home.path() + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The five XDG folders move into the temporary home, while HOME stays as programEnvironment()
    // gave it until setUser() changes it.
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path() + QStringLiteral("/runtime"));
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path() + QStringLiteral("/config"));
    m_env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.path() + QStringLiteral("/data"));
    m_env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.path() + QStringLiteral("/cache"));
    m_env.insert(QStringLiteral("XDG_STATE_HOME"), m_home.path() + QStringLiteral("/state"));
    // The window helpers are X11 tools, so the program must use Qt's X11 platform even on a
    // Wayland desktop.
    m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
}

ProgramRunner::~ProgramRunner()
{
    // Ends the process while its home still exists: the temporary folder is removed with the
    // members, after this body.
    kill();
}

QString ProgramRunner::settingsFile() const
{
    return m_home.path() + QStringLiteral("/config/vlok/vlok.ini");
}

QString ProgramRunner::settingsText() const
{
    QFile f(settingsFile());
    // A file that does not exist yet reads as empty text, the same as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

void ProgramRunner::setSetting(const QString &key, const QString &value)
{
    // The local QSettings writes its changes out when it is destroyed, so the file is on disk when
    // this returns.
    QSettings s(settingsFile(), QSettings::IniFormat);
    s.setValue(key, value);
}

void ProgramRunner::setSites(const SiteConfig &sites)
{
    setSetting(QStringLiteral("HRHost"), sites.hrHost);
    setSetting(QStringLiteral("MainHost"), sites.mainHost);
    setSetting(QStringLiteral("PublisherHost"), sites.publisherHost);
}

// Copies the paths as they are now. The folders still belong to the other runner and go away with
// it, so it must outlive this one's program.
void ProgramRunner::shareHomeWith(const ProgramRunner &other)
{
    for (const char *name :
        { "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME" })
        m_env.insert(QLatin1String(name), other.m_env.value(QLatin1String(name)));
}

bool ProgramRunner::setUser(const QString &name)
{
    const passwd *user = ::getpwnam(name.toLocal8Bit().constData());
    if (::geteuid() != 0 || !user)
        return false;
    QProcess chown;
    // The colon after the name makes chown set the user's login group as well. Files the test
    // writes after this call keep the test's own owner.
    chown.start(QStringLiteral("chown"), { QStringLiteral("-R"), name + QLatin1Char(':'), m_home.path() });
    if (!chown.waitForFinished(10000) || chown.exitCode() != 0)
        return false;
    // Set only once the folder is handed over, so a failed call leaves the next start under the
    // current user.
    m_uid = int(user->pw_uid);
    m_gid = int(user->pw_gid);
    m_env.insert(QStringLiteral("HOME"), m_home.path());
    return true;
}

void ProgramRunner::setEnvironment(const QString &name, const QString &value)
{
    m_env.insert(name, value);
}

bool ProgramRunner::launch()
{
    m_process.setProcessEnvironment(m_env);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_startedAt = QDateTime::currentMSecsSinceEpoch();
    // The modifier runs in the child between fork and exec, so it gets plain copies and touches no
    // member. A signal ignored there stays ignored after exec.
    const bool ignoreHangup = m_ignoreHangup;
    const int uid = m_uid;
    const int gid = m_gid;
    m_process.setChildProcessModifier([ignoreHangup, uid, gid] {
        if (ignoreHangup)
            ::signal(SIGHUP, SIG_IGN);
        // The order matters: once setuid() has given up root, the groups can no longer be changed.
        // If a step fails the child exits with 127 rather than run the program with the wrong
        // rights.
        if (uid >= 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(gid)) != 0 || ::setuid(uid_t(uid)) != 0))
            ::_exit(127);
    });
    m_process.start(QStringLiteral(KESTROVA_PROGRAM), m_arguments);
    return m_process.waitForStarted(5000);
}

bool ProgramRunner::start(int timeoutMs)
{
    if (!launch())
        return false;
    // Each try asks for the window afresh. On a timeout the process is left running and
    // m_mainWindow is empty.
    return TestSupport::waitUntil(
        [&] {
            m_mainWindow = visibleMainWindow();
            return !m_mainWindow.isEmpty();
        },
        timeoutMs);
}

QStringList ProgramRunner::windows(const QString &role) const
{
    // The program's mapped windows, as xdotool lists them (one id a line), told apart by
    // the X window role the program gives them ("main", "refresh"; the tray icon has none).
    const QStringList ids = TestSupport::runTool(QStringLiteral("xdotool"),
        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
            QString::number(m_process.processId()) })
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList matching;
    for (const QString &id : ids) {
        const QString property = TestSupport::runTool(
            QStringLiteral("xprop"), { QStringLiteral("-id"), id, QStringLiteral("WM_WINDOW_ROLE") });
        // xprop prints WM_WINDOW_ROLE(STRING) = "main", and the part between the first two quotes
        // is main. A window without the property prints no quotes and gets an empty role.
        const QString found
            = property.contains(QLatin1Char('"')) ? property.section(QLatin1Char('"'), 1, 1) : QString();
        if (found == role)
            matching << id;
    }
    return matching;
}

QStringList ProgramRunner::otherWindows() const
{
    return windows(QStringLiteral("refresh"));
}

QString ProgramRunner::visibleMainWindow() const
{
    return windows(QStringLiteral("main")).value(0);
}

QString ProgramRunner::trayIconWindow() const
{
    // An empty role matches windows that have none; the first one listed is taken.
    return windows(QString()).value(0);
}

QList<qint64> ProgramRunner::childProcesses() const
{
    QList<qint64> children;
    // pgrep -P lists direct children only, not the processes those start in turn.
    const QString out = TestSupport::runTool(
        QStringLiteral("pgrep"), { QStringLiteral("-P"), QString::number(m_process.processId()) });
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        children << line.trimmed().toLongLong();
    return children;
}

void ProgramRunner::terminate()
{
    // Without a running process the id is 0, and kill(0, …) would signal the test's own process
    // group.
    if (m_process.state() != QProcess::NotRunning)
        ::kill(pid_t(m_process.processId()), SIGTERM);
}

void ProgramRunner::click(const QString &window, int x, int y) const
{
    TestSupport::runTool(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x), QString::number(y),
            QStringLiteral("click"), QStringLiteral("1") });
}

void ProgramRunner::type(const QString &window, const QString &text) const
{
    // Keys go to the active window, so the call waits until this window is active before typing.
    TestSupport::runTool(
        QStringLiteral("xdotool"), { QStringLiteral("windowactivate"), QStringLiteral("--sync"), window });
    TestSupport::runTool(
        QStringLiteral("xdotool"), { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("30"), text });
}

void ProgramRunner::key(const QString &window, const QString &keys) const
{
    TestSupport::runTool(
        QStringLiteral("xdotool"), { QStringLiteral("windowactivate"), QStringLiteral("--sync"), window });
    TestSupport::runTool(
        QStringLiteral("xdotool"), { QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40"), keys });
}

void ProgramRunner::closeWindow(const QString &window) const
{
    // With -i wmctrl takes the argument as a window id; otherwise it would look for a title.
    TestSupport::runTool(QStringLiteral("wmctrl"), { QStringLiteral("-i"), QStringLiteral("-c"), window });
}

void ProgramRunner::minimize(const QString &window) const
{
    TestSupport::runTool(QStringLiteral("xdotool"), { QStringLiteral("windowminimize"), window });
}

int ProgramRunner::waitForExit(int timeoutMs)
{
    if (!TestSupport::waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs))
        return -1;
    // An ordinary end gives the program's exit code; a crash or a killing signal gives -2, apart
    // from the -1 of a timeout.
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -2;
}

void ProgramRunner::kill()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(30000); // reaped: no lock of it looks alive
    }
}

QString ProgramRunner::errorOutput()
{
    // Reading empties the process's buffer, so the text is gathered here and each call returns
    // everything so far, earlier starts included.
    m_stderr += m_process.readAllStandardError();
    return QString::fromLocal8Bit(m_stderr);
}

qint64 ProgramRunner::elapsedSinceStartMs() const
{
    return QDateTime::currentMSecsSinceEpoch() - m_startedAt;
}
