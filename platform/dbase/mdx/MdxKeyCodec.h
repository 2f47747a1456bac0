#pragma once

#include "platform/dbase/mdx/MdxTag.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>

// Keys as dBASE IV stores them in a production index.
namespace kelvo::mdxkey {

// Stored field bytes blank-padded or cut to the key length.
QByteArray character(QByteArrayView fieldBytes, int keyLength);

// The 12-byte decimal form of a numeric field's text ("  -12.50"): a byte of 0x34 plus the
// decimal exponent, a byte holding the sign (0x80), the count of significant digits
// times four and 1, then up to 20 digits two to a byte, high nibble first. Blank or
// unreadable text is zero.
QByteArray numeric(QByteArrayView fieldText);
// The number back as plain decimal text ("-12.5", "0").
QString numericText(QByteArrayView key);

// A date field's "YYYYMMDD" as its julian day number in an 8-byte little-endian double;
// a blank or invalid date is day 0.
QByteArray date(QByteArrayView fieldText);
QByteArray date(QDate day);
// An invalid QDate for day 0.
QDate dateValue(QByteArrayView key);

// A field's stored bytes as the key of the given type.
QByteArray fromField(MdxKeyType type, QByteArrayView fieldBytes, int keyLength);
int storedLength(MdxKeyType type, int characterLength);

// Bytes whose plain byte order is the key order of the type (character keys as they
// are, numbers and dates by value). Writes storedLength(type) bytes to out.
void sortable(MdxKeyType type, const char* key, int keyLength, unsigned char* out);

} // namespace kelvo::mdxkey
