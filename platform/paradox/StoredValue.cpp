/*
 * Turns the bytes a Paradox record keeps for one field into a QVariant, and converts dates and
 * timestamps to and from the day and millisecond counts stored on disk. decode() first handles
 * memo and binary fields, whose record part may point into the .MB file through the BlobSource. It
 * then treats all-zero bytes as null, and decodes the remaining types by their own layouts.
 */
#include "platform/paradox/StoredValue.h"

#include "platform/core/ByteOrder.h"
#include "platform/dbase/CodePage.h"

#include <QDateTime>
#include <QTime>
#include <bit>
#include <cmath>
#include <cstring>

namespace kelvo::paradox::stored {
namespace {

// The Julian day of the day before 1 January of the year 1.
constexpr qint64 kDayZero = 1721425;
constexpr qint64 kMsPerDay = 86400000;

quint64 bigEndian(const char* data, int size)
{
    quint64 value = 0;
    for (int i = 0; i < size; ++i)
        value = (value << 8) | quint8(data[i]);
    return value;
}

bool allZero(const char* data, int size)
{
    for (int i = 0; i < size; ++i)
        if (data[i] != 0)
            return false;
    return true;
}

// A signed integer of size bytes: the sign bit flipped back.
qint64 integerOf(const char* data, int size)
{
    // The unsigned big-endian value minus half its range gives the signed value. Example: a Short
    // stored as 0x7FF9 reads as 32761, and 32761 - 32768 = -7.
    return qint64(bigEndian(data, size)) - (qint64(1) << (size * 8 - 1));
}

double doubleOf(const char* data)
{
    quint64 raw = bigEndian(data, 8);
    // Positive numbers are stored with the sign bit set, so clearing it gives the double back.
    // Negative numbers are stored with every bit inverted, so inverting them again restores them.
    // This keeps the stored bytes sorting in numeric order.
    if (raw & (quint64(1) << 63))
        raw &= ~(quint64(1) << 63);
    else
        raw = ~raw;
    return std::bit_cast<double>(raw);
}

QString bcdText(const char* data, int decimals)
{
    // 34 nibbles after the first byte's flag; the sign in the first byte's
    // top bit (set: positive); negative numbers keep every nibble inverted.
    const bool positive = quint8(data[0]) & 0x80;
    const quint8 flip = positive ? 0x0 : 0xF;
    QString digits;
    // Nibbles 0 and 1 make up the first byte (flag and sign), so digits holds the 32 nibbles from
    // 2 to 33. A nibble above 9 is shown as '9'.
    for (int n = 2; n < 34; ++n) {
        const quint8 byte = quint8(data[n / 2]);
        const quint8 nibble = ((n % 2) ? (byte & 0x0F) : (byte >> 4)) ^ flip;
        digits += QChar(u'0' + std::min<int>(nibble, 9));
    }
    // The last decimals digits are the fraction. Example: decimals 2 with digits ending "0012345"
    // gives "123.45", since the leading zeros of the whole part are dropped, down to a single "0".
    decimals = std::clamp(decimals, 0, 32);
    QString whole = digits.left(32 - decimals);
    while (whole.size() > 1 && whole.front() == u'0')
        whole.remove(0, 1);
    QString text = (positive ? QString() : QStringLiteral("-")) + whole;
    if (decimals > 0)
        text += u'.' + digits.right(decimals);
    return text;
}

} // namespace

qint64 dayNumber(const QDate& date)
{
    return date.toJulianDay() - kDayZero;
}

QDate dateOfDay(qint64 day)
{
    return QDate::fromJulianDay(day + kDayZero);
}

double timestampMs(const QDateTime& time)
{
    return double(dayNumber(time.date())) * kMsPerDay + time.time().msecsSinceStartOfDay();
}

QDateTime timeOfTimestamp(double ms)
{
    // The value is floored first so that a fraction of a millisecond is dropped. Example: 86400000
    // + 30600000 gives day 1 at 08:30.
    const qint64 whole = qint64(std::floor(ms));
    const qint64 day = whole / kMsPerDay;
    return QDateTime(dateOfDay(day), QTime::fromMSecsSinceStartOfDay(int(whole % kMsPerDay)));
}

QVariant decode(const char* data, const Field& field, const dbase::CodePage& codePage,
                const BlobSource& blobs)
{
    const int length = field.length;
    if (isBlob(field.type)) {
        // The last 10 bytes of a blob field hold the .MB pointer and the size, read little-endian.
        // The leader bytes before them can hold a short value. Example: a memo field of length 20
        // keeps up to 10 bytes in the record.
        const int leader = length - 10;
        const quint32 pointer = readLe32(data + leader);
        const quint32 size = readLe32(data + leader + 4);
        if (size == 0)
            return {};
        // A graphic's size counts 8 bytes of its own before the picture.
        const quint32 dataSize =
            field.type == FieldType::Graphic ? size - std::min(size, 8u) : size;
        // Short values live in the record itself.
        const QByteArray bytes = dataSize <= quint32(leader) ? QByteArray(data, int(dataSize))
                                                             : blobs(pointer, size, field.type);
        if (field.type == FieldType::Memo || field.type == FieldType::FormattedMemo)
            return codePage.decode(bytes);
        return bytes;
    }
    // Bytes fields come back raw, but all zero still means null.
    if (field.type == FieldType::Bytes)
        return allZero(data, length) ? QVariant() : QVariant(QByteArray(data, length));
    // Stored numbers have their sign bit flipped, so a zero value is not all zero bytes; all zero
    // is left free to mean null.
    if (allZero(data, length))
        return {};
    switch (field.type) {
    case FieldType::Alpha:
        // strnlen stops at the first NUL or at the field length, so trailing zero padding is not
        // decoded.
        return codePage.decode(data, qsizetype(strnlen(data, std::size_t(length))));
    case FieldType::Short:
    case FieldType::Long:
    case FieldType::AutoInc:
        return int(integerOf(data, length));
    case FieldType::Date:
        return dateOfDay(integerOf(data, 4));
    case FieldType::Time:
        return QTime::fromMSecsSinceStartOfDay(int(integerOf(data, 4)));
    case FieldType::Currency:
    case FieldType::Number:
        return doubleOf(data);
    case FieldType::Timestamp:
        return timeOfTimestamp(doubleOf(data));
    case FieldType::Logical:
        // Only the low seven bits count. A false value, which cannot be all zero because that
        // means null, still masks to 0.
        return (quint8(data[0]) & 0x7F) != 0;
    case FieldType::Bcd:
        return bcdText(data, field.decimals);
    default:
        return {};
    }
}

} // namespace kelvo::paradox::stored
