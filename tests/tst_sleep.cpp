// After sleep: a scheduled refresh that fell due while the machine slept runs once, a
// settling time after it wakes, inside the daily window only; the interval then counts
// anew. A private bus plays the system bus, and a stand-in of logind on it says when the
// machine goes to sleep and wakes; the stand-in site counts the refreshes.
//
// This test process has a system bus address of its own.

#include "MainWindowFixture.h"
#include "RefreshSchedule.h"
#include "StandInSite.h"
#include "TTimer.h"
#include "TestSupport.h"
#include "TimeOfDay.h"
#include "uvlok.h"

#include <QLineEdit>
#include <QProcess>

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

private:
    void say(const char *word);
    int refreshes() const { return int(m_site.refreshes().size()); }

    QProcess m_bus;
    QProcess m_logind;
    Site m_site;
    MainWindowFixture m_main;
};

void TestSleep::initTestCase()
{
    m_bus.start(QStringLiteral("dbus-daemon"),
        { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--address=") + busAddress() });
    QVERIFY(m_bus.waitForStarted(5000));
    KTRY_VERIFY(QFile::exists(busAddress().section(QLatin1Char('='), 1)), 5000);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), busAddress());
    m_logind.setProcessEnvironment(env);
    m_logind.start(QStringLiteral(KESTROVA_LOGIND_STANDIN), {});
    QVERIFY(m_logind.waitForStarted(5000));
    QVERIFY2(TestSupport::waitForOutput(m_logind, "ready", 10000), m_logind.readAllStandardError().constData());
    QVERIFY(m_site.start());
    m_site.installRecruitmentSite(QStringLiteral("member01"), QStringLiteral("pass-word"));
}

void TestSleep::cleanupTestCase()
{
    m_main.close();
    TestSupport::stopProcess(m_logind);
    TestSupport::stopProcess(m_bus);
}

void TestSleep::init()
{
    TestClock::setTimeOfDay(QTime(12, 0, 0)); // inside 08:30–17:30
    QVERIFY(m_main.open(m_site.config()));
    m_main.control<QLineEdit>("eUser")->setText(QStringLiteral("member01"));
    m_main.control<QLineEdit>("ePassword")->setText(QStringLiteral("pass-word"));
    m_main->setRefreshTiming(300, 5000);
    m_main->schedule().setTiming({ .settleMs = 300, .clockCheckMs = 5000, .jumpToleranceMs = 2000 });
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

void TestSleep::aTickMissedInSleepRunsOnceAfterWaking()
{
    say("sleep");
    TestClock::jump(3 * 3600 * 1000LL); // three hours asleep, by the wall clock
    say("wake");
    KTRY_COMPARE(refreshes(), 1, 10000);
    TestSupport::wait(1500);
    QCOMPARE(refreshes(), 1); // one, not one per missed tick
    QCOMPARE(m_main.opened.size(), 1);
    // The interval counts anew from the catch-up.
    QVERIFY(m_main.control<TTimer>("Timer1")->remainingTime() > 55000);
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

int main(int argc, char *argv[])
{
    TestSupport::prepareEnvironment();
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", busAddress().toLocal8Bit());
    Application app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    return TestSupport::runTests<TestSleep>(argc, argv);
}

#include "tst_sleep.moc"
