#include "platform/core/OwnedTempFile.h"

#include "platform/core/Error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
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
// A write takes milliseconds: a file no lock can show orphaned that has not
// changed for a day has no writer left, whichever host it ran on.
constexpr time_t kAbandonedAfterSeconds = 24 * 60 * 60;

// The lock is another's: a cleaner about to remove the file, or its writer.
bool heldByAnother(int refusal)
{
    return refusal == EAGAIN || refusal == EACCES;
}

// The file system keeps no locks: an NFS mount without a lock service
// (ENOLCK), one that has none of this kind (EOPNOTSUPP, which is ENOTSUP
// here), a kernel without open-file-description locks (EINVAL, ENOSYS).
bool locksUnsupported(int refusal)
{
    return refusal == ENOLCK || refusal == EOPNOTSUPP || refusal == EINVAL || refusal == ENOSYS;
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

// This host as an unlocked file's name gives it: letters, digits, '.', '_'
// and '-' only.
QString hostTag()
{
    char buffer[256] = {};
    ::gethostname(buffer, sizeof buffer - 1);
    QString host = QString::fromLatin1(buffer).left(64);
    for (QChar& c : host)
        if (c.unicode() > 127 || !(c.isLetterOrNumber() || c == u'.' || c == u'-'))
            c = u'_';
    return host.isEmpty() ? QStringLiteral("_") : host;
}

// Only names this mechanism gives: "<target>.tmp-<pid>-XXXXXX", and
// "<target>.tmp-<pid>@<host>-XXXXXX" for a file its writer could not lock.
const QRegularExpression& tempName()
{
    static const QRegularExpression name(
        QStringLiteral("^(.+)\\.tmp-([0-9]+)(?:@([A-Za-z0-9._-]+))?-[A-Za-z0-9]{6}$"));
    return name;
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_ino == b.st_ino && a.st_dev == b.st_dev;
}

// Removes a file this writer made and cannot use, unless its name was taken
// away meanwhile (by a cleaner, and may be a new file's now).
void dropFile(int fd, const QByteArray& name)
{
    struct stat byFd
    {
    };
    struct stat byName
    {
    };
    if (::fstat(fd, &byFd) == 0 && ::lstat(name.constData(), &byName) == 0 &&
        sameFile(byFd, byName))
        ::unlink(name.constData());
    ::close(fd);
}

// An unlocked file's writer is known gone when it ran on this host and no
// process has its pid now.
bool writerGone(const QRegularExpressionMatch& name)
{
    bool ok = false;
    const int pid = name.captured(2).toInt(&ok);
    return ok && pid > 0 && name.captured(3) == hostTag() && ::kill(pid_t(pid), 0) != 0 &&
           errno == ESRCH;
}

bool abandoned(const struct stat& st)
{
    return ::time(nullptr) - st.st_mtim.tv_sec > kAbandonedAfterSeconds;
}

// Whether the file's writer is gone: a locked file's lock is free (it dies
// with its writer, whatever became of its pid since). Where the file system
// cannot tell, or the file was never locked, only a gone or long-silent
// writer lets it go, never one that may still write.
bool orphaned(int fd, const struct stat& st, const QRegularExpressionMatch& name, RangeLocker lock)
{
    if (!name.captured(3).isEmpty())
        return writerGone(name) || abandoned(st);
    const int refusal = lock(fd, 0, kWholeFile);
    return refusal == 0 || (!heldByAnother(refusal) && abandoned(st));
}

// Removes the file when its writer is gone.
bool removeIfOrphaned(const QDir& folder, const QRegularExpressionMatch& name, RangeLocker lock)
{
    const QByteArray path = QFile::encodeName(folder.filePath(name.captured(0)));
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat byFd
    {
    };
    struct stat byName
    {
    };
    // The name must still be the file looked at: a writer may have renamed
    // it over its target meanwhile, and a new file may bear the name.
    const bool removed = ::fstat(fd, &byFd) == 0 && S_ISREG(byFd.st_mode) &&
                         orphaned(fd, byFd, name, lock) &&
                         ::lstat(path.constData(), &byName) == 0 && sameFile(byFd, byName) &&
                         ::unlink(path.constData()) == 0;
    ::close(fd);
    return removed;
}

int removeOrphans(const QDir& folder, const QString& pattern, const QString& targetName,
                  RangeLocker lock)
{
    int removed = 0;
    for (const QString& name : folder.entryList({pattern}, QDir::Files | QDir::Hidden)) {
        const QRegularExpressionMatch match = tempName().match(name);
        if (!match.hasMatch() || (!targetName.isEmpty() && match.captured(1) != targetName))
            continue;
        if (removeIfOrphaned(folder, match, lock))
            ++removed;
    }
    return removed;
}

int makeFile(QByteArray& name)
{
    return ::mkostemp(name.data(), O_CLOEXEC);
}

} // namespace

// An open-file-description lock: a classic one would vanish whenever any
// other descriptor of the file closes in this process.
int lockRangeNow(int fd, off_t start, off_t length)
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
            return errno;
    return 0;
}

OwnedTempFile::OwnedTempFile(QString target, mode_t mode, RangeLocker lock)
    : m_target(std::move(target))
{
    const QString pattern = m_target + QStringLiteral(".tmp-%1-XXXXXX").arg(::getpid());
    // A cleaner may take a file between its creation and its lock, find it
    // unlocked and remove it: a file that lost its name is made again.
    for (int attempt = 0; attempt < 8 && m_fd < 0; ++attempt) {
        QByteArray name = QFile::encodeName(pattern);
        const int fd = makeFile(name);
        if (fd < 0)
            fail();
        const int refusal = lock(fd, kOwnerByte, 1);
        struct stat st
        {
        };
        if (refusal == 0 && ::fstat(fd, &st) == 0 && st.st_nlink > 0) {
            m_fd = fd;
            m_path = QFile::decodeName(name);
            break;
        }
        // A file this writer made and cannot use goes with it.
        dropFile(fd, name);
        if (refusal != 0 && !heldByAnother(refusal))
            goOnUnlocked(refusal);
    }
    if (m_fd < 0)
        throw Error(
            QStringLiteral("Cannot write %1: its temporary file was taken away.").arg(m_target));
    ::fchmod(m_fd, mode);
    m_buffer.reserve(kBufferSize);
}

void OwnedTempFile::goOnUnlocked(int refusal)
{
    if (!locksUnsupported(refusal))
        throw Error(QStringLiteral("Cannot write %1: its temporary file cannot be locked: %2")
                        .arg(m_target, QString::fromLocal8Bit(std::strerror(refusal))));
    // The file system keeps no locks: the write goes on without one, as
    // writes there did before the lock came, in a file named so that no
    // cleaner takes it while this writer runs.
    QByteArray name = QFile::encodeName(
        m_target + QStringLiteral(".tmp-%1@%2-XXXXXX").arg(::getpid()).arg(hostTag()));
    m_fd = makeFile(name);
    if (m_fd < 0)
        fail();
    m_path = QFile::decodeName(name);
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

int removeOrphanedTemps(const QString& target, RangeLocker lock)
{
    const QFileInfo info(target);
    return removeOrphans(info.absoluteDir(), info.fileName() + QStringLiteral(".tmp-*-??????"),
                         info.fileName(), lock);
}

int removeOrphanedTempsIn(const QString& folder, RangeLocker lock)
{
    return removeOrphans(QDir(folder), QStringLiteral("*.tmp-*-??????"), QString(), lock);
}

} // namespace kelvo
