// The filter pass of SearchColumns: which parts of the file a filter needs,
// and testing the rows' values in them.
//
// The file is read with pread into a few buffers that are used again and
// again, never mapped: a page of a mapping costs a fault the first time it is
// touched, which on a virtual machine costs more than copying the page, and a
// first keystroke touches every page it reads. Every byte is checked against
// its checksum as it is read; a pass that finds a mismatch is thrown away.
#include "platform/core/ByteOrder.h"
#include "platform/dbase/DbfHeader.h"
#include "platform/dbase/Table.h"
#include "platform/dbase/search/SearchColumns.h"

#include <algorithm>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace kelvo::dbase {

using namespace searchfile;

namespace {

// What one read brings in: a multiple of every fixed entry width.
constexpr std::size_t kPieceBytes = 256 * 1024;
// Up to this many matching values of a one-byte column are compared directly.
constexpr std::size_t kFewValues = 4;

// Completes the entry a piece began in carry with the start of the next one
// (p..end) and hands it to take: where the rest of the piece begins, or null
// when the piece ends before the entry does.
template <class Take>
const char* takeCarried(QByteArray& carry, const char* p, const char* end, Take&& take)
{
    // An empty carry means the last piece left no entry open, so nothing is taken.
    if (carry.isEmpty())
        return p;
    // The five-byte head (u32 index, length byte) is completed first, since the entry's size is
    // only known from carry[4].
    while (carry.size() < 5 && p < end)
        carry.append(*p++);
    if (carry.size() < 5)
        return nullptr;
    // Whole entry size: a length byte of 3 makes 8 bytes.
    const qsizetype whole = 5 + static_cast<unsigned char>(carry[4]);
    // Only what the entry still lacks is taken, or all that is left of the piece.
    const qsizetype more = std::min<qsizetype>(whole - carry.size(), end - p);
    carry.append(p, more);
    p += more;
    if (carry.size() < whole)
        return nullptr;
    take(carry.constData());
    carry.clear();
    return p;
}

// Sets bit row + k of words for each of the n codes at p (Width bytes each)
// whose entry in table (one for every code the width can hold) is set;
// false when a code is count or more. Whole words of rows are made in a
// register, without a branch.
template <std::size_t Width>
bool markCodes(const unsigned char* p, std::size_t n, std::size_t row, const std::uint8_t* table,
               std::uint32_t count, std::uint64_t* words)
{
    const auto codeAt = [p](std::size_t k) -> std::uint32_t {
        if constexpr (Width == 1)
            return p[k];
        else
            return readLe16(p + 2 * k);
    };
    const auto one = [&](std::size_t k) {
        const std::uint32_t code = codeAt(k);
        // The table is read before the range test; it has an entry for every code the width can
        // hold, so even a code of count or more indexes it in bounds.
        words[(row + k) >> 6] |= std::uint64_t(table[code]) << ((row + k) & 63);
        return code < count;
    };
    std::size_t k = 0;
    // Single rows run until row + k reaches a word boundary: with row 100, rows 100 to 127 go one
    // at a time, and whole words begin at 128.
    for (; k < n && ((row + k) & 63) != 0; ++k)
        if (!one(k))
            return false;
    // Each whole word of 64 rows is built in a register, and its codes are range checked once
    // through their highest, not one by one.
    for (; k + 64 <= n; k += 64) {
        std::uint64_t word = 0;
        std::uint32_t highest = 0;
        for (std::size_t j = 0; j < 64; ++j) {
            const std::uint32_t code = codeAt(k + j);
            highest = std::max(highest, code);
            word |= std::uint64_t(table[code]) << j;
        }
        if (highest >= count)
            return false;
        words[(row + k) >> 6] |= word;
    }
    // Rows left after the last whole word go one at a time.
    for (; k < n; ++k)
        if (!one(k))
            return false;
    return true;
}

// The same for one-byte codes when few values match (a type): sixteen
// codes are compared with each matching value at once. Codes past the
// dictionary are caught by their highest value.
bool markFewCodes(const unsigned char* p, std::size_t n, std::size_t row,
                  const std::vector<std::uint8_t>& matching, std::uint32_t count,
                  std::uint64_t* words)
{
    std::size_t k = 0;
    const auto one = [&](std::size_t k) {
        const bool hit = std::find(matching.begin(), matching.end(), p[k]) != matching.end();
        words[(row + k) >> 6] |= std::uint64_t(hit) << ((row + k) & 63);
        return p[k] < count;
    };
    // Same head as markCodes, so the SSE2 loop below writes whole, aligned words.
    for (; k < n && ((row + k) & 63) != 0; ++k)
        if (!one(k))
            return false;
#ifdef __SSE2__
    // highest keeps each byte lane's largest code over every block and is tested once after the
    // loop, so a code past the dictionary anywhere in the piece still fails it, after its blocks
    // have been marked.
    __m128i highest = _mm_setzero_si128();
    for (; k + 64 <= n; k += 64) {
        std::uint64_t word = 0;
        for (std::size_t j = 0; j < 64; j += 16) {
            const __m128i codes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k + j));
            highest = _mm_max_epu8(highest, codes);
            __m128i hits = _mm_setzero_si128();
            for (const std::uint8_t value : matching)
                hits = _mm_or_si128(hits, _mm_cmpeq_epi8(codes, _mm_set1_epi8(char(value))));
            // movemask gives one bit per byte lane: bit i is set where code j + i equals a
            // matching value, so it lands at bit j + i of the word.
            word |= std::uint64_t(std::uint32_t(_mm_movemask_epi8(hits)) & 0xFFFF) << j;
        }
        words[(row + k) >> 6] |= word;
    }
    alignas(16) std::uint8_t lanes[16];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), highest);
    if (*std::max_element(lanes, lanes + 16) >= count)
        return false;
#endif
    // The tail, or without SSE2 every row past the head, is checked one code at a time.
    for (; k < n; ++k)
        if (!one(k))
            return false;
    return true;
}

std::size_t wordsFor(std::uint64_t bits)
{
    // Rounded up: 65 bits need 2 words, 0 bits none.
    return std::size_t((bits + 63) / 64);
}

void putBit(std::vector<std::uint64_t>& bits, std::uint64_t i, bool on)
{
    const std::uint64_t mask = std::uint64_t(1) << (i & 63);
    if (on)
        bits[std::size_t(i >> 6)] |= mask;
    else
        bits[std::size_t(i >> 6)] &= ~mask;
}

void setAll(std::vector<std::uint64_t>& bits, std::uint64_t count)
{
    std::fill(bits.begin(), bits.end(), ~std::uint64_t(0));
    // Bits past count in the last word stay clear: count 70 leaves only the last word's low 6 bits
    // set.
    if (count % 64 != 0 && !bits.empty())
        bits.back() = (std::uint64_t(1) << (count % 64)) - 1;
}

// ORs count bits of from into to, starting at bit offset of to.
void orShifted(std::vector<std::uint64_t>& to, std::uint64_t offset,
               std::vector<std::uint64_t>& from, std::uint64_t count)
{
    // Bits of from past count are cleared first, so rows beyond the trimmed count never reach to;
    // from is changed in place. With count 70, from[1] keeps its low 6 bits.
    if (count % 64 != 0)
        from[std::size_t(count / 64)] &= (std::uint64_t(1) << (count % 64)) - 1;
    const std::size_t base = std::size_t(offset / 64);
    // Offset 100 gives base word 1 and shift 36: each word of from is split over to[base + k] and
    // the word after it.
    const unsigned shift = unsigned(offset % 64);
    for (std::size_t k = 0; k < wordsFor(count); ++k) {
        const std::uint64_t w = from[k];
        if (w == 0)
            continue;
        to[base + k] |= w << shift;
        // With shift 0 the word lands whole; the size check keeps the high part from writing past
        // the end of to.
        if (shift != 0 && base + k + 1 < to.size())
            to[base + k + 1] |= w >> (64 - shift);
    }
}

} // namespace

bool SearchColumns::readFile(std::uint64_t offset, std::uint64_t length, char* into) const
{
    // Ranges reaching past m_stamp.validEnd are refused before any read.
    return offset + length <= m_stamp.validEnd &&
           readExactly(m_fd, qint64(offset), into, qint64(length));
}

void SearchColumns::ask(std::uint64_t offset, std::uint64_t length) const
{
    // A zero length is skipped because posix_fadvise takes zero as reaching to the end of the
    // file; the advice only asks the kernel to start reading ahead.
    if (length > 0)
        ::posix_fadvise(m_fd, off_t(offset), off_t(length), POSIX_FADV_WILLNEED);
}

bool SearchColumns::fetch(const PartInfo* part, QByteArray& out)
{
    // A part the segment lacks counts as a failed read.
    if (!part)
        return false;
    out.resize(qsizetype(part->length));
    // The part is read whole and compared with its stored checksum.
    return readFile(part->offset, part->length, out.data()) &&
           checksum(out.constData(), std::size_t(part->length)) == part->checksum;
}

template <class Visit>
bool SearchColumns::stream(std::uint64_t offset, std::uint64_t length, std::uint64_t sum,
                           Visit&& visit)
{
    // m_piece grows to kPieceBytes once and is reused by every stream and posting read.
    if (m_piece.size() < qsizetype(kPieceBytes))
        m_piece.resize(qsizetype(kPieceBytes));
    Checksum check;
    // The part comes in pieces of at most kPieceBytes, and visit gets each with its offset from
    // the part's start: 600 KiB comes as 256, 256 and 88 KiB at 0, 256 and 512 KiB. visit sees
    // bytes before the checksum is known; a mismatch at the end still returns false.
    for (std::uint64_t done = 0; done < length;) {
        const auto bytes = std::size_t(std::min<std::uint64_t>(kPieceBytes, length - done));
        if (!readFile(offset + done, bytes, m_piece.data()))
            return false;
        check.update(m_piece.constData(), bytes);
        if (!visit(m_piece.constData(), bytes, done))
            return false;
        done += bytes;
    }
    return check.value() == sum;
}

SearchColumns::Bits& SearchColumns::scratch(std::size_t level)
{
    // Each nesting depth has its own buffer, so a right subtree's bits never overwrite the bits of
    // the node above it.
    if (m_scratch.size() <= level)
        m_scratch.resize(level + 1);
    return m_scratch[level];
}

bool SearchColumns::evaluateSegments(const RowPredicate& predicate, std::uint32_t limit,
                                     Bits& visible)
{
    // Empty segments, and Range segments whose first record lies past limit, add nothing and are
    // never read.
    const auto skipped = [&](const SegmentInfo& segment) {
        return segment.rowCount == 0 ||
               (segment.kind == SegmentKind::Range && segment.firstRecno > limit);
    };
    // Every part the filter needs is asked for at once, so the disk reads
    // them while the first are tested; no other part is read.
    m_plans.clear();
    for (const SegmentInfo& segment : m_segments)
        if (!skipped(segment))
            prefetch(predicate.root(), segment);
    // Which rows each comparison reads is known from the small parts, so
    // those reads are asked for together too.
    for (const SegmentInfo& segment : m_segments)
        if (!skipped(segment) && !plan(predicate, predicate.root(), segment))
            return false;
    QByteArray recnos;
    // Segments are evaluated in file order, each into scratch level 0, with deleted rows cleared
    // before the bits are merged.
    for (const SegmentInfo& segment : m_segments) {
        if (skipped(segment))
            continue;
        Bits& local = scratch(0);
        if (!evaluateNode(predicate, predicate.root(), segment, local, 1) ||
            !clearDeleted(segment, local))
            return false;
        if (segment.kind == SegmentKind::Range) {
            // A Range segment holds consecutive records from firstRecno, trimmed to limit:
            // firstRecno 101, 50 rows and limit 120 give 20 rows ORed in from bit 100.
            const std::uint64_t count =
                std::min<std::uint64_t>(segment.rowCount, limit - segment.firstRecno + 1);
            orShifted(visible, segment.firstRecno - 1, local, count);
            continue;
        }
        // A List segment names each row's record number in RecordNumbers.
        if (!fetch(segment.part(Part::RecordNumbers), recnos) ||
            recnos.size() != qsizetype(segment.rowCount) * 4)
            return false;
        for (std::uint32_t i = 0; i < segment.rowCount; ++i) {
            const std::uint32_t recno = readLe32(recnos.constData() + 4 * i);
            // A record number of 0 or past coveredRows fails the pass.
            if (recno == 0 || recno > m_stamp.coveredRows)
                return false;
            if (recno <= limit)
                putBit(visible, recno - 1, (local[i >> 6] >> (i & 63) & 1) != 0);
        }
    }
    return true;
}

void SearchColumns::prefetch(const RowPredicate::Node* root, const SegmentInfo& segment) const
{
    const auto need = [&](const PartInfo* part) {
        if (part)
            ask(part->offset, part->length);
    };
    // Deleted and RecordNumbers are asked for in every segment that is read; absent parts are
    // passed over.
    need(segment.part(Part::Deleted));
    need(segment.part(Part::RecordNumbers));
    const auto walk = [&](const auto& self, const RowPredicate::Node* node) -> void {
        if (!node)
            return;
        // And, Or and the other kinds are walked on both sides; only comparisons name columns.
        if (node->kind != Filter::Kind::Compare) {
            self(self, node->left.get());
            self(self, node->right.get());
            return;
        }
        const auto column = std::uint32_t(m_columnOfField[std::size_t(node->field)]);
        // With Postings the rows' codes may not be needed: the plan asks for them.
        for (const Part role : {Part::Dictionary, Part::Codes8, Part::Buckets, Part::Hashes,
                                Part::PostingStarts, Part::PostingSums})
            need(segment.part(role, column));
        if (!segment.part(Part::Postings, column))
            need(segment.part(Part::Codes16, column));
    };
    walk(walk, root);
}

bool SearchColumns::plan(const RowPredicate& predicate, const RowPredicate::Node* node,
                         const SegmentInfo& segment)
{
    if (!node)
        return true;
    if (node->kind != Filter::Kind::Compare)
        return plan(predicate, node->left.get(), segment) &&
               plan(predicate, node->right.get(), segment);
    const auto column = std::uint32_t(m_columnOfField[std::size_t(node->field)]);
    // Only Text columns are planned, and a constant longer than the field matches nothing, so
    // nothing is read for it.
    if (m_identity.columns[column].kind != ColumnKind::Text ||
        node->constant.size() > m_identity.columns[column].length)
        return true;
    // A dictionary column is planned in full now: its dictionary is read and the plan kept in
    // m_plans for the evaluation.
    if (const PartInfo* dictionary = segment.part(Part::Dictionary, column))
        return planDictionary(predicate, *node, segment, *dictionary) != nullptr;
    // The groups of first letters this comparison reads are asked for now.
    const PartInfo* directory = segment.part(Part::Buckets, column);
    const PartInfo* data = segment.part(Part::BucketData, column);
    // A directory of any other size is left to evaluateBuckets, which refuses it.
    if (!directory || !data || directory->length != 256 * kBucketEntrySize)
        return true;
    for (const unsigned char bucket : candidateBuckets(predicate, *node)) {
        // Only the first 8 bytes of the entry, its offset and size, are needed to ask for the
        // group.
        char entry[8];
        if (!readFile(directory->offset + bucket * kBucketEntrySize, 8, entry))
            return false;
        const std::uint32_t offset = readLe32(entry);
        const std::uint32_t bytes = readLe32(entry + 4);
        // A group reaching past BucketData is not asked for.
        if (std::uint64_t(offset) + bytes <= data->length)
            ask(data->offset + offset, bytes);
    }
    return true;
}

std::vector<unsigned char> SearchColumns::candidateBuckets(const RowPredicate& predicate,
                                                           const RowPredicate::Node& node) const
{
    const auto& fold = m_table.codePage().foldTable();
    if (node.constant.isEmpty()) {
        // A beginning of nothing matches every row: no group is read.
        if (node.prefix)
            return {};
        // An exact empty constant reads the groups of a folded blank and a folded zero byte, one
        // group when both fold to the same byte.
        std::vector<unsigned char> blanks = {fold[' '], fold[0]};
        if (blanks[0] == blanks[1])
            blanks.pop_back();
        return blanks;
    }
    const auto first = static_cast<unsigned char>(node.constant[0]);
    // With a folding predicate the constant's first byte is used as it stands; otherwise it is
    // folded through the code page table.
    return {predicate.fold() ? first : fold[first]};
}

const SearchColumns::DictionaryPlan* SearchColumns::planDictionary(const RowPredicate& predicate,
                                                                   const RowPredicate::Node& node,
                                                                   const SegmentInfo& segment,
                                                                   const PartInfo& dictionary)
{
    // Plans are keyed by segment position and node address, so plan and evaluateDictionary share
    // one and the dictionary is read once per segment and comparison; m_plans is cleared at the
    // start of each evaluateSegments.
    const auto key = std::make_pair(segment.at, &node);
    if (const auto it = m_plans.find(key); it != m_plans.end())
        return &it->second;
    const std::uint32_t column = dictionary.column;
    const int length = m_identity.columns[column].length;
    std::uint32_t count = 0;
    // readDictionary leaves the values in m_dictionary and their offsets in m_offsets, which the
    // next dictionary read replaces, so both runs below must follow it directly.
    if (!readDictionary(dictionary, length, count))
        return nullptr;
    DictionaryPlan plan;
    plan.match.assign(count, 0);
    findDictionaryRun(predicate, node, count, plan);
    matchDictionaryRun(predicate, node, length, plan);
    const PartInfo* postings = segment.part(Part::Postings, column);
    // Postings are planned only when some value matches; with none the evaluation reads nothing
    // more.
    if (plan.any && postings && !planPostings(segment, *postings, column, count, plan))
        return nullptr;
    return &m_plans.emplace(key, std::move(plan)).first->second;
}

bool SearchColumns::readDictionary(const PartInfo& dictionary, int length, std::uint32_t& count)
{
    QByteArray& values = m_dictionary;
    if (!fetch(&dictionary, values) || values.size() < 4)
        return false;
    count = readLe32(values.constData());
    // No more values are accepted than two-byte codes can name.
    if (count > 65536)
        return false;
    m_offsets.resize(count);
    const char* first = values.constData();
    const char* end = first + values.size();
    const char* p = first + 4;
    for (std::uint32_t code = 0; code < count; ++code) {
        // At the part's end size becomes length + 1, which fails the check.
        const int size = p < end ? static_cast<unsigned char>(*p) : length + 1;
        if (size > length || end - p - 1 < size)
            return false;
        // Offsets count from the start of the part, the count included.
        m_offsets[code] = std::uint32_t(p - first);
        p += 1 + size;
    }
    return true;
}

void SearchColumns::findDictionaryRun(const RowPredicate& predicate, const RowPredicate::Node& node,
                                      std::uint32_t count, DictionaryPlan& plan) const
{
    // The values are in the order of their folded field bytes, so every value
    // a comparison can match lies in the run whose folded bytes begin with
    // the constant's: found by halving, then each compared in the field's
    // stored form (blanks put back). A beginning ignoring case matches
    // exactly that run.
    const auto& fold = m_table.codePage().foldTable();
    const char* first = m_dictionary.constData();
    QByteArray wanted = node.constant;
    if (!predicate.fold())
        for (char& c : wanted)
            c = char(fold[static_cast<unsigned char>(c)]);
    const auto order = [&](std::uint32_t code) {
        const char* value = first + m_offsets[code];
        const int size = static_cast<unsigned char>(*value);
        for (qsizetype i = 0; i < wanted.size(); ++i) {
            const auto stored = static_cast<unsigned char>(i < size ? value[1 + i] : ' ');
            const int d = int(fold[stored]) - int(static_cast<unsigned char>(wanted[i]));
            if (d != 0)
                return d;
        }
        return 0;
    };
    // Lower bound: the first value whose folded beginning is not below the constant. With folded
    // values AB, BA, BB, C and constant B, from is 1.
    std::uint32_t from = 0;
    std::uint32_t to = count;
    while (from < to) {
        const std::uint32_t mid = from + (to - from) / 2;
        if (order(mid) < 0)
            from = mid + 1;
        else
            to = mid;
    }
    // Upper bound: the first value past the run, 3 in the same example, so codes 1 and 2 are
    // tested.
    std::uint32_t low = from;
    to = count;
    while (low < to) {
        const std::uint32_t mid = low + (to - low) / 2;
        if (order(mid) <= 0)
            low = mid + 1;
        else
            to = mid;
    }
    plan.from = from;
    plan.to = low;
}

void SearchColumns::matchDictionaryRun(const RowPredicate& predicate,
                                       const RowPredicate::Node& node, int length,
                                       DictionaryPlan& plan) const
{
    const char* first = m_dictionary.constData();
    const bool whole = node.prefix && predicate.fold() != nullptr;
    char field[kMaxFieldLength + 1];
    for (std::uint32_t code = plan.from; code < plan.to; ++code) {
        if (!whole) {
            const char* value = first + m_offsets[code];
            const int size = static_cast<unsigned char>(*value);
            // The value is padded with blanks to the column length, so matchesField sees the field
            // as stored: AB in a five-byte column becomes AB and three blanks.
            std::memcpy(field, value + 1, std::size_t(size));
            std::memset(field + size, ' ', std::size_t(length - size));
            if (!predicate.matchesField(node, field))
                continue;
        }
        plan.match[code] = 1;
        plan.any = true;
    }
}

bool SearchColumns::planPostings(const SegmentInfo& segment, const PartInfo& postings,
                                 std::uint32_t column, std::uint32_t count, DictionaryPlan& plan)
{
    const std::uint32_t from = plan.from;
    const std::uint32_t to = plan.to;
    // PostingStarts holds count + 1 u32 starts, and PostingSums one 8-byte checksum per
    // kPostingBlock bytes of Postings, the last block possibly short.
    if (!fetch(segment.part(Part::PostingStarts, column), m_starts) ||
        m_starts.size() != qsizetype(count + 1) * 4 ||
        !fetch(segment.part(Part::PostingSums, column), plan.sums) ||
        std::uint64_t(plan.sums.size()) !=
            (postings.length + kPostingBlock - 1) / kPostingBlock * 8)
        return false;
    // Only the run's starts are kept.
    plan.starts.assign(to - from + 1, 0);
    // to - from + 1 starts are kept, so the start of code to closes the last code of the run.
    for (std::uint32_t code = from; code <= to; ++code)
        plan.starts[code - from] = readLe32(m_starts.constData() + 4 * code);
    // The final start must equal the row count, and Postings must hold exactly one u32 row index
    // per row.
    if (readLe32(m_starts.constData() + 4 * count) != segment.rowCount ||
        postings.length != 4 * std::uint64_t(segment.rowCount))
        return false;
    std::uint64_t matched = 0;
    // Rows of matching codes are counted from differences of starts: with rowCount 1000, 400
    // matching rows give 800 < 1000, so postings are read.
    for (std::uint32_t code = from; code < to; ++code)
        if (plan.match[code] != 0)
            matched += plan.starts[code + 1 - from] - plan.starts[code - from];
    // A row index costs twice a code: below half the rows the indices are fewer bytes.
    plan.throughPostings = matched * 2 < segment.rowCount;
    // The postings asked for span the whole run, matching or not; otherwise Codes16 is asked for
    // here, since prefetch left it out for columns with Postings.
    if (plan.throughPostings)
        ask(postings.offset + 4 * std::uint64_t(plan.starts.front()),
            4 * std::uint64_t(plan.starts.back() - plan.starts.front()));
    else if (const PartInfo* codes = segment.part(Part::Codes16, column))
        ask(codes->offset, codes->length);
    return true;
}

bool SearchColumns::evaluateNode(const RowPredicate& predicate, const RowPredicate::Node* node,
                                 const SegmentInfo& segment, Bits& out, std::size_t level)
{
    // out is sized to the segment and cleared; a missing node passes every row.
    out.assign(wordsFor(segment.rowCount), 0);
    if (!node) {
        setAll(out, segment.rowCount);
        return true;
    }
    switch (node->kind) {
    case Filter::Kind::Compare:
        return evaluateLeaf(predicate, *node, segment, out);
    case Filter::Kind::And:
    case Filter::Kind::Or: {
        if (!evaluateNode(predicate, node->left.get(), segment, out, level + 1))
            return false;
        const bool isAnd = node->kind == Filter::Kind::And;
        // An And whose left side matched nothing is done: its right side is never read.
        if (isAnd && std::all_of(out.begin(), out.end(), [](std::uint64_t w) { return w == 0; }))
            return true;
        // The right side goes into this level's scratch buffer while its own children use deeper
        // ones.
        Bits& right = scratch(level);
        if (!evaluateNode(predicate, node->right.get(), segment, right, level + 1))
            return false;
        for (std::size_t i = 0; i < out.size(); ++i)
            out[i] = isAnd ? out[i] & right[i] : out[i] | right[i];
        return true;
    }
    case Filter::Kind::Group:
    case Filter::Kind::None:
        break;
    }
    // Group and None nodes pass every row.
    setAll(out, segment.rowCount);
    return true;
}

bool SearchColumns::evaluateLeaf(const RowPredicate& predicate, const RowPredicate::Node& node,
                                 const SegmentInfo& segment, Bits& out)
{
    const auto column = std::uint32_t(m_columnOfField[std::size_t(node.field)]);
    const Column& layout = m_identity.columns[column];
    // A constant longer than the field matches nothing.
    if (node.constant.size() > layout.length)
        return true;
    if (layout.kind == ColumnKind::Equality) {
        const PartInfo* hashes = segment.part(Part::Hashes, column);
        if (!hashes || hashes->length != std::uint64_t(segment.rowCount) * 4)
            return false;
        // A match here only means an equal 32-bit hash; m_inexact records that this pass used one.
        m_inexact = true;
        const std::uint32_t wanted =
            equalityHash(m_table.codePage().foldTable().data(), node.constant.constData(),
                         int(node.constant.size()), predicate.fold() != nullptr);
        std::uint64_t* words = out.data();
        return stream(hashes->offset, hashes->length, hashes->checksum,
                      [&](const char* data, std::size_t bytes, std::uint64_t done) {
                          // Pieces are a multiple of 4 bytes, so each starts on a whole row: done
                          // / 4 is its first row.
                          const auto row = std::size_t(done / 4);
                          for (std::size_t k = 0; k < bytes / 4; ++k)
                              if (readLe32(data + 4 * k) == wanted)
                                  words[(row + k) >> 6] |= std::uint64_t(1) << ((row + k) & 63);
                          return true;
                      });
    }
    if (const PartInfo* dictionary = segment.part(Part::Dictionary, column))
        return evaluateDictionary(predicate, node, segment, *dictionary, out);
    if (const PartInfo* directory = segment.part(Part::Buckets, column))
        return evaluateBuckets(predicate, node, segment, *directory, out);
    // A text column with neither a dictionary nor buckets fails the pass.
    return false;
}

bool SearchColumns::evaluateDictionary(const RowPredicate& predicate,
                                       const RowPredicate::Node& node, const SegmentInfo& segment,
                                       const PartInfo& dictionary, Bits& out)
{
    const DictionaryPlan* plan = planDictionary(predicate, node, segment, dictionary);
    if (!plan)
        return false;
    // Nothing matched: out stays empty and no codes are read.
    if (!plan->any)
        return true;
    if (plan->throughPostings)
        return markThroughPostings(segment, *plan, dictionary.column, out);
    return markThroughCodes(segment, *plan, dictionary.column, out);
}

bool SearchColumns::markThroughPostings(const SegmentInfo& segment, const DictionaryPlan& plan,
                                        std::uint32_t column, Bits& out)
{
    const std::uint8_t* match = plan.match.data();
    const PartInfo* postings = segment.part(Part::Postings, column);
    const auto start = [&](std::uint32_t code) {
        return std::uint64_t(plan.starts[code - plan.from]);
    };
    // Consecutive matching codes are merged: their row indices lie next to each other in Postings,
    // so codes 3 to 5 read bytes 4 * start(3) to 4 * start(6) as one range.
    for (std::uint32_t code = plan.from; code < plan.to;) {
        if (match[code] == 0) {
            ++code;
            continue;
        }
        // A run of matching values: their rows lie together.
        std::uint32_t last = code;
        while (last < plan.to && match[last] != 0)
            ++last;
        const std::uint64_t from = 4 * start(code);
        const std::uint64_t to = 4 * start(last);
        code = last;
        // A range that is reversed or reaches past the part fails.
        if (from > to || to > postings->length ||
            !markPostingRun(segment, *postings, plan, from, to, out))
            return false;
    }
    return true;
}

bool SearchColumns::markPostingRun(const SegmentInfo& segment, const PartInfo& postings,
                                   const DictionaryPlan& plan, std::uint64_t from, std::uint64_t to,
                                   Bits& out)
{
    if (m_piece.size() < qsizetype(kPieceBytes))
        m_piece.resize(qsizetype(kPieceBytes));
    std::uint64_t* words = out.data();
    // Read and checked a block at a time: each block has its checksum.
    for (std::uint64_t block = from / kPostingBlock; block * kPostingBlock < to; ++block) {
        const std::uint64_t at = block * kPostingBlock;
        const std::uint64_t bytes = std::min(kPostingBlock, postings.length - at);
        if (!readFile(postings.offset + at, bytes, m_piece.data()) ||
            checksum(m_piece.constData(), std::size_t(bytes)) !=
                readLe64(plan.sums.constData() + 8 * block))
            return false;
        const std::uint64_t first = std::max(from, at) - at;
        const std::uint64_t end = std::min(to, at + bytes) - at;
        for (std::uint64_t k = first; k < end; k += 4) {
            const std::uint32_t index = readLe32(m_piece.constData() + k);
            // An index past the segment fails the pass.
            if (index >= segment.rowCount)
                return false;
            words[index >> 6] |= std::uint64_t(1) << (index & 63);
        }
    }
    return true;
}

bool SearchColumns::markThroughCodes(const SegmentInfo& segment, const DictionaryPlan& plan,
                                     std::uint32_t column, Bits& out)
{
    const auto count = std::uint32_t(plan.match.size());
    const std::uint8_t* match = plan.match.data();
    std::uint64_t* words = out.data();
    const PartInfo* codes = segment.part(Part::Codes8, column);
    // One-byte codes if Codes8 exists, else Codes16; its length must be one code per row.
    const std::size_t width = codes ? 1 : 2;
    if (!codes)
        codes = segment.part(Part::Codes16, column);
    if (!codes || codes->length != std::uint64_t(segment.rowCount) * width)
        return false;
    // Every value of the segment matches (a letter all names begin with):
    // every row passes, and the codes are read only for their checksum.
    if (std::all_of(match, match + count, [](std::uint8_t m) { return m != 0; })) {
        const bool sound = stream(codes->offset, codes->length, codes->checksum,
                                  [](const char*, std::size_t, std::uint64_t) { return true; });
        if (sound)
            setAll(out, segment.rowCount);
        return sound;
    }
    // Every code the width can hold has an entry (0 past the dictionary).
    std::vector<std::uint8_t> table(std::size_t(1) << (8 * width), 0);
    std::copy(match, match + std::min<std::size_t>(count, table.size()), table.begin());
    std::vector<std::uint8_t> matching;
    // For one-byte codes the matching codes are gathered, stopping once there are more than
    // kFewValues; two-byte codes skip this.
    for (std::uint32_t code = 0; width == 1 && code < count && matching.size() <= kFewValues;
         ++code)
        if (match[code] != 0)
            matching.push_back(std::uint8_t(code));
    // Few matches use the SSE2 compare; otherwise every code looks up table.
    if (width == 1 && matching.size() <= kFewValues)
        return stream(codes->offset, codes->length, codes->checksum,
                      [&](const char* data, std::size_t bytes, std::uint64_t done) {
                          return markFewCodes(reinterpret_cast<const unsigned char*>(data), bytes,
                                              std::size_t(done), matching, count, words);
                      });
    return stream(codes->offset, codes->length, codes->checksum,
                  [&](const char* data, std::size_t bytes, std::uint64_t done) {
                      const auto* p = reinterpret_cast<const unsigned char*>(data);
                      // done counts bytes, so two-byte codes start at row done / 2 and a piece
                      // holds bytes / 2 codes.
                      const auto row = std::size_t(done / width);
                      return width == 1
                                 ? markCodes<1>(p, bytes, row, table.data(), count, words)
                                 : markCodes<2>(p, bytes / 2, row, table.data(), count, words);
                  });
}

bool SearchColumns::evaluateBuckets(const RowPredicate& predicate, const RowPredicate::Node& node,
                                    const SegmentInfo& segment, const PartInfo& directory,
                                    Bits& out)
{
    const std::uint32_t column = directory.column;
    const int length = m_identity.columns[column].length;
    const PartInfo* data = segment.part(Part::BucketData, column);
    QByteArray& entries = m_directory;
    // The whole 256-entry directory is read and checked, though only the candidate groups are
    // used.
    if (!data || directory.length != 256 * kBucketEntrySize || !fetch(&directory, entries))
        return false;
    // An empty beginning passes every row without reading any group.
    if (node.constant.isEmpty() && node.prefix) {
        setAll(out, segment.rowCount);
        return true;
    }
    // Only the group of the first letter can hold a match.
    for (const unsigned char bucket : candidateBuckets(predicate, node))
        if (!evaluateBucket(predicate, node, segment, *data,
                            entries.constData() + bucket * kBucketEntrySize, length, out))
            return false;
    return true;
}

bool SearchColumns::evaluateBucket(const RowPredicate& predicate, const RowPredicate::Node& node,
                                   const SegmentInfo& segment, const PartInfo& data,
                                   const char* entry, int length, Bits& out)
{
    std::uint64_t* words = out.data();
    // A directory entry: offset and size in BucketData, entry count at byte 8, checksum at byte
    // 16.
    const std::uint32_t offset = readLe32(entry);
    const std::uint32_t bytes = readLe32(entry + 4);
    const std::uint32_t count = readLe32(entry + 8);
    const auto sum = readLe64(entry + 16);
    if (std::uint64_t(offset) + bytes > data.length)
        return false;
    // Entries (u32 index, u8 length, bytes) may run over the end of a
    // piece: the beginning waits in carry for the rest.
    QByteArray& carry = m_carry;
    // carry is shared between groups, so it is emptied for each one.
    carry.clear();
    std::uint32_t seen = 0;
    bool sound = true;
    // take checks an entry's index and length, tests its unpadded bytes with matchesStored, and
    // counts it.
    const auto take = [&](const char* value) {
        const std::uint32_t index = readLe32(value);
        const int size = static_cast<unsigned char>(value[4]);
        if (index >= segment.rowCount || size > length) {
            sound = false;
            return;
        }
        if (predicate.matchesStored(node, value + 5, size))
            words[index >> 6] |= std::uint64_t(1) << (index & 63);
        ++seen;
    };
    const bool read = stream(
        data.offset + offset, bytes, sum, [&](const char* piece, std::size_t size, std::uint64_t) {
            // takeCarried finishes an entry split by the last piece; a null result means this
            // piece went into carry whole.
            const char* p = takeCarried(carry, piece, piece + size, take);
            if (!p)
                return true;
            const char* end = piece + size;
            // Whole entries are taken while the piece holds their head and bytes; a partial entry
            // at the end goes to carry.
            while (end - p >= 5 && end - p >= 5 + static_cast<unsigned char>(p[4])) {
                take(p);
                p += 5 + static_cast<unsigned char>(p[4]);
            }
            carry.append(p, end - p);
            // A bad entry stops the stream at once.
            return sound;
        });
    // The group is sound only if its checksum matched, every entry was valid, none was left half
    // read, and exactly the directory's count was seen.
    return read && sound && carry.isEmpty() && seen == count;
}

bool SearchColumns::clearDeleted(const SegmentInfo& segment, Bits& bits)
{
    QByteArray& deleted = m_deleted;
    // Deleted is a u32 count and then that many u32 row indices; each named row's bit is cleared.
    if (!fetch(segment.part(Part::Deleted), deleted) || deleted.size() < 4)
        return false;
    const std::uint32_t count = readLe32(deleted.constData());
    if (deleted.size() != 4 + qsizetype(count) * 4)
        return false;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t index = readLe32(deleted.constData() + 4 + 4 * k);
        if (index >= segment.rowCount)
            return false;
        bits[index >> 6] &= ~(std::uint64_t(1) << (index & 63));
    }
    return true;
}

void SearchColumns::passRows(const RowPredicate& predicate,
                             const std::vector<std::uint32_t>& recnos, Bits& visible) const
{
    // With no records the store is not touched.
    if (recnos.empty())
        return;
    const RowStore& store = m_table.m_store;
    const std::uint32_t readable = store.readableRows();
    // Each listed record is read from the row store and its bit set by the predicate, cleared when
    // the row's first byte is the deleted flag; records outside 1 to readable are left as they
    // are.
    store.random(recnos.size(), [&](const RowStore::Rows& rows) {
        for (const std::uint32_t recno : recnos) {
            if (recno < 1 || recno > readable)
                continue;
            const char* row = rows(recno);
            putBit(visible, recno - 1, *row != kDeletedFlag && predicate.matches(row));
        }
    });
}

} // namespace kelvo::dbase
