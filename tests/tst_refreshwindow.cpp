// The refresh window's lifetime: it frees itself at its watchdog whatever happens, stops
// its timers when closed by hand, and never takes the keyboard from the user; the end of
// the last window is told; a page is kept ready for the next window while the main window
// shows.

#include "AppIcon.h"
#include "Clock.h"
#include "MainWindowFixture.h"
#include "ReadyPage.h"
#include "StandInSite.h"
#include "TTimer.h"
#include "TWebBrowser.h"
#include "TestClock.h"
#include "TestSupport.h"
#include "Uweb.h"
#include "uvlok.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>

#include <memory>

using Site = StandInSite;

class TestRefreshWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void designPlacement();
    void watchdogClosesARunWhosePageNeverArrives();
    void eachWindowKeepsItsOwnWatchdog();
    void closedByHandFiresNoTimer();
    void doesNotTakeTheKeyboard();
    void theLastWindowsEndIsTold();
    void aPageIsKeptReadyWhileTheMainWindowShows();

private:
    TFweb *openRefreshWindow();
    // The site takes the start page's connection and never answers, until the guard goes.
    auto startPageNeverAnswers()
    {
        m_site.route(Site::Hr, QStringLiteral("/"), [](const Site::Request &) {
            Site::Response silent;
            silent.neverAnswer = true;
            return silent;
        });
        return qScopeGuard(
            [this] { m_site.page(Site::Hr, QStringLiteral("/"), QStringLiteral("<html><body>hr</body></html>")); });
    }

    Site m_site;
    MainWindowFixture m_main;
};

void TestRefreshWindow::initTestCase()
{
    QVERIFY(m_site.start());
    m_site.page(Site::Hr, QStringLiteral("/"), QStringLiteral("<html><body>hr</body></html>"));
}

void TestRefreshWindow::init()
{
    m_site.clearRecords();
    QVERIFY(m_main.open(m_site.config()));
}

void TestRefreshWindow::cleanup()
{
    m_main.close();
}

TFweb *TestRefreshWindow::openRefreshWindow()
{
    QTest::mouseClick(m_main.control<QPushButton>("Button1"), Qt::LeftButton);
    return m_main.opened.isEmpty() ? nullptr : m_main.opened.last().data();
}

void TestRefreshWindow::designPlacement()
{
    TFweb *w = openRefreshWindow();
    QVERIFY(w);
    const QSize shownAs = w->size();
    QCOMPARE(w->windowTitle(), QString());
    QVERIFY(!w->isPlacedOffScreen());
    // Once the window manager has framed it, the frame has the design geometry.
    KTRY_VERIFY(w->frameGeometry().size() != w->size(), 3000);
    KTRY_COMPARE(w->frameGeometry(), QRect(345, 171, 468, 404), 3000);
    // Sized for that frame from the start (the main window's was seen before): not resized,
    // and its page laid out again, once it is framed.
    QCOMPARE(w->size(), shownAs);
    QCOMPARE(w->WebBrowser1->geometry(), w->rect());
    QCOMPARE(w->Timer1->Interval(), 10000);
    QVERIFY(!w->Timer1->Enabled());
    QCOMPARE(w->Timer2->Interval(), 60000);
    QVERIFY(w->Timer2->isCounting());
    // The program's icon, as the window manager sees it.
    QVERIFY(!w->windowIcon().isNull());
    QCOMPARE(w->windowIcon().pixmap(32).toImage(), AppIcon::application().pixmap(32).toImage());
    KTRY_VERIFY(TestSupport::runTool(QStringLiteral("xprop"),
                    { QStringLiteral("-id"), QString::number(w->winId()), QStringLiteral("_NET_WM_ICON") })
                    .contains(QLatin1String("_NET_WM_ICON(CARDINAL)")),
        3000);
}

void TestRefreshWindow::watchdogClosesARunWhosePageNeverArrives()
{
    // A site that takes the connection and never answers. (A refused connection is an
    // error page, which closes the window at once.)
    const auto restore = startPageNeverAnswers();
    // The watchdog's minute is pinned by designPlacement; here it is shortened.
    const int watchdogMs = 3000;
    m_main.runs().setTiming({ 1000, watchdogMs });

    // The clock starts before the window exists: the window must not be gone before it
    // shows the watchdog's time, however long a loaded machine takes to make the window.
    QElapsedTimer clock;
    clock.start();
    QPointer<TFweb> w = openRefreshWindow();
    QVERIFY(w);
    bool byWatchdog = false;
    bool scriptTimer = false;
    connect(w->Timer2, &TTimer::OnTimer, this, [&] { byWatchdog = true; });
    connect(w->Timer1, &TTimer::OnTimer, this, [&] { scriptTimer = true; });
    KTRY_VERIFY(!w, watchdogMs + 10000);
    QVERIFY2(clock.elapsed() >= watchdogMs - 10, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(byWatchdog);
    QVERIFY(!scriptTimer);
    QCOMPARE(TestSupport::countWindows("TFweb"), 0);
}

void TestRefreshWindow::eachWindowKeepsItsOwnWatchdog()
{
    // Pages that never come: nothing but the watchdogs ends the runs, each a minute after
    // its own window opened (the clock moved, not waited).
    const auto restore = startPageNeverAnswers();
    m_main.runs().setTiming({ 10000, 60000 });
    const qint64 start = Clock::steadyMs();
    qint64 firstClosed = -1;
    qint64 secondClosed = -1;
    QPointer<TFweb> first = openRefreshWindow();
    QVERIFY(first);
    connect(first->Timer2, &TTimer::OnTimer, this, [&] { firstClosed = Clock::steadyMs() - start; });
    TestClock::advance(30000);
    const qint64 secondOpening = Clock::steadyMs() - start;
    QPointer<TFweb> second = openRefreshWindow();
    QVERIFY(first && second);
    const qint64 secondOpened = Clock::steadyMs() - start;
    connect(second->Timer2, &TTimer::OnTimer, this, [&] { secondClosed = Clock::steadyMs() - start; });

    TestClock::advance(29000);
    TestSupport::wait(100);
    QVERIFY(first && second);
    TestClock::advance(2000);
    KTRY_VERIFY(!first, 5000);
    QVERIFY(second);
    TestClock::advance(secondOpened + 60000 - (Clock::steadyMs() - start) + 500);
    KTRY_VERIFY(!second, 5000);
    // Each at its own minute, to the moment its window opened (the real time the test takes
    // runs on beside the moved clock: a tick may come a few milliseconds past its moment).
    constexpr int RealSlackMs = 250;
    QVERIFY2(firstClosed >= 60000 && firstClosed <= 60000 + (secondOpening - 30000) + RealSlackMs,
        qPrintable(QString::number(firstClosed)));
    QVERIFY2(secondClosed >= secondOpening + 60000 && secondClosed <= secondOpened + 60000 + RealSlackMs,
        qPrintable(QString::number(secondClosed - secondOpening)));
}

void TestRefreshWindow::closedByHandFiresNoTimer()
{
    m_main.runs().setTiming({ 300, 600 });
    QPointer<TFweb> w = openRefreshWindow();
    QVERIFY(w);
    int ticks = 0;
    connect(w->Timer1, &TTimer::OnTimer, this, [&] { ++ticks; });
    connect(w->Timer2, &TTimer::OnTimer, this, [&] { ++ticks; });
    w->Timer1->setEnabled(true);
    w->close();
    QVERIFY(!w || (!w->Timer1->isCounting() && !w->Timer2->isCounting()));
    KTRY_VERIFY(!w, 2000);
    TestSupport::wait(1000);
    QCOMPARE(ticks, 0);
    QVERIFY(m_main->isVisible()); // and the program goes on
}

void TestRefreshWindow::doesNotTakeTheKeyboard()
{
    // A watchdog that outlasts the typing, however slowly a loaded machine types (the
    // runs' timing carries over from the test before).
    m_main.runs().setTiming({ 1000, 60000 });
    m_main->activateWindow();
    KTRY_VERIFY(m_main->isActiveWindow(), 3000);
    QPointer<TFweb> w = openRefreshWindow();
    QVERIFY(w);
    // The user goes on typing in the main window while the refresh window opens.
    m_main.control<QLineEdit>("eUser")->setFocus();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    KTRY_COMPARE(m_site.requestsTo(Site::Hr, QStringLiteral("/")).size(), 1, 10000);
    TestSupport::wait(300);
    // Real keystrokes, as the user types them, go where the user was typing.
    TestSupport::runTool(QStringLiteral("xdotool"),
        { QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"), QStringLiteral("abc") });
    KTRY_COMPARE(m_main.control<QLineEdit>("eUser")->text(), QStringLiteral("abc"), 3000);
    QVERIFY(m_main->isActiveWindow());
    QVERIFY(w && !w->isActiveWindow());
}

void TestRefreshWindow::theLastWindowsEndIsTold()
{
    m_main.runs().setTiming({ 300, 60000 });
    QSignalSpy allEnded(&m_main.runs(), &RefreshRuns::allEnded);
    QPointer<TFweb> only = openRefreshWindow();
    QVERIFY(only);
    only->close();
    KTRY_COMPARE(allEnded.count(), 1, 5000);

    QPointer<TFweb> first = openRefreshWindow();
    QPointer<TFweb> second = openRefreshWindow();
    QVERIFY(first && second && first != second);
    first->close();
    KTRY_VERIFY(!first, 5000);
    TestSupport::wait(100); // anything queued behind its end
    QCOMPARE(allEnded.count(), 1); // one is still open
    second->close();
    KTRY_COMPARE(allEnded.count(), 2, 5000);
}

void TestRefreshWindow::aPageIsKeptReadyWhileTheMainWindowShows()
{
    ReadyPage &ready = m_main.runs().readyPage();
    ready.setDelay(100);
    // The stand-in's page runs no refresh: each window ends at its watchdog.
    m_main.runs().setTiming({ 300, 1500 });
    QVERIFY(m_main->isVisible());
    KTRY_VERIFY(ready.isReady(), 10000);

    // The next window takes it: its page has a renderer before it loads anything, and it
    // still loads the site.
    const qsizetype asked = m_site.requestsTo(Site::Hr, QStringLiteral("/")).size();
    QPointer<TFweb> w = openRefreshWindow();
    QVERIFY(w);
    QVERIFY(w->WebBrowser1->page()->renderProcessPid() > 0);
    QVERIFY(!ready.isReady());
    KTRY_COMPARE(m_site.requestsTo(Site::Hr, QStringLiteral("/")).size(), asked + 1, 10000);
    KTRY_VERIFY(!w, 10000);
    // Made again once the runs are over.
    KTRY_VERIFY(ready.isReady(), 10000);

    // In the tray none is kept, and a window makes its own page.
    m_main->hide();
    QVERIFY(!ready.isWanted());
    QVERIFY(!ready.isReady());
    QPointer<TFweb> inTray = openRefreshWindow();
    QVERIFY(inTray);
    QCOMPARE(inTray->WebBrowser1->page()->renderProcessPid(), 0);
    KTRY_COMPARE(m_site.requestsTo(Site::Hr, QStringLiteral("/")).size(), asked + 2, 10000);
    KTRY_VERIFY(!inTray, 10000);
    TestSupport::wait(300); // longer than the delay: nothing is made while in the tray
    QVERIFY(!ready.isReady());

    // Back on the screen, one is kept again.
    m_main->show();
    KTRY_VERIFY(ready.isReady(), 10000);
}

KESTROVA_TEST_MAIN(TestRefreshWindow)
#include "tst_refreshwindow.moc"
