#pragma once

#include "database_tools/ledgerton/engine/RowSet.h"

#include <QFile>
#include <QString>

namespace kelvo {

namespace dbase {
class CodePage;
} // namespace dbase

// ASCII text tables: "<name>.TXT", one row per line (CR LF), fields in
// order separated by commas, character fields enclosed in double quotes
// (a quote inside doubled), numbers, dates (YYYYMMDD) and logicals as
// stored; beside it "<name>.SCH", its schema: a section named after the
// file holding CharSet, Filetype=VARYING, Delimiter=" and Separator=, and
// one "FieldN=NAME,TYPE,width,decimals,0" line per field (CHAR, FLOAT, DATE,
// BOOL). CharSet names the text's code page as the database engine's
// language drivers do: written as ANSIINTL, Windows-1252, the code page of
// the tables; read, "ascii" is the DOS code page 437 and any other name
// Windows-1252.
namespace texttable {

// Only character, number, date and logical fields can be written.
bool canHold(char fieldType);
// The text file's name for a chosen name: ".SCH" becomes ".TXT", no
// extension gets ".TXT".
QString textPathFor(const QString& chosen);
QString schemaPathFor(const QString& textPath);

// Writes both files, each whole; throws "Cannot create file %s".
void write(const QString& textPath, const RowSet& rows);

// Reads a text table row by row, as an import takes them: a file of any
// size is never held whole. Throws kelvo::Error for a missing or unreadable
// schema or text.
class Reader
{
public:
    explicit Reader(const QString& textPath);
    const dbase::FieldDefs& fields() const { return m_fields; }
    // The next row's values, one QString per field (missing ones empty);
    // false at the end of the file.
    bool next(std::vector<QVariant>& row);
    // How far reading has come, in bytes of the text file.
    qint64 bytesRead() const { return m_file.pos(); }
    qint64 size() const { return m_file.size(); }

private:
    dbase::FieldDefs m_fields;
    const dbase::CodePage* m_codePage;
    QFile m_file;
};

} // namespace texttable
} // namespace kelvo
