#pragma once

#include "RefreshRuns.h"
#include "SiteConfig.h"
#include "Uweb.h"
#include "uvlok.h"

#include <QList>
#include <QPointer>

#include <memory>

// The main window as the program has it, on refresh runs that outlive it: created and
// shown; the refresh windows it opens are recorded. Closing it ends its refresh windows,
// as the program does at exit; the runs (and their profile, with its cookies) stay until
// the fixture goes.
class MainWindowFixture {
public:
    MainWindowFixture() = default;
    ~MainWindowFixture();
    MainWindowFixture(const MainWindowFixture &) = delete;
    MainWindowFixture &operator=(const MainWindowFixture &) = delete;

    // False when the window did not come up on the screen.
    bool open(const SiteConfig &sites, const TFMain::Timing &timing = {});
    void close();

    TFMain *get() const { return m_main.get(); }
    // A control of the window, found by its object name (as named in the window's design).
    template<typename T>
    T *control(const char *name) const
    {
        T *found = m_main ? m_main->findChild<T *>(QLatin1String(name)) : nullptr;
        Q_ASSERT_X(found, "MainWindowFixture::control", name);
        return found;
    }
    RefreshRuns &runs();
    TFMain *operator->() const { return m_main.get(); }
    explicit operator bool() const { return bool(m_main); }

    QList<QPointer<TFweb>> opened;

private:
    std::unique_ptr<RefreshRuns> m_runs;
    std::unique_ptr<TFMain> m_main;
};
