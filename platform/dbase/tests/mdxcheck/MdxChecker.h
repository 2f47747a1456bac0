#pragma once

#include "platform/dbase/tests/mdxcheck/MdxCheckReport.h"

#include <QString>

namespace kelvo {

// Reads a dBASE IV production index and its table from their bytes alone and
// reports everything that keeps the index from matching the table: header and
// tag table, every page of every tag's tree, the order of all keys, every live
// record present once with the key its fields give, no deleted record present.
MdxCheckReport checkMdx(const QString& mdxPath, const QString& dbfPath);

} // namespace kelvo
