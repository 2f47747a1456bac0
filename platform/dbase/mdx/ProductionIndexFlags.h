#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kelvo {

// A dBASE IV table says in its header whether a production index belongs to it (byte 28)
// and, in each field descriptor, whether that field has a tag in it (byte 31). dBASE
// opens the .mdx only when the table says so.

// Sets the flags in a table header held in memory (at least the field descriptors and
// their terminator). Field names compare ignoring case.
void applyProductionIndexFlags(QByteArray& header, bool hasIndex, const QStringList& indexedFields);

// The same on a table file, rewriting only its header bytes in place.
void writeProductionIndexFlags(const QString& dbfPath, bool hasIndex,
                               const QStringList& indexedFields);

} // namespace kelvo
