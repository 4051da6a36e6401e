#include "RefreshDriver.h"

#include "RefreshRuns.h"
#include "TPanel.h"
#include "TestSupport.h"
#include "Uweb.h"
#include "uvlok.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>

#include <algorithm>

RefreshDriver::RefreshDriver()
{
    m_beat = new QTimer(this);
    // restart() returns the time since the last tick, so the figure includes the timer's own
    // interval: a free loop shows about 50 ms, not 0.
    connect(
        m_beat, &QTimer::timeout, this, [this] { m_longestStall = std::max(m_longestStall, m_heartbeat.restart()); });
}

void RefreshDriver::setHeartbeat(bool on)
{
    if (on) {
        // Started afresh, so the time spent switched off is not taken for a stall.
        m_heartbeat.start();
        m_beat->start(50);
    } else {
        m_beat->stop();
    }
}

RefreshDriver::~RefreshDriver()
{
    m_main.close();
    if (m_siteThread) {
        // The site comes home before its thread ends, so that it and its sockets go here.
        QThread *home = thread();
        // An object can only be moved away by the thread it lives on, so the move is run there.
        // The blocking call returns once it is done, and only then may the thread's loop be told
        // to quit.
        QMetaObject::invokeMethod(
            &m_site, [this, home] { m_site.moveToThread(home); }, Qt::BlockingQueuedConnection);
        m_siteThread->quit();
        // A QThread must not be destroyed while it is still running.
        m_siteThread->wait();
    }
}

bool RefreshDriver::start(SitePlace place)
{
    // Every route is in place before the site serves.
    m_site.installRecruitmentSite(User, Password);
    // The picture's request is the sign that the pane page has loaded, which the end of this
    // method waits for.
    m_site.page(StandInSite::Publisher, QStringLiteral("/htm.htm"),
        QStringLiteral("<html><body><p>information</p><img src=\"/pane-done.gif\"></body></html>"));
    bool listening = false;
    if (place == SitePlace::OwnThread) {
        m_siteThread = std::make_unique<QThread>();
        m_siteThread->setObjectName(QStringLiteral("stand-in site"));
        m_site.moveToThread(m_siteThread.get());
        m_siteThread->start();
        // Run on the site's own thread, so that what it opens belongs there. Blocking makes the
        // result ready, and keeps the local it is written to alive.
        QMetaObject::invokeMethod(&m_site, &StandInSite::start, Qt::BlockingQueuedConnection, &listening);
    } else {
        listening = m_site.start();
    }
    if (!listening)
        return false;
    if (!m_main.open(m_site.config()))
        return false;
    m_main.control<QLineEdit>("eUser")->setText(User);
    m_main.control<QLineEdit>("ePassword")->setText(Password);
    // Also keeps the first pane's loading out of whatever is measured next; false if the picture
    // is not asked for in 15 s.
    return TestSupport::waitUntil(
        [&] { return !m_site.requestsTo(StandInSite::Publisher, QStringLiteral("/pane-done.gif")).isEmpty(); }, 15000);
}

TFweb *RefreshDriver::recordOpening(const std::function<void()> &open)
{
    TFweb *opened = nullptr;
    // Catches only a window announced while open() runs; otherwise the result is null. The lambda
    // writes to a local, so the connection must end before this returns.
    auto conn = connect(&m_main.program(), &Refresher::refreshWindowOpened, this, [&opened](TFweb *w) { opened = w; });
    open();
    disconnect(conn);
    // Over thousands of runs, only the windows still open are kept.
    m_main.opened.removeAll(nullptr);
    return opened;
}

TFweb *RefreshDriver::openWindow()
{
    return recordOpening([this] { QTest::mouseClick(m_main.control<QPushButton>("Button1"), Qt::LeftButton); });
}

TFweb *RefreshDriver::openScheduledWindow()
{
    // Free space of the settings row, away from every control.
    return recordOpening(
        [this] { QTest::mouseClick(m_main.control<TPanel>("Panel1"), Qt::LeftButton, {}, QPoint(300, 30)); });
}

void RefreshDriver::setHidden(bool hidden)
{
    m_main.control<QCheckBox>("CheckBox1")->setChecked(hidden);
}

int RefreshDriver::openWindows() const
{
    // A window counts until its object is destroyed, even if it is already closed or hidden.
    return int(std::count_if(
        m_main.opened.cbegin(), m_main.opened.cend(), [](const QPointer<TFweb> &w) { return !w.isNull(); }));
}

bool RefreshDriver::waitAllClosed(int timeoutMs)
{
    // Woken by the runs' word that the last window has gone, never by a poll: the wait costs
    // the runs it measures nothing.
    if (openWindows() == 0)
        return true;
    QEventLoop loop;
    connect(&runs(), &RefreshRuns::allEnded, &loop, &QEventLoop::quit);
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return openWindows() == 0;
}

void RefreshDriver::forgetLogin()
{
    m_main.runs().profile()->cookieStore()->deleteAllCookies();
    // Cookies are deleted asynchronously; this gives the store time before the next run.
    TestSupport::wait(100);
}

bool RefreshDriver::waitForRefreshes(qsizetype count, int timeoutMs)
{
    // count is a total, not an increase: with 7 recorded so far, a caller waiting for one more
    // passes 8.
    if (m_site.refreshes().size() >= count)
        return true;
    QEventLoop loop;
    // With the loop as context, the lambda runs on this thread even when the site serves from
    // another.
    connect(&m_site, &StandInSite::refreshRecorded, &loop, [&] {
        if (m_site.refreshes().size() >= count)
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return m_site.refreshes().size() >= count;
}

qint64 RefreshDriver::timedRefresh(int timeoutMs)
{
    return timeToRefresh([this] { openWindow(); }, timeoutMs);
}

qint64 RefreshDriver::timeToRefresh(const std::function<void()> &start, int timeoutMs)
{
    // Timed on the site's clock, from the start to the refresh call's arrival, and waited
    // for on the site's word rather than by polling.
    QEventLoop loop;
    qint64 arrivedAt = -1;
    // Connected before start() is called, since a start that waits for its run lets the refresh
    // arrive during that call.
    connect(&m_site, &StandInSite::refreshRecorded, &loop, [&](const StandInSite::Refresh &r) {
        arrivedAt = r.atMs;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    // Started at 1200 and recorded at 1354, a run took 154 ms. The start is also kept so that
    // callers can pick out this run's requests from the site's records.
    const qint64 startedAt = m_lastStartMs = m_site.elapsedMs();
    start();
    // If the refresh came during start(), its quit() reached a loop not yet running and had no
    // effect; entering the loop now would wait for the timeout.
    if (arrivedAt < 0)
        loop.exec();
    return arrivedAt < 0 ? -1 : arrivedAt - startedAt;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    // For an even count this is the upper of the two middle values: 1, 2, 3, 4 gives 3.
    return values.at(values.size() / 2);
}

QString describe(QList<double> values, const QString &unit, int decimals)
{
    if (values.isEmpty())
        return QStringLiteral("no data");
    std::sort(values.begin(), values.end());
    // Picks the nearest actual value, without interpolating: of 10 values, 0.9 gives 8.6 and so
    // index 8, and 0.5 gives index 5, the same one median() takes.
    const auto at = [&](double q) {
        return values.at(std::min<qsizetype>(values.size() - 1, qsizetype(q * double(values.size() - 1) + 0.5)));
    };
    // Each arg() fills the lowest-numbered marker left, so the calls follow the numbers, not the
    // order in the text.
    return QStringLiteral("median %1 %5 (min %2, p90 %3, max %4, n=%6)")
        .arg(at(0.5), 0, 'f', decimals)
        .arg(values.first(), 0, 'f', decimals)
        .arg(at(0.9), 0, 'f', decimals)
        .arg(values.last(), 0, 'f', decimals)
        .arg(unit)
        .arg(values.size());
}
