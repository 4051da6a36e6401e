#pragma once

#include "SiteConfig.h"
#include "Uweb.h"
#include "uvlok.h"

#include <QList>
#include <QPointer>

#include <memory>

// The main window as the program has it: created, set as FMain and shown; the refresh
// windows it opens are recorded. Closing destroys the refresh windows first, as the
// program does at exit.
class MainWindowFixture {
public:
    MainWindowFixture() = default;
    ~MainWindowFixture() { close(); }
    MainWindowFixture(const MainWindowFixture &) = delete;
    MainWindowFixture &operator=(const MainWindowFixture &) = delete;

    // False when the window did not come up on the screen.
    bool open(const SiteConfig &sites);
    void close();

    TFMain *get() const { return m_main.get(); }
    TFMain *operator->() const { return m_main.get(); }
    explicit operator bool() const { return bool(m_main); }

    QList<QPointer<TFweb>> opened;

private:
    std::unique_ptr<TFMain> m_main;
};
