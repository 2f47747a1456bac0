#pragma once

#include "platform/dbase/FieldDef.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

namespace kelvo {

namespace dbase {
class Session;
} // namespace dbase

// The table an import reads, one row at a time as the import takes it, so
// that a source of any size is never held whole.
class SourceTable
{
public:
    virtual ~SourceTable() = default;
    virtual const dbase::FieldDefs& fields() const = 0;
    // The next row: one value per field, a QString for every field but
    // binary and OLE ones (B, G), whose stored bytes are a QByteArray.
    // False at the end.
    virtual bool next(std::vector<QVariant>& row) = 0;
    // How far reading has come, as done out of total: rows, or bytes of a
    // text table, whose row count is known only at its end.
    virtual qint64 done() const = 0;
    virtual qint64 total() const = 0;
};

// A dBASE table, a Paradox table (".DB", its rows as dBASE rows) or an
// ASCII text table (".TXT" with its ".SCH") by the file's extension. Throws "File %s does not
// exist" for a missing file and kelvo::Error for one that cannot be read.
std::unique_ptr<SourceTable> openSourceTable(dbase::Session& session, const QString& path);
// The names of a source's fields, read while the source is still open.
QStringList sourceFieldNames(dbase::Session& session, const QString& path);

} // namespace kelvo
