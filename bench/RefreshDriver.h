#pragma once

#include "RefreshRuns.h"
#include "StandInSite.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include <memory>

class TFMain;
class TFweb;

// Drives refresh runs in the real windows against the stand-in site, for the benchmark and
// the soak run.
class RefreshDriver : public QObject {
    Q_OBJECT
public:
    RefreshDriver();
    ~RefreshDriver() override;

    bool start();
    StandInSite &site() { return m_site; }
    TFMain *mainWindow() const { return m_main.get(); }
    RefreshRuns &runs() { return m_runs; }

    // Opens one refresh window, as the manual button does.
    TFweb *openWindow();
    int openWindows() const;
    // Waits until every refresh window has gone.
    bool waitAllClosed(int timeoutMs);
    void forgetLogin();
    // Milliseconds from opening a window until the site records its refresh call; -1 if
    // none came.
    qint64 timedRefresh(int timeoutMs = 15000);

    // The longest the event loop went without serving a 50 ms tick, since the last reset.
    qint64 longestStallMs() const { return m_longestStall; }
    void resetStall() { m_longestStall = 0; }
    // The heartbeat costs wake-ups of its own: off while idle CPU is measured.
    void setHeartbeat(bool on);

private:
    StandInSite m_site;
    RefreshRuns m_runs;
    std::unique_ptr<TFMain> m_main;
    QList<QPointer<TFweb>> m_windows;
    QElapsedTimer m_heartbeat;
    QTimer *m_beat = nullptr;
    qint64 m_longestStall = 0;
};

// Median and spread of a list of figures.
QString describe(QList<double> values, const QString &unit, int decimals = 3);
