// glibc keeps freed heap for later use unless asked to give it back.
#include "HeapTrim.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace HeapTrim {

void giveBack()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace HeapTrim
