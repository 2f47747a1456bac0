#pragma once

#include "platform/core/Error.h"

namespace kelvo {

// Another program (or another open of this one) holds the table in a way that
// forbids the request: exclusive opens, pack and reindex branch on this.
class TableInUse : public Error
{
public:
    using Error::Error;
};

// The file at a table's path is no longer the one the table has open: another
// program copied a table over it (or removed it). Nothing was written; a
// cursor opens the file now in its place on this.
class TableReplaced : public Error
{
public:
    using Error::Error;
};

// A table, alias, field or bookmark that does not exist.
class NotFound : public Error
{
public:
    using Error::Error;
};

} // namespace kelvo
