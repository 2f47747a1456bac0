/*
 * Encodes and checks the parts of the search column file: page 0 (identity, two stamp slots, ring
 * head, segment directory), the change ring and the segment headers. Each part is guarded by a
 * Checksum taken with its own seed. Writers build page 0 with headerPage and add one ring entry
 * per changed row with appendRingEntry, which throws Error when it cannot. The readers
 * (readIdentity, readStamp, readRingHead, readRingSince, readSegment) return nullopt or false on
 * anything damaged, so the caller can build the file anew.
 */
#include "platform/dbase/search/SearchColumnFile.h"

#include "platform/core/ByteOrder.h"
#include "platform/core/Error.h"
#include "platform/dbase/files/PosixFile.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace kelvo::dbase::searchfile {
namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ULL;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4FULL;
constexpr std::uint64_t kPrime3 = 0x165667B19E3779F9ULL;

// r must lie in 1..63, since a shift by 64 is undefined in C++. Every call here passes a constant
// in that range.
std::uint64_t rotl(std::uint64_t x, int r)
{
    return (x << r) | (x >> (64 - r));
}

// Identity: magic, u32 length, u32 checksum, then the fields below.
constexpr qsizetype kIdentityLength = 48 + kMaxColumns * 16;
// A column entry is 16 bytes at 48 + 16 * i: the name in bytes 0..10 (byte 11 stays zero), the
// offset at 12, the length at 14 and the kind at 15. With kMaxColumns at 8 the identity spans 48 +
// 128 = 176 bytes.
constexpr qsizetype kColumnNameLength = 11;

// The entry number is hashed together with the row number. A slot still holding an entry from an
// earlier lap of the ring, or a half-written one, therefore fails the check in readRingSince.
std::uint64_t ringCheck(std::uint32_t number, std::uint32_t recno)
{
    char bytes[8];
    writeLe32(bytes, number);
    writeLe32(bytes + 4, recno);
    return checksum(bytes, 8, 0x52494E47);
}

void writeExactly(int fd, qint64 at, const char* from, qint64 length, const QString& fileName)
{
    if (!writeAll(fd, at, from, length))
        throw Error(QStringLiteral("Cannot write %1: %2")
                        .arg(fileName, QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace

FileCloser::~FileCloser()
{
    if (fd >= 0)
        ::close(fd);
}

// Loops over partial writes and retries after EINTR. A write of zero bytes counts as a refusal, so
// the loop cannot spin.
bool writeAll(int fd, qint64 at, const char* from, qint64 length)
{
    while (length > 0) {
        const ssize_t n = ::pwrite(fd, from, std::size_t(length), at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        from += n;
        at += n;
        length -= n;
    }
    return true;
}

QByteArray readHeaderPage(int fd)
{
    QByteArray page(kPageSize, Qt::Uninitialized);
    if (!readExactly(fd, 0, page.data(), kPageSize))
        return {};
    return page;
}

// A length of zero or less succeeds without touching fd.
bool readExactly(int fd, qint64 at, char* into, qint64 length)
{
    return length <= 0 || preadFully(fd, off_t(at), into, length) == length;
}

Checksum::Checksum(std::uint64_t seed)
    : m_lanes{seed + kPrime1 + kPrime2, seed + kPrime2, seed, seed - kPrime1}
{
}

// Reads 32 * count bytes from p; word i of each block goes to lane i.
void Checksum::blocks(const char* p, std::size_t count)
{
    // Four lanes, so the multiplications of neighbouring words overlap.
    for (std::size_t b = 0; b < count; ++b, p += 32)
        for (int i = 0; i < 4; ++i)
            m_lanes[i] = rotl(m_lanes[i] + readLe64(p + 8 * i) * kPrime2, 31) * kPrime1;
}

// m_length counts every byte given, so value() mixes in the total. New bytes first top up a held
// partial block, then whole blocks go straight from data and the remainder waits in m_block.
// Example: with 20 bytes held and 50 new ones, 12 complete the held block, one block of 32 comes
// from data and 6 wait.
void Checksum::update(const char* data, std::size_t length)
{
    m_length += length;
    if (m_pending > 0) {
        const std::size_t take = std::min(length, 32 - m_pending);
        std::memcpy(m_block + m_pending, data, take);
        m_pending += take;
        data += take;
        length -= take;
        if (m_pending < 32)
            return;
        blocks(m_block, 1);
        m_pending = 0;
    }
    blocks(data, length / 32);
    m_pending = length % 32;
    std::memcpy(m_block, data + length - m_pending, m_pending);
}

// Leaves the state unchanged, so update() may still follow. The lanes and the total length are
// combined, then the up to 31 held bytes are folded in, 8 at a time and then singly. For example,
// 13 held bytes take one 8-byte step and five single steps.
std::uint64_t Checksum::value() const
{
    std::uint64_t h = rotl(m_lanes[0], 1) + rotl(m_lanes[1], 7) + rotl(m_lanes[2], 12) +
                      rotl(m_lanes[3], 18) + std::uint64_t(m_length);
    const char* p = m_block;
    const char* const end = m_block + m_pending;
    while (end - p >= 8) {
        h ^= rotl(readLe64(p) * kPrime2, 31) * kPrime1;
        h = rotl(h, 27) * kPrime1 + kPrime3;
        p += 8;
    }
    while (p < end) {
        h ^= std::uint64_t(static_cast<unsigned char>(*p++)) * kPrime3;
        h = rotl(h, 11) * kPrime1;
    }
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    h ^= h >> 32;
    return h;
}

std::uint64_t checksum(const char* data, std::size_t length, std::uint64_t seed)
{
    Checksum sum(seed);
    sum.update(data, length);
    return sum.value();
}

// Page 0 layout: magic at 0, identity length at 8, identity checksum at 12, table inode and birth
// time at 16 and 24, layout numbers at 32..47, column entries from 48.
QByteArray headerPage(const Identity& identity, const Stamp& stamp, std::uint32_t ringHead,
                      const std::vector<std::uint64_t>& segmentStarts)
{
    QByteArray page(kPageSize, '\0');
    std::memcpy(page.data(), kMagic, sizeof kMagic);
    writeLe32(page, 8, std::uint32_t(kIdentityLength));
    writeLe64(page, 16, identity.inode);
    writeLe64(page, 24, identity.birthNs);
    writeLe32(page, 32, identity.headerLength);
    writeLe32(page, 36, identity.recordLength);
    writeLe32(page, 40, identity.codePage);
    writeLe32(page, 44, std::uint32_t(identity.columns.size()));
    for (std::size_t i = 0; i < identity.columns.size() && i < kMaxColumns; ++i) {
        const Column& c = identity.columns[i];
        const qsizetype at = 48 + qsizetype(i) * 16;
        std::memcpy(page.data() + at, c.name.constData(),
                    std::size_t(std::min<qsizetype>(c.name.size(), kColumnNameLength)));
        writeLe16(page, at + 12, std::uint16_t(c.offset));
        page[at + 14] = char(c.length);
        page[at + 15] = char(c.kind);
    }
    // Taken while bytes 12..15 are still zero. readIdentity zeroes them in its copy before
    // comparing, and both sides keep the low 32 bits.
    writeLe32(page, 12, std::uint32_t(checksum(page.constData(), kIdentityLength)));
    // Slot 1 stays all zero. readStamp drops it whatever its checksum, because a sequence of 0 is
    // never accepted.
    page.replace(kSlotAt[0], kSlotSize, stampBytes(stamp));
    // The head is followed by its bitwise complement, which readRingHead requires to match.
    writeLe32(page, kRingHeadAt, ringHead);
    writeLe32(page, kRingHeadAt + 4, ~ringHead);
    // Entries beyond kDirectoryEntries are dropped; the directory is only a hint.
    for (std::size_t i = 0; i < segmentStarts.size() && i < std::size_t(kDirectoryEntries); ++i)
        writeLe64(page, kDirectoryAt + qsizetype(i) * 8, segmentStarts[i]);
    return page;
}

// Refuses a short page, another magic or another identity length. It then recomputes the checksum
// on a copy with bytes 12..15 zeroed, as they were when headerPage summed them.
std::optional<Identity> readIdentity(QByteArrayView page)
{
    if (page.size() < kPageSize || std::memcmp(page.data(), kMagic, sizeof kMagic) != 0 ||
        readLe32(page, 8) != kIdentityLength)
        return std::nullopt;
    QByteArray copy = page.first(kIdentityLength).toByteArray();
    writeLe32(copy, 12, 0);
    if (std::uint32_t(checksum(copy.constData(), kIdentityLength)) != readLe32(page, 12))
        return std::nullopt;
    Identity identity;
    identity.inode = readLe64(page, 16);
    identity.birthNs = readLe64(page, 24);
    identity.headerLength = readLe32(page, 32);
    identity.recordLength = readLe32(page, 36);
    identity.codePage = readLe32(page, 40);
    const std::uint32_t count = readLe32(page, 44);
    // More than kMaxColumns entries would run past the 176 checksummed bytes.
    if (count > kMaxColumns)
        return std::nullopt;
    for (std::uint32_t i = 0; i < count; ++i) {
        const qsizetype at = 48 + qsizetype(i) * 16;
        Column c;
        c.name = QByteArray(page.data() + at, kColumnNameLength);
        // Names are zero-padded; an 11-byte name has no terminator and is kept whole.
        c.name.truncate(qsizetype(qstrnlen(c.name.constData(), kColumnNameLength)));
        c.offset = readLe16(page, at + 12);
        c.length = static_cast<unsigned char>(page[at + 14]);
        c.kind = ColumnKind(static_cast<unsigned char>(page[at + 15]));
        identity.columns.push_back(c);
    }
    return identity;
}

// Inode and birth time are left out, so a file made for a copied table matches the copy.
bool sameLayout(const Identity& a, const Identity& b)
{
    return a.headerLength == b.headerLength && a.recordLength == b.recordLength &&
           a.codePage == b.codePage && a.columns == b.columns;
}

// The fields fill bytes 0..27, and bytes 28..55 stay zero. The checksum of bytes 0..55, with its
// own seed, fills 56..63 to complete the 64-byte slot.
QByteArray stampBytes(const Stamp& stamp)
{
    QByteArray bytes(kSlotSize, '\0');
    writeLe64(bytes, 0, stamp.sequence);
    writeLe32(bytes, 8, stamp.appliedChange);
    writeLe32(bytes, 12, stamp.coveredRows);
    writeLe64(bytes, 16, stamp.validEnd);
    writeLe32(bytes, 24, stamp.segmentCount);
    writeLe64(bytes, 56, checksum(bytes.constData(), 56, 0x534C4F54));
    return bytes;
}

// Each slot is checked on its own; one with a failing checksum, sequence 0, or an end before
// kSegmentsAt is passed over. Example: slot 0 valid with sequence 7 and slot 1 torn gives slot 0,
// but a valid slot 1 with sequence 8 would win. On a tie slot 0 is kept, and *slot is left
// untouched when neither slot is valid.
std::optional<Stamp> readStamp(QByteArrayView page, int* slot)
{
    std::optional<Stamp> best;
    for (int i = 0; i < 2; ++i) {
        if (page.size() < kSlotAt[i] + kSlotSize)
            return std::nullopt;
        const QByteArrayView bytes = page.sliced(kSlotAt[i], kSlotSize);
        if (checksum(bytes.data(), 56, 0x534C4F54) != readLe64(bytes, 56))
            continue;
        Stamp s;
        s.sequence = readLe64(bytes, 0);
        s.appliedChange = readLe32(bytes, 8);
        s.coveredRows = readLe32(bytes, 12);
        s.validEnd = readLe64(bytes, 16);
        s.segmentCount = readLe32(bytes, 24);
        if (s.sequence == 0 || s.validEnd < std::uint64_t(kSegmentsAt))
            continue;
        if (!best || s.sequence > best->sequence) {
            best = s;
            if (slot)
                *slot = i;
        }
    }
    return best;
}

// Reads the 8 bytes at kRingHeadAt: the head, then its complement.
std::optional<std::uint32_t> readRingHead(int fd)
{
    char head[8];
    if (!readExactly(fd, kRingHeadAt, head, 8))
        return std::nullopt;
    const auto number = readLe32(head);
    // A damaged head is not guessed from the entries: lost entries would read
    // as entries never written, and the rows they name as unchanged.
    if (readLe32(head + 4) != ~number)
        return std::nullopt;
    return number;
}

// The entry is written before the head moves, so a write cut short between them leaves the head on
// the old number and the new entry unread. Example: head 1500 gives entry 1501 in slot 1501 % 1024
// = 477, at 4096 + 477 * 16 = 11728.
void appendRingEntry(int fd, std::uint32_t recno, const QString& fileName)
{
    const std::optional<std::uint32_t> head = readRingHead(fd);
    if (!head)
        throw Error(QStringLiteral("Cannot read %1.").arg(fileName));
    const std::uint32_t number = *head + 1;
    char entry[kRingEntrySize] = {};
    writeLe32(entry, number);
    writeLe32(entry + 4, recno);
    writeLe64(entry + 8, ringCheck(number, recno));
    writeExactly(fd, kRingAt + qint64(number % kRingEntries) * kRingEntrySize, entry,
                 kRingEntrySize, fileName);
    char newHead[8];
    writeLe32(newHead, number);
    writeLe32(newHead + 4, ~number);
    writeExactly(fd, kRingHeadAt, newHead, 8, fileName);
}

// A head below since cannot be answered. An equal head means nothing changed, and recnos is left
// as it is. Otherwise the whole 16 KiB ring is read once.
bool readRingSince(int fd, std::uint32_t since, std::uint32_t head,
                   std::vector<std::uint32_t>& recnos)
{
    if (head < since)
        return false;
    if (head == since)
        return true;
    // More than kRingEntries new entries means the oldest of them were overwritten.
    if (head - since > kRingEntries)
        return false;
    QByteArray ring(kRingEntries * kRingEntrySize, Qt::Uninitialized);
    if (!readExactly(fd, kRingAt, ring.data(), ring.size()))
        return false;
    // Example: since 10 and head 13 read slots 11, 12 and 13. An entry whose stored number is not
    // n was overwritten on a later lap or never written whole. Rows are appended to recnos, so on
    // false the rows of the entries before the failing one are already there. The n != 0 test
    // stops at the wrap of the 32-bit counter.
    for (std::uint32_t n = since + 1; n <= head && n != 0; ++n) {
        const char* e = ring.constData() + (n % kRingEntries) * kRingEntrySize;
        const auto recno = readLe32(e + 4);
        if (readLe32(e) != n || ringCheck(n, recno) != readLe64(e + 8))
            return false;
        recnos.push_back(recno);
    }
    return true;
}

// Returns the first part with that role and column, or nullptr when the segment has none.
const PartInfo* SegmentInfo::part(Part role, std::uint32_t column) const
{
    for (const PartInfo& p : parts)
        if (p.role == role && p.column == column)
            return &p;
    return nullptr;
}

// fixed must hold kSegmentHeaderFixed bytes. A header is the fixed 32 bytes, 32 per part and an
// 8-byte checksum, so three parts give 32 + 96 + 8 = 136. Any other stored length, a missing
// "SEG1" tag or more than 64 parts gives 0.
qint64 segmentHeaderLength(const char* fixed)
{
    if (std::memcmp(fixed, "SEG1", 4) != 0)
        return 0;
    const auto partCount = readLe32(fixed + 16);
    const auto headerLength = readLe32(fixed + 20);
    if (partCount > 64 || headerLength != kSegmentHeaderFixed + partCount * kPartEntrySize + 8)
        return 0;
    return headerLength;
}

std::optional<SegmentInfo> readSegment(const char* header, std::uint64_t at, std::uint64_t end)
{
    const qint64 headerLength = segmentHeaderLength(header);
    // Checked before the checksum so that the header bytes lie inside the valid part. It also
    // keeps at <= end, so end - at below cannot wrap.
    if (headerLength == 0 || at + std::uint64_t(headerLength) > end)
        return std::nullopt;
    if (checksum(header, std::size_t(headerLength - 8), 0x53454731) !=
        readLe64(header + headerLength - 8))
        return std::nullopt;
    const QByteArrayView head(header, kSegmentHeaderFixed);
    SegmentInfo s;
    s.at = at;
    s.kind = SegmentKind(readLe32(head, 4));
    s.firstRecno = readLe32(head, 8);
    s.rowCount = readLe32(head, 12);
    const std::uint32_t partCount = readLe32(head, 16);
    s.length = readLe64(head, 24);
    // The total length must cover the header, fit before end and be a multiple of 8.
    if ((s.kind != SegmentKind::Range && s.kind != SegmentKind::List) ||
        s.length < std::uint64_t(headerLength) || s.length > end - at || s.length % 8 != 0)
        return std::nullopt;
    for (std::uint32_t i = 0; i < partCount; ++i) {
        const QByteArrayView e(header + kSegmentHeaderFixed + i * kPartEntrySize, kPartEntrySize);
        PartInfo p;
        p.role = Part(readLe32(e, 0));
        p.column = readLe32(e, 4);
        const std::uint64_t offset = readLe64(e, 8);
        p.length = readLe64(e, 16);
        p.checksum = readLe64(e, 24);
        // Part offsets are relative to the segment. offset is checked against s.length first, so
        // s.length - offset cannot wrap. Example: a segment at 20480 with a part at 136 of length
        // 4000 needs s.length >= 4136 and gives p.offset 20616.
        if (offset < std::uint64_t(headerLength) || offset > s.length ||
            p.length > s.length - offset)
            return std::nullopt;
        p.offset = at + offset;
        s.parts.push_back(p);
    }
    return s;
}

// Sums the first byte of the record, then each column's bytes in column order. record must hold
// offset + length bytes for every column.
std::uint64_t rowSum(const std::vector<Column>& columns, const char* record)
{
    Checksum sum(0x524F5753);
    sum.update(record, 1);
    for (const Column& column : columns)
        sum.update(record + column.offset, std::size_t(column.length));
    return sum.value();
}

// value is stored without its trailing blanks, and folded blanks pad it back to fieldLength.
// Example: "ab" with fieldLength 5 gives fold of a, fold of b, then three folded blanks. A value
// longer than fieldLength keeps its own length.
QByteArray foldedField(const std::array<unsigned char, 256>& fold, const char* value, int length,
                       int fieldLength)
{
    QByteArray folded(std::max(length, fieldLength), ' ');
    for (int i = 0; i < length; ++i)
        folded[i] = char(fold[static_cast<unsigned char>(value[i])]);
    for (int i = length; i < fieldLength; ++i)
        folded[i] = char(fold[' ']);
    return folded;
}

// At most kMaxFieldLength + 1 bytes are hashed. Trailing blanks and zero bytes are trimmed after
// folding, so a blank-padded value and a zero-padded one hash the same. Only the low 32 bits of
// the checksum are kept.
std::uint32_t equalityHash(const std::uint8_t* fold, const char* bytes, int length, bool folded)
{
    char buffer[kMaxFieldLength + 1];
    length = std::min(length, kMaxFieldLength + 1);
    for (int i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        buffer[i] = char(folded ? c : fold[c]);
    }
    while (length > 0 && (buffer[length - 1] == ' ' || buffer[length - 1] == '\0'))
        --length;
    return std::uint32_t(checksum(buffer, std::size_t(length), 0x48415348));
}

} // namespace kelvo::dbase::searchfile
