// The real program as a desktop user runs it: one program per user, --minimized,
// --version, the tray menu through real clicks, and a clean end on the system's signals.

#include "ProgramRunner.h"
#include "StandInSite.h"
#include "TestSupport.h"

#include <QFile>
#include <QProcess>

#include <csignal>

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

} // namespace

class TestInstance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void versionAndHelpNeedNoDisplay();
    void secondStartBringsTheFirstBack();
    void lockOfAKilledProgramDoesNotBlock();
    void qtOptionsKeepWorking();
    void minimizedStartsInTheTray();
    void trayMenuQuitEndsTheProgram();
    void signalsEndItCleanly_data();
    void signalsEndItCleanly();

private:
    int paneLoads() const { return int(m_site.requestsTo(Site::Publisher, QStringLiteral("/htm.htm")).size()); }

    Site m_site;
};

void TestInstance::initTestCase()
{
    QVERIFY(m_site.start());
    m_site.page(Site::Publisher, QStringLiteral("/htm.htm"), QStringLiteral("<html><body>info</body></html>"));
    // A remembered login: a cookie with Max-Age, as "stay logged in" sets.
    m_site.route(Site::Hr, QStringLiteral("/"), [](const Site::Request &r) {
        Site::Response response = Site::Response::html(QStringLiteral("<html><body>hr</body></html>"));
        if (!r.cookies.contains(QStringLiteral("REM")))
            response.addHeader("Set-Cookie", "REM=kept; Max-Age=3600; Path=/");
        return response;
    });
}

void TestInstance::versionAndHelpNeedNoDisplay()
{
    for (const QStringList &arguments : { QStringList { "--version" }, QStringList { "--help" },
             QStringList { "-platform", "offscreen", "--version" } }) {
        const QString option = arguments.last();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KESTROVA_PROGRAM), arguments);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitCode(), 0);
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        if (option == QLatin1String("--version"))
            QVERIFY2(out.contains(QLatin1String("kestrova-refresher 1.")), qPrintable(out));
        else
            QVERIFY2(out.contains(QLatin1String("--minimized")), qPrintable(out));
    }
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
    TestSupport::wait(1000); // the page is in and its cookie set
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

KESTROVA_TEST_MAIN(TestInstance)
#include "tst_instance.moc"
