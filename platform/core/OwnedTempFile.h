#pragma once

#include <QByteArray>
#include <QString>
#include <sys/types.h>

namespace kelvo {

// A file written beside its target and renamed over it, named
// "<target>.tmp-<pid>-XXXXXX" and locked for as long as its writer has it
// open, so that a writer killed in the middle leaves a file any later open
// or start can tell as orphaned (removeOrphanedTemps()). Without commit()
// the file goes.
class OwnedTempFile
{
public:
    // Throws kelvo::Error naming the target when the folder takes no file.
    OwnedTempFile(QString target, mode_t mode);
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

    QString m_target;
    QString m_path;
    int m_fd = -1;
    QByteArray m_buffer;
    bool m_committed = false;
};

// Removes the temporary files of target whose writer no longer runs: a file
// whose lock is free. A live writer's file stays, whatever its name's pid.
// Returns how many were removed.
int removeOrphanedTemps(const QString& target);
// The same for every target in a folder: what writers killed there left
// behind. Each program runs it on the folders it keeps files in as it
// starts; programs starting at once only ever remove files nobody holds.
int removeOrphanedTempsIn(const QString& folder);

} // namespace kelvo
