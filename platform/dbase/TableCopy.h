#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <sys/types.h>
#include <vector>

namespace kelvo::dbase {

class Table;

// Copies a table file over another, whole, with its memo (.dbt) and index
// (.mdx) companions when the source has them. Each file is written beside its
// target and renamed over it, so a program that has the target open keeps
// reading the old file until it reopens and never sees half of the new one.
// Throws kelvo::Error (NotFound for a missing source).
void copyTableFile(const QString& sourcePath, const QString& targetPath);
// The same, with finish called on the new table's file (its path) once it
// is written whole and before anything takes the target's place: what
// finish writes there goes in with the copy, or nothing does. Its errors
// name the target.
void copyTableFile(const QString& sourcePath, const QString& targetPath,
                   const std::function<void(const QString& staged)>& finish);

// Told, before a reclaimed table takes the old one's place, each old record
// number's new one (index recno - 1; 0 for a deleted row) and the inode of
// the new file, so a record kept elsewhere can name the row in either file
// whatever moment a kill comes. Its errors leave the table as it was.
using ReclaimStaged =
    std::function<void(const std::vector<std::uint32_t>& newNumbers, ino_t newFile)>;

// Drops the rows marked deleted from a table this program has open: the
// live rows, in their order, are written beside it and renamed over it.
// Housekeeping nobody asked for, so it is done only while no other program
// (nor another open of this one) has the table open: nobody's next write
// finds the table replaced. Appends and edits wait meanwhile; memo blocks
// stay where they are. Returns what staged was told; empty when nothing was
// done: the table is open elsewhere, or the file at its path is not (or no
// longer) the one the table has open, such as a playlist just copied over
// it. Throws kelvo::Error for a table with a production index, which this
// does not rebuild. Copies a killed reclaim left behind are removed.
std::vector<std::uint32_t> reclaimDeletedRows(const Table& table, const ReclaimStaged& staged = {});

} // namespace kelvo::dbase
