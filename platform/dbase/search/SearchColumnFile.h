#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kelvo::dbase {

// The search column file beside a table ("<table file>.kelvo-search"): a
// narrow copy of the fields filters test, so that a filter pass reads a small
// part of what a pass over the rows reads. It is a cache: it names the table
// file it copies (inode and birth time) and its field layout, and is rebuilt
// whenever they differ, a checksum fails or it cannot be brought up to date.
//
// Layout (little-endian):
//   page 0    identity (checksummed), two stamp slots (the valid one with the
//             higher sequence counts), the head of the change ring, a
//             directory of where the segments start (a hint for reading)
//   4096      the change ring: one entry per row write that changed a copied
//             field, written by every program before it writes the row
//   20480     segments up to the stamp's end; each covers a range of rows or
//             a list of rows (a later segment overrides an earlier one); its
//             small parts (dictionaries, deleted rows, directories of its
//             groups) come first, its per-row parts after; every part (every
//             group, every block of Postings) has a checksum, and a pass that
//             finds one wrong is thrown away
// Segments are only ever added behind the stamp's end and the stamp is
// written last, into the slot not in use: a write cut short leaves either
// the old stamp or parts whose checksums fail, never a file that is trusted
// but wrong.
namespace searchfile {

constexpr char kMagic[8] = {'K', 'L', 'V', 'S', 'C', 'O', 'L', '3'};
constexpr qint64 kPageSize = 4096;
constexpr qint64 kSlotAt[2] = {1024, 1088};
constexpr qint64 kSlotSize = 64;
constexpr qint64 kRingHeadAt = 2048;
constexpr qint64 kRingAt = kPageSize;
constexpr std::uint32_t kRingEntries = 1024;
constexpr qint64 kRingEntrySize = 16;
constexpr qint64 kSegmentsAt = kRingAt + kRingEntries * kRingEntrySize;
constexpr int kMaxColumns = 8;
// Rows per segment of a build: bounds the memory a build takes.
constexpr std::uint32_t kSegmentRows = 1u << 20;
// Fields longer than this are not copied (lengths are kept in one byte).
constexpr int kMaxFieldLength = 255;

// Serialises the programs that add segments or write the stamp.
constexpr qint64 kMaintainLockOffset = 0x7FFFFFF0;

enum class ColumnKind : std::uint8_t
{
    // The field's bytes (trailing blanks dropped): every comparison.
    Text = 1,
    // A hash of the folded bytes: equality only, candidates checked on the rows.
    Equality = 2,
};

struct Column
{
    QByteArray name;
    int offset = 0;
    int length = 0;
    ColumnKind kind = ColumnKind::Text;
    bool operator==(const Column&) const = default;
};

struct Identity
{
    std::uint64_t inode = 0;
    std::uint64_t birthNs = 0;
    std::uint32_t headerLength = 0;
    std::uint32_t recordLength = 0;
    std::uint32_t codePage = 0;
    std::vector<Column> columns;
    bool operator==(const Identity&) const = default;
};

// Whether two identities differ at most in the table file they name: a
// file made for a copy of the table.
bool sameLayout(const Identity& a, const Identity& b);

struct Stamp
{
    std::uint64_t sequence = 0;
    // Ring entries up to this number are in the segments.
    std::uint32_t appliedChange = 0;
    // Rows 1..coveredRows are in the segments.
    std::uint32_t coveredRows = 0;
    std::uint64_t validEnd = kSegmentsAt;
    std::uint32_t segmentCount = 0;
};

// A fast 64-bit checksum: finds torn and damaged data, not a guard against
// malice. Bytes may come in pieces of any size; the value is the same.
class Checksum
{
public:
    explicit Checksum(std::uint64_t seed = 0);
    void update(const char* data, std::size_t length);
    std::uint64_t value() const;

private:
    void blocks(const char* data, std::size_t count);

    std::uint64_t m_lanes[4];
    char m_block[32] = {};
    std::size_t m_pending = 0;
    std::size_t m_length = 0;
};
std::uint64_t checksum(const char* data, std::size_t length, std::uint64_t seed = 0);

// Where the segments start, so a reader can ask for all their headers at
// once: up to kDirectoryEntries u64 offsets. Only a hint: each header is
// read and checked where the one before it ends.
constexpr qint64 kDirectoryAt = 2560;
constexpr int kDirectoryEntries = 192;

// Page 0 of a new file: the identity, one stamp in the first slot, the head
// of the change ring, the directory of segments.
QByteArray headerPage(const Identity& identity, const Stamp& stamp, std::uint32_t ringHead,
                      const std::vector<std::uint64_t>& segmentStarts);
std::optional<Identity> readIdentity(QByteArrayView page);
QByteArray stampBytes(const Stamp& stamp);
// The valid stamp with the higher sequence, and the slot it is in.
std::optional<Stamp> readStamp(QByteArrayView page, int* slot = nullptr);

// Closes a descriptor when the scope ends.
struct FileCloser
{
    explicit FileCloser(int descriptor) : fd(descriptor) {}
    ~FileCloser();
    int fd;
    FileCloser(const FileCloser&) = delete;
    FileCloser& operator=(const FileCloser&) = delete;
};

// Reads length bytes at offset at of fd; false when the file ends first or
// the system refuses.
bool readExactly(int fd, qint64 at, char* into, qint64 length);
// Writes length bytes at offset at of fd; false when the system refuses.
bool writeAll(int fd, qint64 at, const char* from, qint64 length);
// Page 0 of fd; empty when the file is shorter.
QByteArray readHeaderPage(int fd);

// The change ring on an open file. Entry numbers run from 1; entry n sits at
// n % kRingEntries. The head names the last entry written; nullopt when it
// cannot be read or its check fails (the file is then built anew).
std::optional<std::uint32_t> readRingHead(int fd);
// Appends entry head+1 for recno and moves the head. Throws kelvo::Error,
// also when the head cannot be trusted.
void appendRingEntry(int fd, std::uint32_t recno, const QString& fileName);
// The rows of entries since+1..head; false when one of them was overwritten
// or never written whole (more changes than the ring holds, or a crash).
bool readRingSince(int fd, std::uint32_t since, std::uint32_t head,
                   std::vector<std::uint32_t>& recnos);

enum class Part : std::uint32_t
{
    RecordNumbers = 1, // list segments: u32 per row
    Deleted = 2,       // u32 count, then the segment's indices of deleted rows
    Dictionary = 3,    // u32 count, then per value: u8 length, bytes (by folded bytes, then bytes)
    Codes8 = 4,        // u8 dictionary code per row
    Codes16 = 5,       // u16 dictionary code per row
    Buckets = 6,       // 256 x kBucketEntrySize: {offset, count, checksum} into BucketData
    BucketData = 7,    // per row of a bucket: u32 index, u8 length, bytes
    Hashes = 8,        // u32 per row
    // Beside Codes16: the segment's indices of the rows of each code, in
    // code order, so that a filter matching few values reads only their rows.
    PostingStarts = 9, // u32 per code and one more: where its rows start in Postings
    Postings = 10,     // u32 row index per row
    PostingSums = 11,  // u64 checksum per kPostingBlock bytes of Postings
    // u64 per row: rowSum() of the bytes the row had, so that a copy of the
    // table can be checked against the file without building it anew.
    RowSums = 12,
};

constexpr std::uint64_t kPostingBlock = 64 * 1024;
// One entry of a Buckets part: u32 start and u32 length of its rows in
// BucketData, u32 count of rows, u32 zero, u64 checksum of its rows.
constexpr qint64 kBucketEntrySize = 24;

enum class SegmentKind : std::uint32_t
{
    Range = 1,
    List = 2,
};

struct PartInfo
{
    Part role = Part::Deleted;
    std::uint32_t column = 0;
    std::uint64_t offset = 0; // from the start of the file
    std::uint64_t length = 0;
    std::uint64_t checksum = 0; // BucketData: unused, each bucket has its own
};

struct SegmentInfo
{
    SegmentKind kind = SegmentKind::Range;
    std::uint32_t firstRecno = 0;
    std::uint32_t rowCount = 0;
    std::uint64_t at = 0;
    std::uint64_t length = 0;
    std::vector<PartInfo> parts;
    const PartInfo* part(Part role, std::uint32_t column = 0) const;
};

constexpr qint64 kSegmentHeaderFixed = 32;
constexpr qint64 kPartEntrySize = 32;

// The length of the header of a segment whose first kSegmentHeaderFixed
// bytes are fixed; 0 when they are not a segment's.
qint64 segmentHeaderLength(const char* fixed);
// The segment whose header (segmentHeaderLength() bytes) is header, read at
// offset at of a file whose valid part ends at end; nullopt when the header
// is damaged or the segment runs past end.
std::optional<SegmentInfo> readSegment(const char* header, std::uint64_t at, std::uint64_t end);

// What the file knows of a row, as one number: the deleted flag and the
// bytes of every copied field.
std::uint64_t rowSum(const std::vector<Column>& columns, const char* record);

// The hash an Equality column keeps: the bytes folded (unless already
// folded), then trailing blanks and zero bytes dropped.
std::uint32_t equalityHash(const std::uint8_t* fold, const char* bytes, int length, bool folded);

// A stored text value as its field holds it (blanks put back), folded.
QByteArray foldedField(const std::array<unsigned char, 256>& fold, const char* value, int length,
                       int fieldLength);

// Bucket a stored text value goes to: its first byte folded (a blank for an empty value).
inline unsigned char bucketOf(const std::uint8_t* fold, const char* value, int length)
{
    return fold[length > 0 ? static_cast<unsigned char>(value[0]) : std::uint8_t(' ')];
}

} // namespace searchfile
} // namespace kelvo::dbase
