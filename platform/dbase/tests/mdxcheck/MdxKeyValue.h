#pragma once

#include <QByteArray>
#include <optional>
#include <string>

namespace kelvo::mdxkey {

// A decimal number as 0.d1d2d3... times ten to the exponent, the shape the
// numeric keys store: no leading or trailing zero digits; zero has no digits.
struct Decimal
{
    bool negative = false;
    int exponent = 0;
    std::string digits;

    bool isZero() const { return digits.empty(); }
    bool operator==(const Decimal&) const = default;
};

int compare(const Decimal& a, const Decimal& b);
QByteArray toText(const Decimal& value);

// A numeric field's text as stored in the table; blank counts as zero.
std::optional<Decimal> parseFieldNumber(const QByteArray& text);
// The 12-byte numeric key: byte 0 is 0x34 plus the count of whole digits,
// bit 0x80 of byte 1 the sign, bytes 2-11 twenty digits, one per nibble,
// high nibble first. Fails on bytes that are no normalised number.
std::optional<Decimal> decodeNumericKey(const char* key);

// A date field's YYYYMMDD text as a Julian day number; blank counts as zero.
std::optional<double> parseFieldDate(const QByteArray& text);
// The 8-byte date key: a little-endian IEEE double holding the Julian day.
double decodeDateKey(const char* key);

// A decoded key of any type, for comparisons.
struct KeyValue
{
    bool valid = true;
    QByteArray bytes; // character keys, blank-padded
    Decimal number;   // numeric keys
    double julianDay = 0;
};

KeyValue decodeKey(char keyType, const char* key, int length);
// Ascending order of the tag's key type: bytes for characters, value for numbers and dates.
int compareKeys(char keyType, const KeyValue& a, const KeyValue& b);
QByteArray describeKey(char keyType, const KeyValue& key);

} // namespace kelvo::mdxkey
