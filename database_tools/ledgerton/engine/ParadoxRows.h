#pragma once

#include "database_tools/ledgerton/engine/Progress.h"
#include "database_tools/ledgerton/engine/RowSet.h"
#include "platform/paradox/ParadoxField.h"

#include <QString>
#include <functional>

namespace kelvo::paradoxrows {

// How a Paradox field is held in a dBASE table: Alpha as character, Date as
// date, Short, Long Integer, Autoincrement and BCD as numbers, Money and
// Number as numbers with 4 decimals, Logical as logical, memos as memo,
// Graphic as OLE, the other binary types as binary, Time as "hh:mm:ss" and
// Timestamp as "dd/mm/yyyy hh:mm:ss" in character fields.
dbase::FieldDef dbaseField(const paradox::Field& field);
// How a dBASE field is written to a Paradox table: character as Alpha,
// date as Date, whole numbers of up to 4 digits as Short and of up to 9 as
// Long Integer, other numbers as Number, logical as Logical, memo as Memo.
// Throws kelvo::Error for binary and OLE fields, which the Paradox tables
// written here cannot hold.
paradox::Field paradoxField(const dbase::FieldDef& field);

// A Paradox value in the form a RowSet keeps for the dBASE field (stored
// text, or the bytes of a binary field).
QVariant dbaseValue(const QVariant& value, const paradox::Field& from);
// A RowSet value of a dBASE field as the Paradox field takes it; empty text
// is null. Throws kelvo::Error naming the field for text the type cannot
// read ("abc" for a number, "20241340" for a date).
QVariant paradoxValue(const QVariant& value, const paradox::Field& to);

// The rows of a Paradox table as dBASE rows, up to limit (0: all).
RowSet read(const QString& path, int limit = 0, const Progress& progress = {});
// Writes the rows as a new Paradox table at path, with the Paradox fields
// they came from where the writer can make them (replacing one there only
// when every row could be written). A row that does not fit is refused
// with its number and field named.
QString write(const QString& path, const RowSet& rows, const Progress& progress = {});

} // namespace kelvo::paradoxrows
