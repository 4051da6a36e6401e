#pragma once

#include "RefreshRuns.h"
#include "Refresher.h"
#include "SiteConfig.h"
#include "Uweb.h"
#include "uvlok.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

// The program as main() puts it together, on refresh runs that outlive it: its main window
// created and shown; the refresh windows it opens are recorded. Closing it ends its refresh
// windows, as the program does at exit; the runs (and their profile, with its cookies) stay
// until the fixture goes.
class MainWindowFixture {
public:
    MainWindowFixture() = default;
    ~MainWindowFixture();
    MainWindowFixture(const MainWindowFixture &) = delete;
    MainWindowFixture &operator=(const MainWindowFixture &) = delete;

    // False when the window did not come up on the screen. The schedule starts as at a
    // first start (what an earlier test function set is forgotten), unless restart() came
    // just before.
    bool open(const SiteConfig &sites, const Refresher::Timing &timing = {});
    void close();
    // As a restart of the program: the window and the runs (with their web profile) go,
    // and the next open() makes them anew on the same folders, from the schedule stored.
    void restart();

    // The main window.
    TFMain *get() const { return m_program ? &m_program->window() : nullptr; }
    // The program's parts.
    Refresher &program() const { return *m_program; }
    // A control of the window, found by its object name (as named in the window's design).
    template<typename T>
    T *control(const char *name) const
    {
        T *found = m_program ? get()->findChild<T *>(QLatin1String(name)) : nullptr;
        Q_ASSERT_X(found, "MainWindowFixture::control", name);
        return found;
    }
    RefreshRuns &runs();
    TFMain *operator->() const { return get(); }
    explicit operator bool() const { return bool(m_program); }

    QList<QPointer<TFweb>> opened;

    // One refresh run followed from the moment its window is made to the window's end.
    // Times are the program's clock's, which a test may move, counted from the opening.
    struct Run {
        QPointer<TFweb> window;
        qint64 openedAt = 0;
        qint64 closedAtMs = -1;
        QList<qint64> scriptRunsAtMs;
        QList<bool> scriptResults; // each run of the refresh script: whether it ran well
        RunOutcome outcome = RunOutcome::None; // as the run ended (None: not yet)
        qint64 elapsed() const;
        // What the window tells the run goes through this: a run that ends first (a test
        // that failed while its window was still open) hears nothing more.
        QObject listening;
    };
    // Follows the window `open` makes (by default a click on 手动); false where none came.
    bool follow(Run &run, const std::function<void()> &open = {});
    // Until the run's window has gone; false when it had not by `timeoutMs`.
    bool waitClosed(const Run &run, int timeoutMs) const;
    // One run, opened by `open` (a click on 手动 by default), to its end: its outcome, when its
    // window closed and how its scripts ran. A run that opens no window (the site's address
    // does not read, the network is away) is the one the history gets.
    struct RunResult {
        RunOutcome outcome = RunOutcome::None;
        qint64 closedAtMs = -1;
        QList<bool> scriptResults;
    };
    RunResult runOnce(const std::function<void()> &open = {}, int timeoutMs = 20000);

private:
    std::unique_ptr<RefreshRuns> m_runs;
    std::unique_ptr<Refresher> m_program;
    bool m_restarted = false;
};
