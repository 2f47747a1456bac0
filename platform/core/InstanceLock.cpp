/*
 * Owns one file descriptor that holds an exclusive flock. Move construction and move assignment
 * hand it over and leave -1 behind, so only one object closes it. tryAcquire replaces the held
 * descriptor only when the new lock is taken.
 */
#include "platform/core/InstanceLock.h"

#include "platform/core/SuiteRoot.h"

#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace kelvo {

InstanceLock::~InstanceLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

InstanceLock::Result InstanceLock::tryAcquire(const QString& name)
{
    QString path;
    try {
        path = runtimeFolder() + QLatin1Char('/') + name + QStringLiteral(".lock");
    } catch (...) {
        // When the runtime folder cannot be found, the error is reported as Failed instead of
        // being thrown.
        return Result::Failed;
    }
    // O_CLOEXEC: a child such as a URL opener must not inherit the lock.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return Result::Failed;
    // flock locks conflict across separate opens even within one process, so trying again for a
    // name already held here gives HeldElsewhere.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        return err == EWOULDBLOCK ? Result::HeldElsewhere : Result::Failed;
    }
    // The old lock is released only after the new one is taken.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
    return Result::Acquired;
}

} // namespace kelvo
