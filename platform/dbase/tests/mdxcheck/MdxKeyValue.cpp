/*
 * Converts a table's field text and an index's stored keys into comparable values, so a checker
 * can grade an index against its table. Numbers become normalised Decimal values, parsed from
 * field text or unpacked from 12-byte packed-digit keys. Dates become Julian day numbers, computed
 * from YYYYMMDD text or read from 8-byte doubles. decodeKey fills the KeyValue member that matches
 * the tag's type letter, so compareKeys and describeKey must be given that same letter.
 */
#include "platform/dbase/tests/mdxcheck/MdxKeyValue.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace kelvo::mdxkey {

namespace {

constexpr int kExponentBias = 0x34;
constexpr int kDigitBytes = 10;

// Zero gives 0 whatever its sign flag, so in compare a negative zero ranks equal to zero.
int signum(const Decimal& d)
{
    if (d.isZero())
        return 0;
    return d.negative ? -1 : 1;
}

// Builds the normalised form from all digits and the count of whole digits among them.
Decimal normalised(bool negative, std::string digits, int wholeDigits)
{
    // Example: digits 0020500 with 5 whole digits (from 00205.00) lose two leading zeros, which
    // leaves exponent 3. They then lose two trailing zeros, giving 0.205 times ten to the 3, that
    // is 205. All zeros yield the default zero.
    size_t leading = 0;
    while (leading < digits.size() && digits[leading] == '0')
        ++leading;
    digits.erase(0, leading);
    while (!digits.empty() && digits.back() == '0')
        digits.pop_back();
    if (digits.empty())
        return {};
    return {negative, wholeDigits - int(leading), digits};
}

// Converts a Gregorian date to a Julian day number using integer division. a moves January and
// February to months 10 and 11 of the year before, so leap days fall last. Example: 2000-01-01
// gives a 1, y 6799, m 10 and day 2451545.
int julianDayNumber(int year, int month, int day)
{
    const int a = (14 - month) / 12;
    const int y = year + 4800 - a;
    const int m = month + 12 * a - 3;
    return day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045;
}

} // namespace

int compare(const Decimal& a, const Decimal& b)
{
    const int sa = signum(a);
    const int sb = signum(b);
    if (sa != sb)
        return sa < sb ? -1 : 1;
    if (sa == 0)
        return 0;
    int magnitude = 0;
    // With no leading zero digits, a larger exponent always means a larger magnitude. At equal
    // exponents the digit strings compare as fractions, so 205 sorts below 21 just as 20.5 is
    // below 21.
    if (a.exponent != b.exponent)
        magnitude = a.exponent < b.exponent ? -1 : 1;
    else
        magnitude = a.digits.compare(b.digits) < 0 ? -1 : (a.digits == b.digits ? 0 : 1);
    return sa < 0 ? -magnitude : magnitude;
}

QByteArray toText(const Decimal& value)
{
    if (value.isZero())
        return "0";
    QByteArray text = value.negative ? "-" : "";
    if (value.exponent <= 0) {
        text += "0." + QByteArray(-value.exponent, '0') + QByteArray::fromStdString(value.digits);
        return text;
    }
    std::string digits = value.digits;
    // Whole digits beyond the stored ones are zeros: digits 205 print as 20500 at exponent 5 and
    // as 20.5 at exponent 2. At exponent -1 the branch above prints them as 0.0205.
    if (int(digits.size()) < value.exponent)
        digits.append(value.exponent - digits.size(), '0');
    text += QByteArray::fromStdString(digits.substr(0, value.exponent));
    if (int(digits.size()) > value.exponent)
        text += "." + QByteArray::fromStdString(digits.substr(value.exponent));
    return text;
}

std::optional<Decimal> parseFieldNumber(const QByteArray& text)
{
    const QByteArray t = text.trimmed();
    if (t.isEmpty())
        return Decimal{};
    int at = 0;
    bool negative = false;
    if (t[0] == '-' || t[0] == '+') {
        negative = t[0] == '-';
        ++at;
    }
    std::string digits;
    int wholeDigits = -1;
    for (; at < t.size(); ++at) {
        const char c = t[at];
        // Only the first dot marks the split; a second dot falls through to the reject branch.
        if (c == '.' && wholeDigits < 0)
            wholeDigits = int(digits.size());
        else if (c >= '0' && c <= '9')
            digits.push_back(c);
        else
            return std::nullopt;
    }
    if (digits.empty())
        return std::nullopt;
    if (wholeDigits < 0)
        wholeDigits = int(digits.size());
    return normalised(negative, digits, wholeDigits);
}

std::optional<Decimal> decodeNumericKey(const char* key)
{
    const auto* b = reinterpret_cast<const unsigned char*>(key);
    std::string digits;
    for (int i = 0; i < kDigitBytes; ++i) {
        // Each byte holds two digits, high nibble first; a nibble above 9 is no decimal digit.
        for (const int nibble : {b[2 + i] >> 4, b[2 + i] & 0x0F}) {
            if (nibble > 9)
                return std::nullopt;
            digits.push_back(char('0' + nibble));
        }
    }
    const bool negative = (b[1] & 0x80) != 0;
    // Example: a byte 0 of 0x36 gives exponent 2, and digits 2050 followed by zeros normalise to
    // 20.5.
    const Decimal value = normalised(negative, digits, int(b[0]) - kExponentBias);
    // Zero is accepted only without the sign bit, so a stored negative zero counts as a malformed
    // key.
    if (value.isZero())
        return negative ? std::nullopt : std::optional<Decimal>(value);
    // The leading digit carries the exponent; a zero there is no stored form.
    if (digits[0] == '0')
        return std::nullopt;
    return value;
}

std::optional<double> parseFieldDate(const QByteArray& text)
{
    if (text.trimmed().isEmpty())
        return 0.0;
    // Non-blank text must be exactly eight digits. The length is taken before trimming, so
    // surrounding spaces make it fail.
    if (text.size() != 8)
        return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
    }
    const int year = text.left(4).toInt();
    const int month = text.mid(4, 2).toInt();
    const int day = text.mid(6, 2).toInt();
    if (month < 1 || month > 12 || day < 1 || day > 31)
        return std::nullopt;
    return double(julianDayNumber(year, month, day));
}

double decodeDateKey(const char* key)
{
    const auto* b = reinterpret_cast<const unsigned char*>(key);
    uint64_t bits = 0;
    // Bytes are read from last to first, so byte 7 becomes most significant and the double is read
    // little-endian on any host.
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | b[i];
    return std::bit_cast<double>(bits);
}

KeyValue decodeKey(char keyType, const char* key, int length)
{
    KeyValue value;
    switch (keyType) {
    case 'N':
        if (const auto number = decodeNumericKey(key))
            value.number = *number;
        else
            value.valid = false;
        break;
    case 'D':
        value.julianDay = decodeDateKey(key);
        break;
    default:
        // fromRawData does not copy, so the KeyValue points into the caller's key buffer, which
        // must outlive it.
        value.bytes = QByteArray::fromRawData(key, length);
        break;
    }
    return value;
}

int compareKeys(char keyType, const KeyValue& a, const KeyValue& b)
{
    switch (keyType) {
    case 'N':
        return compare(a.number, b.number);
    case 'D':
        return a.julianDay < b.julianDay ? -1 : (a.julianDay > b.julianDay ? 1 : 0);
    default: {
        // Bytes compare unsigned over the common length, then the shorter key sorts first, so AB
        // comes before ABC.
        const int c = std::memcmp(a.bytes.constData(), b.bytes.constData(),
                                  size_t(qMin(a.bytes.size(), b.bytes.size())));
        if (c != 0)
            return c < 0 ? -1 : 1;
        return a.bytes.size() < b.bytes.size() ? -1 : (a.bytes.size() > b.bytes.size() ? 1 : 0);
    }
    }
}

QByteArray describeKey(char keyType, const KeyValue& key)
{
    if (!key.valid)
        return "<no valid key>";
    switch (keyType) {
    case 'N':
        return toText(key.number);
    case 'D':
        return "julian " + QByteArray::number(key.julianDay, 'f', 1);
    default:
        return "'" + QByteArray(key.bytes.constData(), key.bytes.size()) + "'";
    }
}

} // namespace kelvo::mdxkey
