/*
 * Wraps an owned POSIX descriptor for a table or index file. The constructor opens the file,
 * refuses anything but a regular file and notes whether it lies on a network file system. Reads
 * and writes then work at explicit offsets, so no shared file position is moved. Each system
 * failure goes through fail(), which turns errno into a kelvo::Error, and a moved-from object
 * holds -1, which the destructor and close() skip.
 */
#include "platform/dbase/files/PosixFile.h"

#include "platform/core/Error.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>
#include <utility>

namespace kelvo::dbase {

// Matches statfs's f_type; any type not listed counts as local, so flushIfNetwork() then does
// nothing.
bool isNetworkFileSystemType(unsigned long type)
{
    switch (type) {
    case 0x6969:     // NFS
    case 0x517B:     // SMB
    case 0xFF534D42: // CIFS
    case 0xFE534D42: // SMB2
    case 0x00C36400: // Ceph
    case 0x5346414F: // AFS
        return true;
    default:
        return false;
    }
}

PosixFile::PosixFile(const QString& path, bool writable) : m_path(path)
{
    // Without O_NONBLOCK the open of a FIFO waits for a writer that may never come.
    m_fd = ::open(QFile::encodeName(path).constData(),
                  (writable ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        fail(QStringLiteral("open"));
    struct stat st
    {
    };
    if (::fstat(m_fd, &st) != 0) {
        // errno is saved across close() because fail() builds its message from errno, and the
        // close could otherwise overwrite the fstat error.
        const int error = errno;
        ::close(std::exchange(m_fd, -1));
        errno = error;
        fail(QStringLiteral("open"));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(std::exchange(m_fd, -1));
        throw Error(QStringLiteral("Cannot open %1: it is not a regular file.")
                        .arg(QFileInfo(m_path).fileName()));
    }
    ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) & ~O_NONBLOCK);
    struct statfs fs
    {
    };
    // A failing fstatfs is not an error: the file is then treated as local.
    m_network = ::fstatfs(m_fd, &fs) == 0 && isNetworkFileSystemType((unsigned long)fs.f_type);
}

PosixFile::~PosixFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

PosixFile::PosixFile(PosixFile&& other) noexcept
    : m_path(std::move(other.m_path)), m_fd(std::exchange(other.m_fd, -1)),
      m_network(other.m_network)
{
}

PosixFile& PosixFile::operator=(PosixFile&& other) noexcept
{
    if (this != &other) {
        // Self-assignment is skipped because closing first would close the very descriptor about
        // to be taken.
        if (m_fd >= 0)
            ::close(m_fd);
        m_path = std::move(other.m_path);
        m_fd = std::exchange(other.m_fd, -1);
        m_network = other.m_network;
    }
    return *this;
}

void PosixFile::flushIfNetwork()
{
    if (m_network && ::fdatasync(m_fd) != 0)
        fail(QStringLiteral("write"));
}

void PosixFile::close()
{
    if (m_fd < 0)
        return;
    // The descriptor is gone whatever close() says (EINTR included on Linux).
    const int result = ::close(std::exchange(m_fd, -1));
    // Any error other than EINTR means written data may be lost, so it throws even though the
    // descriptor is released.
    if (result != 0 && errno != EINTR)
        fail(QStringLiteral("write"));
}

off_t PosixFile::size() const
{
    struct stat st
    {
    };
    if (::fstat(m_fd, &st) != 0)
        fail(QStringLiteral("read"));
    return st.st_size;
}

QByteArray PosixFile::read(off_t offset, qsizetype length) const
{
    QByteArray out(length, Qt::Uninitialized);
    // The buffer is allocated at full length and then cut to the count actually read: 4096 bytes
    // asked 1000 bytes before the end gives a 1000-byte array.
    out.truncate(readInto(offset, out.data(), length));
    return out;
}

qsizetype PosixFile::readInto(off_t offset, char* dest, qsizetype length) const
{
    const qsizetype done = preadFully(m_fd, offset, dest, length);
    if (done < 0)
        fail(QStringLiteral("read"));
    return done;
}

void PosixFile::write(off_t offset, const char* data, qsizetype length)
{
    qsizetype done = 0;
    // pwrite may write only part of the buffer, so the loop advances pointer and offset by each
    // count written; EINTR retries the same piece.
    while (done < length) {
        const ssize_t n = ::pwrite(m_fd, data + done, size_t(length - done), offset + done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(QStringLiteral("write"));
        }
        done += n;
    }
}

void PosixFile::truncate(off_t length)
{
    while (::ftruncate(m_fd, length) != 0)
        if (errno != EINTR)
            fail(QStringLiteral("write"));
}

void PosixFile::restore(off_t size,
                        const std::vector<std::pair<off_t, QByteArray>>& pieces) noexcept
{
    try {
        // Truncation comes first and only when the size differs; the first Error skips the pieces
        // that remain.
        if (this->size() != size)
            truncate(size);
        for (const auto& [at, bytes] : pieces)
            write(at, bytes);
    } catch (const Error&) {
        // Nothing better to do; the caller reports the write that failed.
    }
}

void PosixFile::fail(const QString& what) const
{
    // This must run before anything else touches errno, since the message is taken from it.
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    throw Error(QStringLiteral("Cannot %1 %2: %3").arg(what, QFileInfo(m_path).fileName(), reason));
}

} // namespace kelvo::dbase
