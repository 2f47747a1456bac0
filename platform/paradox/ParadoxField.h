#pragma once

#include <QString>
#include <QVariant>
#include <vector>

namespace kelvo::paradox {

// The field types of a Paradox table, numbered as the table header stores them.
enum class FieldType : unsigned char
{
    Alpha = 0x01,
    Date = 0x02,
    Short = 0x03,
    Long = 0x04,
    Currency = 0x05,
    Number = 0x06,
    Logical = 0x09,
    Memo = 0x0C,
    Blob = 0x0D,
    FormattedMemo = 0x0E,
    Ole = 0x0F,
    Graphic = 0x10,
    Time = 0x14,
    Timestamp = 0x15,
    AutoInc = 0x16,
    Bcd = 0x17,
    Bytes = 0x18
};

// One field of a table. length is the bytes the field takes in a record
// (for memo and binary fields the part kept in the record plus the 10-byte
// pointer into the .MB file); decimals is used by BCD fields only.
struct Field
{
    QString name;
    FieldType type = FieldType::Alpha;
    int length = 0;
    int decimals = 0;

    bool operator==(const Field&) const = default;
};

using Fields = std::vector<Field>;

// One value per field; a null value is an invalid QVariant. Alpha, memo and
// formatted memo: QString; Date: QDate; Time: QTime; Timestamp: QDateTime;
// Short, Long, AutoInc: int; Number, Currency: double; Logical: bool; BCD:
// the number as text; Blob, OLE, Graphic and Bytes: QByteArray.
using Row = std::vector<QVariant>;

// The record size of the types that have a fixed one; 0 for the others.
int fixedLength(FieldType type);
// Memo, formatted memo, binary, OLE and graphic fields keep their data in the .MB file.
bool isBlob(FieldType type);
// A type this layer knows.
bool isKnown(unsigned char type);
// The type's name for messages ("Alpha", "Number", ...).
QString typeName(FieldType type);

} // namespace kelvo::paradox
