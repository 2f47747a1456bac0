#pragma once

namespace kelvo {

// Every file a studio plays starts decoder threads that come and go. glibc
// gives new threads arenas of their own, which kept about a megabyte more
// resident; one arena for all threads keeps the studio smaller. Call first
// thing in main, before any thread starts.
void shareOneMallocArena();

// Hands back to the system the pages that freed memory leaves inside the
// heap. glibc keeps them otherwise, and a studio that plays for months grew
// one to two megabytes an hour that way while the memory in use stayed flat.
void releaseFreedMemory();

} // namespace kelvo
