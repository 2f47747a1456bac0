#pragma once

#include <QDateTime>
#include <QString>

namespace kelvo {

// The archive's file name for this moment: the parts of the template between
// two "%" are date-time patterns (yyyy, yy, mm, dd, hh, nn, ss, zzz; mm after
// an hour pattern is the minutes), the rest is taken literally. A relative
// name lies in the archive folder. Split types other than 1 and 2 never reuse
// an existing file: "name.N.ext" with the first free N from the count of
// files matching "name*.ext".
QString ExpandArchiveName(const QString& templ, int splitType, const QDateTime& now,
                          const QString& archiveFolder);

// The date-time patterns of a template filled in; no folder, no numbering.
QString FormatArchiveTemplate(const QString& templ, const QDateTime& now);

// Makes the folder of an archive file when it lies in the archive folder,
// which is ours to make; a folder the user named elsewhere must exist.
void MakeArchiveFolderFor(const QString& fileName, const QString& archiveFolder);

} // namespace kelvo
