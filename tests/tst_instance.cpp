// The real program as a desktop user runs it: one program per user, --minimized,
// the command line, the tray menu through real clicks, and a clean end on the system's signals.

#include "ProgramRunner.h"
#include "SingleInstance.h"
#include "StandInSite.h"
#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using Site = StandInSite;

namespace {

const QPoint ManualButton(16 + 37, 8 + 12);

bool processAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const int close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) != "Z";
}

// The body of an http answer from a loopback port ("" when none came).
QByteArray httpGet(quint16 port, const QByteArray &path)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(2000))
        return {};
    socket.write("GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray all;
    while (socket.waitForReadyRead(500))
        all += socket.readAll();
    return all.mid(all.indexOf("\r\n\r\n") + 4);
}

} // namespace

class TestInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void commandLineWithoutDisplay_data();
    void commandLineWithoutDisplay();
    void engineSwitchesReachTheEngine();
    void rootWithTheSandboxOnIsToldTheWay();
    void secondStartBringsTheFirstBack();
    void lockOfAKilledProgramDoesNotBlock();
    void qtOptionsKeepWorking();
    void minimizedStartsInTheTray();
    void trayMenuQuitEndsTheProgram();
    void signalsEndItCleanly_data();
    void signalsEndItCleanly();
    void aSignalIgnoredAtStartStaysIgnored();
    void aSecondSignalEndsAnEndThatHangs();
    void aStartDuringTheEndRunsOnceTheFirstHasGone();
    void anEmptyLockDoesNotBlock();
    void startsAtOnceOverAStaleLockRunOnce();
    void aLongHomeStillFindsTheRunningProgram_data();
    void aLongHomeStillFindsTheRunningProgram();
    void aRuntimeFolderOfAnotherUserIsNotUsed();

private:
    int paneLoads() const { return int(m_site.requestsTo(Site::Publisher, QStringLiteral("/htm.htm")).size()); }

    Site m_site;
};

void TestInstance::initTestCase()
{
    QVERIFY(m_site.start());
    m_site.page(Site::Publisher, QStringLiteral("/htm.htm"), QStringLiteral("<html><body>info</body></html>"));
    // A remembered login: a cookie with Max-Age, as "stay logged in" sets. The page's picture
    // is asked for with the cookie once the browser holds it.
    m_site.route(Site::Hr, QStringLiteral("/"), [](const Site::Request &r) {
        Site::Response response
            = Site::Response::html(QStringLiteral("<html><body>hr<img src=\"/seen.gif\"></body></html>"));
        if (!r.cookies.contains(QStringLiteral("REM")))
            response.addHeader("Set-Cookie", "REM=kept; Max-Age=3600; Path=/");
        return response;
    });
}

void TestInstance::commandLineWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output"); // on standard output, or on standard error for a refusal
    QTest::addColumn<QString>("language"); // LANG ("" as the tests run)
    QTest::newRow("--version") << QStringList { "--version" } << 0 << "kestrova-refresher 1."
                               << "";
    QTest::newRow("--help") << QStringList { "--help" } << 0 << "--minimized"
                            << "";
    QTest::newRow("Qt's option, then --version")
        << QStringList { "-platform", "offscreen", "--version" } << 0 << "kestrova-refresher 1."
        << "";
    QTest::newRow("engine switch, then --help") << QStringList { "--no-sandbox", "--help" } << 0 << "--webEngineArgs"
                                                << "";
    QTest::newRow("unknown option") << QStringList { "--bogus" } << 1 << "unknown option '--bogus'"
                                    << "";
    QTest::newRow("unknown after a good one") << QStringList { "--minimized", "-x" } << 1 << "unknown option '-x'"
                                              << "";
    QTest::newRow("stray argument") << QStringList { "stray" } << 1 << "unexpected argument 'stray'"
                                    << "";
    QTest::newRow("Qt's option without its value") << QStringList { "-platform" } << 1 << "missing value"
                                                   << "";
    // Outside the window, the program speaks the user's language.
    QTest::newRow("--help, English") << QStringList { "--help" } << 0 << "Usage: kestrova-refresher [options]"
                                     << "C";
    QTest::newRow("--help, Chinese") << QStringList { "--help" } << 0 << "用法：kestrova-refresher [选项]"
                                     << "zh_CN.UTF-8";
    QTest::newRow("a refused option, English") << QStringList { "--days", "8" } << 1 << "'8' is not a list of days"
                                               << "en_US.UTF-8";
    QTest::newRow("a refused option, Chinese") << QStringList { "--days", "8" } << 1 << "“8”不是刷新日列表"
                                               << "zh_CN.UTF-8";
    QTest::newRow("the way to the help, Chinese")
        << QStringList { "--vary", "60" } << 1 << "请运行“kestrova-refresher --help”查看用法"
        << "zh_CN.UTF-8";
}

void TestInstance::commandLineWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, language);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!language.isEmpty()) {
        for (const char *name : { "LANGUAGE", "LC_ALL", "LC_MESSAGES" })
            env.remove(QLatin1String(name));
        env.insert(QStringLiteral("LANG"), language);
    }
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KESTROVA_PROGRAM), arguments);
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit); // no abort
    QCOMPARE(p.exitCode(), exitCode);
    const QString text = QString::fromUtf8(exitCode == 0 ? p.readAllStandardOutput() : p.readAllStandardError());
    QVERIFY2(text.contains(output), qPrintable(text));
}

void TestInstance::engineSwitchesReachTheEngine()
{
    // A free port for the engine's remote debugging.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();

    ProgramRunner program;
    program.setSites(m_site.config());
    // The sandbox is turned off by the switch alone, not by the test's environment.
    program.unsetEnvironment(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    program.unsetEnvironment(QStringLiteral("QT_LOGGING_RULES"));
    program.setArguments({ QStringLiteral("--no-sandbox"), QStringLiteral("--remote-debugging-port=%1").arg(port) });
    QVERIFY2(program.start(), qPrintable(program.errorOutput()));
    KTRY_VERIFY(paneLoads() > 0, 10000);
    QByteArray answer;
    TestSupport::waitUntil([&] { return (answer = httpGet(port, "/json/version")).contains("\"Browser\""); }, 10000);
    QVERIFY2(answer.contains("\"Browser\""), qPrintable(answer + program.errorOutput()));

    program.closeWindow(program.mainWindow());
    QCOMPARE(program.waitForExit(10000), 0);
    // A tray program's log stays quiet: none of the engine's start-up report.
    const QString log = program.errorOutput();
    QVERIFY2(!log.contains(QLatin1String("qt.webenginecontext")), qPrintable(log));
}

void TestInstance::rootWithTheSandboxOnIsToldTheWay()
{
    if (geteuid() != 0)
        QSKIP("the web engine's sandbox refuses root only");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"));
    env.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KESTROVA_PROGRAM), {});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 1);
    const QString text = QString::fromLocal8Bit(p.readAllStandardError());
    QVERIFY2(text.contains(QLatin1String("kestrova-refresher --no-sandbox")), qPrintable(text));
}

void TestInstance::secondStartBringsTheFirstBack()
{
    ProgramRunner first;
    first.setSites(m_site.config());
    QVERIFY(first.start());
    first.minimize(first.mainWindow());
    KTRY_VERIFY(first.visibleMainWindow().isEmpty(), 5000);
    KTRY_VERIFY(!first.trayIconWindow().isEmpty(), 5000);

    // A second start with the same settings: no second program, the first one's window back.
    QProcess second;
    second.setProcessEnvironment(first.environment());
    second.start(QStringLiteral(KESTROVA_PROGRAM), {});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QCOMPARE(second.exitCode(), 0);
    KTRY_VERIFY(!first.visibleMainWindow().isEmpty(), 5000);
    QVERIFY(first.isRunning());

    // Once shown, a further start raises it and changes nothing else.
    second.start(QStringLiteral(KESTROVA_PROGRAM), {});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY(!first.visibleMainWindow().isEmpty());

    // Another user's (another settings folder's) program is independent.
    ProgramRunner other;
    other.setSites(m_site.config());
    QVERIFY(other.start());
    QVERIFY(other.isRunning() && first.isRunning());
}

void TestInstance::lockOfAKilledProgramDoesNotBlock()
{
    ProgramRunner program;
    program.setSites(m_site.config());
    QVERIFY(program.start());
    program.kill(); // SIGKILL: the lock file and the socket stay behind
    QVERIFY(!program.isRunning());
    QVERIFY(program.start());
    QVERIFY(program.isRunning());
}

void TestInstance::qtOptionsKeepWorking()
{
    m_site.clearRecords();
    ProgramRunner program;
    program.setSites(m_site.config());
    program.setArguments({ QStringLiteral("-platform"), QStringLiteral("offscreen") });
    QVERIFY(program.launch());
    KTRY_COMPARE(paneLoads(), 1, 10000); // up and showing its window, off any screen
    QVERIFY(program.visibleMainWindow().isEmpty());
    QVERIFY(program.isRunning());
}

void TestInstance::minimizedStartsInTheTray()
{
    m_site.clearRecords();
    ProgramRunner program;
    program.setSites(m_site.config());
    program.setArguments({ QStringLiteral("--minimized") });
    QVERIFY(program.launch());
    KTRY_VERIFY(!program.trayIconWindow().isEmpty(), 10000);
    TestSupport::wait(1000);
    QVERIFY(program.visibleMainWindow().isEmpty());
    QCOMPARE(paneLoads(), 0); // the pane loads when the window is first shown

    QProcess second;
    second.setProcessEnvironment(program.environment());
    second.start(QStringLiteral(KESTROVA_PROGRAM), {});
    QVERIFY(second.waitForFinished(10000));
    KTRY_VERIFY(!program.visibleMainWindow().isEmpty(), 5000);
    KTRY_COMPARE(paneLoads(), 1, 5000);
}

void TestInstance::trayMenuQuitEndsTheProgram()
{
    ProgramRunner program;
    program.setSites(m_site.config());
    program.setArguments({ QStringLiteral("--minimized") });
    QVERIFY(program.launch());
    QString icon;
    KTRY_VERIFY(!(icon = program.trayIconWindow()).isEmpty(), 10000);
    TestSupport::wait(300);
    // Right click on the icon, then the menu's last entry, 退出.
    TestSupport::runTool(QStringLiteral("xdotool"),
        { QStringLiteral("mousemove"), QStringLiteral("--window"), icon, QStringLiteral("5"), QStringLiteral("5"),
            QStringLiteral("click"), QStringLiteral("3") });
    TestSupport::wait(500);
    TestSupport::runTool(QStringLiteral("xdotool"),
        { QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("100"), QStringLiteral("Up"),
            QStringLiteral("Return") });
    QCOMPARE(program.waitForExit(10000), 0);
}

void TestInstance::signalsEndItCleanly_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

void TestInstance::signalsEndItCleanly()
{
    QFETCH(int, signalNumber);
    m_site.clearRecords();
    ProgramRunner program;
    program.setSites(m_site.config());
    QVERIFY(program.start());
    program.click(program.mainWindow(), ManualButton.x(), ManualButton.y());
    KTRY_COMPARE(program.otherWindows().size(), 1, 10000);
    KTRY_COMPARE(m_site.requestsTo(Site::Hr, QStringLiteral("/")).size(), 1, 10000);
    QVERIFY(m_site.requestsTo(Site::Hr, QStringLiteral("/")).first().cookies.isEmpty());
    // The browser holds the cookie: its page's picture is asked for with it.
    const auto cookieHeld = [this] {
        const QList<Site::Request> seen = m_site.requestsTo(Site::Hr, QStringLiteral("/seen.gif"));
        return std::any_of(seen.cbegin(), seen.cend(),
            [](const Site::Request &r) { return r.cookies.value(QStringLiteral("REM")) == QLatin1String("kept"); });
    };
    KTRY_VERIFY(cookieHeld(), 10000);
    const QList<qint64> helpers = program.childProcesses();
    QVERIFY(!helpers.isEmpty());

    ::kill(pid_t(program.pid()), signalNumber);
    QCOMPARE(program.waitForExit(8000), 0);
    const QString errors = program.errorOutput();
    QVERIFY2(!errors.contains(QLatin1String("still not deleted")), qPrintable(errors));
    for (qint64 pid : helpers)
        KTRY_VERIFY(!processAlive(pid), 5000);

    // The remembered login set just before the end is there at the next start.
    QVERIFY(program.start());
    program.click(program.mainWindow(), ManualButton.x(), ManualButton.y());
    KTRY_COMPARE(m_site.requestsTo(Site::Hr, QStringLiteral("/")).size(), 2, 10000);
    QCOMPARE(m_site.requestsTo(Site::Hr, QStringLiteral("/")).last().cookies.value(QStringLiteral("REM")),
        QStringLiteral("kept"));
}

void TestInstance::aSignalIgnoredAtStartStaysIgnored()
{
    ProgramRunner program;
    program.setSites(m_site.config());
    program.setIgnoreHangup(true); // as nohup starts it
    QVERIFY(program.start());
    ::kill(pid_t(program.pid()), SIGHUP);
    TestSupport::wait(1500);
    QVERIFY(program.isRunning());
    ::kill(pid_t(program.pid()), SIGTERM);
    QCOMPARE(program.waitForExit(8000), 0);
}

void TestInstance::aSecondSignalEndsAnEndThatHangs()
{
    ProgramRunner program;
    program.setSites(m_site.config());
    program.setEnvironment(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kestrova.app.debug=true"));
    QVERIFY(program.start());
    KTRY_VERIFY(paneLoads() > 0, 10000);
    // The first asks for the orderly end; the second, once the program has taken the first
    // (two sent before it runs again are one to it), ends the program as the signal
    // itself would.
    ::kill(pid_t(program.pid()), SIGTERM);
    KTRY_VERIFY(program.errorOutput().contains(QLatin1String("ending on signal")), 10000);
    ::kill(pid_t(program.pid()), SIGTERM);
    QCOMPARE(program.waitForExit(5000), -2); // ended by the signal, not by its own exit
}

void TestInstance::aStartDuringTheEndRunsOnceTheFirstHasGone()
{
    ProgramRunner first;
    first.setSites(m_site.config());
    QVERIFY(first.start());
    KTRY_VERIFY(paneLoads() > 0, 10000);
    first.terminate();
    TestSupport::wait(400);
    ProgramRunner second;
    second.shareHomeWith(first);
    QVERIFY(second.launch());
    QCOMPARE(first.waitForExit(10000), 0);
    // The second start is not told "shown" by a program that is ending: it runs.
    KTRY_VERIFY(!second.visibleMainWindow().isEmpty(), 15000);
    QVERIFY(second.isRunning());
}

void TestInstance::anEmptyLockDoesNotBlock()
{
    ProgramRunner program;
    program.setSites(m_site.config());
    const QString runtime = program.environment().value(QStringLiteral("XDG_RUNTIME_DIR"));
    const QString settings = program.environment().value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/vlok");
    // A power cut left the lock empty, a while ago.
    QFile lock(runtime + QLatin1Char('/') + SingleInstance::baseName(settings) + QStringLiteral(".lock"));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    lock.close();
    QVERIFY(lock.open(QIODevice::ReadWrite));
    QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    lock.close();
    QVERIFY2(program.start(), qPrintable(program.errorOutput()));
}

void TestInstance::startsAtOnceOverAStaleLockRunOnce()
{
    // Several starts at the same moment find an empty lock left by a power cut: one of
    // them takes the instance over, and none removes the lock another has just taken.
    QTemporaryDir home;
    const QString runtime = home.path() + QStringLiteral("/run");
    QVERIFY(QDir().mkpath(runtime));
    QVERIFY(QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QString settings = home.path() + QStringLiteral("/config/vlok");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    env.insert(QStringLiteral("HOME"), home.path());
    const QString lockPath = runtime + QLatin1Char('/') + SingleInstance::baseName(settings) + QStringLiteral(".lock");
    const int starts = 6;
    for (int round = 0; round < 15; ++round) {
        QFile::remove(lockPath);
        QFile lock(lockPath);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
        lock.close();

        std::vector<std::unique_ptr<QProcess>> helpers;
        for (int i = 0; i < starts; ++i) {
            helpers.push_back(std::make_unique<QProcess>());
            helpers.back()->setProcessEnvironment(env);
            helpers.back()->start(QStringLiteral(KESTROVA_CLAIM_HELPER), { settings });
        }
        // All of them up, then all told to claim at once; each holds what it got until
        // every one has answered, however late the machine runs one of them.
        for (const auto &helper : helpers)
            QVERIFY(TestSupport::waitForOutput(*helper, "ready", 10000));
        for (const auto &helper : helpers)
            helper->write("go\n");
        QStringList answers;
        for (const auto &helper : helpers) {
            QByteArray said;
            QVERIFY(TestSupport::waitUntil(
                [&] { return (said += helper->readAllStandardOutput()).contains('\n'); }, 10000));
            answers << QString::fromLatin1(said).trimmed();
        }
        for (const auto &helper : helpers) {
            helper->closeWriteChannel();
            QVERIFY(helper->waitForFinished(10000));
        }
        QVERIFY2(answers.count(QStringLiteral("claimed")) == 1,
            qPrintable(QStringLiteral("round %1: %2").arg(round).arg(answers.join(QLatin1Char(',')))));
    }
}

void TestInstance::aLongHomeStillFindsTheRunningProgram_data()
{
    QTest::addColumn<int>("mask");
    QTest::newRow("umask 022") << 022;
    QTest::newRow("umask 002: folders group-writable") << 002;
}

void TestInstance::aLongHomeStillFindsTheRunningProgram()
{
    QFETCH(int, mask);
    // No runtime folder, and a cache folder so deep that a socket there could not be bound.
    const mode_t before = ::umask(mode_t(mask)); // inherited by the programs started here
    const auto restoreMask = qScopeGuard([before] { ::umask(before); });
    QTemporaryDir temporary;
    ProgramRunner first;
    first.setSites(m_site.config());
    first.unsetEnvironment(QStringLiteral("XDG_RUNTIME_DIR"));
    first.setEnvironment(QStringLiteral("TMPDIR"), temporary.path());
    first.setEnvironment(
        QStringLiteral("XDG_CACHE_HOME"), first.home() + QLatin1Char('/') + QString(90, QLatin1Char('c')));
    QVERIFY(first.start());
    first.minimize(first.mainWindow());
    KTRY_VERIFY(first.visibleMainWindow().isEmpty(), 5000);

    QProcess second;
    second.setProcessEnvironment(first.environment());
    QElapsedTimer clock;
    clock.start();
    second.start(QStringLiteral(KESTROVA_PROGRAM), {});
    QVERIFY(second.waitForFinished(10000));
    QCOMPARE(second.exitCode(), 0);
    QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
    KTRY_VERIFY(!first.visibleMainWindow().isEmpty(), 5000);
    QVERIFY(!first.errorOutput().contains(QLatin1String("cannot find this program")));
    // The socket sits in a folder of the user's alone.
    const QString folder = temporary.path() + QStringLiteral("/kestrova-refresher-") + QString::number(geteuid());
    QVERIFY(QFileInfo(folder).isDir());
    QCOMPARE(int(QFileInfo(folder).permissions() & 0x0077), 0);
}

void TestInstance::aRuntimeFolderOfAnotherUserIsNotUsed()
{
    if (geteuid() != 0)
        QSKIP("giving a folder to another user needs root");
    // The runtime folder is another user's: a lock or socket there could be planted.
    QTemporaryDir foreign;
    QVERIFY(::chown(QFile::encodeName(foreign.path()).constData(), 65534, 65534) == 0);
    QFile::setPermissions(foreign.path(), QFile::Permissions(0x7777));
    ProgramRunner program;
    program.setSites(m_site.config());
    program.setEnvironment(QStringLiteral("XDG_RUNTIME_DIR"), foreign.path());
    const QString settings = program.environment().value(QStringLiteral("XDG_CONFIG_HOME")) + QStringLiteral("/vlok");
    const QString name = SingleInstance::baseName(settings);
    // What another user planted there: a lock and something in the socket's place.
    for (const char *suffix : { ".lock", ".socket" }) {
        QFile planted(foreign.path() + QLatin1Char('/') + name + QLatin1String(suffix));
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.write("99999\nplanted\n");
        planted.close();
        QVERIFY(::chown(QFile::encodeName(planted.fileName()).constData(), 65534, 65534) == 0);
    }
    QVERIFY2(program.start(), qPrintable(program.errorOutput()));
    // Its own lock is in a private folder of the user's cache.
    const QString own = program.environment().value(QStringLiteral("XDG_CACHE_HOME"))
        + QStringLiteral("/kestrova-refresher/run/") + name + QStringLiteral(".lock");
    QVERIFY(QFile::exists(own));
    QCOMPARE(int(QFileInfo(QFileInfo(own).absolutePath()).permissions() & 0x0077), 0);
}

KESTROVA_TEST_MAIN(TestInstance)
#include "tst_instance.moc"
