#include "platform/dbase/files/OwnedTempFile.h"

#include "platform/dbase/Errors.h"
#include "platform/dbase/files/FileLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kelvo::dbase {
namespace {

constexpr qsizetype kBufferSize = qsizetype(1) << 20;
// A cleaner tries the whole file, so any byte held marks it as owned. This
// one lies apart from the bytes a table's users lock: a table written this
// way can be opened (and finished) before it takes its target's place.
constexpr off_t kOwnerByte = 0x7FFFFFE0;
constexpr off_t kWholeFile = 0;

QString tempPrefix(const QString& target)
{
    return QFileInfo(target).fileName() + QStringLiteral(".tmp-");
}

bool writeAll(int fd, const char* p, qsizetype left)
{
    while (left > 0) {
        const ssize_t n = ::write(fd, p, std::size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

OwnedTempFile::OwnedTempFile(QString target, mode_t mode) : m_target(std::move(target))
{
    const QString pattern = m_target + QStringLiteral(".tmp-%1-XXXXXX").arg(::getpid());
    // A cleaner may take a file between its creation and its lock, find it
    // unlocked and remove it: a file that lost its name is made again.
    for (int attempt = 0; attempt < 8 && m_fd < 0; ++attempt) {
        QByteArray name = QFile::encodeName(pattern);
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            fail();
        struct stat st
        {
        };
        if (!tryLockRange(fd, LockKind::Exclusive, kOwnerByte, 1) || ::fstat(fd, &st) != 0 ||
            st.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        m_fd = fd;
        m_path = QFile::decodeName(name);
    }
    if (m_fd < 0)
        throw Error(
            QStringLiteral("Cannot write %1: its temporary file was taken away.").arg(m_target));
    ::fchmod(m_fd, mode);
    m_buffer.reserve(kBufferSize);
}

OwnedTempFile::~OwnedTempFile()
{
    if (!m_committed && !m_path.isEmpty())
        ::unlink(QFile::encodeName(m_path).constData());
    if (m_fd >= 0)
        ::close(m_fd);
}

void OwnedTempFile::fail() const
{
    throw Error(QStringLiteral("Cannot write %1: %2")
                    .arg(m_target, QString::fromLocal8Bit(std::strerror(errno))));
}

void OwnedTempFile::write(const QByteArray& bytes)
{
    m_buffer.append(bytes);
    if (m_buffer.size() < kBufferSize)
        return;
    if (!writeAll(m_fd, m_buffer.constData(), m_buffer.size()))
        fail();
    m_buffer.clear();
}

void OwnedTempFile::finish()
{
    if (!writeAll(m_fd, m_buffer.constData(), m_buffer.size()) || ::fsync(m_fd) != 0)
        fail();
    m_buffer.clear();
}

void OwnedTempFile::commit()
{
    if (::rename(QFile::encodeName(m_path).constData(), QFile::encodeName(m_target).constData()) !=
        0)
        fail();
    m_committed = true;
    // The file is the target now: a lock on the whole of it would keep other
    // programs from locking its bytes as they lock the target's.
    ::close(std::exchange(m_fd, -1));
}

void OwnedTempFile::syncFolder() const
{
    const int folder = ::open(QFile::encodeName(QFileInfo(m_target).absolutePath()).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

int removeOrphanedTemps(const QString& target)
{
    const QFileInfo info(target);
    const QDir folder = info.absoluteDir();
    const QString prefix = tempPrefix(target);
    int removed = 0;
    for (const QString& name :
         folder.entryList({prefix + QStringLiteral("*-??????")}, QDir::Files | QDir::Hidden)) {
        // Only names this layer gives: "<pid>-XXXXXX" after the prefix.
        const QString owner = name.mid(prefix.size()).section(QLatin1Char('-'), 0, 0);
        bool isPid = false;
        owner.toInt(&isPid);
        if (!isPid)
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        // The lock dies with its writer, whatever became of its pid since.
        struct stat byFd
        {
        };
        struct stat byName
        {
        };
        if (tryLockRange(fd, LockKind::Exclusive, 0, kWholeFile) && ::fstat(fd, &byFd) == 0 &&
            ::lstat(path.constData(), &byName) == 0 && byFd.st_ino == byName.st_ino &&
            S_ISREG(byFd.st_mode) && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

} // namespace kelvo::dbase
