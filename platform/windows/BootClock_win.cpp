// The clock that goes on while the machine sleeps: the tick count since start. Windows
// names no boot: the rules that compare readings across starts then take the safer of
// the two clocks.
#include "Clock.h"

#include <windows.h>

qint64 Clock::systemSinceBootMs()
{
    return qint64(GetTickCount64());
}

QString Clock::systemBootId()
{
    return {};
}
