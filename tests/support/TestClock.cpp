#include "TestClock.h"

#include "Clock.h"
#include "TTimer.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>
#include <optional>

namespace TestClock {

namespace {
    qint64 g_wallOffset = 0;
    qint64 g_steadyOffset = 0;
    // Frozen: the system's readings at the moment the clock froze, else none.
    std::optional<QDateTime> g_frozenWall;
    std::optional<qint64> g_frozenSteady;

    qint64 systemSteadyMs()
    {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    }

    void useOffsets()
    {
        // Each reading is the system's, moved by the test: the steady one counts from where
        // the system's does, so that timers armed before the test moved it are still due
        // when they were.
        Clock::Source source;
        source.wall = [] { return g_frozenWall.value_or(QDateTime::currentDateTime()).addMSecs(g_wallOffset); };
        source.steady = [] { return g_frozenSteady.value_or(systemSteadyMs()) + g_steadyOffset; };
        Clock::replace(source);
    }
} // namespace

void setTimeOfDay(const QTime &timeOfDay)
{
    const QDateTime now = g_frozenWall.value_or(QDateTime::currentDateTime()).addMSecs(g_wallOffset);
    const qint64 move = now.msecsTo(QDateTime(now.date(), timeOfDay));
    g_wallOffset += move;
    g_steadyOffset += move;
    useOffsets();
}

void jump(qint64 ms)
{
    g_wallOffset += ms;
    useOffsets();
}

void advance(qint64 ms)
{
    useOffsets();
    const qint64 target = Clock::steadyMs() + std::max<qint64>(ms, 0);
    for (;;) {
        const std::optional<qint64> due = TTimer::earliestDue();
        const qint64 now = Clock::steadyMs();
        const qint64 to = due && *due <= target ? std::max(*due, now) : target;
        g_wallOffset += to - now;
        g_steadyOffset += to - now;
        TTimer::deliverDue();
        if (to >= target)
            return;
    }
}

void freeze()
{
    g_frozenWall = QDateTime::currentDateTime();
    g_frozenSteady = systemSteadyMs();
    useOffsets();
}

void restore()
{
    g_frozenWall.reset();
    g_frozenSteady.reset();
    g_wallOffset = 0;
    g_steadyOffset = 0;
    Clock::replace({});
}

} // namespace TestClock
