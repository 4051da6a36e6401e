// The timer the windows use: a new interval or enabled state restarts the count, the same
// value changes nothing, 0 keeps it from firing.

#include "TTimer.h"
#include "TestSupport.h"

#include <QSignalSpy>

// Runs a real TTimer against the wall clock and counts its OnTimer signals with a spy. Each test
// builds its own timer, so none depends on another's order or state.
class TestTimer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sameValueKeepsTheCount();
    void newValueRestartsTheCount();
    void zeroAndNegativeStop();
    void enabledState();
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

KESTROVA_TEST_MAIN(TestTimer)
#include "tst_timer.moc"
