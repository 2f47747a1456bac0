#include "platform/core/MallocArenas.h"

#include <malloc.h>

namespace kelvo {

void shareOneMallocArena()
{
    mallopt(M_ARENA_MAX, 1);
}

} // namespace kelvo
