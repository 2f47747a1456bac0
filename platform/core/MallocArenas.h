#pragma once

namespace kelvo {

// A studio plays for months, and every file it plays starts decoder threads
// that come and go. glibc gives new threads arenas of their own and keeps
// the pages freed in each, so the resident memory crept up with every item
// although the memory in use stayed the same. One arena for all threads
// keeps it at what the program holds. Call first thing in main, before any
// thread starts.
void shareOneMallocArena();

// Hands the pages that freed memory left inside the arena back to the
// system; the arena cannot shrink past what is still held above them.
void releaseFreedMemory();

} // namespace kelvo
