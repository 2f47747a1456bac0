/*
 * Reads and writes whole files for the settings code. Writes go through AtomicFile, which fills an
 * OwnedTempFile and then calls finish() and commit() on it, in that order. Reads open the path
 * once without blocking, refuse anything but a regular file, and then read in 64 KiB chunks. The
 * size is checked against a FileSizeCap both before and during the read. Every failure is thrown
 * as kelvo::Error with the path and the reason.
 */
#include "platform/core/AtomicFile.h"

#include "platform/core/Error.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {
namespace {

QString systemError()
{
    // Reads errno at the moment of the call, so callers must take the text before a close() or
    // another call can change errno.
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Only a regular file: the open of a FIFO would wait for a writer that may
// never come (hence O_NONBLOCK), a folder or a device is no settings file.
int openForReading(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw Error(QStringLiteral("Cannot open %1: %2").arg(path, systemError()));
    struct stat st
    {
    };
    // st starts zeroed, so a failed fstat is reported as "not a regular file" rather than as a
    // folder.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const QString why = S_ISDIR(st.st_mode) ? QStringLiteral("it is a folder")
                                                : QStringLiteral("it is not a regular file");
        ::close(fd);
        throw Error(QStringLiteral("Cannot open %1: %2.").arg(path, why));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

} // namespace

AtomicFile::AtomicFile(const QString& path, unsigned mode) : m_file(path, mode_t(mode)) {}

void AtomicFile::write(const QByteArray& bytes)
{
    m_file.write(bytes);
}

void AtomicFile::commit()
{
    m_file.finish();
    m_file.commit();
}

void writeFileAtomically(const QString& path, const QByteArray& bytes, unsigned mode)
{
    AtomicFile file(path, mode);
    file.write(bytes);
    file.commit();
}

QByteArray readWholeFile(const QString& path, const FileSizeCap& cap)
{
    const auto refuse = [&](qint64 size) {
        return Error(QStringLiteral("Cannot read %1: at %2 bytes it is too large for %3 (at most "
                                    "%4 bytes).")
                         .arg(path)
                         .arg(size)
                         .arg(QString::fromLatin1(cap.kind))
                         .arg(cap.maxBytes));
    };
    const int fd = openForReading(path);
    QByteArray bytes;
    struct stat st
    {
    };
    // When fstat fails there is no early check or reserve, but the loop below still holds the file
    // to the cap.
    if (::fstat(fd, &st) == 0) {
        if (st.st_size > cap.maxBytes) {
            ::close(fd);
            throw refuse(st.st_size);
        }
        bytes.reserve(qsizetype(st.st_size));
    }
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is simply retried.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const QString why = systemError();
            ::close(fd);
            throw Error(QStringLiteral("Cannot read %1: %2").arg(path, why));
        }
        if (n == 0)
            break;
        // A file that grows while it is read is held to the cap as well.
        if (bytes.size() + n > cap.maxBytes) {
            ::close(fd);
            throw refuse(bytes.size() + n);
        }
        bytes.append(buffer, n);
    }
    ::close(fd);
    return bytes;
}

QByteArray readWholeFile(const QString& path)
{
    // No file size can exceed the largest qint64, so this refusal text cannot appear.
    return readWholeFile(path, {std::numeric_limits<qint64>::max(), "any file"});
}

} // namespace kelvo
