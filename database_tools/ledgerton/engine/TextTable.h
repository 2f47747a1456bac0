#pragma once

#include "database_tools/ledgerton/engine/RowSet.h"

#include <QString>

namespace kelvo {

// ASCII text tables: "<name>.TXT", one row per line (CR LF), fields in
// order separated by commas, character fields enclosed in double quotes
// (a quote inside doubled), numbers, dates (YYYYMMDD) and logicals as
// stored; beside it "<name>.SCH", its schema: a section named after the
// file holding Filetype=VARYING, CharSet=ascii, Delimiter=", Separator=, and
// one "FieldN=NAME,TYPE,width,decimals,0" line per field (CHAR, FLOAT, DATE,
// BOOL). Text is Windows-1252.
namespace texttable {

// Only character, number, date and logical fields can be written.
bool canHold(char fieldType);
// The text file's name for a chosen name: ".SCH" becomes ".TXT", no
// extension gets ".TXT".
QString textPathFor(const QString& chosen);
QString schemaPathFor(const QString& textPath);

// Writes both files, each whole; throws "Cannot create file %s".
void write(const QString& textPath, const RowSet& rows);
// Reads the schema and up to limit rows (0: all); throws kelvo::Error for a
// missing or unreadable schema or text.
RowSet read(const QString& textPath, int limit = 0);

} // namespace texttable
} // namespace kelvo
