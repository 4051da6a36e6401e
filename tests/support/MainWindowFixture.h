#pragma once

#include "RefreshRuns.h"
#include "Refresher.h"
#include "SiteConfig.h"
#include "Uweb.h"
#include "uvlok.h"

#include <QList>
#include <QPointer>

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

private:
    std::unique_ptr<RefreshRuns> m_runs;
    std::unique_ptr<Refresher> m_program;
    bool m_restarted = false;
};
