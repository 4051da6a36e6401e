#include "TTimer.h"

#include "Clock.h"

#include <algorithm>
#include <limits>

TTimer::TTimer(QObject *parent)
    : TTimer(1000, true, parent)
{
}

TTimer::TTimer(int intervalMs, bool enabled, QObject *parent)
    : QObject(parent)
    , m_interval(std::max(0, intervalMs))
    , m_enabled(enabled)
{
    // Long periods must not fire early (a coarse timer may be 5 % ahead).
    m_timer.setTimerType(Qt::PreciseTimer);
    // One tick at a time: each tick arms the next, so that a tick armed for another span
    // (armAt) goes back to the interval after it.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_tickDue = m_due;
        restart();
        Q_EMIT OnTimer();
    });
    restart();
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

void TTimer::armAt(const QDateTime &due)
{
    if (!m_timer.isActive())
        return;
    const qint64 left = std::clamp<qint64>(Clock::now().msecsTo(due), 0, std::numeric_limits<int>::max());
    m_due = due;
    m_timer.start(int(left));
}

void TTimer::restart()
{
    m_timer.stop();
    if (m_enabled && m_interval > 0) {
        m_due = Clock::now().addMSecs(m_interval);
        m_timer.start(m_interval);
    } else {
        m_due = QDateTime();
    }
}
