#pragma once

#include "platform/paradox/ParadoxField.h"

#include <QString>
#include <memory>

namespace kelvo::paradox {

class PxDocument;

// Writes a new, unkeyed Paradox table in Windows-1252 with its .MB file
// when a field needs one. Everything is written beside the target and put
// in place by commit(), so the old table (or none) stays until the new one
// is whole; the old table's index files, which would not fit the new rows,
// go with it.
class ParadoxWriter
{
public:
    // The types a table written here may have, those pxlib writes: Alpha
    // (1..255), Date, Short, Long Integer, Money, Number, Logical, Memo,
    // Time, Timestamp and Autoincrement. Throws kelvo::Error for another type, a
    // size its type cannot have, or a name longer than 25 characters.
    ParadoxWriter(const QString& path, Fields fields);
    // A type of that list.
    static bool canWrite(FieldType type);
    ~ParadoxWriter();
    ParadoxWriter(const ParadoxWriter&) = delete;
    ParadoxWriter& operator=(const ParadoxWriter&) = delete;

    const Fields& fields() const { return m_fields; }
    // Adds a row. A value that does not fit its field (text longer than the
    // field or holding characters Windows-1252 lacks, a number out of the
    // type's range, a value of the wrong kind) throws kelvo::Error naming
    // the field, and nothing of the row is written. Text given as bytes
    // (QByteArray) is written as it is: the bytes a Windows-1252 table
    // was read with, kept whatever they hold.
    void append(const Row& row);
    int rowCount() const { return m_rows; }
    // Closes the table and puts it in place. Throws kelvo::Error (the
    // target unchanged) when a file cannot be written or renamed.
    void commit();

private:
    void discard();

    QString m_path;
    QString m_tempPath;
    QString m_tempBlobPath;
    Fields m_fields;
    std::unique_ptr<PxDocument> m_doc;
    bool m_hasBlobs = false;
    bool m_committed = false;
    int m_rows = 0;
    qint64 m_autoInc = 0;
};

} // namespace kelvo::paradox
