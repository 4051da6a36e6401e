#include "TestClock.h"

#include "Clock.h"

#include <QDateTime>

namespace TestClock {

namespace {
    qint64 g_wallOffset = 0;
    qint64 g_steadyOffset = 0;

    void useOffsets()
    {
        // Both readings come from the same system clock here, so that the only difference
        // between them is the one the test makes.
        Clock::Source source;
        source.wall = [] { return QDateTime::currentDateTime().addMSecs(g_wallOffset); };
        source.steady = [] { return QDateTime::currentMSecsSinceEpoch() + g_steadyOffset; };
        Clock::replace(source);
    }
} // namespace

void setTimeOfDay(const QTime &timeOfDay)
{
    const QDateTime now = QDateTime::currentDateTime().addMSecs(g_wallOffset);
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

void restore()
{
    g_wallOffset = 0;
    g_steadyOffset = 0;
    Clock::replace({});
}

} // namespace TestClock
