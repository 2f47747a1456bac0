#include "studio_common/DataFolderCheck.h"

#include "platform/core/Error.h"
#include "platform/dbase/FileNames.h"

namespace kelvo {
namespace {

constexpr qsizetype kFolderPrefixLength = 5; // "PATH="
constexpr qsizetype kFolderMaxLength = 255;

} // namespace

QStringList requiredDataFiles()
{
    return {QStringLiteral("LyoDat.dbf"), QStringLiteral("NewPlaylist.dbf"),
            QStringLiteral("CurrentPlaylist.dbf"), QStringLiteral("EmptyPlaylist.dbf"),
            QStringLiteral("LYODAT.mdx")};
}

QString dataFolderFromAlias(const QStringList& aliasParameters)
{
    if (aliasParameters.isEmpty())
        throw Error(QStringLiteral("The alias %1 has no parameters")
                        .arg(QString::fromLatin1(kDataAlias)));
    return aliasParameters.first().mid(kFolderPrefixLength).left(kFolderMaxLength);
}

DataFolderCheck CheckDataFolder(const QStringList& aliasParameters)
{
    DataFolderCheck check;
    check.dataFolder = dataFolderFromAlias(aliasParameters);
    for (const QString& name : requiredDataFiles())
        if (dbase::findEntryIgnoringCase(check.dataFolder, name).isEmpty())
            check.missingFiles.append(name);
    check.playLogPresent = !dbase::findEntryIgnoringCase(check.dataFolder, QStringLiteral("Analyzer.dbf")).isEmpty();
    return check;
}

} // namespace kelvo
