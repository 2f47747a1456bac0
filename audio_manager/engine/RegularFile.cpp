/*
 * Opens the path with POSIX calls first, so that fstat can refuse anything but a regular file
 * before Qt sees it. The checked descriptor is then handed to the QFile, which closes it from then
 * on.
 */
#include "audio_manager/engine/RegularFile.h"

#include "platform/core/Error.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {

void openRegularFile(QFile& file, const QString& path, QIODevice::OpenMode mode)
{
    // ReadWrite also carries the WriteOnly bit, so both become O_RDWR; without O_CREAT a missing
    // file fails rather than being made.
    const int flags = (mode & QIODevice::WriteOnly) ? O_RDWR : O_RDONLY;
    // O_NONBLOCK makes opening a pipe with no writer return at once instead of waiting.
    const int fd = ::open(QFile::encodeName(path).constData(), flags | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const QString reason = QString::fromLocal8Bit(std::strerror(errno));
        throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(path, reason));
    }
    struct stat status = {};
    // The descriptor is not yet owned by the QFile, so every failure path here closes it itself.
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        throw Error(
            QStringLiteral("\"%1\" is not an audio file but a folder, pipe or device.").arg(path));
    }
    // Non-blocking has no effect on a regular file; cleared all the same.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // With AutoCloseHandle the QFile closes fd only once open succeeds; on failure it is still
    // ours to close.
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw Error(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    }
}

} // namespace kelvo
