// Taking a search column file that came with a copy of its table (a copy,
// a restore): it names the file it was made for, so it is checked against
// the rows of this one before any pass trusts it.
#include "platform/core/ByteOrder.h"
#include "platform/core/Error.h"
#include "platform/dbase/files/FileLock.h"
#include "platform/dbase/files/PosixFile.h"
#include "platform/dbase/files/RowStore.h"
#include "platform/dbase/search/SearchFileBuild.h"

#include <QFile>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace kelvo::dbase {

using namespace searchfile;

namespace {

constexpr std::int64_t kCheckLockWaitMs = 100;

// The segments up to the stamp's end, each header checked; false when one
// is damaged or they do not cover rows 1..coveredRows in ranges.
bool readSegments(int fd, const Stamp& stamp, std::vector<SegmentInfo>& segments)
{
    std::uint64_t at = kSegmentsAt;
    std::uint32_t covered = 0;
    while (at < stamp.validEnd) {
        char fixed[kSegmentHeaderFixed];
        if (!readExactly(fd, qint64(at), fixed, kSegmentHeaderFixed))
            return false;
        const qint64 length = segmentHeaderLength(fixed);
        QByteArray header(length, Qt::Uninitialized);
        if (length == 0 || !readExactly(fd, qint64(at), header.data(), length))
            return false;
        std::optional<SegmentInfo> segment = readSegment(header.constData(), at, stamp.validEnd);
        if (!segment)
            return false;
        if (segment->kind == SegmentKind::Range) {
            if (segment->rowCount != 0 && segment->firstRecno != covered + 1)
                return false;
            covered += segment->rowCount;
        }
        at += segment->length;
        segments.push_back(std::move(*segment));
    }
    return at == stamp.validEnd && segments.size() == stamp.segmentCount &&
           covered == stamp.coveredRows;
}

// A part read whole and checked against its checksum; empty when it fails.
QByteArray readPart(int fd, const PartInfo* part)
{
    if (!part)
        return {};
    QByteArray bytes(qsizetype(part->length), Qt::Uninitialized);
    if (!readExactly(fd, qint64(part->offset), bytes.data(), bytes.size()) ||
        checksum(bytes.constData(), std::size_t(bytes.size())) != part->checksum)
        return {};
    return bytes;
}

std::uint64_t sumAt(const QByteArray& sums, std::uint32_t i)
{
    return readLe64(sums.constData() + 8 * qsizetype(i));
}

// The rows of list segments, the last one's sum of each.
bool listedSums(int fd, const std::vector<SegmentInfo>& segments,
                std::unordered_map<std::uint32_t, std::uint64_t>& latest)
{
    for (const SegmentInfo& segment : segments) {
        if (segment.kind != SegmentKind::List)
            continue;
        const QByteArray recnos = readPart(fd, segment.part(Part::RecordNumbers));
        const QByteArray sums = readPart(fd, segment.part(Part::RowSums));
        if (recnos.size() != qsizetype(segment.rowCount) * 4 ||
            sums.size() != qsizetype(segment.rowCount) * 8)
            return false;
        for (std::uint32_t i = 0; i < segment.rowCount; ++i)
            latest[readLe32(recnos.constData() + 4 * i)] = sumAt(sums, i);
    }
    return true;
}

// The rows 1..stamp.coveredRows whose bytes differ from what the file holds
// for them; false when the file or the table cannot be read as it should.
bool differingRows(const SearchBuildJob& job, const PosixFile& table, int fd,
                   const std::vector<SegmentInfo>& segments, SearchBuildProgress& progress,
                   std::vector<std::uint32_t>& differing)
{
    std::unordered_map<std::uint32_t, std::uint64_t> latest;
    if (!listedSums(fd, segments, latest))
        return false;
    RowStore store;
    store.attach(table, job.headerLength, job.recordLength);
    for (const SegmentInfo& segment : segments) {
        if (segment.kind != SegmentKind::Range || segment.rowCount == 0)
            continue;
        const QByteArray sums = readPart(fd, segment.part(Part::RowSums));
        if (sums.size() != qsizetype(segment.rowCount) * 8)
            return false;
        const std::uint32_t first = segment.firstRecno;
        const std::uint32_t last = first + segment.rowCount - 1;
        std::uint32_t seen = 0;
        store.setRowCount(last);
        store.forEachCopied(first, last, [&](std::uint32_t recno, const char* row) {
            progress.note(recno);
            const auto listed = latest.find(recno);
            const std::uint64_t expected =
                listed != latest.end() ? listed->second : sumAt(sums, recno - first);
            if (rowSum(job.identity.columns, row) != expected)
                differing.push_back(recno);
            ++seen;
        });
        // More differ than the change ring can name: the file is not this table's.
        if (seen != segment.rowCount || differing.size() > kRingEntries)
            return false;
    }
    return true;
}

// Page 0 naming this table, with no valid stamp: from now on the table's
// writers note their changes in the file, and no pass trusts it.
QByteArray unstampedPage(const Identity& identity, const Stamp& stamp, std::uint32_t ringHead,
                         const std::vector<SegmentInfo>& segments)
{
    std::vector<std::uint64_t> starts;
    for (const SegmentInfo& segment : segments)
        starts.push_back(segment.at);
    QByteArray page = headerPage(identity, stamp, ringHead, starts);
    for (const qint64 slot : kSlotAt)
        std::fill(page.begin() + slot, page.begin() + slot + kSlotSize, '\0');
    return page;
}

} // namespace

namespace {

// Takes the file for this table with no valid stamp, under the table's lock
// so that no change goes unnoted; its stamp and segments as they were.
SearchBuildOutcome unstamp(const SearchBuildJob& job, const PosixFile& table, int fd,
                           const LockWait& wait, std::optional<Stamp>& stamp,
                           std::vector<SegmentInfo>& segments)
{
    try {
        ScopedRangeLock lock(table.fd(), LockKind::Shared, kAppendLockOffset, 1, wait);
        const QByteArray page = readHeaderPage(fd);
        const std::optional<Identity> identity = readIdentity(page);
        stamp = readStamp(page);
        const std::optional<std::uint32_t> head = readRingHead(fd);
        const off_t whole =
            std::max<off_t>(0, table.size() - job.headerLength) / std::max(1, job.recordLength);
        if (!identity || !sameLayout(*identity, job.identity) || !stamp || !head ||
            off_t(stamp->coveredRows) > whole || !readSegments(fd, *stamp, segments))
            return SearchBuildOutcome::Failed;
        const QByteArray page0 = unstampedPage(job.identity, *stamp, *head, segments);
        if (!writeAll(fd, 0, page0.constData(), page0.size()))
            return SearchBuildOutcome::Failed;
        lock.release();
    } catch (const Error&) {
        return SearchBuildOutcome::Busy;
    }
    return SearchBuildOutcome::Checked;
}

// Gives the file its stamp back when every row that differs is one its
// change ring names: every pass reads those from the table anyway.
SearchBuildOutcome restamp(const PosixFile& table, int fd, const LockWait& wait, const Stamp& stamp,
                           const std::vector<std::uint32_t>& differing)
{
    try {
        ScopedRangeLock lock(table.fd(), LockKind::Shared, kAppendLockOffset, 1, wait);
        const std::optional<std::uint32_t> head = readRingHead(fd);
        std::vector<std::uint32_t> changed;
        if (!head || !readRingSince(fd, stamp.appliedChange, *head, changed))
            return SearchBuildOutcome::Failed;
        std::sort(changed.begin(), changed.end());
        for (const std::uint32_t recno : differing)
            if (!std::binary_search(changed.begin(), changed.end(), recno))
                return SearchBuildOutcome::Failed;
        Stamp next = stamp;
        ++next.sequence;
        const QByteArray bytes = stampBytes(next);
        if (!writeAll(fd, kSlotAt[0], bytes.constData(), bytes.size()))
            return SearchBuildOutcome::Failed;
        lock.release();
    } catch (const Error&) {
        return SearchBuildOutcome::Failed;
    }
    return SearchBuildOutcome::Checked;
}

} // namespace

SearchBuildOutcome checkCopiedFile(const SearchBuildJob& job, SearchBuildProgress& progress)
{
    PosixFile table;
    try {
        table = PosixFile(job.tablePath, false);
    } catch (const Error&) {
        return SearchBuildOutcome::Failed;
    }
    const QByteArray target = QFile::encodeName(job.target);
    const int fd = ::open(target.constData(), O_RDWR | O_CLOEXEC);
    FileCloser closer(fd);
    struct stat tableStat
    {
    };
    struct stat fileStat
    {
    };
    struct stat inPlace
    {
    };
    if (fd < 0 || ::fstat(table.fd(), &tableStat) != 0 || tableStat.st_ino != job.tableInode ||
        ::fstat(fd, &fileStat) != 0 || !writersCanNote(table.fd(), fd))
        return SearchBuildOutcome::Failed;
    if (!tryLockRange(fd, LockKind::Exclusive, kMaintainLockOffset, 1) ||
        ::stat(target.constData(), &inPlace) != 0 || inPlace.st_ino != fileStat.st_ino)
        return SearchBuildOutcome::Busy;

    const LockWait wait{*job.clock, kCheckLockWaitMs, job.tableName};
    std::optional<Stamp> stamp;
    std::vector<SegmentInfo> segments;
    const SearchBuildOutcome taken = unstamp(job, table, fd, wait, stamp, segments);
    if (taken != SearchBuildOutcome::Checked)
        return taken;
    progress.total = stamp->coveredRows;
    std::vector<std::uint32_t> differing;
    try {
        if (!differingRows(job, table, fd, segments, progress, differing))
            return SearchBuildOutcome::Failed;
    } catch (const SearchBuildCancelled&) {
        return SearchBuildOutcome::Cancelled;
    } catch (const Error&) {
        return SearchBuildOutcome::Failed;
    }
    return restamp(table, fd, wait, *stamp, differing);
}

} // namespace kelvo::dbase
