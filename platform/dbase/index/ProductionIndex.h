#pragma once

#include "platform/core/OwnedTempFile.h"
#include "platform/dbase/DbfHeader.h"
#include "platform/dbase/mdx/MdxKeyList.h"
#include "platform/dbase/mdx/MdxTag.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace kelvo::dbase {

using IndexTags = std::vector<MdxTagDefinition>;

// The production index beside a table: the existing .mdx of the same base name
// (matched without regard to case), else "<BASE NAME>.mdx" in capitals as dBASE names it.
QString productionIndexPath(const QString& tablePath);

// The field each tag orders by, by position in header's fields. Throws
// kelvo::Error when a tag orders by something that is not a field of the table.
std::vector<int> tagFields(const IndexTags& tags, const DbfHeader& header,
                           const QString& tablePath);

// The field names the tags order by, for the table's index flags.
QStringList indexedFieldNames(const IndexTags& tags);

// A complete index file: one key list per tag (the keys of the live rows, in
// any order), stamped with what the table looked like.
QByteArray buildIndex(const IndexTags& tags, std::vector<MdxKeyList> keys, const QString& tablePath,
                      QDate date, const MdxStamp& stamp);
// The same file written into file a slice at a time and put on disk: a large
// index is never held whole in memory.
void writeIndexFile(OwnedTempFile& file, const IndexTags& tags, std::vector<MdxKeyList> keys,
                    const QString& tablePath, QDate date, const MdxStamp& stamp);
// The same beside indexPath first and renamed over it.
void writeIndex(const QString& indexPath, const IndexTags& tags, std::vector<MdxKeyList> keys,
                const QString& tablePath, QDate date, const MdxStamp& stamp);

} // namespace kelvo::dbase
