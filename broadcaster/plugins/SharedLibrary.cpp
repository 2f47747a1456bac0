/*
 * Loads a plug-in library only after its file passes the checks, and closes the library when the
 * object is destroyed.
 */
#include "broadcaster/plugins/SharedLibrary.h"

#include "platform/core/Error.h"

#include <QDir>
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {

QString untrustedPluginFileReason(const QString& absolutePath)
{
    if (!QDir::isAbsolutePath(absolutePath))
        return QStringLiteral("not an absolute path");
    struct stat info
    {
    };
    // lstat looks at a link itself, so a symbolic link fails the regular-file test below instead
    // of being followed.
    if (::lstat(QFile::encodeName(absolutePath).constData(), &info) != 0)
        return QStringLiteral("file not found");
    if (!S_ISREG(info.st_mode))
        return QStringLiteral("not a regular file");
    if (info.st_uid != 0 && info.st_uid != ::getuid())
        return QStringLiteral("owned by another user");
    if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0)
        return QStringLiteral("writable by group or others");
    return QString();
}

SharedLibrary::SharedLibrary(const QString& absolutePath)
{
    const QString reason = untrustedPluginFileReason(absolutePath);
    if (!reason.isEmpty())
        throw Error(reason);
    // RTLD_NOW resolves every symbol at load, so a missing one fails here instead of at its first
    // call. RTLD_LOCAL keeps the library's symbols from resolving references in libraries loaded
    // later.
    m_handle = ::dlopen(QFile::encodeName(absolutePath).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        throw Error(QString::fromLocal8Bit(::dlerror()));
}

SharedLibrary::~SharedLibrary()
{
    ::dlclose(m_handle);
}

void* SharedLibrary::symbol(const char* name) const
{
    return ::dlsym(m_handle, name);
}

} // namespace kelvo
