#include "broadcaster/plugins/TrustedLibraryFile.h"

#include "platform/core/Error.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace kelvo {
namespace {

// Names tried before the loader is given up on.
constexpr int kLoadAttempts = 16;

QString errnoText(int code)
{
    if (code == ENOENT)
        return QStringLiteral("file not found");
    return QString::fromStdString(std::generic_category().message(code));
}

// Empty when nobody but root or the user can change what the descriptor
// shows, else why not.
QString untrustedReason(int fd, bool folder)
{
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0)
        return errnoText(errno);
    if (!folder && !S_ISREG(info.st_mode))
        return QStringLiteral("not a regular file");
    const QString what = folder ? QStringLiteral("folder ") : QString();
    if (info.st_uid != 0 && info.st_uid != ::getuid())
        return what + QStringLiteral("owned by another user");
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return what + QStringLiteral("writable by group or others");
    return QString();
}

} // namespace

TrustedLibraryFile::TrustedLibraryFile(const QString& absolutePath)
{
    if (!QDir::isAbsolutePath(absolutePath))
        throw Error(QStringLiteral("not an absolute path"));
    const QFileInfo file(absolutePath);
    const int folder = ::open(QFile::encodeName(file.absolutePath()).constData(),
                              O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        throw Error(errnoText(errno));
    QString reason = untrustedReason(folder, true);
    if (reason.isEmpty()) {
        // Opened inside the folder just checked; a symbolic link is refused,
        // and a special file must not block the open.
        m_fd = ::openat(folder, QFile::encodeName(file.fileName()).constData(),
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (m_fd < 0)
            reason = errno == ELOOP ? QStringLiteral("a symbolic link") : errnoText(errno);
        else
            reason = untrustedReason(m_fd, false);
    }
    ::close(folder);
    if (!reason.isEmpty()) {
        if (m_fd >= 0)
            ::close(m_fd);
        throw Error(reason);
    }
}

TrustedLibraryFile::~TrustedLibraryFile()
{
    ::close(m_fd);
}

void* TrustedLibraryFile::load(QString& error) const
{
    // The loader matches a name before it looks at files, and a number of a
    // closed descriptor comes back: a name may find a library loaded earlier
    // through another file. That one is let go, and the file is loaded under
    // a number of its own.
    std::vector<int> copies;
    void* loaded = nullptr;
    int fd = m_fd;
    for (int attempt = 0; attempt < kLoadAttempts && fd >= 0 && !loaded; ++attempt) {
        const QByteArray name = "/proc/self/fd/" + QByteArray::number(fd);
        void* handle = ::dlopen(name.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            error = QString::fromLocal8Bit(::dlerror());
            break;
        }
        if (isThisFile(handle)) {
            loaded = handle;
        } else {
            ::dlclose(handle);
            fd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, fd + 1);
            copies.push_back(fd);
        }
    }
    for (const int copy : copies)
        if (copy >= 0)
            ::close(copy);
    if (!loaded && error.isEmpty())
        error = QStringLiteral("the loader holds another library under its name");
    return loaded;
}

bool TrustedLibraryFile::isThisFile(void* handle) const
{
    link_map* map = nullptr;
    struct stat info
    {
    };
    if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || ::fstat(m_fd, &info) != 0)
        return false;
    // The mapping that holds the library's dynamic section names its file.
    const auto address = reinterpret_cast<quintptr>(map->l_ld);
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    for (QByteArray line = maps.readLine(); !line.isEmpty(); line = maps.readLine()) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 5)
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        const QList<QByteArray> device = fields[3].split(':');
        if (range.size() != 2 || device.size() != 2 ||
            address < range[0].toULongLong(nullptr, 16) ||
            address >= range[1].toULongLong(nullptr, 16))
            continue;
        return device[0].toUInt(nullptr, 16) == major(info.st_dev) &&
               device[1].toUInt(nullptr, 16) == minor(info.st_dev) &&
               fields[4].toULongLong() == info.st_ino;
    }
    return false;
}

} // namespace kelvo
