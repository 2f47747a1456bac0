#pragma once

#include "platform/dbase/FieldDef.h"

#include <QByteArray>
#include <QString>

namespace kelvo::dbase {

class CodePage;

// The bytes a text takes in a field of a row, checked against the field's
// type, so that nothing another reader would refuse is ever stored:
// C  the text in the code page, blank-padded; longer than the field (trailing
//    blanks apart) is refused, never cut, and so is a character the code
//    page lacks (requireStorable());
// N, F  a decimal number (sign, digits, one point; no exponent), rounded half
//    away from zero to the field's decimals and right-aligned; more places
//    than the field holds are refused;
// D  YYYYMMDD naming a real day;
// L  T, F, Y, N or ? (any case; TRUE, FALSE, YES and NO too), stored upper-case.
// An empty or blank text stores blanks. Memo, binary and OLE fields are not
// handled here. Throws kelvo::Error naming the value, the field and table.
QByteArray fieldCell(const FieldDef& field, const QString& text, const CodePage& codePage,
                     const QString& tableName);

// Throws kelvo::Error naming the field, the table and the first character of
// text that the code page cannot hold, which would otherwise be stored as '?'.
void requireStorable(const FieldDef& field, const QString& text, const CodePage& codePage,
                     const QString& tableName);

// Throws as storing text in the field would (fieldCell(), requireStorable()
// for a memo); stores nothing. Binary and OLE fields take any bytes.
void checkFieldValue(const FieldDef& field, const QString& text, const CodePage& codePage,
                     const QString& tableName);

// Throws kelvo::Error naming the field and where (a row and its table) when
// bytes, the value of a memo, binary or OLE field, would not read back whole
// from the memo file: a dBASE III memo (no dBASE IV block length) ends at
// the first 0x1A. A dBASE IV memo holds any bytes.
void requireWholeMemo(const FieldDef& field, const QByteArray& bytes, bool dbase4Memo,
                      const QString& where);

} // namespace kelvo::dbase
