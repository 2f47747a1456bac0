/*
 * Turns dBASE field text into the bytes of index keys and back, for character, numeric and date
 * keys. Character keys are the field bytes padded or cut to the key length. Numeric keys hold a
 * biased exponent, a sign-and-count byte and packed decimal digits. Date keys hold the Julian day
 * as a double in little-endian byte order. The function sortable rewrites any of these keys into
 * bytes whose plain byte order is the value order, so one byte comparison serves every key type.
 */
#include "platform/dbase/mdx/MdxKeyCodec.h"

#include "platform/dbase/mdx/MdxLayout.h"

#include <bit>
#include <cstring>

namespace kelvo::mdxkey {
namespace {

constexpr int kExponentBias = 0x34;
constexpr int kMaxDigits = 20;
constexpr quint8 kNegative = 0x80;

// NULs count as blank as well as spaces.
bool isBlank(QByteArrayView text)
{
    for (char c : text)
        if (c != ' ' && c != '\0')
            return false;
    return true;
}

QByteArray zeroNumeric()
{
    QByteArray key(mdxlayout::kNumericKeyLength, '\0');
    key[0] = char(kExponentBias);
    key[1] = char(0x01);
    return key;
}

} // namespace

QByteArray character(QByteArrayView fieldBytes, int keyLength)
{
    QByteArray key(keyLength, ' ');
    std::memcpy(key.data(), fieldBytes.data(),
                size_t(std::min<qsizetype>(keyLength, fieldBytes.size())));
    return key;
}

QByteArray numeric(QByteArrayView fieldText)
{
    QByteArrayView text = fieldText.trimmed();
    bool negative = false;
    // Only one leading sign is taken. A sign anywhere else fails the digit loop below.
    if (!text.isEmpty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text = text.sliced(1);
    }
    QByteArray digits;
    int integerDigits = 0;
    bool seenPoint = false;
    for (char c : text) {
        if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else if (c >= '0' && c <= '9') {
            digits.append(c);
            if (!seenPoint)
                ++integerDigits;
        } else {
            // Any other character makes the whole value zero, for example a second point, a letter
            // or an inner space. Empty text also ends as zero, below.
            return zeroNumeric();
        }
    }
    // The exponent counts digits before the point once leading zeros are gone; a value
    // below one has a negative exponent, one per zero right after the point. The digit
    // count runs from the first digit of the integer part so stripped (or the point) to
    // the last non-zero decimal, as dBASE counts it.
    qsizetype first = 0;
    while (first < digits.size() && digits[first] == '0')
        ++first;
    qsizetype last = digits.size();
    while (last > integerDigits && digits[last - 1] == '0')
        --last;
    // This covers all-zero text such as "-0" or "000.00". It takes the zero key, which carries no
    // sign.
    if (first >= last)
        return zeroNumeric();
    // Worked example: "12.50" gives digits 1250 with integerDigits 2, first 0 and last 3. That
    // yields exponent 2, counted 3 and stored digits 1, 2, 5. For "0.05", first is 2 and last is
    // 3, giving exponent -1 and counted 2, while only the digit 5 is stored.
    const int exponent = integerDigits - int(first);
    const int counted = int(last - std::min<qsizetype>(first, integerDigits));
    const int significant = int(std::min<qsizetype>(last - first, kMaxDigits));

    QByteArray key(mdxlayout::kNumericKeyLength, '\0');
    key[0] = char(kExponentBias + exponent);
    key[1] = char((std::min(counted, kMaxDigits) << 2) | 0x01 | (negative ? kNegative : 0));
    for (int i = 0; i < significant; ++i) {
        const int digit = digits[first + i] - '0';
        char& byte = key[2 + i / 2];
        // Two digits go to a byte, the first in the high nibble.
        byte = char(byte | (i % 2 == 0 ? digit << 4 : digit));
    }
    return key;
}

QString numericText(QByteArrayView key)
{
    if (key.size() != mdxlayout::kNumericKeyLength)
        return QStringLiteral("0");
    const int exponent = quint8(key[0]) - kExponentBias;
    const quint8 signAndCount = quint8(key[1]);
    // The digits are read back by the stored count, not by the number of significant digits.
    // Trailing zeros read this way are chopped below.
    const int significant = std::min((signAndCount >> 2) & 0x1f, kMaxDigits);
    QString digits;
    for (int i = 0; i < significant; ++i) {
        const quint8 byte = quint8(key[2 + i / 2]);
        digits.append(QChar('0' + (i % 2 == 0 ? byte >> 4 : byte & 0x0f)));
    }
    while (digits.endsWith(QChar('0')))
        digits.chop(1);
    if (digits.isEmpty())
        return QStringLiteral("0");
    QString text;
    if (exponent <= 0) {
        text = QStringLiteral("0.") + QString(-exponent, QChar('0')) + digits;
    } else if (exponent >= digits.size()) {
        text = digits + QString(exponent - digits.size(), QChar('0'));
    } else {
        text = digits.left(exponent) + QChar('.') + digits.mid(exponent);
    }
    return (signAndCount & kNegative) ? QChar('-') + text : text;
}

QByteArray date(QDate day)
{
    // An invalid date is stored as day 0.0.
    const double julian = day.isValid() ? double(day.toJulianDay()) : 0.0;
    quint64 bits = std::bit_cast<quint64>(julian);
    QByteArray key(mdxlayout::kDateKeyLength, '\0');
    for (int i = 0; i < mdxlayout::kDateKeyLength; ++i)
        key[i] = char(bits >> (8 * i));
    return key;
}

QByteArray date(QByteArrayView fieldText)
{
    if (isBlank(fieldText))
        return date(QDate());
    // Text that is not in yyyyMMdd form also gives an invalid QDate, and so the same zero key.
    return date(
        QDate::fromString(QString::fromLatin1(fieldText.trimmed()), QStringLiteral("yyyyMMdd")));
}

QDate dateValue(QByteArrayView key)
{
    if (key.size() != mdxlayout::kDateKeyLength)
        return {};
    quint64 bits = 0;
    for (int i = 0; i < mdxlayout::kDateKeyLength; ++i)
        bits |= quint64(quint8(key[i])) << (8 * i);
    const double julian = std::bit_cast<double>(bits);
    // Written this way so that NaN fails too, as do zero and negative days, which give an invalid
    // date.
    if (!(julian >= 1.0))
        return {};
    return QDate::fromJulianDay(qint64(julian));
}

QByteArray fromField(MdxKeyType type, QByteArrayView fieldBytes, int keyLength)
{
    switch (type) {
    case MdxKeyType::Numeric:
        return numeric(fieldBytes);
    case MdxKeyType::Date:
        return date(fieldBytes);
    case MdxKeyType::Character:
        break;
    }
    // Any type not handled above is encoded as a character key.
    return character(fieldBytes, keyLength);
}

int storedLength(MdxKeyType type, int characterLength)
{
    switch (type) {
    case MdxKeyType::Numeric:
        return mdxlayout::kNumericKeyLength;
    case MdxKeyType::Date:
        return mdxlayout::kDateKeyLength;
    case MdxKeyType::Character:
        break;
    }
    return characterLength;
}

void sortable(MdxKeyType type, const char* key, int keyLength, unsigned char* out)
{
    switch (type) {
    case MdxKeyType::Character:
        std::memcpy(out, key, size_t(keyLength));
        return;
    case MdxKeyType::Numeric: {
        // Negative numbers first, largest magnitude first; then zero; then positive
        // numbers by exponent and digits. A zero is any key without significant digits.
        const quint8 signAndCount = quint8(key[1]);
        const bool zero = ((signAndCount >> 2) & 0x1f) == 0;
        const bool negative = !zero && (signAndCount & kNegative);
        out[0] = zero ? 1 : negative ? 0 : 2;
        // Negative keys are inverted byte by byte, so a larger magnitude sorts lower. The
        // sign-and-count byte is left out: out[1] holds the exponent and the digits follow from
        // out[2].
        out[1] = zero ? 0 : negative ? quint8(~quint8(key[0])) : quint8(key[0]);
        for (int i = 2; i < mdxlayout::kNumericKeyLength; ++i)
            out[i] = zero ? 0 : negative ? quint8(~quint8(key[i])) : quint8(key[i]);
        return;
    }
    case MdxKeyType::Date: {
        quint64 bits = 0;
        for (int i = 0; i < mdxlayout::kDateKeyLength; ++i)
            bits |= quint64(quint8(key[i])) << (8 * i);
        // IEEE doubles order as integers once negatives are flipped whole and positives
        // get their sign bit set.
        bits = (bits >> 63) ? ~bits : bits | (quint64(1) << 63);
        // The bytes are written most significant first, so comparing them byte by byte follows the
        // integer order.
        for (int i = 0; i < mdxlayout::kDateKeyLength; ++i)
            out[i] = quint8(bits >> (8 * (7 - i)));
        return;
    }
    }
}

} // namespace kelvo::mdxkey
