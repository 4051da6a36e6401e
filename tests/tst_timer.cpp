// The timer the windows use: a new interval or enabled state restarts the count, the same
// value changes nothing, 0 keeps it from firing.

#include "Clock.h"
#include "TTimer.h"
#include "TestClock.h"
#include "TestSupport.h"

#include <QSignalSpy>

class TestTimer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sameValueKeepsTheCount();
    void newValueRestartsTheCount();
    void zeroAndNegativeStop();
    void enabledState();
    void aMovedClockTicksInOrder();
};

void TestTimer::sameValueKeepsTheCount()
{
    TTimer timer(600, true);
    QSignalSpy ticks(&timer, &TTimer::OnTimer);
    TestSupport::wait(400);
    timer.setInterval(600);
    timer.setEnabled(true);
    // After 400 of 600 ms about 200 remain; a restarted count would show nearly 600.
    QVERIFY(timer.remainingTime() <= 250);
    KTRY_COMPARE(ticks.size(), 1, 400);
}

void TestTimer::newValueRestartsTheCount()
{
    TTimer timer(600, true);
    QSignalSpy ticks(&timer, &TTimer::OnTimer);
    TestSupport::wait(400);
    timer.setInterval(700);
    QVERIFY(timer.remainingTime() > 600);
    // This wait ends about 800 ms after the start, past the old 600 but before the restarted
    // count's end near 1100.
    TestSupport::wait(400);
    QCOMPARE(ticks.size(), 0); // the old period would have ticked by now
    KTRY_COMPARE(ticks.size(), 1, 500);
    QCOMPARE(timer.Interval(), 700);
}

void TestTimer::zeroAndNegativeStop()
{
    TTimer timer(100, true);
    QSignalSpy ticks(&timer, &TTimer::OnTimer);
    timer.setInterval(0);
    QVERIFY(!timer.isCounting());
    // Interval 0 stops the count but leaves Enabled true, so setting 100 below resumes ticking
    // without setEnabled.
    QVERIFY(timer.Enabled());
    TestSupport::wait(250);
    QCOMPARE(ticks.size(), 0);

    timer.setInterval(-5);
    QCOMPARE(timer.Interval(), 0);
    QVERIFY(!timer.isCounting());

    timer.setInterval(100);
    KTRY_VERIFY(ticks.size() >= 1, 500);
}

void TestTimer::enabledState()
{
    TTimer timer(150, false);
    QSignalSpy ticks(&timer, &TTimer::OnTimer);
    // Two full periods of 150 ms, enough to expose a disabled timer that still counts.
    TestSupport::wait(300);
    QCOMPARE(ticks.size(), 0);
    timer.setEnabled(true);
    KTRY_COMPARE(ticks.size(), 1, 400);
    timer.setEnabled(false);
    TestSupport::wait(300);
    QCOMPARE(ticks.size(), 1);
}

void TestTimer::aMovedClockTicksInOrder()
{
    // Moved on by a test, the clock gives each timer the ticks it passes, in the order
    // they fall due and with the clock at each one's moment; a single shot ticks once. The
    // clock stands still but as the test moves it.
    TestClock::freeze();
    const qint64 start = Clock::steadyMs();
    QStringList ticks;
    const auto note = [&](const char *name) {
        return [&ticks, &start, name] { ticks << QStringLiteral("%1@%2").arg(name).arg(Clock::steadyMs() - start); };
    };
    TTimer every300(300, true);
    TTimer every500(500, true);
    TTimer once(400, true);
    once.setSingleShot(true);
    connect(&every300, &TTimer::OnTimer, this, note("a"));
    connect(&every500, &TTimer::OnTimer, this, note("b"));
    connect(&once, &TTimer::OnTimer, this, note("once"));
    bool shotGone = false;
    {
        QObject context;
        TTimer::singleShot(700, &context, [&] { ticks << QStringLiteral("gone"); });
        connect(&context, &QObject::destroyed, this, [&] { shotGone = true; });
    }
    TTimer::singleShot(650, this, note("shot"));
    TestClock::advance(1000);
    const int left = every300.remainingTime();
    TestClock::restore();
    QVERIFY(shotGone);
    // Each tick at its moment.
    QStringList expected { "a@300", "once@400", "b@500", "a@600", "shot@650", "a@900", "b@1000" };
    QVERIFY2(ticks.size() == expected.size(), qPrintable(ticks.join(QLatin1Char(' '))));
    for (int i = 0; i < ticks.size(); ++i) {
        QCOMPARE(ticks[i].section(QLatin1Char('@'), 0, 0), expected[i].section(QLatin1Char('@'), 0, 0));
        const int at = ticks[i].section(QLatin1Char('@'), 1).toInt();
        const int due = expected[i].section(QLatin1Char('@'), 1).toInt();
        QVERIFY2(at == due, qPrintable(ticks.join(QLatin1Char(' '))));
    }
    QVERIFY(!once.Enabled());
    QCOMPARE(left, 200);
}

KESTROVA_TEST_MAIN(TestTimer)
#include "tst_timer.moc"
