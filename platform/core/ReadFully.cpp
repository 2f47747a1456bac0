/*
 * Loops pread at an advancing offset. A zero read (end of file) stops early, and EINTR retries the
 * same read.
 */
#include "platform/core/ReadFully.h"

#include <cerrno>
#include <unistd.h>

namespace kelvo {

qsizetype preadFully(int fd, off_t offset, char* dest, qsizetype length)
{
    qsizetype done = 0;
    while (done < length) {
        const ssize_t n = ::pread(fd, dest + done, size_t(length - done), offset + done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

} // namespace kelvo
