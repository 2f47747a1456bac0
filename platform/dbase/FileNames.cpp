/*
 * Resolves a file name within a folder as a case-insensitive file system would. The exact spelling
 * is tried first, so the folder is listed only when that fails.
 */
#include "platform/dbase/FileNames.h"

#include <QDir>
#include <QFileInfo>

namespace kelvo::dbase {

QString findEntryIgnoringCase(const QString& folder, const QString& name)
{
    if (name.isEmpty())
        return {};
    const QDir dir(folder);
    if (QFileInfo::exists(dir.filePath(name)))
        return dir.filePath(name);
    const QStringList entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return {};
}

QString entryPathIgnoringCase(const QString& folder, const QString& name)
{
    const QString found = findEntryIgnoringCase(folder, name);
    return found.isEmpty() ? QDir(folder).filePath(name) : found;
}

} // namespace kelvo::dbase
