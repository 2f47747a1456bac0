#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace kelvo {

// Takes an open-file-description write lock on a range of fd without
// waiting: 0, or the errno of the refusal. Tests hand in one that refuses as
// a file system without locks does.
using RangeLocker = int (*)(int fd, off_t start, off_t length);
int lockRangeNow(int fd, off_t start, off_t length);

// A file written beside its target and renamed over it, named
// "<target>.tmp-<pid>-XXXXXX" and locked for as long as its writer has it
// open, so that a writer killed in the middle leaves a file any later open
// or start can tell as orphaned (removeOrphanedTemps()). Without commit()
// the file goes.
//
// Where the file system keeps no locks (an NFS mount without a lock
// service), the file goes on unlocked and says so in its name,
// "<target>.tmp-<pid>@<host>-XXXXXX": no lock can show it orphaned, so a
// cleaner takes it only once its writer is known gone (see below).
class OwnedTempFile
{
public:
    // Throws kelvo::Error naming the target when the folder takes no file,
    // or when the lock fails for a reason other than a file system that
    // keeps none.
    OwnedTempFile(QString target, mode_t mode, RangeLocker lock = lockRangeNow);
    ~OwnedTempFile();
    OwnedTempFile(const OwnedTempFile&) = delete;
    OwnedTempFile& operator=(const OwnedTempFile&) = delete;

    const QString& path() const { return m_path; }
    void write(const QByteArray& bytes);
    // Writes the rest and puts the file on disk; commit() then only renames.
    void finish();
    // Renames the finished file over the target and lets go of it.
    void commit();
    // Puts the rename on disk too (kept apart, so a lock held for the rename
    // need not wait for the disk).
    void syncFolder() const;

private:
    [[noreturn]] void fail() const;
    // After a lock the file system refused: an unlocked file, or the reason.
    void goOnUnlocked(int refusal);

    QString m_target;
    QString m_path;
    int m_fd = -1;
    QByteArray m_buffer;
    bool m_committed = false;
};

// Removes the temporary files of target whose writer no longer runs: a file
// whose lock is free. A live writer's file stays, whatever its name's pid.
// An unlocked file goes when its name's host is this one and no process has
// its pid, or when it has not changed for a day; so does a locked one whose
// lock the file system refuses to test. Returns how many were removed.
int removeOrphanedTemps(const QString& target, RangeLocker lock = lockRangeNow);
// The same for every target in a folder: what writers killed there left
// behind. Each program runs it on the folders it keeps files in as it
// starts; programs starting at once only ever remove files nobody holds.
int removeOrphanedTempsIn(const QString& folder, RangeLocker lock = lockRangeNow);

} // namespace kelvo
