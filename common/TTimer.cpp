#include "TTimer.h"

#include <algorithm>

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
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_countStarted = QDateTime::currentDateTime();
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

void TTimer::restart()
{
    m_timer.stop();
    m_countStarted = QDateTime::currentDateTime();
    if (m_enabled && m_interval > 0)
        m_timer.start(m_interval);
}
