/*
 * Thin wrappers over glibc's mallopt and malloc_trim.
 */
#include "platform/core/MallocArenas.h"

#include <malloc.h>

namespace kelvo {

void shareOneMallocArena()
{
    mallopt(M_ARENA_MAX, 1);
}

void releaseFreedMemory()
{
    malloc_trim(0);
}

} // namespace kelvo
