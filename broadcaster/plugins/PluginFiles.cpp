/*
 * Finds plug-in files by mask and derives a settings key from a file name.
 */
#include "broadcaster/plugins/PluginFiles.h"

#include <QDir>
#include <QFileInfo>

namespace kelvo {

QString PluginKeyFromFileName(const QString& fileName)
{
    // completeBaseName drops only the last extension, and mid(4) then drops the four-character
    // prefix.
    return QFileInfo(fileName).completeBaseName().mid(4);
}

void FindFiles(QStringList& found, const QString& mask, const QString& folder, bool recursive)
{
    const QDir dir(folder);
    const QString prefix = QDir(folder).absolutePath() + QLatin1Char('/');
    const auto kinds = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    for (const QString& name : dir.entryList({mask}, kinds, QDir::Name))
        found.append(prefix + name);
    if (!recursive)
        return;
    // Hidden sub-folders are searched too. A sub-folder whose name matches the mask is both listed
    // and searched.
    for (const QString& sub :
         dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
        FindFiles(found, mask, prefix + sub, true);
}

} // namespace kelvo
