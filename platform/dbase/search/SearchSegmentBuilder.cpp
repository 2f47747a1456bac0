/*
 * Turns the rows gathered by addRow or addValues into one segment's bytes. finish chooses range or
 * list. writeParts then lays out every part in two Outputs: a head for the small parts a filter
 * reads first, and a tail for the per-row parts. segmentBytes puts a header in front that lists
 * each part's offset, length and checksum. A text column is coded as a dictionary when
 * dictionaryCodes finds few enough distinct values, and bucketed by its first folded byte
 * otherwise; an Equality column keeps one hash per row. finish clears the per-row vectors, so one
 * builder can make segment after segment.
 */
#include "platform/dbase/search/SearchSegmentBuilder.h"

#include "platform/core/ByteOrder.h"
#include "platform/dbase/DbfHeader.h"

#include <algorithm>
#include <cstring>

namespace kelvo::dbase {

using namespace searchfile;

namespace {

// The most distinct values a large segment's dictionary may hold; it keeps every code within the
// 16 bits Codes16 writes per row.
constexpr std::uint32_t kMaxDictionary = 65536;
// Up to this many rows the dictionary limit equals the row count, and since distinct values never
// outnumber rows, such a segment is never refused a dictionary.
constexpr std::uint32_t kSmallSegment = 4096;

// Pads with zero bytes to the next multiple of 8: a size of 13 gets (8 - 5) % 8 = 3 bytes and
// becomes 16; a size of 16 gets (8 - 0) % 8 = 0.
void align8(QByteArray& bytes)
{
    bytes.append(QByteArray((8 - bytes.size() % 8) % 8, '\0'));
}

} // namespace

// Part offsets are relative to body; writeParts later shifts the tail's offsets past the head, and
// segmentBytes shifts all of them past the header.
struct SearchSegmentBuilder::Output
{
    QByteArray body;
    std::vector<PartInfo> parts; // offsets into body

    // Starts a part at the next 8-byte boundary; its bytes follow in body.
    void begin(Part role, std::uint32_t column)
    {
        align8(body);
        // Length and checksum stay 0 until end is called.
        parts.push_back({role, column, std::uint64_t(body.size()), 0, 0});
    }
    // Closes only the last part begun, measuring from its offset to the current end of body, so
    // end must come before the next begin. Postings and BucketData pass false: their checksums
    // live in head parts instead, per block or per bucket.
    void end(bool withChecksum = true)
    {
        PartInfo& p = parts.back();
        p.length = std::uint64_t(body.size()) - p.offset;
        if (withChecksum)
            p.checksum = checksum(body.constData() + p.offset, std::size_t(p.length));
    }
};

// Both m_text and m_hashes get one slot per column, though only one of them is used for a given
// kind. m_fold is a reference, so the array passed in must outlive the builder.
SearchSegmentBuilder::SearchSegmentBuilder(std::vector<Column> columns,
                                           const std::array<unsigned char, 256>& fold)
    : m_columns(std::move(columns)), m_fold(fold), m_text(m_columns.size()),
      m_hashes(m_columns.size())
{
}

// A text column's pool reserves rows times the column length, the most it can take, because
// trimming blanks only shortens values.
void SearchSegmentBuilder::reserve(std::uint32_t rows)
{
    m_recnos.reserve(rows);
    m_sums.reserve(rows);
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c].kind == ColumnKind::Equality) {
            m_hashes[c].reserve(rows);
            continue;
        }
        m_text[c].starts.reserve(rows);
        m_text[c].lengths.reserve(rows);
        m_text[c].pool.reserve(qsizetype(rows) * m_columns[c].length);
    }
}

// index is the row's position within this segment rather than its record number; the Deleted part
// lists these positions.
void SearchSegmentBuilder::addRow(std::uint32_t recno, const char* record)
{
    const auto index = std::uint32_t(m_recnos.size());
    m_recnos.push_back(recno);
    // A record's first byte is its deleted flag.
    if (*record == kDeletedFlag)
        m_deleted.push_back(index);
    m_sums.push_back(rowSum(m_columns, record));
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        const Column& column = m_columns[c];
        const char* value = record + column.offset;
        if (column.kind == ColumnKind::Equality) {
            m_hashes[c].push_back(equalityHash(m_fold.data(), value, column.length, false));
            continue;
        }
        // Trailing blanks go; a comparison puts them back.
        int length = column.length;
        // A 10-byte column holding "ABC" and seven blanks is stored as 3 bytes; an all-blank value
        // is stored with length 0.
        while (length > 0 && value[length - 1] == ' ')
            --length;
        TextValues& text = m_text[c];
        text.starts.push_back(std::uint32_t(text.pool.size()));
        text.lengths.push_back(std::uint8_t(length));
        text.pool.append(value, length);
    }
}

// Takes the sum and hashes as given and does not compute them again. text and hashes are indexed
// by column, so the caller supplies one entry per column, with the text already trimmed.
void SearchSegmentBuilder::addValues(const Values& values)
{
    const auto index = std::uint32_t(m_recnos.size());
    m_recnos.push_back(values.recno);
    if (values.deleted)
        m_deleted.push_back(index);
    m_sums.push_back(values.sum);
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c].kind == ColumnKind::Equality) {
            m_hashes[c].push_back(values.hashes[c]);
            continue;
        }
        TextValues& text = m_text[c];
        text.starts.push_back(std::uint32_t(text.pool.size()));
        text.lengths.push_back(std::uint8_t(values.text[c].size()));
        text.pool.append(values.text[c]);
    }
}

// An open-addressing table in probes holds code + 1, so 0 marks an empty slot. The result holds
// rows per-row codes followed by distinct entries, one per code, giving the first row with that
// value; callers read a code's value through codes[rows + code].
std::vector<std::uint32_t> SearchSegmentBuilder::dictionaryCodes(const TextValues& values,
                                                                 std::uint32_t& distinct) const
{
    const auto rows = std::uint32_t(values.starts.size());
    // Groups of first letters pay off only over many rows: a small segment
    // (rows another program just added) is always a dictionary.
    const std::uint32_t limit =
        rows <= kSmallSegment ? rows
                              : std::min(kMaxDictionary, std::max<std::uint32_t>(1, rows / 4));
    std::vector<std::uint32_t> codes(rows);
    std::vector<std::uint32_t> firstRow; // per code, a row holding its value
    std::vector<std::uint32_t> probes(64, 0);
    const auto same = [&](std::uint32_t a, std::uint32_t b) {
        return values.lengths[a] == values.lengths[b] &&
               std::memcmp(values.pool.constData() + values.starts[a],
                           values.pool.constData() + values.starts[b], values.lengths[a]) == 0;
    };
    const auto hashOf = [&](std::uint32_t row) {
        return checksum(values.pool.constData() + values.starts[row], values.lengths[row]);
    };
    for (std::uint32_t row = 0; row < rows; ++row) {
        // Taken afresh for each row, because the table may have grown during the previous row.
        std::size_t mask = probes.size() - 1;
        std::size_t i = std::size_t(hashOf(row)) & mask;
        // Linear probing stops at an empty slot or at a slot whose value equals this row's.
        while (probes[i] != 0 && !same(firstRow[probes[i] - 1], row))
            i = (i + 1) & mask;
        if (probes[i] != 0) {
            codes[row] = probes[i] - 1;
            continue;
        }
        // A new value past the limit gives up: the empty result makes writeParts write buckets
        // instead.
        if (firstRow.size() == limit)
            return {};
        firstRow.push_back(row);
        codes[row] = std::uint32_t(firstRow.size() - 1);
        probes[i] = std::uint32_t(firstRow.size());
        // The table doubles once more than half of it is full, and every code is inserted again,
        // so probing always reaches an empty slot. With 64 slots to start, the 33rd distinct value
        // grows it to 128.
        if (firstRow.size() * 2 > probes.size()) {
            std::vector<std::uint32_t> grown(probes.size() * 2, 0);
            mask = grown.size() - 1;
            for (std::uint32_t code = 0; code < firstRow.size(); ++code) {
                std::size_t j = std::size_t(hashOf(firstRow[code])) & mask;
                while (grown[j] != 0)
                    j = (j + 1) & mask;
                grown[j] = code + 1;
            }
            probes = std::move(grown);
        }
    }
    // With no rows, distinct is 0 and the result is empty.
    distinct = std::uint32_t(firstRow.size());
    // The values in code order, for the dictionary part.
    std::vector<std::uint32_t> result = std::move(codes);
    result.reserve(result.size() + firstRow.size());
    result.insert(result.end(), firstRow.begin(), firstRow.end());
    return result;
}

// The Dictionary part holds distinct as LE32, then each value as a length byte and its bytes, in
// folded order. Codes are renumbered so that code i names the i-th sorted value. Codes8 is used
// when distinct is 256 or fewer; otherwise it is Codes16 plus postings.
void SearchSegmentBuilder::writeDictionary(Output& head, Output& tail, std::uint32_t column,
                                           const TextValues& values,
                                           const std::vector<std::uint32_t>& codes,
                                           std::uint32_t distinct) const
{
    const std::size_t rows = values.starts.size();
    const auto valueOf = [&](std::uint32_t code) {
        const std::uint32_t row = codes[rows + code];
        return QByteArrayView(values.pool.constData() + values.starts[row], values.lengths[row]);
    };
    const std::vector<std::uint32_t> sorted = foldedOrder(values, codes, distinct);
    std::vector<std::uint32_t> renamed(distinct);
    // Inverts sorted: for sorted = [2, 0, 1], renamed[2] = 0, renamed[0] = 1 and renamed[1] = 2.
    for (std::uint32_t i = 0; i < distinct; ++i)
        renamed[sorted[i]] = i;

    head.begin(Part::Dictionary, column);
    appendLe32(head.body, distinct);
    for (const std::uint32_t code : sorted) {
        const QByteArrayView value = valueOf(code);
        head.body.append(char(value.size()));
        head.body.append(value.data(), value.size());
    }
    head.end();
    const bool narrow = distinct <= 256;
    tail.begin(narrow ? Part::Codes8 : Part::Codes16, column);
    for (std::size_t row = 0; row < rows; ++row) {
        if (narrow)
            tail.body.append(char(renamed[codes[row]]));
        else
            appendLe16(tail.body, std::uint16_t(renamed[codes[row]]));
    }
    tail.end();
    if (!narrow)
        writePostings(head, tail, column, codes, rows, renamed, distinct);
}

// Values whose folded keys are equal, like "abc" and "ABC", are ordered by their raw bytes and
// then by length, so any two distinct values have a fixed order.
std::vector<std::uint32_t>
SearchSegmentBuilder::foldedOrder(const TextValues& values, const std::vector<std::uint32_t>& codes,
                                  std::uint32_t distinct) const
{
    const std::size_t rows = values.starts.size();
    const auto valueOf = [&](std::uint32_t code) {
        const std::uint32_t row = codes[rows + code];
        return QByteArrayView(values.pool.constData() + values.starts[row], values.lengths[row]);
    };
    // Values in the order of their folded bytes: those a beginning matches
    // ignoring case lie together, and so do their rows in Postings.
    std::vector<std::uint32_t> sorted(distinct);
    for (std::uint32_t code = 0; code < distinct; ++code)
        sorted[code] = code;
    const auto folded = [&](QByteArrayView v) {
        QByteArray f(v.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < v.size(); ++i)
            f[i] = char(m_fold[static_cast<unsigned char>(v[i])]);
        return f;
    };
    std::vector<QByteArray> keys(distinct);
    for (std::uint32_t code = 0; code < distinct; ++code)
        keys[code] = folded(valueOf(code));
    std::sort(sorted.begin(), sorted.end(), [&](std::uint32_t a, std::uint32_t b) {
        if (keys[a] != keys[b])
            return keys[a] < keys[b];
        const QByteArrayView x = valueOf(a);
        const QByteArrayView y = valueOf(b);
        const int order =
            std::memcmp(x.data(), y.data(), std::size_t(std::min(x.size(), y.size())));
        return order != 0 ? order < 0 : x.size() < y.size();
    });
    return sorted;
}

// A counting sort. First starts[v + 1] counts the rows of renamed code v; prefix sums then make
// starts[v] that value's first slot, with starts[distinct] = rows. For per-row codes [1, 0, 1],
// the counts [0, 1, 2] become starts [0, 1, 3] and the postings are [1, 0, 2].
void SearchSegmentBuilder::writePostings(Output& head, Output& tail, std::uint32_t column,
                                         const std::vector<std::uint32_t>& codes, std::size_t rows,
                                         const std::vector<std::uint32_t>& renamed,
                                         std::uint32_t distinct) const
{
    std::vector<std::uint32_t> starts(distinct + 1, 0);
    for (std::size_t row = 0; row < rows; ++row)
        ++starts[renamed[codes[row]] + 1];
    for (std::uint32_t code = 0; code < distinct; ++code)
        starts[code + 1] += starts[code];
    head.begin(Part::PostingStarts, column);
    for (const std::uint32_t start : starts)
        appendLe32(head.body, start);
    head.end();
    std::vector<std::uint32_t> postings(rows);
    // The next free slot per value; rows are placed in ascending order, so each value's rows stay
    // ascending.
    std::vector<std::uint32_t> at(starts.begin(), starts.end() - 1);
    for (std::size_t row = 0; row < rows; ++row)
        postings[at[renamed[codes[row]]]++] = std::uint32_t(row);
    tail.begin(Part::Postings, column);
    for (const std::uint32_t row : postings)
        appendLe32(tail.body, row);
    // Offsets here are still tail-relative, which matches tail.body. Each kPostingBlock bytes of
    // Postings get one checksum in PostingSums, and the last block may be shorter.
    const std::uint64_t postingsAt = tail.parts.back().offset;
    tail.end(false);
    const std::uint64_t length = tail.parts.back().length;
    head.begin(Part::PostingSums, column);
    for (std::uint64_t block = 0; block < length; block += kPostingBlock)
        appendLe64(head.body, checksum(tail.body.constData() + postingsAt + block,
                                       std::size_t(std::min(kPostingBlock, length - block))));
    head.end();
}

// Each entry is a LE32 row index, a length byte and the value's bytes, 5 + length bytes in all. A
// first pass sizes each bucket, a second places the rows in ascending order. Each bucket's Buckets
// entry holds its start, byte length, row count, a zero and a checksum; for example, rows of
// length 4 and 2 in one bucket take 9 + 7 = 16 bytes.
void SearchSegmentBuilder::writeBuckets(Output& head, Output& tail, std::uint32_t column,
                                        const TextValues& values) const
{
    const auto rows = std::uint32_t(values.starts.size());
    std::vector<std::uint8_t> bucket(rows);
    std::array<std::uint32_t, 256> counts{};
    std::array<std::uint64_t, 256> bytes{};
    for (std::uint32_t row = 0; row < rows; ++row) {
        bucket[row] = bucketOf(m_fold.data(), values.pool.constData() + values.starts[row],
                               values.lengths[row]);
        ++counts[bucket[row]];
        bytes[bucket[row]] += 5 + values.lengths[row];
    }
    std::array<std::uint64_t, 256> starts{};
    std::uint64_t total = 0;
    for (int b = 0; b < 256; ++b) {
        starts[std::size_t(b)] = total;
        total += bytes[std::size_t(b)];
    }
    QByteArray data(qsizetype(total), Qt::Uninitialized);
    std::array<std::uint64_t, 256> at = starts;
    for (std::uint32_t row = 0; row < rows; ++row) {
        char* p = data.data() + at[bucket[row]];
        writeLe32(p, row);
        p[4] = char(values.lengths[row]);
        std::memcpy(p + 5, values.pool.constData() + values.starts[row], values.lengths[row]);
        at[bucket[row]] += 5 + values.lengths[row];
    }
    head.begin(Part::Buckets, column);
    for (std::size_t b = 0; b < 256; ++b) {
        appendLe32(head.body, std::uint32_t(starts[b]));
        appendLe32(head.body, std::uint32_t(bytes[b]));
        appendLe32(head.body, counts[b]);
        appendLe32(head.body, 0);
        appendLe64(head.body, checksum(data.constData() + starts[b], std::size_t(bytes[b])));
    }
    head.end();
    tail.begin(Part::BucketData, column);
    tail.body.append(data);
    tail.end(false);
}

// A range needs ascending, consecutive record numbers: 10 to 14 over 5 rows gives 14 - 10 = 4 =
// rows - 1. An empty builder also counts as a range.
QByteArray SearchSegmentBuilder::finish(bool asList)
{
    const auto rows = std::uint32_t(m_recnos.size());
    const bool range =
        !asList && (rows == 0 || m_recnos.back() - m_recnos.front() == std::uint32_t(rows - 1));
    QByteArray segment = segmentBytes(writeParts(range), range);
    m_recnos.clear();
    m_deleted.clear();
    m_sums.clear();
    // Assigning an empty value drops the pool and vectors along with their memory.
    for (TextValues& t : m_text)
        t = {};
    for (auto& h : m_hashes)
        h.clear();
    return segment;
}

// A range needs no RecordNumbers part: its rows follow from firstRecno and the row count.
SearchSegmentBuilder::Output SearchSegmentBuilder::writeParts(bool range) const
{
    const auto rows = std::uint32_t(m_recnos.size());
    // The small parts (what a filter reads to learn which rows to read) lie
    // together at the segment's start, the per-row parts behind them.
    Output out;
    Output& head = out;
    Output tail;
    if (!range) {
        head.begin(Part::RecordNumbers, 0);
        for (const std::uint32_t recno : m_recnos)
            appendLe32(head.body, recno);
        head.end();
    }
    head.begin(Part::Deleted, 0);
    appendLe32(head.body, std::uint32_t(m_deleted.size()));
    for (const std::uint32_t index : m_deleted)
        appendLe32(head.body, index);
    head.end();
    for (std::uint32_t c = 0; c < m_columns.size(); ++c) {
        if (m_columns[c].kind == ColumnKind::Equality) {
            tail.begin(Part::Hashes, c);
            for (const std::uint32_t hash : m_hashes[c])
                appendLe32(tail.body, hash);
            tail.end();
            continue;
        }
        std::uint32_t distinct = 0;
        const std::vector<std::uint32_t> codes = dictionaryCodes(m_text[c], distinct);
        // With no rows the codes are empty, yet an empty dictionary and an empty Codes8 are still
        // written.
        if (!codes.empty() || rows == 0)
            writeDictionary(head, tail, c, m_text[c], codes, distinct);
        else
            writeBuckets(head, tail, c, m_text[c]);
    }
    tail.begin(Part::RowSums, 0);
    for (const std::uint64_t sum : m_sums)
        appendLe64(tail.body, sum);
    tail.end();
    // Padding the head lets the shifted tail parts start on an 8-byte boundary.
    align8(head.body);
    align8(tail.body);
    // A copy of each part with its offset moved past the head.
    for (PartInfo p : tail.parts) {
        p.offset += std::uint64_t(head.body.size());
        out.parts.push_back(p);
    }
    out.body.append(tail.body);
    return out;
}

// The header holds "SEG1", the kind, the first record number (0 when empty), the row count, the
// part count, the header length, the total length, one entry per part, and finally a seeded
// checksum over every header byte before it. headerLength counts those last 8 bytes, and part
// offsets are made relative to the segment's start by adding it.
QByteArray SearchSegmentBuilder::segmentBytes(const Output& out, bool range) const
{
    const auto rows = std::uint32_t(m_recnos.size());
    const auto headerLength =
        std::uint32_t(kSegmentHeaderFixed + qint64(out.parts.size()) * kPartEntrySize + 8);
    QByteArray segment;
    segment.reserve(headerLength + out.body.size());
    segment.append("SEG1", 4);
    appendLe32(segment, std::uint32_t(range ? SegmentKind::Range : SegmentKind::List));
    appendLe32(segment, rows == 0 ? 0 : m_recnos.front());
    appendLe32(segment, rows);
    appendLe32(segment, std::uint32_t(out.parts.size()));
    appendLe32(segment, headerLength);
    appendLe64(segment, std::uint64_t(headerLength) + std::uint64_t(out.body.size()));
    for (const PartInfo& p : out.parts) {
        appendLe32(segment, std::uint32_t(p.role));
        appendLe32(segment, p.column);
        appendLe64(segment, p.offset + headerLength);
        appendLe64(segment, p.length);
        appendLe64(segment, p.checksum);
    }
    appendLe64(segment, checksum(segment.constData(), segment.size(), 0x53454731));
    segment.append(out.body);
    return segment;
}

} // namespace kelvo::dbase
