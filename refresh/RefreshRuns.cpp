#include "RefreshRuns.h"

#include "Clock.h"
#include "Diagnostics.h"
#include "WebProfile.h"

#include <QWebEngineProfile>

RefreshRuns::RefreshRuns(const QString &profileName, QObject *parent)
    : QObject(parent)
    , m_profile(WebProfile::persistent(profileName))
{
}

RefreshRuns::~RefreshRuns()
{
    endAll();
}

TFweb *RefreshRuns::open(const MainForm *main, const SiteConfig &sites, RunTrigger trigger, bool hidden)
{
    auto *window = new TFweb(main, sites, m_profile.get(), m_timing, m_guard);
    RunRecord run;
    run.started = Clock::now();
    run.trigger = trigger;
    connect(window, &TFweb::ended, this, [this, run, since = Clock::steadyMs()](RunOutcome outcome) mutable {
        run.outcome = outcome;
        run.durationMs = Clock::steadyMs() - since;
        record(run);
    });
    m_windows.removeAll(nullptr);
    m_windows.append(window);
    connect(window, &QObject::destroyed, this, &RefreshRuns::windowGone);
    Fweb = window;
    if (hidden)
        window->placeOutOfSight();
    qCDebug(lcRefresh).noquote() << QStringLiteral("window %1 opened: %2, %3")
                                        .arg(window->runNumber())
                                        .arg(QLatin1String(trigger == RunTrigger::Manual ? "manual"
                                                     : trigger == RunTrigger::CatchUp    ? "catch-up"
                                                                                         : "scheduled"),
                                            QLatin1String(hidden ? "hidden" : "shown"));
    window->show();
    return window;
}

void RefreshRuns::endAll()
{
    const auto windows = std::exchange(m_windows, {});
    for (const QPointer<TFweb> &w : windows)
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

void RefreshRuns::windowGone()
{
    m_windows.removeAll(nullptr);
    if (m_windows.isEmpty())
        Q_EMIT allEnded();
}
