/*
 * Checks, without opening anything, whether the data folder named by the database alias holds the
 * files every studio program needs. The folder is cut from the alias's first parameter line. Each
 * required name is then looked up without regard to case, the play log is checked separately, and
 * the results go into a DataFolderCheck.
 */
#include "studio_common/DataFolderCheck.h"

#include "platform/core/Error.h"
#include "platform/dbase/FileNames.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/PlayLogTable.h"
#include "studio_common/PlaylistTable.h"

namespace kelvo {
namespace {

constexpr qsizetype kFolderPrefixLength = 5; // "PATH="
constexpr qsizetype kFolderMaxLength = 255;

} // namespace

QStringList requiredDataFiles()
{
    // The list order is the test order, and missingFiles keeps that order.
    return {QString::fromLatin1(library::kTableName), QString::fromLatin1(playlist::kNewPlaylist),
            QString::fromLatin1(playlist::kCurrentPlaylist),
            QString::fromLatin1(playlist::kEmptyPlaylist),
            QString::fromLatin1(library::kIndexFileName)};
}

QString dataFolderFromAlias(const QStringList& aliasParameters)
{
    if (aliasParameters.isEmpty())
        throw Error(QStringLiteral("The alias %1 has no parameters")
                        .arg(QString::fromLatin1(library::kAlias)));
    // For example, "PATH=/srv/data" gives "/srv/data". Anything after the 255th character of the
    // folder is cut off, and a line shorter than five characters gives an empty folder.
    return aliasParameters.first().mid(kFolderPrefixLength).left(kFolderMaxLength);
}

DataFolderCheck CheckDataFolder(const QStringList& aliasParameters)
{
    DataFolderCheck check;
    check.dataFolder = dataFolderFromAlias(aliasParameters);
    // There is no early exit, so one run reports every missing file.
    for (const QString& name : requiredDataFiles())
        if (dbase::findEntryIgnoringCase(check.dataFolder, name).isEmpty())
            check.missingFiles.append(name);
    // The play log only sets a flag; its absence does not fail the check.
    check.playLogPresent =
        !dbase::findEntryIgnoringCase(check.dataFolder, QString::fromLatin1(playLog::kTableName))
             .isEmpty();
    return check;
}

} // namespace kelvo
