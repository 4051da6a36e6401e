// The clock that goes on while the machine sleeps: CLOCK_BOOTTIME.
#include "Clock.h"

#include <time.h>

qint64 Clock::systemSinceBootMs()
{
    timespec t {};
    clock_gettime(CLOCK_BOOTTIME, &t);
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}
