/*
 * Resolves the suite and runtime folders from the environment, creating missing ones, and builds
 * paths inside them. Resolving the suite root also sweeps it for orphaned temporary files.
 */
#include "platform/core/SuiteRoot.h"

#include "platform/core/Error.h"
#include "platform/core/OwnedTempFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo {
namespace {

QString ensureFolder(const QString& path)
{
    QDir dir(path);
    if (!dir.exists()) {
        if (!QDir().mkpath(path))
            throw Error(QStringLiteral("Cannot create the folder %1").arg(path));
        ::chmod(QFile::encodeName(path).constData(), 0700);
    }
    // Makes a relative KELVO_ROOT absolute, so file() paths do not depend on the working folder.
    return QDir(path).absolutePath();
}

} // namespace

SuiteRoot SuiteRoot::fromEnvironment()
{
    QString folder = qEnvironmentVariable("KELVO_ROOT");
    if (folder.isEmpty()) {
        QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        if (config.isEmpty())
            config = QDir::homePath() + QStringLiteral("/.config");
        folder = config + QStringLiteral("/kelvo");
    }
    SuiteRoot root(ensureFolder(folder));
    // Every program starts here: what a writer killed in the shared folder
    // left goes, a live writer's file stays.
    removeOrphanedTempsIn(root.folder());
    return root;
}

SuiteRoot::SuiteRoot(QString folder) : m_folder(std::move(folder)) {}

QString SuiteRoot::file(const QString& name) const
{
    // Joins with one slash. The name is not checked, so it may reach into subfolders.
    return m_folder + QLatin1Char('/') + name;
}

QString programFolder()
{
    // The link's target is the executable's real path, so a symlink to it does not change the
    // answer.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

QString runtimeFolder()
{
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // A variable that is set but names no folder falls back as well.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStringLiteral("/tmp/kelvo-%1").arg(::getuid());
    return ensureFolder(folder);
}

} // namespace kelvo
