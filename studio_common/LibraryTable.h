#pragma once

#include "platform/core/AtomicFile.h"
#include "platform/dbase/index/ProductionIndex.h"
#include "platform/dbase/search/SearchColumnFields.h"

#include <QString>
#include <QStringList>

namespace kelvo {

// The audio library: "LyoDat.dbf" with its production index "LYODAT.mdx" in
// the data folder of the alias "KELVODATA", opened with the ARTIST tag.
namespace library {
inline constexpr char kAlias[] = "KELVODATA";
inline constexpr char kTableName[] = "LyoDat.dbf";
inline constexpr char kIndexFileName[] = "LYODAT.mdx";
inline constexpr char kIndexTag[] = "ARTIST";
inline constexpr char kTypesFileName[] = "Types.ini";
// Item types with a meaning of their own.
inline constexpr char kTypeDynamic[] = "Dynamic";
inline constexpr char kTypeNew[] = "New";
// A list of item types (Types.ini, a rotation) holds a few dozen of the
// 12-character TYPE texts; thousands fit within the cap.
inline constexpr FileSizeCap kTypeListCap{64 * 1024, "an item-type list"};
} // namespace library

// The tags of LYODAT.mdx: ARTIST over the whole ARTIST field, ascending.
dbase::IndexTags libraryIndexTags();

// The fields the search form, rotations and the import's duplicate check
// filter on, kept in a narrow copy beside the library: TYPE, ARTIST and
// TITLE for every comparison, MPNAME for equality.
dbase::SearchColumnFields librarySearchColumns();

// What a window shows while it waits for the library's search column file
// to be built, done being the share built so far (0..1).
QString searchPreparingText(double done);

// The item types file: one type per line, CR LF, no header. A missing file
// leaves the caller's built-in list; a present, empty one gives an empty list.
// Throws kelvo::Error when the file cannot be read or is larger than the cap.
QStringList readItemTypes(const QString& path, const QStringList& builtIn);
// Writes the whole list, atomically, in the order given.
void writeItemTypes(const QString& path, const QStringList& types);
// The order the manager keeps its list in: by name, ignoring case.
QStringList sortItemTypes(QStringList types);

// The file of a library item: each audio folder in turn joined with MPNAME,
// the first that exists. Backslashes in MPNAME separate folders; each part
// matches exactly first, then without regard to case. Empty and "none"
// folders are skipped. Empty when no folder holds the file, and for a name
// that could reach outside the folders (absolute, or with a ".." part).
QString resolveAudioFile(const QStringList& audioFolders, const QString& mpname);

} // namespace kelvo
