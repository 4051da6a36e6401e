/*
 * Plain arithmetic on times and minutes; no clock is read and no state is kept.
 */
#include "TimeOfDay.h"

#include <limits>

namespace TimeOfDay {

QTime wholeSeconds(const QTime &t)
{
    return QTime(t.hour(), t.minute(), t.second());
}

bool inDailyWindow(const QTime &t, const QTime &start, const QTime &end)
{
    const QTime n = wholeSeconds(t), s = wholeSeconds(start), e = wholeSeconds(end);
    // Both ends count: with an end of 17:00:00, 17:00:00.900 is still inside.
    return !(s > n) && !(e < n);
}

std::optional<int> intervalForMinutes(int minutes)
{
    if (minutes < 0)
        return std::nullopt;
    // Capped before multiplying, so the product cannot overflow an int.
    return std::min(minutes, MaxMinutes) * MinuteMs;
}

} // namespace TimeOfDay
