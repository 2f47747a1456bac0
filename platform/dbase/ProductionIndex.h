#pragma once

#include "platform/dbase/DbfHeader.h"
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

// The tag definitions of an index file; throws kelvo::Error for a damaged one.
IndexTags readIndexTags(const QString& indexPath);

// The field names the tags order by, for the table's index flags.
QStringList indexedFieldNames(const IndexTags& tags);

// A complete index over count rows laid out as header says; deleted rows get no key.
// Throws kelvo::Error when a tag orders by something that is not a field of the table.
QByteArray buildIndex(const IndexTags& tags, const DbfHeader& header, const char* rows,
                      std::uint32_t count, const QString& tablePath, QDate date);

} // namespace kelvo::dbase
