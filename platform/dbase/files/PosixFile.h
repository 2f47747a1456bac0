#pragma once

#include "platform/core/ReadFully.h"

#include <QByteArray>
#include <QString>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace kelvo::dbase {

// An owned file descriptor with whole-buffer positional reads and writes.
// Errors throw kelvo::Error with the file's name and the system's reason.
class PosixFile
{
public:
    PosixFile() = default;
    // Only a regular file is opened: a FIFO, a device or a folder in a
    // table's place is refused at once instead of blocking or failing later.
    PosixFile(const QString& path, bool writable);
    ~PosixFile();
    PosixFile(PosixFile&& other) noexcept;
    PosixFile& operator=(PosixFile&& other) noexcept;
    PosixFile(const PosixFile&) = delete;
    PosixFile& operator=(const PosixFile&) = delete;

    int fd() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    const QString& path() const { return m_path; }

    off_t size() const;
    // Reads up to length bytes; fewer only at the end of the file.
    QByteArray read(off_t offset, qsizetype length) const;
    // Reads into dest; returns the bytes read (fewer only at the end of the file).
    qsizetype readInto(off_t offset, char* dest, qsizetype length) const;
    void write(off_t offset, const char* data, qsizetype length);
    void write(off_t offset, const QByteArray& bytes)
    {
        write(offset, bytes.constData(), bytes.size());
    }
    // Cuts the file to length bytes.
    void truncate(off_t length);
    // Puts a file back as it was before a write that failed part way (a
    // full disk gives a short write): cut to size, and each saved piece
    // written back at its place, within that size, so no room is needed.
    // Best effort: the write's own error is the one to report.
    void restore(off_t size, const std::vector<std::pair<off_t, QByteArray>>& pieces) noexcept;

    // On a network file system (NFS, SMB) the server may refuse written
    // pages only when they are flushed, and a lock lost in a network cut is
    // found only then too: writers flush before they let go of their lock,
    // so a failure reaches them instead of vanishing with the cached pages.
    bool onNetworkFileSystem() const { return m_network; }
    // fdatasync() where the file lies on a network file system; throws when
    // the data did not reach the server.
    void flushIfNetwork();
    // Closes the file and throws when the system reports that written data
    // was lost; the destructor closes without telling.
    void close();

private:
    [[noreturn]] void fail(const QString& what) const;

    QString m_path;
    int m_fd = -1;
    bool m_network = false;
};

// Whether a file system type (statfs's f_type) is one reached over the network.
bool isNetworkFileSystemType(unsigned long type);

} // namespace kelvo::dbase
