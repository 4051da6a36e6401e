// The scheduled refresh's rules, without windows: the interval timer as the main window
// has it, the schedule that owns its due times, and a clock the test moves. A sleep is
// the wall clock jumping ahead while the steady clock (the timers') does not. Time passes
// as the test moves the clock, the timers ticking as it reaches them; two rows let the
// real timers tick instead, on short spans.

#include "Clock.h"
#include "RefreshSchedule.h"
#include "TTimer.h"
#include "TestClock.h"
#include "WallClockWatch.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

namespace {
constexpr int IntervalMs = 1500;
constexpr int SettleMs = 200;
constexpr int SlackMs = 150;

QString letter(RunTrigger trigger)
{
    return trigger == RunTrigger::CatchUp ? QStringLiteral("C") : QStringLiteral("S");
}

// The system's word on the wall clock, given by the test.
class TestClockWatch : public WallClockWatch {
public:
    explicit TestClockWatch(bool announces)
        : m_announces(announces)
    {
    }
    bool announcesChanges() const override { return m_announces; }
    void tell() { Q_EMIT changed(); }

private:
    bool m_announces;
};
} // namespace

class TestRefreshSchedule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { TestClock::restore(); }
    void rules_data();
    void rules();
    void nextRefreshIsTheTick();
    void theSystemsWordOnTheClock_data();
    void theSystemsWordOnTheClock();
    void theSystemsWatch();
};

void TestRefreshSchedule::rules_data()
{
    QTest::addColumn<QTime>("start");
    // Steps, in order:
    //   wait MS       MS pass (the timer may tick)
    //   real MS       the event loop runs MS of real time (the real timer may tick)
    //   sleep MS      the machine sleeps MS (the wall clock jumps) and the system says it woke
    //   jump MS       the wall clock jumps MS (negative: back) and the schedule looks by itself
    //   unnoticed MS  the wall clock jumps MS and nobody says so
    //   interval MS   the settings row's interval changes to MS
    //   draws A,B,..  the spread's next draws (-1 to 1), in order
    //   spread P      the spread becomes P percent
    //   days LIST     the days that are on ("1-5"; today is the test clock's own day)
    //   pause MS      paused for MS from now (0: the pause ends)
    //   window A-B    the daily window becomes A to B (HH:MM:SS)
    //   next D HH:MM:SS   the next refresh shown is D days from today at that time
    //   offline, online, unknown   the network's reachability
    //   due MS        the next tick is due MS from now by the wall clock (within a slack)
    //   runs TEXT     the ticks so far: S scheduled, C catch-up, O offline (no window), "-" none
    QTest::addColumn<QStringList>("steps");

    const QTime noon(12, 0, 0);
    const auto steps = [](const char *text) { return QString::fromLatin1(text).split(QLatin1Char(';')); };
    QTest::newRow("an undisturbed tick") << noon << steps("due 1500;wait 1650;runs S;due 1350");
    QTest::newRow("an undisturbed tick, in real time") << noon << steps("due 1500;real 1650;runs S;due 1350");
    QTest::newRow("a sleep shorter than the time left: the tick at its wall time")
        << noon << steps("wait 250;sleep 500;due 750;wait 600;runs -;wait 300;runs S");
    QTest::newRow("a sleep shorter than the time left, in real time")
        << noon << steps("real 250;sleep 500;due 750;real 600;runs -;real 300;runs S");
    QTest::newRow("a sleep across the due time: one catch-up after settling, counted anew")
        << noon << steps("wait 250;sleep 60000;due 200;runs -;wait 350;runs C;due 1350;wait 600;runs C");
    QTest::newRow("a sleep across the end of the daily window: none")
        << QTime(17, 29, 58) << steps("sleep 60000;wait 400;runs -;wait 1500;runs -");
    QTest::newRow("wakes in a row before the catch-up: still one")
        << noon << steps("sleep 60000;wait 50;sleep 60000;wait 50;sleep 500;wait 400;runs C;wait 600;runs C");
    QTest::newRow("a wall-clock jump with no wake signal") << noon << steps("wait 250;jump 500;due 750");
    QTest::newRow("a jump across the due time seen only by the tick")
        << noon << steps("wait 250;unnoticed 60000;wait 1300;runs -;due 150;wait 350;runs C");
    QTest::newRow("a backward step: no early tick, and no more than an interval to wait")
        << noon << steps("wait 250;jump -500;due 1500;wait 1400;runs -;wait 250;runs S");
    QTest::newRow("a backward step seen only by the tick: it waits for its wall time")
        << noon << steps("wait 250;unnoticed -500;wait 1350;runs -;due 400;wait 600;runs S");
    QTest::newRow("offline at the tick, back inside the daily window: one catch-up")
        << noon << steps("offline;wait 1650;runs O;due 1350;online;due 200;wait 350;runs OC");
    QTest::newRow("online again with no tick missed: nothing extra")
        << noon << steps("offline;wait 250;online;due 1250;wait 500;runs -");
    QTest::newRow("offline across the end of the daily window: no catch-up outside it")
        << QTime(17, 29, 58) << steps("offline;wait 1650;runs O;wait 1500;runs O;online;wait 400;runs O");
    QTest::newRow("reachability unknown: ticks as usual") << noon << steps("unknown;wait 1650;runs S");
    // A clock corrected back after a resume (NTP, the RTC) delays no catch-up.
    QTest::newRow("a clock set back an hour while the catch-up waits")
        << noon << steps("wait 250;sleep 60000;due 200;jump -3600000;due 200;wait 350;runs C");
    QTest::newRow("a clock set back an hour while the catch-up waits, seen by the tick")
        << noon << steps("wait 250;sleep 60000;unnoticed -3600000;wait 350;runs -;wait 300;runs C");
    // A spread: each wait drawn anew, within the interval ± the spread.
    QTest::newRow("a spread: each wait drawn anew")
        << noon << steps("draws 1,-1,0;spread 50;due 2250;wait 2400;runs S;due 600;wait 750;runs SS;due 1350");
    QTest::newRow("a spread that ends: back to the interval")
        << noon << steps("draws -1;spread 50;due 750;spread 0;due 1500");
    QTest::newRow("a drawn tick past the window's end goes to tomorrow's start")
        << QTime(17, 29, 59) << steps("draws 1;spread 50;next 1 08:30:00;wait 2500;runs -");
    QTest::newRow("a sleep with a spread: one catch-up, then a drawn wait")
        << noon << steps("draws 0,1;spread 50;wait 250;sleep 60000;due 200;wait 350;runs C;due 2100");
    // Days that are off: no run, and the next refresh shown is on the next day that is on.
    QTest::newRow("today is off") << noon << steps("days today-off;wait 1650;runs -;next 1 08:30:00");
    QTest::newRow("today is off, with a spread")
        << noon << steps("draws 0.5;days today-off;spread 10;next 1 08:30:00;wait 1650;runs -");
    // Paused: ticks come, nothing runs and nothing is recorded; then as before.
    QTest::newRow("paused, then resumed")
        << noon << steps("pause 60000;offline;wait 1650;runs -;pause 0;online;wait 1500;runs S");
    QTest::newRow("a pause that runs out") << noon << steps("pause 2000;wait 1650;runs -;wait 1500;runs S");
    // A change of mind and back: the next tick is worked out again from the rules each time,
    // with a new draw, not left where the change before put it.
    QTest::newRow("days off and back, with a spread")
        << noon << steps("draws 0,0.5,0;spread 10;days today-off;next 1 08:30:00;days 1-7;due 1500;next 0 12:00:01");
    QTest::newRow("the window's end before now and back, with a spread")
        << noon
        << steps("draws 0,0.5,0;spread 10;window 08:30:00-11:00:00;next 1 08:30:00;"
                 "window 08:30:00-17:30:00;due 1500");
    QTest::newRow("a pause and back, with a spread")
        << noon << steps("draws 0,1,0;spread 50;due 1500;pause 60000;due 2250;pause 0;due 1500;wait 1650;runs S");
    QTest::newRow("days off and back, no spread") << noon << steps("days today-off;next 1 08:30:00;days 1-7;due 1500");
    // A new interval counts from now: the next tick is an ordinary one.
    QTest::newRow("an interval change while the catch-up waits")
        << noon << steps("wait 250;sleep 60000;interval 1400;due 1400;wait 1550;runs S");
}

void TestRefreshSchedule::rules()
{
    QFETCH(QTime, start);
    QFETCH(QStringList, steps);
    // Time stands still but as the steps move it, unless a step runs the real timers.
    if (!steps.filter(QRegularExpression(QStringLiteral("^real "))).isEmpty())
        TestClock::setTimeOfDay(start);
    else {
        TestClock::freeze();
        TestClock::setTimeOfDay(start);
    }
    TTimer timer(IntervalMs, true);
    RefreshSchedule schedule(timer);
    schedule.setTiming({ .settleMs = SettleMs, .clockCheckMs = 60000, .jumpToleranceMs = 100 });
    schedule.setDailyWindow(QTime(8, 30, 0), QTime(17, 30, 0));
    QList<double> draws;
    schedule.setDraw([&draws] { return draws.isEmpty() ? 0.0 : draws.takeFirst(); });
    QString runs;
    connect(&timer, &TTimer::OnTimer, &schedule, [&] {
        if (const std::optional<RunTrigger> trigger = schedule.ticked())
            runs += letter(*trigger);
    });
    connect(&schedule, &RefreshSchedule::skipped, this, [&](RunOutcome outcome) {
        QCOMPARE(outcome, RunOutcome::Offline);
        runs += QLatin1Char('O');
    });

    for (const QString &step : std::as_const(steps)) {
        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        const QString arg = step.section(QLatin1Char(' '), 1);
        const qint64 ms = arg.toLongLong();
        if (verb == QLatin1String("wait")) {
            TestClock::advance(ms);
            QCoreApplication::processEvents();
        } else if (verb == QLatin1String("real")) {
            QTest::qWait(int(ms));
        } else if (verb == QLatin1String("sleep")) {
            TestClock::jump(ms);
            schedule.wokeUp();
        } else if (verb == QLatin1String("jump")) {
            TestClock::jump(ms);
            schedule.checkClock();
        } else if (verb == QLatin1String("unnoticed")) {
            TestClock::jump(ms);
        } else if (verb == QLatin1String("interval")) {
            schedule.setInterval(int(ms));
        } else if (verb == QLatin1String("draws")) {
            for (const QString &d : arg.split(QLatin1Char(',')))
                draws.append(d.toDouble());
        } else if (verb == QLatin1String("spread")) {
            schedule.setSpread(int(ms));
        } else if (verb == QLatin1String("days")) {
            const int today = Clock::now().date().dayOfWeek();
            schedule.setDays(arg == QLatin1String("today-off") ? RefreshDays::everyDay().with(today, false)
                                                               : *RefreshDays::parse(arg));
        } else if (verb == QLatin1String("window")) {
            schedule.setDailyWindow(QTime::fromString(arg.section(QLatin1Char('-'), 0, 0), QStringLiteral("HH:mm:ss")),
                QTime::fromString(arg.section(QLatin1Char('-'), 1, 1), QStringLiteral("HH:mm:ss")));
        } else if (verb == QLatin1String("pause")) {
            schedule.pauseUntil(ms > 0 ? Clock::now().addMSecs(ms) : QDateTime());
        } else if (verb == QLatin1String("next")) {
            const std::optional<QDateTime> next = schedule.nextRefresh();
            QVERIFY2(next, qPrintable(step));
            const QString got = QStringLiteral("%1 %2")
                                    .arg(Clock::now().date().daysTo(next->date()))
                                    .arg(next->time().toString(QStringLiteral("HH:mm:ss")));
            QCOMPARE(got, arg);
        } else if (verb == QLatin1String("offline")) {
            schedule.setReachability(QNetworkInformation::Reachability::Disconnected);
        } else if (verb == QLatin1String("online")) {
            schedule.setReachability(QNetworkInformation::Reachability::Online);
        } else if (verb == QLatin1String("unknown")) {
            schedule.setReachability(QNetworkInformation::Reachability::Unknown);
        } else if (verb == QLatin1String("due")) {
            const qint64 left = Clock::now().msecsTo(timer.dueAt());
            QVERIFY2(qAbs(left - ms) <= SlackMs, qPrintable(QStringLiteral("%1: due in %2 ms").arg(step).arg(left)));
            // The steady timer agrees with the wall-clock due time.
            QVERIFY2(qAbs(timer.remainingTime() - left) <= 50,
                qPrintable(QStringLiteral("%1: the timer has %2 ms").arg(step).arg(timer.remainingTime())));
        } else if (verb == QLatin1String("runs")) {
            QCOMPARE(runs.isEmpty() ? QStringLiteral("-") : runs, arg);
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
        }
    }
}

void TestRefreshSchedule::nextRefreshIsTheTick()
{
    // The status shows the time the tick will come at, through sleeps, catch-ups and a
    // stopped timer.
    TestClock::setTimeOfDay(QTime(12, 0, 0));
    TTimer timer(10 * 60000, true);
    RefreshSchedule schedule(timer);
    schedule.setTiming({ .settleMs = 20000, .clockCheckMs = 60000, .jumpToleranceMs = 100 });
    schedule.setDailyWindow(QTime(8, 30, 0), QTime(17, 30, 0));
    QCOMPARE(schedule.nextRefresh(), timer.dueAt());

    TestClock::jump(4 * 60000); // a four-minute sleep: the tick stays at 12:10
    schedule.wokeUp();
    QCOMPARE(schedule.nextRefresh()->time().minute(), 10);
    QVERIFY(qAbs(timer.remainingTime() - 6 * 60000) < 1000);

    TestClock::jump(10 * 60000); // past it: the catch-up, 20 s after waking
    schedule.wokeUp();
    QVERIFY(schedule.catchUpPending());
    QVERIFY(qAbs(Clock::now().msecsTo(*schedule.nextRefresh()) - 20000) < 1000);

    TestClock::jump(6 * 3600 * 1000LL); // woken at 18:14, outside the daily window: tomorrow
    schedule.wokeUp();
    QCOMPARE(schedule.nextRefresh()->date(), Clock::now().date().addDays(1));

    timer.setInterval(0);
    QVERIFY(schedule.stopped());
    QCOMPARE(schedule.nextRefresh(), std::nullopt);
    schedule.wokeUp(); // nothing to realign
    QVERIFY(!timer.isCounting());
}

void TestRefreshSchedule::theSystemsWordOnTheClock_data()
{
    QTest::addColumn<bool>("announces");
    QTest::newRow("the system tells of every move: it alone realigns") << true;
    QTest::newRow("the system says nothing: the schedule looks by itself") << false;
}

void TestRefreshSchedule::theSystemsWordOnTheClock()
{
    QFETCH(bool, announces);
    TestClock::setTimeOfDay(QTime(12, 0, 0));
    constexpr int Interval = 60000;
    constexpr int CheckMs = 50;
    TTimer timer(Interval, true);
    RefreshSchedule schedule(timer);
    schedule.setTiming({ .settleMs = SettleMs, .clockCheckMs = CheckMs, .announcedCheckMs = 3600000 });
    schedule.setDailyWindow(QTime(8, 30, 0), QTime(17, 30, 0));
    auto watch = std::make_unique<TestClockWatch>(announces);
    TestClockWatch *said = watch.get();
    schedule.watchClock(std::move(watch));
    QElapsedTimer since;
    since.start();
    // How much sooner than counted the tick now comes: the jump, once it is realigned.
    const auto realigned = [&] { return Interval - since.elapsed() - timer.remainingTime(); };

    TestClock::jump(20000); // a sleep of 20 s that no wake signal told of
    if (announces) {
        // Many clock checks' worth of time: none of them looks.
        QTest::qWait(10 * CheckMs);
        QVERIFY2(qAbs(realigned()) < 1000, qPrintable(QString::number(realigned())));
        said->tell();
        QVERIFY2(qAbs(realigned() - 20000) < 1000, qPrintable(QString::number(realigned())));
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(qAbs(realigned() - 20000) < 1000, 5000);
    }
    // Whoever saw it, the tick stays at its wall-clock time.
    QVERIFY(qAbs(Clock::now().msecsTo(timer.dueAt()) - (Interval - 20000 - since.elapsed())) < 1000);
    QVERIFY(!schedule.catchUpPending());
}

void TestRefreshSchedule::theSystemsWatch()
{
    // The watch this system has tells of the clock's moves to a process that reads the
    // system's clock, as this one does.
    const std::unique_ptr<WallClockWatch> watch = WallClockWatch::create();
    QVERIFY(watch->announcesChanges());
}

QTEST_GUILESS_MAIN(TestRefreshSchedule)
#include "tst_refreshschedule.moc"
