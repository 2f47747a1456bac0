#pragma once

#include "database_tools/ledgerton/engine/Progress.h"

#include <QString>
#include <QStringList>

namespace kelvo {

class SourceTable;
enum class ImportMode;
namespace dbase {
class Session;
} // namespace dbase

// What an import did, for the operator.
struct ImportResult
{
    int read = 0;
    int appended = 0;
    // Rows matched and changed.
    int updated = 0;
    // Rows matched whose values the destination already held.
    int unchanged = 0;
    // Update only: rows that match no row of the destination.
    int unmatched = 0;
    int rejected = 0;
    // "Row <n>: <why>" for every rejected row, in source order.
    QStringList problems;

    // One line of counts, then the problems (the first few, and how many more).
    QString report(const QString& tableName) const;
};

namespace transfer {

// Moves the rows of the source into the destination table, up to limit rows
// (0: all), reading the source as it goes. With an empty mapping fields
// match by position. Update and AppendUpdate match rows on keyField of the
// destination (an error before anything is written when there is none or
// the import does not fill it). A row is rejected, named and counted, and
// nothing of it is written, when a value does not fit its field or when its
// key matches several rows of the destination none of which already holds
// it; the other rows go on. Errors of the table itself end the import with
// the rows before it written. progress is told after each row read.
ImportResult importRows(dbase::Session& session, const QString& destinationPath,
                        const QString& keyField, SourceTable& source, ImportMode mode,
                        const QStringList& mapping, int limit = 0, const Progress& progress = {});

} // namespace transfer
} // namespace kelvo
