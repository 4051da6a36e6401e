// The process heap's free blocks are merged and, where whole pages came free, released.
#include "HeapTrim.h"

#include <windows.h>

namespace HeapTrim {

void giveBack()
{
    HeapCompact(GetProcessHeap(), 0);
}

} // namespace HeapTrim
