/*
 * Wraps one POSIX file descriptor: the constructor opens it, a move hands it over, and the
 * destructor closes it. Reads and writes are positional, so they never move a shared file offset,
 * and they loop until the whole buffer is done.
 */
#include "platform/dbase/PosixFile.h"

#include "platform/core/Error.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kelvo::dbase {

PosixFile::PosixFile(const QString& path, bool writable) : m_path(path)
{
    // O_CLOEXEC keeps the descriptor out of any program this process starts.
    m_fd = ::open(QFile::encodeName(path).constData(), (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (m_fd < 0)
        fail(QStringLiteral("open"));
}

PosixFile::~PosixFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

PosixFile::PosixFile(PosixFile&& other) noexcept
    : m_path(std::move(other.m_path)), m_fd(std::exchange(other.m_fd, -1))
{
}

PosixFile& PosixFile::operator=(PosixFile&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_path = std::move(other.m_path);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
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
    // Shrinks the buffer to what was actually read: asking for 100 bytes from 40 bytes before the
    // end gives 40.
    out.truncate(readInto(offset, out.data(), length));
    return out;
}

qsizetype PosixFile::readInto(off_t offset, char* dest, qsizetype length) const
{
    qsizetype done = 0;
    while (done < length) {
        const ssize_t n = ::pread(m_fd, dest + done, size_t(length - done), offset + done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(QStringLiteral("read"));
        }
        // pread returns 0 only at the end of the file.
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

void PosixFile::write(off_t offset, const char* data, qsizetype length)
{
    qsizetype done = 0;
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

void PosixFile::fail(const QString& what) const
{
    // errno is read before any other call can overwrite it. Only the file name, not its folder,
    // goes into the message.
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    throw Error(QStringLiteral("Cannot %1 %2: %3").arg(what, QFileInfo(m_path).fileName(), reason));
}

} // namespace kelvo::dbase
