// Sleep and offline spells. A scheduled refresh that fell due while the machine slept runs
// once, a settling time after it wakes, inside the daily window only; the interval then
// counts anew; a tick not yet due when the machine wakes comes at the wall-clock time the
// status showed. A tick while the network is disconnected opens no window, and one
// catch-up follows its return. A private bus plays the system bus; stand-ins of logind and
// NetworkManager on it say when the machine sleeps and wakes and whether the network is
// there; the stand-in site counts the refreshes. The real program plays a sleep under
// faketime: its wall clock jumps ahead while its steady clock goes on, as in a suspend.
//
// This test process has a system bus address of its own.

#include "Clock.h"
#include "MainWindowFixture.h"
#include "ProgramRunner.h"
#include "RefreshSchedule.h"
#include "StandInSite.h"
#include "TTimer.h"
#include "TestSupport.h"
#include "TimeOfDay.h"
#include "uvlok.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QSaveFile>
#include <QScopeGuard>
#include <QTemporaryDir>

using Site = StandInSite;

namespace {

QString busAddress()
{
    return TestSupport::privateBusAddress(QStringLiteral("system_bus"));
}

} // namespace

class TestSleep : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void aTickMissedInSleepRunsOnceAfterWaking();
    void twoWakesInARowGiveOneEach();
    void aWakeOutsideTheDailyWindowGivesNone();
    void aWakeBeforeTheTickWasDueGivesNone();
    void offlineTicksOpenNothingAndOneCatchUpFollows();
    void theProgramTicksAtTheTimeShownAcrossSleeps();
    void refreshesComeBackWhenTheNetworkServiceLeaves();

private:
    void say(const char *word);
    void network(int state);
    int refreshes() const { return int(m_site.refreshes().size()); }

    QProcess m_bus;
    QProcess m_logind;
    QProcess m_networkManager;
    Site m_site;
    MainWindowFixture m_main;
};

void TestSleep::initTestCase()
{
    QVERIFY(!TestSupport::startPrivateBus(m_bus, busAddress()).isEmpty());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), busAddress());
    m_logind.setProcessEnvironment(env);
    m_logind.start(QStringLiteral(KESTROVA_LOGIND_STANDIN), {});
    QVERIFY(m_logind.waitForStarted(5000));
    QVERIFY2(TestSupport::waitForOutput(m_logind, "ready", 10000), m_logind.readAllStandardError().constData());
    // Online: the program's network backend is loaded with the first main window.
    m_networkManager.setProcessEnvironment(env);
    m_networkManager.start(QStringLiteral(KESTROVA_NETWORKMANAGER_STANDIN), {});
    QVERIFY(m_networkManager.waitForStarted(5000));
    QVERIFY2(TestSupport::waitForOutput(m_networkManager, "ready", 10000),
        m_networkManager.readAllStandardError().constData());
    QVERIFY(m_site.start());
    m_site.installRecruitmentSite(QStringLiteral("member01"), QStringLiteral("pass-word"));
}

void TestSleep::cleanupTestCase()
{
    m_main.close();
    TestSupport::stopProcess(m_logind);
    TestSupport::stopProcess(m_networkManager);
    TestSupport::stopProcess(m_bus);
}

void TestSleep::init()
{
    TestClock::setTimeOfDay(QTime(12, 0, 0)); // inside 08:30–17:30
    Refresher::Timing timing;
    timing.schedule = { .settleMs = 300, .clockCheckMs = 5000, .jumpToleranceMs = 2000 };
    QVERIFY(m_main.open(m_site.config(), timing));
    m_main.control<QLineEdit>("eUser")->setText(QStringLiteral("member01"));
    m_main.control<QLineEdit>("ePassword")->setText(QStringLiteral("pass-word"));
    m_main.runs().setTiming({ 300, 5000 });
    m_main.control<QLineEdit>("eTime")->setText(QStringLiteral("1")); // a tick every minute, counted from now
    m_site.clearRecords();
}

void TestSleep::cleanup()
{
    m_main.close();
    TestClock::restore();
}

void TestSleep::say(const char *word)
{
    m_logind.write(QByteArray(word) + '\n');
    QVERIFY(TestSupport::waitForOutput(m_logind, "done", 5000));
}

void TestSleep::network(int state)
{
    m_networkManager.write("state " + QByteArray::number(state) + '\n');
    QVERIFY(TestSupport::waitForOutput(m_networkManager, "done", 5000));
}

void TestSleep::aTickMissedInSleepRunsOnceAfterWaking()
{
    say("sleep");
    TestClock::jump(3 * 3600 * 1000LL); // three hours asleep, by the wall clock
    QElapsedTimer sinceWake;
    sinceWake.start();
    say("wake");
    KTRY_COMPARE(refreshes(), 1, 10000);
    TestSupport::wait(1500);
    QCOMPARE(refreshes(), 1); // one, not one per missed tick
    QCOMPARE(m_main.opened.size(), 1);
    // The interval counts anew from the catch-up, which came after the wake: the next tick
    // is a whole minute from then (a second's room for the timer's own rounding).
    const qint64 remaining = m_main.control<TTimer>("Timer1")->remainingTime();
    QVERIFY2(remaining >= 60000 - sinceWake.elapsed() - 1000,
        qPrintable(QStringLiteral("%1 ms left, %2 ms after the wake").arg(remaining).arg(sinceWake.elapsed())));
}

void TestSleep::twoWakesInARowGiveOneEach()
{
    for (int wake = 1; wake <= 2; ++wake) {
        say("sleep");
        TestClock::jump(3600 * 1000LL);
        say("wake");
        KTRY_COMPARE(refreshes(), wake, 10000);
    }
    TestSupport::wait(1000);
    QCOMPARE(refreshes(), 2);
}

void TestSleep::aWakeOutsideTheDailyWindowGivesNone()
{
    TestClock::setTimeOfDay(QTime(20, 0, 0));
    say("sleep");
    TestClock::jump(3 * 3600 * 1000LL);
    say("wake");
    TestSupport::wait(1500);
    QCOMPARE(refreshes(), 0);
    QVERIFY(m_main.opened.isEmpty());
}

void TestSleep::aWakeBeforeTheTickWasDueGivesNone()
{
    say("sleep");
    TestClock::jump(20 * 1000LL); // a short nap: the minute is not over
    say("wake");
    TestSupport::wait(1500);
    QVERIFY(m_main.opened.isEmpty());
}

void TestSleep::offlineTicksOpenNothingAndOneCatchUpFollows()
{
    const auto backOnline = qScopeGuard([this] { network(70); });
    TTimer *timer = m_main.control<TTimer>("Timer1");
    network(20); // disconnected
    timer->setInterval(1000); // the minute, shortened
    KTRY_COMPARE(m_main.program().status().lastOutcome(), RunOutcome::Offline, 5000);
    TestSupport::wait(1200); // a second offline tick
    QVERIFY(m_main.opened.isEmpty());
    QVERIFY(m_main.program().status().lastText(Clock::now()).endsWith(QStringLiteral("网络未连接")));
    QVERIFY(!m_main.program().status().warns()); // being offline is not the program failing
    timer->setInterval(60000);

    network(70); // back: one catch-up after the settling time
    KTRY_COMPARE(refreshes(), 1, 10000);
    TestSupport::wait(1000);
    QCOMPARE(m_main.opened.size(), 1);
    QCOMPARE(refreshes(), 1);
}

void TestSleep::theProgramTicksAtTheTimeShownAcrossSleeps()
{
    // The program's wall clock under faketime: 12:00:00 today to begin with (13:00:00 when
    // the real clock is near noon: the program must read a clock shifted from the system's),
    // then moved by rewriting the offset file (reread every second).
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString offsetFile = dir.filePath(QStringLiteral("offset"));
    const QDateTime now = QDateTime::currentDateTime();
    const QTime start = qAbs(now.time().secsTo(QTime(12, 0, 0))) < 600 ? QTime(13, 0, 0) : QTime(12, 0, 0);
    qint64 offset = now.secsTo(QDateTime(now.date(), start));
    const auto setOffset = [&](qint64 seconds) {
        offset = seconds;
        // Replaced in one step: faketime must never find the file missing (it would read
        // the real clock for that moment).
        QSaveFile f(offsetFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write((seconds < 0 ? "" : "+") + QByteArray::number(seconds) + '\n');
        QVERIFY(f.commit());
    };
    setOffset(offset);
    const auto programNow = [&] { return QDateTime::currentDateTime().addSecs(offset); };

    ProgramRunner program;
    program.setSites(m_site.config());
    program.setEnvironment(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), busAddress());
    program.setEnvironment(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("kestrova.*.debug=true"));
    program.setEnvironment(QStringLiteral("LD_PRELOAD"), QStringLiteral(KESTROVA_LIBFAKETIME));
    program.setEnvironment(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), offsetFile);
    program.setEnvironment(QStringLiteral("FAKETIME_CACHE_DURATION"), QStringLiteral("1"));
    program.setEnvironment(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
    program.setEnvironment(
        QStringLiteral("FAKETIME_ONLY_CMDS"), QFileInfo(QStringLiteral(KESTROVA_PROGRAM)).fileName());
    QVERIFY(program.start());
    // Every four minutes: the next refresh is shown four minutes from the moment the box
    // took the 4 (on a loaded machine, a minute may pass while the keys arrive).
    const QDateTime typedFrom = programNow();
    program.click(program.mainWindow(), 176 + 30, 16 + 10); // 间隔时间
    program.key(program.mainWindow(), QStringLiteral("ctrl+a"));
    program.type(program.mainWindow(), QStringLiteral("4"));
    QString due;
    const auto shownFourMinutesOn = [&] {
        for (QDateTime at = typedFrom.addSecs(4 * 60); at <= programNow().addSecs(4 * 60 + 60); at = at.addSecs(60)) {
            const QString minute = at.toString(QStringLiteral("HH:mm"));
            if (program.errorOutput().contains(
                    QStringLiteral("status: Kestrova排名 | 尚未刷新 | 下次刷新 ") + minute)) {
                due = minute;
                return true;
            }
        }
        return false;
    };
    KTRY_VERIFY(shownFourMinutesOn(), 15000);
    const QString shown = QStringLiteral("下次刷新 ") + due;
    // The system cannot tell it when this clock moves: it compares the clocks itself, every
    // 5 s (the last word on it stands).
    const QLatin1String comparedEvery("the clocks are compared every ");
    const QString said = program.errorOutput();
    QVERIFY2(said.mid(said.lastIndexOf(comparedEvery) + comparedEvery.size()).startsWith(QLatin1String("5 s"))
            && !said.contains(QLatin1String("the system tells of clock changes")),
        qPrintable(said.right(2000)));
    // The due time to the second, as the schedule armed it.
    const QString armed = QStringLiteral("next scheduled tick at ");
    const QString log = program.errorOutput();
    const QDateTime dueAt = QDateTime::fromString(
        log.mid(log.lastIndexOf(armed) + armed.size(), 19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY2(dueAt.isValid() && dueAt.toString(QStringLiteral("HH:mm")) == due, qPrintable(log.right(800)));

    // A two-minute sleep that logind tells of.
    say("sleep");
    setOffset(offset + 120);
    TestSupport::wait(1200); // the offset file is reread every second
    say("wake");
    // A sleep nobody tells of, up to ten seconds before the tick: the program sees the jump.
    TestSupport::wait(1000);
    const qsizetype before = program.errorOutput().size();
    setOffset(offset + programNow().secsTo(dueAt) - 10);
    TestSupport::waitUntil(
        [&] { return program.errorOutput().mid(before).contains(QLatin1String("the wall clock jumped")); }, 15000);
    QVERIFY2(program.errorOutput().mid(before).contains(QLatin1String("the wall clock jumped")),
        qPrintable(program.errorOutput().right(1500)));
    QVERIFY(!program.errorOutput().contains(QLatin1String("opened: scheduled")));
    // The status still shows the same time, and the tick comes at it. (faketime may hand one
    // read of the clock the system's own time as it takes up a new offset: the program then
    // sees that jump and the one back at its next look, a clock check later.)
    const auto lastStatus
        = [&] { return program.errorOutput().mid(program.errorOutput().lastIndexOf(QLatin1String("status: "))); };
    TestSupport::waitUntil(
        [&] { return lastStatus().contains(shown); }, RefreshSchedule::Timing {}.clockCheckMs + 2000);
    QVERIFY2(lastStatus().contains(shown), qPrintable(program.errorOutput().right(600)));
    KTRY_VERIFY(program.errorOutput().contains(QLatin1String("opened: scheduled")), 20000);
    // The bound the design gives: a jump nobody announces is seen within one clock check
    // (5 s in the program), and the tick is then armed for its wall-clock time; plus the
    // second for which faketime keeps its offset.
    const qint64 late = dueAt.msecsTo(programNow());
    constexpr qint64 boundMs = RefreshSchedule::Timing {}.clockCheckMs + 1000;
    QVERIFY2(qAbs(late) <= boundMs,
        qPrintable(QStringLiteral("the tick came %1 ms after %2").arg(late).arg(dueAt.toString(Qt::ISODate))));
    TestSupport::wait(2000);
    QCOMPARE(program.errorOutput().count(QLatin1String("opened: ")), 1);
    program.terminate();
    QCOMPARE(program.waitForExit(10000), 0);
}

void TestSleep::refreshesComeBackWhenTheNetworkServiceLeaves()
{
    // NetworkManager says "disconnected", then goes away (stopped, or crashed): nobody
    // says so any more, and the ticks refresh as usual again.
    TTimer *timer = m_main.control<TTimer>("Timer1");
    network(20);
    timer->setInterval(1000);
    KTRY_COMPARE(m_main.program().status().lastOutcome(), RunOutcome::Offline, 5000);
    QVERIFY(m_main.opened.isEmpty());
    timer->setInterval(60000);
    TestSupport::stopProcess(m_networkManager);
    // The catch-up for the offline ticks, a settling time after the service left.
    KTRY_COMPARE(refreshes(), 1, 10000);
    m_main.runs().setTiming({ 100, 5000 });
    timer->setInterval(1500);
    KTRY_VERIFY(refreshes() >= 2, 15000);
    QCOMPARE(m_main.program().status().lastOutcome(), RunOutcome::Refreshed);
}

int main(int argc, char *argv[])
{
    TestSupport::prepareEnvironment();
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", busAddress().toLocal8Bit());
    Application app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    return TestSupport::runTests<TestSleep>(argc, argv);
}

#include "tst_sleep.moc"
