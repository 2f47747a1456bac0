#pragma once

#include <QString>
#include <cstdint>
#include <functional>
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

// Drops the rows marked deleted from a table that programs have open: the
// live rows, in their order, are written beside it and renamed over it as
// above, so a program reading the old file keeps reading it whole and sees
// the same live rows once it reopens. Appends and edits of other programs
// wait meanwhile; memo blocks stay where they are. Returns each old record
// number's new one (index recno - 1; 0 for a deleted row). Throws TableInUse
// while a program has the table to itself, and kelvo::Error for a table with
// a production index, which this does not rebuild. Nothing is done (an
// empty answer) when the file at the table's path is no longer the one the
// table has open.
std::vector<std::uint32_t> reclaimDeletedRows(const Table& table);

} // namespace kelvo::dbase
