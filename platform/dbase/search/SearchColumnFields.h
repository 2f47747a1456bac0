#pragma once

#include <QStringList>

namespace kelvo::dbase {

// The fields of a table that filters test often enough to keep a narrow copy
// of them beside the table (SearchColumns). Fields the table lacks, and
// fields that are not character fields, are left out.
struct SearchColumnFields
{
    // Every comparison is answered from the copy (begins-with and equality,
    // with and without the case-insensitive option).
    QStringList text;
    // Long fields compared only for equality: a hash is kept, and the rows
    // whose hash matches are checked against the table.
    QStringList equality;

    bool isEmpty() const { return text.isEmpty() && equality.isEmpty(); }
    bool operator==(const SearchColumnFields&) const = default;
};

} // namespace kelvo::dbase
