#pragma once

#include <sys/types.h>

namespace kelvo::dbase {

// Lock bytes far past any real table data. Open-file-description locks are
// used throughout: classic fcntl locks would vanish whenever any other
// descriptor of the same file is closed in this process.
// Every open table holds a shared lock on this byte (an exclusive one when
// opened exclusively), so pack and reindex can tell whether others use it.
constexpr off_t kUsageLockOffset = 0x7FFFFFF0;
// Serialises appends and header updates between processes.
constexpr off_t kAppendLockOffset = 0x7FFFFFF1;

enum class LockKind
{
    Shared,
    Exclusive
};

// Returns false when another open file description holds a conflicting lock.
bool tryLockRange(int fd, LockKind kind, off_t start, off_t length);
// Waits for the lock; throws kelvo::Error on a system failure.
void lockRange(int fd, LockKind kind, off_t start, off_t length);
void unlockRange(int fd, off_t start, off_t length);

// Holds a waiting lock for one scope.
class ScopedRangeLock
{
public:
    ScopedRangeLock(int fd, LockKind kind, off_t start, off_t length);
    ~ScopedRangeLock();
    ScopedRangeLock(const ScopedRangeLock&) = delete;
    ScopedRangeLock& operator=(const ScopedRangeLock&) = delete;

private:
    int m_fd;
    off_t m_start;
    off_t m_length;
};

} // namespace kelvo::dbase
