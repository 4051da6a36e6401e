#pragma once

#include "MainWindowFixture.h"
#include "RefreshRuns.h"
#include "StandInSite.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

class TFMain;
class TFweb;

// Drives refresh runs in the real windows against the stand-in site, for the benchmark and
// the soak run: through the main window as the tests have it, by its controls, as a user
// or the schedule does.
class RefreshDriver : public QObject {
    Q_OBJECT
public:
    // The account the stand-in site knows.
    static inline const QString User = QStringLiteral("bench-user");
    static inline const QString Password = QStringLiteral("bench-password");

    // Where the stand-in site serves from. A real site answers from another machine; sharing
    // the main thread, the site's answers wait on whatever the program's main thread is doing
    // (the engine's browser side runs there too), and a run is timed slower than it is.
    enum class SitePlace { MainThread, OwnThread };

    RefreshDriver();
    ~RefreshDriver() override;

    bool start(SitePlace place = SitePlace::MainThread);
    StandInSite &site() { return m_site; }
    MainWindowFixture &main() { return m_main; }
    RefreshRuns &runs() { return m_main.runs(); }

    // Opens one refresh window, as the manual button does.
    TFweb *openWindow();
    // A scheduled tick at once, as a click on the settings row gives one (inside the daily
    // window): the window is hidden where 隐蔽 is checked.
    TFweb *openScheduledWindow();
    void setHidden(bool hidden);
    int openWindows() const;
    // Waits until every refresh window has gone.
    bool waitAllClosed(int timeoutMs);
    void forgetLogin();
    // Waits until the site has recorded at least count refresh calls in all.
    bool waitForRefreshes(qsizetype count, int timeoutMs);
    // Milliseconds from opening a window until the site records its refresh call; -1 if
    // none came.
    qint64 timedRefresh(int timeoutMs = 15000);
    // Milliseconds, on the site's clock, from calling `start` until the site records a
    // refresh call; -1 if none came. `start` may wait for the run itself (the peer's does).
    qint64 timeToRefresh(const std::function<void()> &start, int timeoutMs = 15000);
    // When the last timed run was started, on the site's clock.
    qint64 lastStartMs() const { return m_lastStartMs; }

    // The longest the event loop went without serving a 50 ms tick, since the last reset.
    qint64 longestStallMs() const { return m_longestStall; }
    void resetStall() { m_longestStall = 0; }
    // The heartbeat costs wake-ups of its own (twenty a second): off unless stalls are
    // measured, so that it is not counted in the runs' CPU.
    void setHeartbeat(bool on);

private:
    TFweb *recordOpening(const std::function<void()> &open);

    StandInSite m_site;
    std::unique_ptr<QThread> m_siteThread;
    MainWindowFixture m_main;
    QElapsedTimer m_heartbeat;
    QTimer *m_beat = nullptr;
    qint64 m_longestStall = 0;
    qint64 m_lastStartMs = 0;
};

// The median of a list of figures (of none: 0).
double median(QList<double> values);
// Median and spread of a list of figures.
QString describe(QList<double> values, const QString &unit, int decimals = 3);
