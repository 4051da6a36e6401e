// The clock that goes on while the machine sleeps: the tick count since start.
#include "Clock.h"

#include <windows.h>

qint64 Clock::systemSinceBootMs()
{
    return qint64(GetTickCount64());
}
