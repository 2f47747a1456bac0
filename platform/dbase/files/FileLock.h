#pragma once

#include "platform/dbase/Errors.h"

#include <QString>
#include <cstdint>
#include <sys/types.h>

namespace kelvo {
class Clock;
}

namespace kelvo::dbase {

// Lock bytes far past any real table data. Open-file-description locks are
// used throughout: classic fcntl locks would vanish whenever any other
// descriptor of the same file is closed in this process.
// Every open table holds a shared lock on this byte (an exclusive one when
// opened exclusively), so pack and reindex can tell whether others use it.
constexpr off_t kUsageLockOffset = 0x7FFFFFF0;
// Serialises appends and header updates between processes.
constexpr off_t kAppendLockOffset = 0x7FFFFFF1;

// How long a table operation waits for a lock another program holds. Appends
// and row writes hold it for milliseconds; a longer hold is a stopped program
// or a host cut off from the file server (which keeps its locks for the
// server's lease time), and waiting on would freeze the studio's ticks.
constexpr std::int64_t kLockWaitMs = 5000;

enum class LockKind
{
    Shared,
    Exclusive
};

// The lock did not come within its wait: nothing was read or written.
class TableLocked : public Error
{
public:
    using Error::Error;
};

// What a waiting lock needs: the clock its deadline runs on, how long it may
// wait, and the table's name for the message when it gives up.
struct LockWait
{
    const Clock& clock;
    std::int64_t waitMs;
    QString tableName;
};

// Returns false when another open file description holds a conflicting lock.
bool tryLockRange(int fd, LockKind kind, off_t start, off_t length);
// Whether another open file description holds a lock on the range that one
// of this kind would conflict with; fd's own locks do not count. Nothing is locked.
bool othersHoldRange(int fd, LockKind kind, off_t start, off_t length);
// Waits for the lock, polling, until the wait's time has passed on its clock;
// throws TableLocked then, and kelvo::Error on a system failure. The refusal
// tells a table that is busy (its holders wrote to it or changed during the
// wait) from one whose holder may have stopped (nothing moved).
void lockRange(int fd, LockKind kind, off_t start, off_t length, const LockWait& wait);
// Throws kelvo::Error when the system refuses (over NFS: the lock was lost).
void unlockRange(int fd, off_t start, off_t length);

// Holds a waiting lock for one scope. release() lets go and reports a
// failure; the destructor lets go silently (a failure is under way then).
class ScopedRangeLock
{
public:
    // Holds nothing: for a scope whose lock an enclosing one already holds.
    ScopedRangeLock() noexcept : m_fd(-1), m_start(0), m_length(0) {}
    ScopedRangeLock(int fd, LockKind kind, off_t start, off_t length, const LockWait& wait);
    ~ScopedRangeLock();
    ScopedRangeLock(ScopedRangeLock&& other) noexcept;
    ScopedRangeLock(const ScopedRangeLock&) = delete;
    ScopedRangeLock& operator=(const ScopedRangeLock&) = delete;
    ScopedRangeLock& operator=(ScopedRangeLock&&) = delete;

    void release();

private:
    int m_fd;
    off_t m_start;
    off_t m_length;
};

} // namespace kelvo::dbase
