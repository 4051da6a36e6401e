// Scheduled refreshes: the interval box drives the timer, the daily window decides, a click
// on the settings panel ticks at once, and hidden mode keeps the window out of sight while
// it does its whole work.

#include "MainWindowFixture.h"
#include "StandInSite.h"
#include "TPanel.h"
#include "TTimer.h"
#include "TUpDown.h"
#include "TWebBrowser.h"
#include "TestSupport.h"
#include "Uweb.h"
#include "uvlok.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScreen>
#include <QTimeEdit>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <memory>

using Site = StandInSite;

class TestSchedule : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void intervalText_data();
    void intervalText();
    void intervalRestartsOnlyOnChange();
    void dailyWindow_data();
    void dailyWindow();
    void panelClick();
    void hiddenModeWorksOutOfSight();
    void leftAloneItRefreshesEveryMinute();

private:
    void setNow(const QTime &t) { TestClock::setTimeOfDay(t); }

    Site m_site;
    MainWindowFixture m_main;
};

void TestSchedule::initTestCase()
{
    QVERIFY(m_site.start());
}

void TestSchedule::init()
{
    m_site.installRecruitmentSite(QStringLiteral("member01"), QStringLiteral("secret"));
    m_site.clearRecords();
    setNow(QTime(12, 0, 0));
    QVERIFY(m_main.open(m_site.config()));
    m_main.control<QLineEdit>("eUser")->setText(QStringLiteral("member01"));
    m_main.control<QLineEdit>("ePassword")->setText(QStringLiteral("secret"));
}

void TestSchedule::cleanup()
{
    m_main.close();
    TestClock::restore();
    m_main.runs().profile()->cookieStore()->deleteAllCookies();
}

void TestSchedule::intervalText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("interval");

    // The rules themselves are tested window-less (tst_rules); these rows check the wiring.
    QTest::newRow("decimal") << "15" << 900000;
    QTest::newRow("not a number leaves it") << "1.5" << 600000;
    QTest::newRow("zero stops") << "0" << 0;
}

void TestSchedule::intervalText()
{
    QFETCH(QString, text);
    QFETCH(int, interval);
    m_main.control<QLineEdit>("eTime")->setText(text);
    QCOMPARE(m_main.control<TTimer>("Timer1")->Interval(), interval);
    QCOMPARE(m_main.control<TTimer>("Timer1")->isCounting(), interval > 0);
}

void TestSchedule::intervalRestartsOnlyOnChange()
{
    TTimer *timer = m_main.control<TTimer>("Timer1");
    TestSupport::wait(300);
    QVERIFY(timer->remainingTime() <= 600000 - 250);

    // A new value restarts the count.
    m_main.control<QLineEdit>("eTime")->setText(QStringLiteral("15"));
    QVERIFY(timer->remainingTime() > 900000 - 100);
    TestSupport::wait(300);
    // The same value, written differently, does not.
    m_main.control<QLineEdit>("eTime")->setText(QStringLiteral(" 15"));
    QVERIFY(timer->remainingTime() <= 900000 - 250);

    // Typing digit by digit passes through each value.
    QList<int> seen;
    auto conn = connect(
        m_main.control<QLineEdit>("eTime"), &QLineEdit::textChanged, this, [&] { seen << timer->Interval(); });
    m_main.control<QLineEdit>("eTime")->clear();
    QTest::keyClicks(m_main.control<QLineEdit>("eTime"), QStringLiteral("25"));
    disconnect(conn);
    QCOMPARE(seen, (QList<int> { 900000, 120000, 1500000 })); // cleared: unchanged; "2"; "25"

    // The arrows step the text and the timer with it.
    m_main.control<TUpDown>("UpDown1")->stepBy(1);
    QCOMPARE(m_main.control<QLineEdit>("eTime")->text(), QStringLiteral("26"));
    QCOMPARE(timer->Interval(), 26 * 60000);

    // "0" stops the ticks until a number comes back.
    m_main.control<QLineEdit>("eTime")->setText(QStringLiteral("0"));
    QVERIFY(!timer->isCounting());
    m_main.control<QLineEdit>("eTime")->setText(QStringLiteral("1"));
    QVERIFY(timer->isCounting());
    QCOMPARE(timer->Interval(), 60000);
}

void TestSchedule::dailyWindow_data()
{
    QTest::addColumn<QTime>("start");
    QTest::addColumn<QTime>("end");
    QTest::addColumn<QTime>("now");
    QTest::addColumn<bool>("opens");

    // The rules themselves are tested window-less (tst_rules); these rows check the wiring.
    const QTime s(8, 30, 0), e(17, 30, 0);
    QTest::newRow("at the end") << s << e << QTime(17, 30, 0) << true;
    QTest::newRow("a second after the end") << s << e << QTime(17, 30, 1) << false;
    QTest::newRow("the pickers are read") << QTime(18, 0, 0) << QTime(19, 0, 0) << QTime(18, 30, 0) << true;
}

void TestSchedule::dailyWindow()
{
    QFETCH(QTime, start);
    QFETCH(QTime, end);
    QFETCH(QTime, now);
    QFETCH(bool, opens);
    m_main.control<QTimeEdit>("DateTimePicker1")->setTime(start);
    m_main.control<QTimeEdit>("DateTimePicker2")->setTime(end);
    setNow(now);
    Q_EMIT m_main.control<TTimer>("Timer1")->OnTimer();
    QCOMPARE(m_main.opened.size(), opens ? 1 : 0);
}

void TestSchedule::panelClick()
{
    // On the panel's free area: a tick at once.
    QTest::mouseClick(m_main.control<TPanel>("Panel1"), Qt::LeftButton, {}, QPoint(300, 30));
    QCOMPARE(m_main.opened.size(), 1);
    // On a child control, even one that passes its clicks on: not the panel's.
    QTest::mouseClick(m_main.control<QLabel>("Label3"), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(m_main.control<QLabel>("Label1"), Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(m_main.opened.size(), 1);
    // Outside the daily window: nothing.
    setNow(QTime(20, 0, 0));
    QTest::mouseClick(m_main.control<TPanel>("Panel1"), Qt::LeftButton, {}, QPoint(300, 30));
    QCOMPARE(m_main.opened.size(), 1);
}

void TestSchedule::hiddenModeWorksOutOfSight()
{
    // The site takes its time over the refresh's answer: the window stays while it waits.
    m_site.setRefreshAnswer(Site::RefreshAnswer::Slow);
    const auto restore = qScopeGuard([this] { m_site.setRefreshAnswer(Site::RefreshAnswer::Normal); });
    m_main.control<QCheckBox>("CheckBox1")->setChecked(true);
    m_main->activateWindow();
    KTRY_VERIFY(m_main->isActiveWindow(), 3000);
    Q_EMIT m_main.control<TTimer>("Timer1")->OnTimer();
    QCOMPARE(m_main.opened.size(), 1);
    TFweb *w = m_main.opened.first();
    QVERIFY(w->isPlacedOffScreen());

    // The whole job, unseen.
    KTRY_COMPARE(m_site.refreshes().size(), 1, 15000);
    QCOMPARE(m_site.logins().size(), 1);
    QVERIFY(w);

    // Nowhere on the screen: its own geometry, the X server's, and no taskbar entry.
    const QRect frame = w->frameGeometry();
    QCOMPARE(frame.x(), 345);
    QVERIFY2(frame.bottom() < 0,
        qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
    const QString info
        = TestSupport::runTool(QStringLiteral("xwininfo"), { QStringLiteral("-id"), QString::number(w->winId()) });
    QVERIFY2(info.contains(QLatin1String("Absolute upper-left Y:  -1000")), qPrintable(info));
    QVERIFY(info.contains(QLatin1String("IsViewable")));
    const QString clients = TestSupport::runTool(
        QStringLiteral("xprop"), { QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST") });
    QVERIFY(!clients.contains(QStringLiteral("0x%1").arg(w->winId(), 0, 16)));
    // It took nothing from the user.
    QVERIFY(m_main->isActiveWindow());

    // And its page runs as a visible one: no throttled timers, animation frames flowing
    // (on the member page, its refresh's answer awaited).
    KTRY_VERIFY(w
            && TestSupport::evaluate(w->WebBrowser1, QStringLiteral("document.readyState"), true).toString()
                == QLatin1String("complete"),
        5000);
    QCOMPARE(TestSupport::evaluate(w->WebBrowser1, QStringLiteral("document.visibilityState"), true).toString(),
        QStringLiteral("visible"));
    TestSupport::evaluate(w->WebBrowser1, QStringLiteral(R"(window.__frames = 0; window.__ticks = 0;
        (function f() { window.__frames++; requestAnimationFrame(f); })();
        setInterval(function () { window.__ticks++; }, 50); true)"),
        true);
    TestSupport::wait(1000);
    QVERIFY(TestSupport::evaluate(w->WebBrowser1, QStringLiteral("window.__frames"), true).toInt() >= 20);
    QVERIFY(TestSupport::evaluate(w->WebBrowser1, QStringLiteral("window.__ticks"), true).toInt() >= 12);
}

void TestSchedule::leftAloneItRefreshesEveryMinute()
{
    m_main.runs().setTiming({ 1000, 60000 });
    m_main.control<QLineEdit>("eTime")->setText(QStringLiteral("1"));
    QCOMPARE(m_main.control<TTimer>("Timer1")->Interval(), 60000);
    // The minute itself is pinned above; the wait is shortened through the timer.
    const int minuteMs = 2000;
    QElapsedTimer clock;
    clock.start();
    m_main.control<TTimer>("Timer1")->setInterval(minuteMs);
    TestSupport::wait(minuteMs - 300);
    QCOMPARE(m_main.opened.size(), 0); // no refresh at start, none before the interval is up
    KTRY_COMPARE(m_site.refreshes().size(), 1, 15000);
    QCOMPARE(m_main.opened.size(), 1);
    QVERIFY(clock.elapsed() >= minuteMs);
    QCOMPARE(m_site.refreshes().first().user, QStringLiteral("member01"));
}

KESTROVA_TEST_MAIN(TestSchedule)
#include "tst_schedule.moc"
