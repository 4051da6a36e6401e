/*
 * Opens the refresh windows on the shared profile and follows each to its end. A window's ended
 * signal completes its record, which goes to the journal and out through runEnded; its destroyed
 * signal leads to windowGone, which takes it off the list. Once the list is empty, the next ready
 * page is requested and allEnded is emitted.
 */
#include "RefreshRuns.h"

#include "Clock.h"
#include "Diagnostics.h"
#include "ReadyPage.h"
#include "UnattendedPage.h"
#include "WebProfile.h"

#include <QWebEngineProfile>

RefreshRuns::RefreshRuns(const QString &profileName, QObject *parent)
    : QObject(parent)
    , m_profile(WebProfile::persistent(profileName))
    , m_ready(std::make_unique<ReadyPage>(m_profile.get()))
{
}

// The windows go while the members still exist, because each deletion calls windowGone, which uses
// m_windows and m_ready.
RefreshRuns::~RefreshRuns()
{
    endAll();
}

TFweb *RefreshRuns::open(const MainForm *main, const SiteConfig &sites, RunTrigger trigger, bool hidden)
{
    const bool byHand = trigger == RunTrigger::ByHand;
    // The page kept ready is made for unattended windows.
    UnattendedPage *ready = byHand ? nullptr : m_ready->take();
    auto *window = new TFweb(main, sites, m_profile.get(), m_timing, m_guard, nullptr, ready,
        byHand ? TFweb::Mode::ByHand : TFweb::Mode::Unattended);
    RunRecord run;
    run.started = Clock::now();
    run.trigger = trigger;
    // The lambda keeps its own copy of the record, so windows open together do not mix theirs. The
    // duration comes from the steady clock, which setting the wall clock does not change.
    connect(window, &TFweb::ended, this,
        [this, run, since = Clock::steadyMs()](RunOutcome outcome, const QString &answer) mutable {
            run.outcome = outcome;
            run.answer = answer;
            run.durationMs = Clock::steadyMs() - since;
            record(run);
        });
    m_windows.removeAll(nullptr);
    m_windows.append(window);
    connect(window, &QObject::destroyed, this, &RefreshRuns::windowGone);
    Fweb = window;
    // Done before show(), so that a hidden window is already out of sight when shown.
    if (hidden)
        window->placeOutOfSight();
    qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 opened: %2, %3%4")
                                        .arg(window->runNumber())
                                        .arg(RunTriggers::id(trigger), QLatin1String(hidden ? "hidden" : "shown"),
                                            QLatin1String(ready ? ", on a page kept ready" : ""));
    window->show();
    return window;
}

void RefreshRuns::endAll()
{
    // The list is emptied first: each deletion runs windowGone, which would otherwise change it
    // during the loop.
    const auto windows = std::exchange(m_windows, {});
    for (const QPointer<QObject> &w : windows)
        delete w.data();
}

void RefreshRuns::recordSkipped(RunTrigger trigger, RunOutcome outcome)
{
    RunRecord run;
    run.started = Clock::now();
    run.trigger = trigger;
    run.outcome = outcome;
    record(run);
}

void RefreshRuns::record(const RunRecord &run)
{
    m_journal.append(run);
    Q_EMIT runEnded(run);
}

void RefreshRuns::windowGone(QObject *gone)
{
    // A window says it is destroyed before its guards are cleared: it is taken out by
    // its own word.
    m_windows.removeIf([gone](const QPointer<QObject> &w) { return w.isNull() || w.data() == gone; });
    if (m_windows.isEmpty()) {
        // The next page is made once the runs are over, not while they load theirs.
        m_ready->prepareLater();
        Q_EMIT allEnded();
    }
}
