/*
 * Gathers the library's table helpers: the tag of its index, the search columns, reading, writing
 * and sorting the item-type list, and finding the audio file a row's MPNAME names. The functions
 * share no state. resolveAudioFile walks each audio folder one path part at a time, so a name
 * whose case differs from the disk still finds its file.
 */
#include "studio_common/LibraryTable.h"

#include "platform/core/LineFile.h"
#include "platform/dbase/FileNames.h"
#include "studio_common/AudioItem.h"

#include <QFileInfo>
#include <algorithm>

namespace kelvo {

dbase::IndexTags libraryIndexTags()
{
    // The tag's length comes from the library's own ARTIST field, so the tag covers the whole
    // field; a field list without ARTIST gives no tags at all.
    const QString artist = QString::fromLatin1(library::kIndexTag);
    for (const dbase::FieldDef& field : audioItemFieldDefs())
        if (field.name == artist)
            return {{artist, artist, MdxKeyType::Character, field.length, false, false}};
    return {};
}

dbase::SearchColumnFields librarySearchColumns()
{
    return {{QStringLiteral("TYPE"), QStringLiteral("ARTIST"), QStringLiteral("TITLE")},
            {QStringLiteral("MPNAME")}};
}

QStringList readItemTypes(const QString& path, const QStringList& builtIn)
{
    if (!QFileInfo::exists(path))
        return builtIn;
    return linefile::read(path, library::kTypeListCap);
}

void writeItemTypes(const QString& path, const QStringList& types)
{
    linefile::write(path, types);
}

QStringList sortItemTypes(QStringList types)
{
    // The sort is stable, so types equal but for case keep their given order: "news" given before
    // "News" stays before it.
    std::stable_sort(types.begin(), types.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return types;
}

QString resolveAudioFile(const QStringList& audioFolders, const QString& mpname)
{
    const QString name = QString(mpname).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // "Pop\Hits.mp3" becomes "Pop/Hits.mp3" and splits into "Pop" and "Hits.mp3"; doubled
    // separators leave no empty parts behind.
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // A name is relative to an audio folder and never leaves it: no root,
    // no drive, no step up.
    const bool drive = name.size() >= 2 && name.at(1) == QLatin1Char(':');
    if (parts.isEmpty() || name.startsWith(QLatin1Char('/')) || drive ||
        parts.contains(QStringLiteral("..")))
        return {};
    for (const QString& folder : audioFolders) {
        if (folder.trimmed().isEmpty() || folder.trimmed().compare(QLatin1String("none")) == 0)
            continue;
        QString path = folder;
        for (const QString& part : parts) {
            // An empty path means this folder has no such entry, so the walk stops and the next
            // folder is tried.
            path = dbase::findEntryIgnoringCase(path, part);
            if (path.isEmpty())
                break;
        }
        // The isFile test turns down a name that matches a folder rather than a file.
        if (!path.isEmpty() && QFileInfo(path).isFile())
            return path;
    }
    return {};
}

QString searchPreparingText(double done)
{
    // The share is truncated to whole percent: 0.456 shows "45 %".
    return QStringLiteral("Preparing the library search: %1 %").arg(int(done * 100));
}

} // namespace kelvo
