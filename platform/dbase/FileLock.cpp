/*
 * Takes, waits for and releases open-file-description byte-range locks through fcntl, retrying any
 * call a signal cuts short. tryLockRange reports a conflicting lock as false, lockRange blocks
 * until it gets the lock, and ScopedRangeLock pairs lockRange with unlockRange over one scope.
 */
#include "platform/dbase/FileLock.h"

#include "platform/core/Error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>

namespace kelvo::dbase {
namespace {

// Describes length bytes counted from the absolute offset start; POSIX reads a length of zero as
// reaching past the end of the file.
struct flock describe(short type, off_t start, off_t length)
{
    struct flock fl
    {
    };
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    fl.l_pid = 0; // required by open-file-description locks
    return fl;
}

short typeOf(LockKind kind)
{
    return kind == LockKind::Shared ? F_RDLCK : F_WRLCK;
}

} // namespace

bool tryLockRange(int fd, LockKind kind, off_t start, off_t length)
{
    struct flock fl = describe(typeOf(kind), start, length);
    while (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        if (errno == EINTR)
            continue;
        // EAGAIN and EACCES are the two errors POSIX allows for a conflicting lock held elsewhere;
        // any other error is a real failure and throws.
        if (errno == EAGAIN || errno == EACCES)
            return false;
        throw Error(QStringLiteral("Cannot lock a table: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    return true;
}

void lockRange(int fd, LockKind kind, off_t start, off_t length)
{
    struct flock fl = describe(typeOf(kind), start, length);
    while (::fcntl(fd, F_OFD_SETLKW, &fl) != 0) {
        if (errno == EINTR)
            continue;
        throw Error(QStringLiteral("Cannot lock a table: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
}

void unlockRange(int fd, off_t start, off_t length)
{
    struct flock fl = describe(F_UNLCK, start, length);
    ::fcntl(fd, F_OFD_SETLK, &fl);
}

// When lockRange throws, the object is never constructed and its destructor does not run, so the
// destructor only releases a lock this object took.
ScopedRangeLock::ScopedRangeLock(int fd, LockKind kind, off_t start, off_t length)
    : m_fd(fd), m_start(start), m_length(length)
{
    lockRange(fd, kind, start, length);
}

ScopedRangeLock::~ScopedRangeLock()
{
    unlockRange(m_fd, m_start, m_length);
}

} // namespace kelvo::dbase
