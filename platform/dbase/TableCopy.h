#pragma once

#include <QString>

namespace kelvo::dbase {

// Copies a table file over another, whole, with its memo (.dbt) and index
// (.mdx) companions when the source has them. Each file is written beside its
// target and renamed over it, so a program that has the target open keeps
// reading the old file until it reopens and never sees half of the new one.
// Throws kelvo::Error (NotFound for a missing source).
void copyTableFile(const QString& sourcePath, const QString& targetPath);

} // namespace kelvo::dbase
