// The real program in its own process: how it ends, and that refresh windows never end it.

#include "EngineHelpers.h"
#include "ProgramRunner.h"
#include "RunOutcome.h"
#include "StandInSite.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>

#include <algorithm>

#include <csignal>

using Site = StandInSite;

Q_DECLARE_METATYPE(RunOutcome)

class TestProgram : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void manualRefreshLogsInAndRefreshes();
    void drawnInSoftwareWithoutAGraphicsDevice();
    void closingARefreshWindowFromTheTrayKeepsTheProgram();
    void closingTheMainWindowEndsItWithRefreshWindowsOpen();
    void diagnosticsOnlyWhenAskedAndNeverThePassword();
    void whatTheUserSetComesBackAtAPlainStart();
    void aWrongPasswordCostsThreePostsOverAnyStarts_data();
    void aWrongPasswordCostsThreePostsOverAnyStarts();
    void aRunIsKeptWhenTheProgramEnds_data();
    void aRunIsKeptWhenTheProgramEnds();
    void aStoredPasswordThatCannotOpenIsSaidAtOnce();

private:
    // The site knows `user` with `password`; `program` starts with `user` and `stored` (the
    // settings' PSW) on it.
    void prepare(ProgramRunner &program, const QString &user, const QString &password, const QString &stored);
    // What `--history` prints for the program's user.
    static QString history(const ProgramRunner &program);

    Site m_site;
};

void TestProgram::initTestCase()
{
    QVERIFY(m_site.start());
    m_site.page(Site::Hr, QStringLiteral("/"), QStringLiteral("<html><body>hr</body></html>"));
    m_site.page(Site::Publisher, QStringLiteral("/htm.htm"), QStringLiteral("<html><body>info</body></html>"));
}

void TestProgram::manualRefreshLogsInAndRefreshes()
{
    ProgramRunner program;
    // The password in clear text, as an earlier installation left it.
    prepare(program, QStringLiteral("张三"), QStringLiteral("pa'ss\\word"), QStringLiteral("pa'ss\\word"));
    QVERIFY(program.start());
    QElapsedTimer clock;
    clock.start();
    program.click(program.mainWindow(), 16 + 37, 8 + 12); // 手动
    KTRY_COMPARE(m_site.refreshes().size(), 1, 15000);
    const qint64 refreshedAt = clock.elapsed();
    QCOMPARE(m_site.logins().size(), 1);
    QVERIFY(m_site.logins().first().accepted);
    QCOMPARE(m_site.refreshes().first().user, QStringLiteral("张三"));
    // The run is in the history as soon as its facts are in, and its window goes then,
    // not ten seconds after the refresh.
    KTRY_VERIFY(history(program).contains(RunOutcomes::printed(RunOutcome::Refreshed)), 15000);
    qDebug("the run's line came %lld ms after the click", clock.elapsed());
    KTRY_VERIFY(program.otherWindows().isEmpty(), 15000);
    QVERIFY2(clock.elapsed() - refreshedAt < 10000 - 500, qPrintable(QString::number(clock.elapsed() - refreshedAt)));
    m_site.page(Site::Hr, QStringLiteral("/"), QStringLiteral("<html><body>hr</body></html>"));
}

void TestProgram::prepare(ProgramRunner &program, const QString &user, const QString &password, const QString &stored)
{
    m_site.installRecruitmentSite(user, password);
    m_site.clearRecords();
    program.setSites(m_site.config());
    program.setSetting(QStringLiteral("UserName"), user);
    program.setSetting(QStringLiteral("PSW"), stored);
}

QString TestProgram::history(const ProgramRunner &program)
{
    QProcess p;
    QProcessEnvironment env = program.environment();
    env.remove(QStringLiteral("DISPLAY"));
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(KESTROVA_PROGRAM), { QStringLiteral("--history") });
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

void TestProgram::aRunIsKeptWhenTheProgramEnds_data()
{
    QTest::addColumn<bool>("slowAnswer"); // the site takes 20 s to answer the refresh
    QTest::addColumn<bool>("sigkill");
    QTest::addColumn<RunOutcome>("kept"); // the last run's outcome in --history
    // Ended 1.5 s after the site took the refresh: the run is in the history as refreshed.
    QTest::newRow("SIGTERM after the refresh") << false << false << RunOutcome::Refreshed;
    QTest::newRow("SIGKILL after the refresh") << false << true << RunOutcome::Refreshed;
    // Ended while the answer was on its way: told as cut short, not as a failure.
    QTest::newRow("SIGTERM before the answer") << true << false << RunOutcome::Interrupted;
}

void TestProgram::aRunIsKeptWhenTheProgramEnds()
{
    QFETCH(bool, slowAnswer);
    QFETCH(bool, sigkill);
    QFETCH(RunOutcome, kept);
    ProgramRunner program;
    prepare(program, QStringLiteral("member01"), QStringLiteral("right-password"), QStringLiteral("right-password"));
    m_site.setRefreshAnswer(slowAnswer ? Site::RefreshAnswer::Slow : Site::RefreshAnswer::Normal);
    const auto restore = qScopeGuard([this] {
        m_site.setRefreshAnswer(Site::RefreshAnswer::Normal);
        m_site.page(Site::Hr, QStringLiteral("/"), QStringLiteral("<html><body>hr</body></html>"));
    });
    program.setEnvironment(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kestrova.refresh.debug=true"));
    QVERIFY(program.start());
    program.click(program.mainWindow(), 16 + 37, 8 + 12); // 手动
    KTRY_COMPARE(m_site.refreshes().size(), 1, 15000);
    TestSupport::wait(1500);
    if (sigkill) {
        program.kill();
    } else {
        program.terminate();
        QCOMPARE(program.waitForExit(15000), 0);
    }
    const QStringList lines = history(program).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The run, then the day's sum.
    QVERIFY2(lines.size() >= 2
            && lines.at(lines.size() - 2)
                   .contains(QStringLiteral("  ") + RunOutcomes::printed(kept) + QStringLiteral("  ")),
        qPrintable(lines.join(QLatin1Char('\n'))));
}

namespace {
// Pixels of a colour in an X window, as the screen shows them.
int pixelsOf(const QString &window, QRgb colour)
{
    // The id must be a decimal string. A grab that fails gives an empty image and so a count of 0.
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(WId(window.toULongLong())).toImage();
    int count = 0;
    // The mask drops the alpha byte: 0xff00c000 and 0x0000c000 both compare as 0x00c000.
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            count += (shot.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
    return count;
}
} // namespace

void TestProgram::drawnInSoftwareWithoutAGraphicsDevice()
{
    // The test desktop has no graphics device: the program draws its windows and pages in
    // software, with no OpenGL loaded, and says nothing about it.
    if (EngineHelpers::graphicsDevice())
        QSKIP("this machine has a graphics device");
    m_site.installRecruitmentSite(QStringLiteral("member01"), QStringLiteral("pass-word"));
    // A plain green that can be counted on the screen, to show that the page was really painted
    // and not just loaded.
    m_site.page(Site::Publisher, QStringLiteral("/htm.htm"),
        QStringLiteral("<html><body style=\"background:#00c000\">info</body></html>"));
    m_site.clearRecords();
    ProgramRunner program;
    program.setSites(m_site.config());
    program.setSetting(QStringLiteral("UserName"), QStringLiteral("member01"));
    program.setSetting(QStringLiteral("PSW"), QStringLiteral("pass-word"));
    QVERIFY(program.start());
    // The pane's page on the screen.
    KTRY_VERIFY(pixelsOf(program.mainWindow(), qRgb(0, 0xc0, 0)) > 10000, 15000);
    program.click(program.mainWindow(), 16 + 37, 8 + 12); // 手动
    // Libraries are loaded when first needed, so the process is looked at after the pane has been
    // drawn and a refresh window has done its work.
    KTRY_COMPARE(m_site.refreshes().size(), 1, 15000);
    QVERIFY(!program.otherWindows().isEmpty());
    // The maps file names the libraries mapped into the program's own process. Its helper
    // processes are not looked at.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(program.pid()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    for (const char *library : { "libGLX_mesa", "_dri.so", "libLLVM", "libEGL_mesa" })
        QVERIFY2(!mapped.contains(library), library);
    // The program has ended before its error output is read, so messages from its shutdown count
    // as well.
    program.terminate();
    QCOMPARE(program.waitForExit(15000), 0);
    const QString errors = program.errorOutput();
    QVERIFY2(
        !errors.contains(QLatin1String("OpenGL")) && !errors.contains(QLatin1String("graphics")), qPrintable(errors));
    m_site.page(Site::Publisher, QStringLiteral("/htm.htm"), QStringLiteral("<html><body>info</body></html>"));
}

void TestProgram::closingARefreshWindowFromTheTrayKeepsTheProgram()
{
    ProgramRunner program;
    program.setSites(m_site.config());
    QVERIFY(program.start());
    program.click(program.mainWindow(), 16 + 37, 8 + 12); // 手动
    KTRY_COMPARE(program.otherWindows().size(), 1, 10000);
    // The id is noted while the window is known to be the single other one; it is needed after the
    // main window has gone to the tray.
    const QString refresh = program.otherWindows().first();

    program.minimize(program.mainWindow());
    // No output means that no visible window has this name, so the main window is hidden. Closing
    // the refresh window before that would not test the case.
    KTRY_VERIFY(TestSupport::runTool(QStringLiteral("xdotool"),
                    { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
                        QStringLiteral("Kestrova") })
                    .trimmed()
                    .isEmpty(),
        5000);
    program.closeWindow(refresh);
    KTRY_VERIFY(program.otherWindows().isEmpty(), 5000);
    // Qt by default quits an application when its last visible window closes. The wait gives such
    // an exit time to happen before isRunning() is asked.
    TestSupport::wait(1500);
    QVERIFY2(program.isRunning(), qPrintable(program.errorOutput()));
}

void TestProgram::closingTheMainWindowEndsItWithRefreshWindowsOpen()
{
    ProgramRunner program;
    program.setSites(m_site.config());
    QVERIFY(program.start());
    program.click(program.mainWindow(), 16 + 37, 8 + 12);
    program.click(program.mainWindow(), 16 + 37, 8 + 12);
    KTRY_COMPARE(program.otherWindows().size(), 2, 10000);
    // Both windows have begun to load, so the main window closes while their pages are alive.
    KTRY_VERIFY(m_site.requestsTo(Site::Hr, QStringLiteral("/")).size() >= 2, 10000);

    program.closeWindow(program.mainWindow());
    QCOMPARE(program.waitForExit(10000), 0);
    const QString errors = program.errorOutput();
    // Qt WebEngine writes this when a profile is released while one of its pages still exists. The
    // pages must therefore be deleted before their profile, also when the main window ends the
    // program.
    QVERIFY2(!errors.contains(QLatin1String("still not deleted")), qPrintable(errors));
    QVERIFY2(!errors.contains(QLatin1String("QWidget:")), qPrintable(errors));
}

void TestProgram::diagnosticsOnlyWhenAskedAndNeverThePassword()
{
    const QString password = QStringLiteral("Secr3t-Diag");
    m_site.installRecruitmentSite(QStringLiteral("member01"), password);
    // The first round shows that the diagnostics are there when asked for, the second that the
    // same run without the rule writes none. The password must be missing in both.
    for (const bool enabled : { true, false }) {
        m_site.clearRecords();
        ProgramRunner program;
        program.setSites(m_site.config());
        program.setSetting(QStringLiteral("UserName"), QStringLiteral("member01"));
        program.setSetting(QStringLiteral("PSW"), password);
        if (enabled)
            program.setEnvironment(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kestrova.*.debug=true"));
        QVERIFY(program.start());
        program.click(program.mainWindow(), 16 + 37, 8 + 12); // 手动
        KTRY_COMPARE(m_site.refreshes().size(), 1, 15000);
        KTRY_COMPARE(program.otherWindows().size(), 1, 5000);
        TestSupport::wait(300);
        // Closed well before the ten seconds are up, since the log is expected to say that it was
        // closed by hand.
        program.closeWindow(program.otherWindows().first());
        KTRY_VERIFY(program.otherWindows().isEmpty(), 5000);
        program.closeWindow(program.mainWindow());
        QCOMPARE(program.waitForExit(10000), 0);
        // Read after the exit, so that the log is complete and includes what closing wrote.
        const QString log = program.errorOutput();
        QVERIFY2(!log.contains(password), qPrintable(log));
        // Addresses without their query: a form sent by GET would put the password there.
        QVERIFY2(!log.contains(QLatin1String("ReturnUrl")), qPrintable(log));
        if (!enabled) {
            QVERIFY2(!log.contains(QLatin1String("kestrova.")), qPrintable(log));
            continue;
        }
        // Gathered for the failure message alone; the check itself searches the whole log.
        QStringList ours;
        for (const QString &l : log.split(QLatin1Char('\n'))) {
            if (l.startsWith(QLatin1String("kestrova.")))
                ours << l;
        }
        // Each text must occur somewhere in the log. Their order is not checked.
        for (const char *line : { "kestrova.vault: looking the key up", "kestrova.refresh: window 1 opened: manual",
                 "/cLogin.aspx: login page", "sends the login to http://", ": login 1 of at most 3 unconfirmed",
                 "kestrova.refresh: window 1 login step password: done", "/member/Default.aspx: member page",
                 "kestrova.refresh: window 1 refresh script: ran",
                 "kestrova.refresh: window 1 refresh answered: status 200",
                 "kestrova.refresh: window 1 closed (by hand)" })
            QVERIFY2(log.contains(QLatin1String(line)),
                qPrintable(
                    QStringLiteral("%1 missing in:\n%2").arg(QLatin1String(line), ours.join(QLatin1Char('\n')))));
    }
    m_site.page(Site::Hr, QStringLiteral("/"), QStringLiteral("<html><body>hr</body></html>"));
}

void TestProgram::whatTheUserSetComesBackAtAPlainStart()
{
    m_site.installRecruitmentSite(QStringLiteral("member01"), QStringLiteral("pass-word"));
    ProgramRunner program;
    program.setSites(m_site.config());
    program.setSetting(QStringLiteral("UserName"), QStringLiteral("member01"));
    program.setSetting(QStringLiteral("PSW"), QStringLiteral("pass-word"));
    program.setEnvironment(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kestrova.*.debug=true"));
    // The schedule set on the command line, as typing it would; a run to remember.
    program.setArguments({ QStringLiteral("--interval"), QStringLiteral("3"), QStringLiteral("--from"),
        QStringLiteral("07:00"), QStringLiteral("--to"), QStringLiteral("22:00"), QStringLiteral("--days"),
        QStringLiteral("1-6"), QStringLiteral("--vary"), QStringLiteral("25") });
    QVERIFY(program.start());
    // The arguments as the program words them: interval 3 becomes "every 3 min", days 1-6 stay as
    // they are, and vary 25 becomes "spread 25 %". The second start must give the same text with
    // no arguments.
    const QString schedule = QStringLiteral("schedule: every 3 min, 07:00:00 to 22:00:00, days 1-6, spread 25 %");
    QVERIFY2(program.errorOutput().contains(schedule), qPrintable(program.errorOutput().right(2000)));
    // The system tells it when the clock moves: no look at the clocks every few seconds.
    QVERIFY2(program.errorOutput().contains(QLatin1String("the system tells of clock changes")),
        qPrintable(program.errorOutput().right(2000)));
    program.click(program.mainWindow(), 16 + 37, 8 + 12); // 手动
    // The finished refresh has to be reported before the program ends, or the next start would
    // have no run to show.
    KTRY_VERIFY(program.errorOutput().contains(QStringLiteral(": 已刷新")), 15000);
    program.terminate();
    QCOMPARE(program.waitForExit(15000), 0);

    // A plain start: the same schedule, and the status goes on from the history.
    program.setArguments({});
    // The output runs on over both starts. Without this mark the first start's words would satisfy
    // the checks on the second.
    const qsizetype before = program.errorOutput().size();
    QVERIFY(program.start());
    KTRY_VERIFY(program.errorOutput().mid(before).contains(schedule), 5000);
    KTRY_VERIFY(program.errorOutput().mid(before).contains(QStringLiteral("status: Kestrova排名 | 上次 ")), 5000);
    const QString after = program.errorOutput().mid(before);
    // From the last status on, so an earlier status cannot stand in for the newest. Its first line
    // is then checked by itself.
    const QString status = after.mid(after.lastIndexOf(QStringLiteral("status: ")));
    QVERIFY2(status.section(QLatin1Char('\n'), 0, 0).contains(QStringLiteral(" 已刷新 | ")), qPrintable(status));
    QVERIFY(!status.contains(QStringLiteral("尚未刷新")));
    program.terminate();
    QCOMPARE(program.waitForExit(15000), 0);
}

// The two ways to end differ in what the program can still do: SIGTERM can be handled, SIGKILL
// cannot. A count of logins written at the exit alone would be lost in the second row.
void TestProgram::aWrongPasswordCostsThreePostsOverAnyStarts_data()
{
    QTest::addColumn<bool>("sigkill");
    QTest::newRow("ended between runs (SIGTERM)") << false;
    QTest::newRow("killed between runs (SIGKILL)") << true;
}

void TestProgram::aWrongPasswordCostsThreePostsOverAnyStarts()
{
    // An autostart at every login, or a crash loop: the budget of three unconfirmed
    // logins holds across starts, however the program ended.
    QFETCH(bool, sigkill);
    ProgramRunner program;
    prepare(program, QStringLiteral("member01"), QStringLiteral("right-password"), QStringLiteral("wrong-password"));
    program.setEnvironment(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kestrova.refresh.debug=true"));
    for (int start = 1; start <= 5; ++start) {
        // Room for a loaded machine; the start's own words end the output.
        QVERIFY2(program.start(45000), qPrintable(program.errorOutput().right(700)));
        program.click(program.mainWindow(), 16 + 37, 8 + 12); // 手动
        // The run ends at once: refused, or stopped (the output runs on over the starts).
        KTRY_COMPARE(program.errorOutput().count(QLatin1String("closed (the login was refused)"))
                + program.errorOutput().count(QLatin1String("closed (automatic logins are stopped)")),
            start, 15000);
        QVERIFY2(m_site.logins().size() == std::min(start, 3),
            qPrintable(QStringLiteral("start %1: %2 posts").arg(start).arg(m_site.logins().size())));
        if (sigkill) {
            // Killed: its engine helpers are left to notice by themselves; the next start
            // comes once they have gone, as after a crash loop's restart delay.
            const QList<qint64> helpers = program.childProcesses();
            program.kill();
            QVERIFY(!program.isRunning());
            KTRY_VERIFY(
                std::none_of(helpers.cbegin(), helpers.cend(), [](qint64 pid) { return ::kill(pid_t(pid), 0) == 0; }),
                30000);
        } else {
            program.terminate();
            QCOMPARE(program.waitForExit(15000), 0);
        }
    }
    QCOMPARE(m_site.logins().size(), 3);
    m_site.page(Site::Hr, QStringLiteral("/"), QStringLiteral("<html><body>hr</body></html>"));
}

void TestProgram::aStoredPasswordThatCannotOpenIsSaidAtOnce()
{
    // What a later version might write, read after a downgrade: never typed, never sent;
    // the run says so as soon as the site asks for a login, long before its minute is up.
    ProgramRunner program;
    prepare(
        program, QStringLiteral("member01"), QStringLiteral("right-password"), QStringLiteral("sealed:v2:QUJDRA=="));
    QVERIFY(program.start());
    program.click(program.mainWindow(), 16 + 37, 8 + 12); // 手动
    KTRY_VERIFY(history(program).contains(RunOutcomes::printed(RunOutcome::PasswordUnreadable)), 20000);
    QCOMPARE(m_site.logins().size(), 0);
    program.terminate();
    QCOMPARE(program.waitForExit(15000), 0);
    // The stored value is kept as it was.
    QVERIFY(program.settingsText().contains(QStringLiteral("sealed:v2:QUJDRA==")));
    m_site.page(Site::Hr, QStringLiteral("/"), QStringLiteral("<html><body>hr</body></html>"));
}

KESTROVA_TEST_MAIN(TestProgram)
#include "tst_program.moc"
