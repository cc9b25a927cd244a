#include "core/FreedMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace QEL
{
void FreedMemory::giveBack()
{
#if defined(__GLIBC__)
    // glibc keeps freed chunks of its heaps resident until trimmed; other C libraries return
    // large blocks themselves.
    malloc_trim (0);
#endif
}
} // namespace QEL
