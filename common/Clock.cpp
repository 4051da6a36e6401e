/*
 * Reads the time through one replaceable source, falling back to the system's clocks for whichever
 * reading is unset.
 */
#include "Clock.h"

#include <chrono>

namespace {
Clock::Source &source()
{
    static Clock::Source s;
    return s;
}
} // namespace

QDateTime Clock::now()
{
    return source().wall ? source().wall() : QDateTime::currentDateTime();
}

qint64 Clock::wallMs()
{
    return source().wall ? source().wall().toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
}

qint64 Clock::steadyMs()
{
    if (source().steady)
        return source().steady();
    using namespace std::chrono;
    // Counted from an arbitrary start, so only differences between two readings mean anything.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void Clock::replace(Source s)
{
    source() = std::move(s);
}

QString Clock::stamp(const QDateTime &at)
{
    // A fixed offset makes the ISO text carry it.
    return at.toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODateWithMs);
}
