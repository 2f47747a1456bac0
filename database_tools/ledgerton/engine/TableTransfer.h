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

// What an export wrote, for the operator.
struct ExportResult
{
    // The table written.
    QString path;
    // "Row <n>: <why>" for every row left out (counted from the first row
    // exported): rows the new table cannot hold whole.
    QStringList leftOut;

    // That the table was created and, when rows were left out, which.
    QString report() const;
};

namespace transfer {

// The problems of an import or export as lines, the first few and how many more.
QString problemLines(const QStringList& problems);

// The extension a table type gets (".DB", ".DBF", ".TXT").
QString extensionOf(ExportType type);
// The type a file name names by its extension; nothing for another one.
std::optional<ExportType> typeOfFile(const QString& path);
// name with its extension replaced by the type's.
QString withExtension(const QString& name, ExportType type);

// The current row's values: a QString per field, a QByteArray for B and G.
std::vector<QVariant> currentRow(const dbase::Cursor& cursor);
// Sets a field of the pending row from such a value.
void putValue(dbase::Cursor& cursor, int field, const QVariant& value);

// The cursor's rows in its order: all from the first, or count rows from
// the current one. The cursor ends where it started.
RowSet readRows(dbase::Cursor& source, std::optional<int> count);

// Writes a new table of the type (replacing a file of that name) and
// returns the path written. ASCII keeps only the fields a text table holds.
// A value no table may hold refuses the whole export, naming its row; a
// dBASE table leaves out, and names, the rows whose memo its memo file
// would cut, and takes the others.
ExportResult exportRows(dbase::Session& session, const RowSet& rows, const QString& path,
                        ExportType type, const Progress& progress = {});

// One row per source field, its destination the field of the same name
// (ignoring case) or empty.
std::vector<MappingRow> buildMapping(const QStringList& sourceFields,
                                     const QStringList& destinationFields);
// "DEST=SOURCE" for every row naming both.
QStringList mappingList(const std::vector<MappingRow>& rows);

} // namespace transfer
} // namespace kelvo
