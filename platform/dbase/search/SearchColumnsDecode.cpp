// Reading segments back into rows of values, for writing them anew as fewer.
#include "platform/core/ByteOrder.h"
#include "platform/dbase/search/SearchColumns.h"

namespace kelvo::dbase {

using namespace searchfile;

// Turns one segment of the search file back into one set of values per row, appended to rows.
// decode sizes the appended rows and sets each record number from firstRecno. decodeRowHeads then
// fills record numbers, sums and deleted flags, and each column is filled from its hashes, its
// dictionary and codes, or its first-letter buckets. Every part is read through fetch or readFile,
// and its sizes, indices and lengths are checked against the segment; any mismatch makes the whole
// call return false, leaving the appended rows partly filled.
bool SearchColumns::decode(const SegmentInfo& segment,
                           std::vector<SearchSegmentBuilder::Values>& rows)
{
    const std::uint32_t count = segment.rowCount;
    const std::size_t first = rows.size();
    const std::size_t columns = m_identity.columns.size();
    rows.resize(first + count);
    for (std::uint32_t i = 0; i < count; ++i) {
        // These record numbers hold for Range segments; for List segments decodeRowHeads replaces
        // them with the stored ones.
        rows[first + i].recno = segment.firstRecno + i;
        rows[first + i].text.resize(columns);
        rows[first + i].hashes.resize(columns);
    }
    SearchSegmentBuilder::Values* const out = rows.data() + first;
    if (!decodeRowHeads(segment, out))
        return false;
    for (std::uint32_t c = 0; c < columns; ++c) {
        bool ok = false;
        // Equality columns keep only their hashes: their text stays empty.
        if (m_identity.columns[c].kind == ColumnKind::Equality)
            ok = decodeHashes(segment, c, out);
        else if (const PartInfo* dictionary = segment.part(Part::Dictionary, c))
            ok = decodeDictionaryColumn(segment, c, dictionary, out);
        else
            ok = decodeBucketColumn(segment, c, out);
        if (!ok)
            return false;
    }
    return true;
}

bool SearchColumns::decodeRowHeads(const SegmentInfo& segment, SearchSegmentBuilder::Values* rows)
{
    const std::uint32_t count = segment.rowCount;
    QByteArray bytes;
    // Record numbers are four bytes each and present only in List segments: three rows need
    // exactly 12 bytes.
    if (segment.kind == SegmentKind::List) {
        if (!fetch(segment.part(Part::RecordNumbers), bytes) ||
            bytes.size() != qsizetype(count) * 4)
            return false;
        for (std::uint32_t i = 0; i < count; ++i)
            rows[i].recno = readLe32(bytes, 4 * i);
    }
    // Row sums take eight bytes each.
    if (!fetch(segment.part(Part::RowSums), bytes) || bytes.size() != qsizetype(count) * 8)
        return false;
    for (std::uint32_t i = 0; i < count; ++i)
        rows[i].sum = readLe64(bytes.constData() + 8 * i);
    // Deleted holds a u32 count followed by that many u32 row indices, so a count of 2 needs 12
    // bytes; the size is tested against 4 before the count is read.
    if (!fetch(segment.part(Part::Deleted), bytes) || bytes.size() < 4 ||
        bytes.size() != 4 + qsizetype(readLe32(bytes, 0)) * 4)
        return false;
    for (std::uint32_t k = 0; k < readLe32(bytes, 0); ++k) {
        const std::uint32_t index = readLe32(bytes, 4 + 4 * k);
        if (index >= count)
            return false;
        rows[index].deleted = true;
    }
    return true;
}

bool SearchColumns::decodeHashes(const SegmentInfo& segment, std::uint32_t column,
                                 SearchSegmentBuilder::Values* rows)
{
    QByteArray bytes;
    if (!fetch(segment.part(Part::Hashes, column), bytes) ||
        bytes.size() != qsizetype(segment.rowCount) * 4)
        return false;
    for (std::uint32_t i = 0; i < segment.rowCount; ++i)
        rows[i].hashes[column] = readLe32(bytes, 4 * i);
    return true;
}

bool SearchColumns::decodeDictionaryColumn(const SegmentInfo& segment, std::uint32_t column,
                                           const PartInfo* dictionary,
                                           SearchSegmentBuilder::Values* rows)
{
    const std::uint32_t count = segment.rowCount;
    const int length = m_identity.columns[column].length;
    QByteArray bytes;
    QByteArray codes;
    const PartInfo* narrow = segment.part(Part::Codes8, column);
    // A Codes8 part means one-byte codes; without it the codes are read from Codes16, two bytes
    // each.
    const int width = narrow ? 1 : 2;
    if (!fetch(dictionary, bytes) || bytes.size() < 4 ||
        !fetch(narrow ? narrow : segment.part(Part::Codes16, column), codes) ||
        codes.size() != qsizetype(count) * width)
        return false;
    std::vector<QByteArray> values;
    // After the u32 count, each value is a length byte and its bytes: 03 A B C gives ABC and moves
    // at on by 4. A length past the column or past the part's end fails.
    qsizetype at = 4;
    for (std::uint32_t code = 0; code < readLe32(bytes, 0); ++code) {
        const int size = at < bytes.size() ? static_cast<unsigned char>(bytes[at]) : -1;
        if (size < 0 || size > length || bytes.size() - at - 1 < size)
            return false;
        values.push_back(bytes.mid(at + 1, size));
        at += 1 + size;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint32_t code = width == 1 ? static_cast<unsigned char>(codes[qsizetype(i)])
                                              : readLe16(codes.constData() + 2 * i);
        // A code naming no dictionary value fails the segment.
        if (code >= values.size())
            return false;
        rows[i].text[column] = values[code];
    }
    return true;
}

bool SearchColumns::decodeBucketColumn(const SegmentInfo& segment, std::uint32_t column,
                                       SearchSegmentBuilder::Values* rows)
{
    const std::uint32_t count = segment.rowCount;
    const int length = m_identity.columns[column].length;
    const PartInfo* data = segment.part(Part::BucketData, column);
    QByteArray bytes;
    QByteArray all;
    // The directory holds 256 entries of 24 bytes: data offset, size, entry count and, at byte 16,
    // the bucket's checksum.
    if (!data || !fetch(segment.part(Part::Buckets, column), bytes) || bytes.size() != 256 * 24)
        return false;
    // BucketData is read whole without a checksum of its own; each bucket's slice is checked
    // against its directory sum instead.
    all.resize(qsizetype(data->length));
    if (!readFile(data->offset, data->length, all.data()))
        return false;
    for (int b = 0; b < 256; ++b) {
        const std::uint32_t offset = readLe32(bytes, b * 24);
        const std::uint32_t size = readLe32(bytes, b * 24 + 4);
        const std::uint32_t entries = readLe32(bytes, b * 24 + 8);
        const auto sum = readLe64(bytes.constData() + b * 24 + 16);
        if (std::uint64_t(offset) + size > data->length ||
            checksum(all.constData() + offset, size) != sum)
            return false;
        const QByteArray bucket = all.mid(offset, size);
        qsizetype at = 0;
        // Each entry is a u32 row index, a length byte and the value: index 7 with AB takes 7
        // bytes. Rows named by no entry keep an empty value.
        for (std::uint32_t k = 0; k < entries; ++k) {
            if (bucket.size() - at < 5)
                return false;
            const std::uint32_t index = readLe32(bucket, at);
            const int value = static_cast<unsigned char>(bucket[at + 4]);
            if (index >= count || value > length || bucket.size() - at - 5 < value)
                return false;
            rows[index].text[column] = bucket.mid(at + 5, value);
            at += 5 + value;
        }
    }
    return true;
}

} // namespace kelvo::dbase
