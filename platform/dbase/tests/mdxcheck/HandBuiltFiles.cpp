/*
 * Writes dBASE tables and production indexes byte by byte for the checker's tests. handDbf builds
 * a whole table in one call. HandMdx grows an index by appending 1024-byte blocks after a zeroed
 * 2048-byte header. A caller adds a tag first, which fixes the item length for the pages that
 * follow, then that tag's leaves and interior pages from the bottom up, then points the tag at its
 * root with setRoot. Every integer is stored low byte first.
 */
#include "platform/dbase/tests/mdxcheck/HandBuiltFiles.h"

#include <QFile>
#include <bit>
#include <cstring>
#include <stdexcept>

namespace kelvo::test {

namespace {
constexpr int kPage = 512;
constexpr int kBlock = 1024;
constexpr int kHeaderBytes = 2048;
constexpr int kTagTable = 544;
constexpr int kTagEntry = 32;

void putBytes(QByteArray& bytes, qint64 offset, const QByteArray& value)
{
    // Copies in place without growing the array, so offset plus the value's size must already lie
    // inside bytes.
    std::memcpy(bytes.data() + offset, value.constData(), size_t(value.size()));
}
} // namespace

void put16(QByteArray& bytes, qint64 offset, quint16 value)
{
    // Low byte first: 0x0400 is stored as 00 04.
    bytes[offset] = char(value & 0xFF);
    bytes[offset + 1] = char(value >> 8);
}

void put32(QByteArray& bytes, qint64 offset, quint32 value)
{
    for (int i = 0; i < 4; ++i)
        bytes[offset + i] = char((value >> (8 * i)) & 0xFF);
}

QByteArray charKey(const QByteArray& text, int length)
{
    // Pads with spaces or cuts to exactly length bytes: "Zappa" at 10 becomes "Zappa" followed by
    // five spaces.
    return text.leftJustified(length, ' ', true);
}

QByteArray dateKey(double julianDay)
{
    QByteArray key(8, 0);
    // The key is the double's own eight bytes, written low byte first.
    const auto bits = std::bit_cast<quint64>(julianDay);
    for (int i = 0; i < 8; ++i)
        key[i] = char((bits >> (8 * i)) & 0xFF);
    return key;
}

QByteArray handDbf(const QList<HandField>& fields, const QList<HandRecord>& records,
                   bool productionIndexFlag)
{
    // The header is 32 bytes, plus 32 per field descriptor, plus one terminator byte, so two
    // fields give 97. The record length counts one extra byte for the deletion flag, so fields of
    // 10 and 30 give 41.
    const int headerLength = 32 + 32 * int(fields.size()) + 1;
    int recordLength = 1;
    for (const HandField& f : fields)
        recordLength += f.length;
    QByteArray bytes(headerLength, 0);
    bytes[0] = 0x03;
    bytes[1] = char(126); // 2026
    bytes[2] = 12;
    bytes[3] = 14;
    put32(bytes, 4, quint32(records.size()));
    put16(bytes, 8, quint16(headerLength));
    put16(bytes, 10, quint16(recordLength));
    // This is the table-level production-index flag; each field's own flag sits at byte 31 of its
    // descriptor.
    bytes[28] = productionIndexFlag ? 1 : 0;
    for (int i = 0; i < fields.size(); ++i) {
        const int at = 32 + 32 * i;
        putBytes(bytes, at, fields[i].name.left(10));
        bytes[at + 11] = fields[i].type;
        bytes[at + 16] = char(fields[i].length);
        bytes[at + 17] = char(fields[i].decimals);
        bytes[at + 31] = fields[i].productionIndexFlag ? 1 : 0;
    }
    // 0x0D closes the field descriptors. Records follow directly, and 0x1A ends the file.
    bytes[headerLength - 1] = 0x0D;
    for (const HandRecord& r : records) {
        bytes += r.deleted ? '*' : ' ';
        for (int i = 0; i < fields.size(); ++i)
            bytes += r.values.value(i).leftJustified(fields[i].length, ' ', true);
    }
    bytes += char(0x1A);
    return bytes;
}

HandMdx::HandMdx(const QByteArray& dataFileName) : m_bytes(kHeaderBytes, 0)
{
    m_bytes[0] = 2;
    m_bytes[1] = char(126);
    m_bytes[2] = 12;
    m_bytes[3] = 14;
    putBytes(m_bytes, 4, dataFileName.left(16));
    // Pages per block, block length, the production flag, and the tag table's entry count and
    // entry length are stored at the offsets the checker reads them from.
    put16(m_bytes, 20, kBlock / kPage);
    put16(m_bytes, 22, kBlock);
    m_bytes[24] = 1;
    m_bytes[25] = 48;
    m_bytes[26] = kTagEntry;
    m_bytes[44] = char(126);
    m_bytes[45] = 12;
    m_bytes[46] = 14;
}

quint32 HandMdx::appendBlock()
{
    // Gives the first 512-byte page of the new block. The first block after the 2048-byte header
    // starts at page 4, the next at page 6.
    const auto page = quint32(m_bytes.size() / kPage);
    m_bytes.append(QByteArray(kBlock, 0));
    return page;
}

quint32 HandMdx::addTag(const TagSpec& spec)
{
    const quint32 page = appendBlock();
    // Tag entries are 32 bytes long and start at byte 544, so the second tag's entry is at 576.
    // The tag count at byte 28 is rewritten after each one.
    const qint64 entry = kTagTable + qint64(m_tags) * kTagEntry;
    put32(m_bytes, entry, page);
    putBytes(m_bytes, entry + 4, spec.name.left(10));
    m_bytes[entry + 15] = 0x10;
    m_bytes[entry + 20] = spec.keyType;
    ++m_tags;
    put16(m_bytes, 28, quint16(m_tags));

    const qint64 h = qint64(page) * kPage;
    // The item length is a 4-byte pointer plus the key, rounded up to 4 bytes. A 10-byte key gives
    // 16, and (1024 - 12) / 16 = 63 keys per page.
    m_itemLength = (spec.keyLength + 4 + 3) & ~3;
    quint8 format = 0x10;
    if (spec.descending)
        format |= 0x08;
    if (spec.unique)
        format |= 0x40;
    m_bytes[h + 8] = char(format);
    m_bytes[h + 9] = spec.keyType;
    put16(m_bytes, h + 12, quint16(spec.keyLength));
    put16(m_bytes, h + 14, quint16((kBlock - 12) / m_itemLength));
    // Only date keys get secondary type 1, the value the checker expects for 'D'.
    put16(m_bytes, h + 16, spec.keyType == 'D' ? 1 : 0);
    put16(m_bytes, h + 18, quint16(m_itemLength));
    m_bytes[h + 23] = spec.unique ? 1 : 0;
    putBytes(m_bytes, h + 24, spec.expression);
    return page;
}

quint32 HandMdx::addLeaf(const QList<HandItem>& items)
{
    return addInterior(items, 0);
}

quint32 HandMdx::addInterior(const QList<HandItem>& items, quint32 lastChild)
{
    // Uses the item length of the most recently added tag, so a tag's pages must be added after it
    // and before the next tag.
    const quint32 page = appendBlock();
    const qint64 b = qint64(page) * kPage;
    put32(m_bytes, b, quint32(items.size()));
    for (int i = 0; i < items.size(); ++i) {
        put32(m_bytes, b + 8 + i * m_itemLength, items[i].pointer);
        putBytes(m_bytes, b + 8 + i * m_itemLength + 4, items[i].key);
    }
    // After the last item comes one more pointer: zero marks a leaf (addLeaf), otherwise it is the
    // last child.
    put32(m_bytes, b + 8 + items.size() * m_itemLength, lastChild);
    return page;
}

void HandMdx::setRoot(quint32 tagHeaderPage, quint32 rootPage)
{
    // A tag's root pointer is the first four bytes of its header block.
    put32(m_bytes, qint64(tagHeaderPage) * kPage, rootPage);
}

QByteArray HandMdx::bytes() const
{
    // The page count goes into a copy, so the builder can keep appending blocks afterwards.
    QByteArray out = m_bytes;
    put32(out, 32, quint32(out.size() / kPage));
    return out;
}

} // namespace kelvo::test
