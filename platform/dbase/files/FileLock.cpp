#include "platform/dbase/files/FileLock.h"

#include "platform/core/Clock.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <utility>

namespace kelvo::dbase {
namespace {

// The first polls come soon (an append of another program ends within
// milliseconds), later ones spaced out.
constexpr std::int64_t kFirstPollMs = 2;
constexpr std::int64_t kLongestPollMs = 50;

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

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// What a waiter can see of the holders: the file's size and time of change,
// and the kind and place of the lock in its way. A holder that writes, or
// holders that come and go, change it; a stopped holder leaves it as it was.
struct HolderMark
{
    off_t size = -1;
    std::int64_t mtimeNs = -1;
    short type = F_UNLCK;
    off_t start = 0;

    bool operator==(const HolderMark&) const = default;
};

HolderMark markOf(int fd, short type, off_t start, off_t length)
{
    HolderMark mark;
    struct stat st
    {
    };
    if (::fstat(fd, &st) == 0) {
        mark.size = st.st_size;
        mark.mtimeNs = std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    struct flock fl = describe(type, start, length);
    if (::fcntl(fd, F_OFD_GETLK, &fl) == 0) {
        mark.type = fl.l_type;
        mark.start = fl.l_start;
    }
    return mark;
}

} // namespace

bool tryLockRange(int fd, LockKind kind, off_t start, off_t length)
{
    struct flock fl = describe(typeOf(kind), start, length);
    while (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EACCES)
            return false;
        throw Error(QStringLiteral("Cannot lock a table: %1").arg(systemError()));
    }
    return true;
}

bool othersHoldRange(int fd, LockKind kind, off_t start, off_t length)
{
    struct flock fl = describe(typeOf(kind), start, length);
    while (::fcntl(fd, F_OFD_GETLK, &fl) != 0) {
        if (errno != EINTR)
            throw Error(QStringLiteral("Cannot test a table's lock: %1").arg(systemError()));
    }
    return fl.l_type != F_UNLCK;
}

void lockRange(int fd, LockKind kind, off_t start, off_t length, const LockWait& wait)
{
    // Polled rather than F_OFD_SETLKW: a blocking wait has no deadline, and
    // the deadline runs on the program's clock.
    const std::int64_t deadline = wait.clock.nowMs() + wait.waitMs;
    std::int64_t poll = kFirstPollMs;
    std::optional<HolderMark> first;
    bool progressed = false;
    while (!tryLockRange(fd, kind, start, length)) {
        const HolderMark mark = markOf(fd, typeOf(kind), start, length);
        if (!first)
            first = mark;
        // A holder that changes the file or lets others in between is alive.
        progressed = progressed || mark != *first;
        const std::int64_t left = deadline - wait.clock.nowMs();
        if (left <= 0)
            throw TableLocked(
                progressed
                    ? QStringLiteral("The table %1 is busy: other programs kept writing to it "
                                     "for %2 s. Nothing was written; try again.")
                          .arg(wait.tableName)
                          .arg(double(wait.waitMs) / 1000.0, 0, 'f', 1)
                    : QStringLiteral("The table %1 is locked by another program, which may "
                                     "have stopped or lost the file server.")
                          .arg(wait.tableName));
        wait.clock.sleepFor(std::min(poll, left));
        poll = std::min(poll * 2, kLongestPollMs);
    }
}

void unlockRange(int fd, off_t start, off_t length)
{
    struct flock fl = describe(F_UNLCK, start, length);
    while (::fcntl(fd, F_OFD_SETLK, &fl) != 0) {
        if (errno == EINTR)
            continue;
        throw Error(QStringLiteral("Cannot unlock a table: %1").arg(systemError()));
    }
}

ScopedRangeLock::ScopedRangeLock(int fd, LockKind kind, off_t start, off_t length,
                                 const LockWait& wait)
    : m_fd(fd), m_start(start), m_length(length)
{
    lockRange(fd, kind, start, length, wait);
}

ScopedRangeLock::~ScopedRangeLock()
{
    if (m_fd >= 0) {
        struct flock fl = describe(F_UNLCK, m_start, m_length);
        ::fcntl(m_fd, F_OFD_SETLK, &fl);
    }
}

ScopedRangeLock::ScopedRangeLock(ScopedRangeLock&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_start(other.m_start), m_length(other.m_length)
{
}

void ScopedRangeLock::release()
{
    if (m_fd >= 0)
        unlockRange(std::exchange(m_fd, -1), m_start, m_length);
}

} // namespace kelvo::dbase
