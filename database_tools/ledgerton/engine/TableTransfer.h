#pragma once

#include "database_tools/ledgerton/engine/Progress.h"
#include "database_tools/ledgerton/engine/RowSet.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace kelvo {

namespace dbase {
class Cursor;
class Session;
} // namespace dbase

enum class ExportType
{
    Paradox,
    DBase,
    Ascii
};

enum class ImportMode
{
    Append,
    Update,
    AppendUpdate
};

// One row of an import's field mapping; an empty destination leaves the
// source field out.
struct MappingRow
{
    QString source;
    QString destination;
};

namespace transfer {

// The extension a table type gets (".DB", ".DBF", ".TXT").
QString extensionOf(ExportType type);
// The type a file name names by its extension; nothing for another one.
std::optional<ExportType> typeOfFile(const QString& path);
// name with its extension replaced by the type's.
QString withExtension(const QString& name, ExportType type);

// The cursor's rows in its order: all from the first, or count rows from
// the current one. The cursor ends where it started.
RowSet readRows(dbase::Cursor& source, std::optional<int> count);

// Writes a new table of the type (replacing a file of that name) and
// returns the path written. ASCII keeps only the fields a text table holds.
QString exportRows(dbase::Session& session, const RowSet& rows, const QString& path,
                   ExportType type, const Progress& progress = {});

// The rows of a dBASE, Paradox or text table, up to limit (0: all).
RowSet readSourceTable(dbase::Session& session, const QString& path, int limit = 0);

// One row per source field, its destination the field of the same name
// (ignoring case) or empty.
std::vector<MappingRow> buildMapping(const QStringList& sourceFields,
                                     const QStringList& destinationFields);
// "DEST=SOURCE" for every row naming both.
QStringList mappingList(const std::vector<MappingRow>& rows);

// Moves the rows into the destination cursor's table. With an empty mapping
// fields match by position. Update and AppendUpdate match rows on keyField
// of the destination (an error when there is none). Returns the rows
// written; rows written before an error stay.
int importRows(dbase::Session& session, const QString& destinationPath, const QString& keyField,
               const RowSet& rows, ImportMode mode, const QStringList& mapping,
               const Progress& progress = {});

} // namespace transfer
} // namespace kelvo
