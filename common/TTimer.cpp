#include "TTimer.h"

#include "Clock.h"

#include <QList>

#include <algorithm>
#include <limits>

namespace {
// Every timer of this thread (a timer is made, ticks and goes on one thread).
QList<TTimer *> &timers()
{
    thread_local QList<TTimer *> all;
    return all;
}
} // namespace

TTimer::TTimer(QObject *parent)
    : TTimer(1000, true, parent)
{
}

TTimer::TTimer(int intervalMs, bool enabled, QObject *parent)
    : QObject(parent)
    , m_interval(std::max(0, intervalMs))
    , m_enabled(enabled)
{
    timers().append(this);
    // Long periods must not fire early (a coarse timer may be 5 % ahead).
    m_timer.setTimerType(Qt::PreciseTimer);
    // One tick at a time: each tick arms the next, so that a tick armed for another span
    // (armAt) goes back to the interval after it.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // The system's timer counts real time; the program's clock may be a test's that
        // does not run with it: the tick waits for its moment by that clock.
        if (m_dueSteady && Clock::steadyMs() < *m_dueSteady) {
            m_timer.start(int(std::min<qint64>(*m_dueSteady - Clock::steadyMs(), std::numeric_limits<int>::max())));
            return;
        }
        tick();
    });
    restart();
}

TTimer::~TTimer()
{
    timers().removeOne(this);
}

void TTimer::setInterval(int ms)
{
    ms = std::max(0, ms);
    if (ms == m_interval)
        return;
    m_interval = ms;
    restart();
}

void TTimer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    restart();
}

void TTimer::start()
{
    m_enabled = true;
    restart();
}

int TTimer::remainingTime() const
{
    if (!m_dueSteady)
        return -1;
    return int(std::clamp<qint64>(*m_dueSteady - Clock::steadyMs(), 0, std::numeric_limits<int>::max()));
}

void TTimer::armAt(const QDateTime &due)
{
    if (!isCounting())
        return;
    countFor(std::clamp<qint64>(Clock::now().msecsTo(due), 0, std::numeric_limits<int>::max()), due);
}

void TTimer::restart()
{
    if (m_enabled && m_interval > 0) {
        countFor(m_interval, Clock::now().addMSecs(m_interval));
    } else {
        m_timer.stop();
        m_dueSteady.reset();
        m_due = QDateTime();
    }
}

void TTimer::countFor(qint64 ms, const QDateTime &due)
{
    m_due = due;
    m_dueSteady = Clock::steadyMs() + ms;
    m_timer.start(int(ms));
}

void TTimer::tick()
{
    if (!m_dueSteady)
        return;
    m_tickDue = m_due;
    if (m_singleShot)
        m_enabled = false;
    restart();
    Q_EMIT OnTimer();
}

std::optional<qint64> TTimer::earliestDue()
{
    std::optional<qint64> earliest;
    for (const TTimer *timer : std::as_const(timers())) {
        if (timer->m_dueSteady && (!earliest || *timer->m_dueSteady < *earliest))
            earliest = timer->m_dueSteady;
    }
    return earliest;
}

void TTimer::deliverDue()
{
    // One tick at a time: a tick may start, stop or end other timers. A timer armed again
    // and again for a moment already past would tick forever: it is left to the event loop.
    for (int ticks = 0; ticks < 10000; ++ticks) {
        const qint64 now = Clock::steadyMs();
        TTimer *next = nullptr;
        for (TTimer *timer : std::as_const(timers())) {
            if (timer->m_dueSteady && *timer->m_dueSteady <= now && (!next || *timer->m_dueSteady < *next->m_dueSteady))
                next = timer;
        }
        if (!next)
            return;
        next->tick();
    }
}
