#pragma once

#include <QtGlobal>
#include <sys/types.h>

namespace kelvo {

// Reads up to length bytes at offset into dest, going on after a short read
// or an interrupted call; fewer only at the end of the file. Returns the
// bytes read, or -1 with errno set when the system reports an error.
qsizetype preadFully(int fd, off_t offset, char* dest, qsizetype length);

} // namespace kelvo
