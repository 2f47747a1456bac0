#pragma once

#include <QString>
#include <functional>

namespace kelvo::dbase {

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

} // namespace kelvo::dbase
