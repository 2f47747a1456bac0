#include "platform/core/OwnedTempFile.h"

#include "platform/core/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kelvo {
namespace {

constexpr qsizetype kBufferSize = qsizetype(1) << 20;
// A cleaner tries the whole file, so any byte held marks it as owned. This
// one lies apart from the bytes a table's users lock: a table written this
// way can be opened (and finished) before it takes its target's place.
constexpr off_t kOwnerByte = 0x7FFFFFE0;
constexpr off_t kWholeFile = 0;

// An open-file-description lock: a classic one would vanish whenever any
// other descriptor of the file closes in this process.
bool tryLockExclusive(int fd, off_t start, off_t length)
{
    struct flock fl
    {
    };
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = start;
    fl.l_len = length;
    while (::fcntl(fd, F_OFD_SETLK, &fl) != 0)
        if (errno != EINTR)
            return false;
    return true;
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

// Only names this mechanism gives: "<target>.tmp-<pid>-XXXXXX".
const QRegularExpression& tempName()
{
    static const QRegularExpression name(QStringLiteral("^(.+)\\.tmp-[0-9]+-[A-Za-z0-9]{6}$"));
    return name;
}

// Removes the file when nobody holds its lock. The lock dies with its
// writer, whatever became of its pid since.
bool removeIfOrphaned(const QDir& folder, const QString& name)
{
    const QByteArray path = QFile::encodeName(folder.filePath(name));
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat byFd
    {
    };
    struct stat byName
    {
    };
    // The name must still be the file locked: a writer may have renamed it
    // over its target meanwhile, and a new file may bear the name.
    const bool removed = tryLockExclusive(fd, 0, kWholeFile) && ::fstat(fd, &byFd) == 0 &&
                         ::lstat(path.constData(), &byName) == 0 && byFd.st_ino == byName.st_ino &&
                         byFd.st_dev == byName.st_dev && S_ISREG(byFd.st_mode) &&
                         ::unlink(path.constData()) == 0;
    ::close(fd);
    return removed;
}

int removeOrphans(const QDir& folder, const QString& pattern, const QString& targetName)
{
    int removed = 0;
    for (const QString& name : folder.entryList({pattern}, QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch match = tempName().match(name);
        if (!match.hasMatch() || (!targetName.isEmpty() && match.captured(1) != targetName))
            continue;
        if (removeIfOrphaned(folder, name))
            ++removed;
    }
    return removed;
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
        if (!tryLockExclusive(fd, kOwnerByte, 1) || ::fstat(fd, &st) != 0 || st.st_nlink == 0) {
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
    return removeOrphans(info.absoluteDir(), info.fileName() + QStringLiteral(".tmp-*-??????"),
                         info.fileName());
}

int removeOrphanedTempsIn(const QString& folder)
{
    return removeOrphans(QDir(folder), QStringLiteral("*.tmp-*-??????"), QString());
}

} // namespace kelvo
