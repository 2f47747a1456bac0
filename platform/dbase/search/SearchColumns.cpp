/*
 * Answers a table's filter passes from its search column file and keeps that file current.
 * markVisible first takes any finished build and checks the table's identity, then calls prepare,
 * which loads the file under the table's shared append lock: its stamp, any segment headers not
 * parsed yet, and the change ring entries since the stamp. It then evaluates the segments and
 * tests against the rows themselves those rows the file cannot settle. Finally persist adds
 * segments, compacts the small ones or starts a background build. Writers call the static
 * noteRowWrite before each in-place row write, so that the ring names every changed row.
 */
#include "platform/dbase/search/SearchColumns.h"

#include "platform/core/ByteOrder.h"
#include "platform/core/Error.h"
#include "platform/dbase/DbfHeader.h"
#include "platform/dbase/Table.h"
#include "platform/dbase/files/FileLock.h"
#include "platform/dbase/search/ScratchFile.h"
#include "platform/dbase/search/SearchFileBuild.h"
#include "platform/dbase/search/SearchSegmentBuilder.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo::dbase {

using namespace searchfile;

namespace {

// Appended to the table's path by pathFor, for example "orders.dbf" becomes
// "orders.dbf.kelvo-search".
const QString kSuffix = QStringLiteral(".kelvo-search");
// Each segment costs every pass a little: past this many the small ones are
// written anew as few, from the file itself; should that fail, past the
// most the file is built anew from the rows.
constexpr std::uint32_t kCompactSegments = 16;
// Like kCompactSegments, compared only with the segments that follow the leading large ones (see
// leadingLargeSegments).
constexpr std::uint32_t kMaxSegments = 48;
// Segments this large stay as they are when the others are written anew.
constexpr std::uint32_t kLargeSegmentRows = kSegmentRows / 4;
// A pass waits this long for a program that is appending or writing a row;
// then it goes over the rows instead.
constexpr std::int64_t kPassLockWaitMs = 100;

// Birth time of the open file in nanoseconds, so that a new table file that reuses an inode number
// still differs in Identity; 0 when statx fails or the file system reports no birth time. Example:
// tv_sec 5 and tv_nsec 7 give 5000000007.
std::uint64_t birthNs(int fd)
{
    struct statx sx
    {
    };
    // An empty path with AT_EMPTY_PATH asks about fd itself; the mask is checked because a
    // successful call may still leave the birth time unfilled.
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &sx) == 0 &&
        (sx.stx_mask & STATX_BTIME) != 0)
        return std::uint64_t(sx.stx_btime.tv_sec) * 1000000000u + sx.stx_btime.tv_nsec;
    return 0;
}

// Local 8-bit file name for the POSIX calls below, which take a C string.
QByteArray encodedPath(const QString& path)
{
    return QFile::encodeName(path);
}

// The table as a search column file must describe it.
Identity identityOf(const Table& table, const std::vector<Column>& columns)
{
    // refreshIdentity compares this with m_identity, and loadFile and openFile compare it with the
    // file's header page, so any field that differs here makes the file unusable.
    Identity identity;
    identity.inode = std::uint64_t(table.inode());
    identity.birthNs = birthNs(table.fileDescriptor());
    identity.headerLength = std::uint32_t(table.header().headerLength);
    identity.recordLength = std::uint32_t(table.recordLength());
    identity.codePage = std::uint32_t(table.codePage().number());
    identity.columns = columns;
    return identity;
}

// True only when folding maps both space and NUL to a space or a NUL; the constructor adds
// equality columns only then.
bool foldKeepsBlanks(const std::array<unsigned char, 256>& fold)
{
    const auto blank = [](unsigned char c) { return c == ' ' || c == 0; };
    return blank(fold[' ']) && blank(fold[0]);
}

} // namespace

// Builds the column list with text fields first, then equality fields, and records in
// m_columnOfField the column of each table field, or -1.
SearchColumns::SearchColumns(Table& table, const SearchColumnFields& fields)
    : m_table(table), m_fields(fields), m_path(pathFor(table.path()))
{
    m_columnOfField.assign(table.fields().size(), -1);
    const auto add = [&](const QString& name, ColumnKind kind) {
        const int field = table.fieldIndex(name);
        const int columns = int(m_identity.columns.size());
        // Skips an unknown name, a field that already has a column (a name in both lists stays
        // Text because text fields are added first), and any field once kMaxColumns columns exist.
        if (field < 0 || m_columnOfField[std::size_t(field)] >= 0 || columns >= kMaxColumns)
            return;
        const FieldDef& def = table.fields()[std::size_t(field)];
        // Only character fields up to kMaxFieldLength bytes are copied into the file.
        if (def.type != 'C' || def.length > kMaxFieldLength)
            return;
        m_columnOfField[std::size_t(field)] = columns;
        m_identity.columns.push_back(
            {def.name.toLatin1().left(11), table.fieldOffset(field), def.length, kind});
    };
    for (const QString& name : fields.text)
        add(name, ColumnKind::Text);
    if (foldKeepsBlanks(table.codePage().foldTable()))
        for (const QString& name : fields.equality)
            add(name, ColumnKind::Equality);
    // When false, covers answers false and prepare returns Unavailable, so every pass goes over
    // the rows.
    m_usable = !m_identity.columns.empty() && !table.onNetworkFileSystem();
}

SearchColumns::~SearchColumns()
{
    closeFile();
}

QString SearchColumns::pathFor(const QString& tablePath)
{
    return tablePath + kSuffix;
}

// Walks the predicate tree recursively. A missing child counts as answerable. A comparison needs a
// copied field and no leading-blank skipping, and a prefix comparison needs a Text column.
// Example: a prefix test on an Equality column makes the whole predicate uncovered.
bool SearchColumns::covers(const RowPredicate& predicate) const
{
    if (!m_usable || !predicate.root())
        return false;
    // The generic lambda takes itself as its first argument so that it can recurse.
    const auto answerable = [&](const auto& self, const RowPredicate::Node* node) -> bool {
        if (!node)
            return true;
        switch (node->kind) {
        case Filter::Kind::Compare: {
            if (node->field < 0 || std::size_t(node->field) >= m_columnOfField.size())
                return false;
            const int column = m_columnOfField[std::size_t(node->field)];
            if (column < 0 || node->skipLeadingBlanks)
                return false;
            return m_identity.columns[std::size_t(column)].kind == ColumnKind::Text ||
                   !node->prefix;
        }
        case Filter::Kind::And:
        case Filter::Kind::Or:
            return self(self, node->left.get()) && self(self, node->right.get());
        case Filter::Kind::Group:
        case Filter::Kind::None:
            return true;
        }
        // Reached only for a node kind that the switch does not name.
        return false;
    };
    return answerable(answerable, predicate.root());
}

std::optional<std::uint32_t> SearchColumns::markVisible(const RowPredicate& predicate,
                                                        std::vector<std::uint64_t>& visible)
{
    if (!covers(predicate))
        return std::nullopt;
    // A running build means the file is being replaced, so the caller goes over the rows.
    pollBuild();
    if (m_build)
        return std::nullopt;
    // Done before prepare so that a replaced table file or a changed layout closes the old file
    // before it is read.
    refreshIdentity();
    // A file found damaged while it was read is built anew, once per pass.
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::vector<std::uint32_t> changed;
        const State state = prepare(changed);
        // NeedsCheck marks a file of the same layout made for a copy of the table, so the build
        // checks it against the rows first.
        if (state == State::NeedsBuild || state == State::NeedsCheck)
            startBuild(state == State::NeedsCheck);
        if (state != State::Ready)
            return std::nullopt;

        const std::uint32_t count = m_table.recordCount();
        const std::uint32_t readable = std::min(count, m_table.m_store.readableRows());
        // Example: 1000 records, 990 readable and 900 covered. Segments answer rows 1..900, rows
        // 901..990 are read directly, and 991..1000 stay clear; visible holds (1000+63)/64 = 16
        // words.
        const std::uint32_t limit = std::min(readable, m_stamp.coveredRows);
        visible.assign((std::size_t(count) + 63) / 64, 0);
        m_inexact = false;
        // A read that finds damage records the inode, so the second attempt's loadFile returns
        // NeedsBuild, which starts a build and returns nullopt.
        if (!evaluateSegments(predicate, limit, visible)) {
            m_damagedInode = m_fileInode;
            closeFile();
            continue;
        }
        passRowsTheFileCannotTell(predicate, changed, limit, readable, visible);
        std::uint32_t passed = 0;
        for (const std::uint64_t w : visible)
            passed += std::uint32_t(std::popcount(w));
        // Writes back when the ring named rows, the table grew past the covered rows, or small
        // segments have piled up.
        if (!changed.empty() || readable > m_stamp.coveredRows ||
            m_segments.size() - leadingLargeSegments() >= kCompactSegments)
            persist(readable);
        // Counted after the rows were tested, so this is the final number of matching rows.
        return passed;
    }
    return std::nullopt;
}

void SearchColumns::passRowsTheFileCannotTell(const RowPredicate& predicate,
                                              std::vector<std::uint32_t>& changed,
                                              std::uint32_t limit, std::uint32_t readable,
                                              std::vector<std::uint64_t>& visible)
{
    // Hashes only say which rows may be equal: the rows tell.
    if (m_inexact) {
        // Every row a hash admitted becomes a candidate for passRows. Row numbers are 1-based: bit
        // b of word w is row w*64+b+1, so bit 3 of word 1 is row 68.
        std::vector<std::uint32_t> candidates;
        for (std::size_t w = 0; w < visible.size(); ++w)
            for (std::uint64_t bits = visible[w]; bits != 0; bits &= bits - 1)
                candidates.push_back(
                    std::uint32_t(w * 64 + std::size_t(std::countr_zero(bits)) + 1));
        passRows(predicate, candidates, visible);
    }
    // Rows written in place since the file's stamp, and rows it does not hold yet.
    std::sort(changed.begin(), changed.end());
    // A row written several times appears once per ring entry, so duplicates go before passRows.
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
    // Rows past limit are dropped here because the forEach below reads them all.
    changed.erase(std::remove_if(changed.begin(), changed.end(),
                                 [&](std::uint32_t recno) { return recno > limit; }),
                  changed.end());
    passRows(predicate, changed, visible);
    // Rows the file does not cover yet are tested straight from the store; deleted rows never set
    // a bit.
    if (limit < readable) {
        std::uint64_t* words = visible.data();
        m_table.m_store.forEach(limit + 1, readable, [&](std::uint32_t recno, const char* row) {
            if (*row != kDeletedFlag && predicate.matches(row))
                words[(recno - 1) >> 6] |= std::uint64_t(1) << ((recno - 1) & 63);
        });
    }
}

// Recomputes the identity with the current column list; on any difference the next loadFile
// reopens the file and compares its header again.
void SearchColumns::refreshIdentity()
{
    const Identity expected = identityOf(m_table, m_identity.columns);
    if (expected != m_identity) {
        // Another file in the table's place, or another layout: the file must say so too.
        m_identity = expected;
        closeFile();
    }
}

// Any kelvo Error thrown while taking the lock or loading yields Unavailable, so the pass goes
// over the rows rather than failing.
SearchColumns::State SearchColumns::prepare(std::vector<std::uint32_t>& changed)
{
    if (!m_usable)
        return State::Unavailable;
    try {
        // Writers note a change before they make it, under this lock: with it
        // held, the ring and the rows agree.
        ScopedRangeLock lock(m_table.fileDescriptor(), LockKind::Shared, kAppendLockOffset, 1,
                             {m_table.m_clock, kPassLockWaitMs, m_table.fileName()});
        const State state = loadFile(changed);
        // The lock is let go as soon as the ring has been read, so writers wait no longer than the
        // load.
        lock.release();
        return state;
    } catch (const Error&) {
        return State::Unavailable;
    }
}

// Resets all parse state so the next openFile starts again at kSegmentsAt; m_damagedInode is kept
// on purpose.
void SearchColumns::closeFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_fileInode = 0;
    m_segments.clear();
    m_parsedEnd = 0;
    m_stamp = {};
}

// Delegates to writersCanNote with the table's descriptor and fd; openFile and compact both
// require it to hold.
bool SearchColumns::trusted(int fd) const
{
    return writersCanNote(m_table.fileDescriptor(), fd);
}

// Steps: a missing path means NeedsBuild, and an inode marked damaged is not read again. A new
// inode reopens the file. The header page's stamp and identity are checked, new segment headers
// are parsed after the ones already held, and the ring entries since the stamp's appliedChange are
// collected into changed.
SearchColumns::State SearchColumns::loadFile(std::vector<std::uint32_t>& changed)
{
    struct stat st
    {
    };
    if (::stat(encodedPath(m_path).constData(), &st) != 0) {
        closeFile();
        return State::NeedsBuild;
    }
    if (st.st_ino == m_damagedInode)
        return State::NeedsBuild;
    // A different inode at the path means the file was replaced, for example by a compaction or a
    // build, so it is opened anew.
    if (m_fd < 0 || st.st_ino != m_fileInode) {
        const State opened = openFile();
        if (opened != State::Ready)
            return opened;
    }
    const QByteArray page = readHeaderPage(m_fd);
    const std::optional<Stamp> stamp = readStamp(page);
    struct stat now
    {
    };
    // Damaged in place while open: writers can no longer note their changes in it.
    if (!stamp || readIdentity(page) != m_identity || ::fstat(m_fd, &now) != 0 ||
        stamp->validEnd > std::uint64_t(now.st_size))
        return State::NeedsBuild;
    // Parsed segments stay valid only while the stamp moves forward; a lower sequence or a shorter
    // valid end means the segment area differs, so parsing restarts from the first segment.
    if (stamp->sequence < m_stamp.sequence || stamp->validEnd < m_parsedEnd) {
        m_segments.clear();
        m_parsedEnd = kSegmentsAt;
    }
    if (!readSegmentHeaders(page, *stamp) || !segmentsMatch(*stamp))
        return State::NeedsBuild;
    const std::optional<std::uint32_t> head = readRingHead(m_fd);
    // Failing to read the ring since appliedChange, for instance when it overran, leaves no way to
    // know which rows changed, so the file is rebuilt.
    if (!head || !readRingSince(m_fd, stamp->appliedChange, *head, changed))
        return State::NeedsBuild;
    m_stamp = *stamp;
    return State::Ready;
}

// The result is Ready when the file is regular, its identity equals m_identity and writersCanNote
// holds. It is NeedsCheck when only the identity differs in what sameLayout ignores (a copy of the
// table), and NeedsBuild otherwise.
SearchColumns::State SearchColumns::openFile()
{
    closeFile();
    m_fd = ::open(encodedPath(m_path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return State::NeedsBuild;
    struct stat opened
    {
    };
    ::fstat(m_fd, &opened);
    m_fileInode = opened.st_ino;
    const std::optional<Identity> identity = readIdentity(readHeaderPage(m_fd));
    if (!S_ISREG(opened.st_mode) || !identity || *identity != m_identity || !trusted(m_fd)) {
        const bool copied = S_ISREG(opened.st_mode) && identity &&
                            sameLayout(*identity, m_identity) && trusted(m_fd);
        closeFile();
        return copied ? State::NeedsCheck : State::NeedsBuild;
    }
    // Segment parsing begins at kSegmentsAt, where the first segment starts.
    m_parsedEnd = kSegmentsAt;
    return State::Ready;
}

// Parses segment headers from m_parsedEnd up to the stamp's valid end, one after another. Each
// fixed part gives the header length, then the whole header is read and validated by readSegment.
// Any short read or zero length returns false, which makes loadFile return NeedsBuild.
bool SearchColumns::readSegmentHeaders(const QByteArray& page, const Stamp& stamp)
{
    // The headers still to read are asked for at once, not one after another.
    for (std::size_t i = m_segments.size();
         i < std::min<std::size_t>(stamp.segmentCount, kDirectoryEntries); ++i) {
        const auto start = readLe64(page.constData() + kDirectoryAt + 8 * i);
        // Only starts inside the unparsed span get a read-ahead hint of 4096 bytes; segments past
        // kDirectoryEntries have no directory entry and get none.
        if (start >= m_parsedEnd && start < stamp.validEnd)
            ::posix_fadvise(m_fd, off_t(start), 4096, POSIX_FADV_WILLNEED);
    }
    while (m_parsedEnd < stamp.validEnd) {
        char fixed[kSegmentHeaderFixed];
        if (!readExactly(m_fd, qint64(m_parsedEnd), fixed, kSegmentHeaderFixed))
            return false;
        const qint64 headerLength = segmentHeaderLength(fixed);
        QByteArray header(headerLength, Qt::Uninitialized);
        if (headerLength == 0 ||
            !readExactly(m_fd, qint64(m_parsedEnd), header.data(), headerLength))
            return false;
        std::optional<SegmentInfo> segment =
            readSegment(header.constData(), m_parsedEnd, stamp.validEnd);
        if (!segment)
            return false;
        m_parsedEnd += segment->length;
        m_segments.push_back(std::move(*segment));
    }
    return true;
}

// Range segments must continue each other from row 1, with empty ones exempt. For example, a range
// of 100 rows from 1 must be followed by one starting at 101. List segments add no coverage.
bool SearchColumns::segmentsMatch(const Stamp& stamp) const
{
    // The ranges follow one another from the first row, as many as the stamp covers.
    std::uint32_t covered = 0;
    for (const SegmentInfo& segment : m_segments) {
        if (segment.kind != SegmentKind::Range)
            continue;
        if (segment.firstRecno != covered + 1 && segment.rowCount != 0)
            return false;
        covered += segment.rowCount;
    }
    return m_segments.size() == stamp.segmentCount && m_parsedEnd == stamp.validEnd &&
           covered == stamp.coveredRows;
}

// Chooses the cheapest way to bring the file up to date. A background build runs when small
// segments reach kMaxSegments or too many rows are new: 100000 covered and 140000 readable leave
// 40000 > 32768. Otherwise it compacts, and if compaction fails it falls through to appending
// segments.
void SearchColumns::persist(std::uint32_t readable)
{
    // Many rows are read without holding up the table's writers, as a build does.
    const std::size_t small = m_segments.size() - leadingLargeSegments();
    if (small >= kMaxSegments ||
        readable > std::uint64_t(m_stamp.coveredRows) + kMostRowsAddedByPass) {
        startBuild();
        return;
    }
    // The rows come with the next pass, into the file written anew.
    if (small >= kCompactSegments && compact())
        return;
    const int fd = ::open(encodedPath(m_path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return;
    FileCloser closer{fd};
    struct stat st
    {
    };
    // Only the file this pass loaded is extended; a replaced file is left to the next pass.
    if (::fstat(fd, &st) != 0 || st.st_ino != m_fileInode)
        return;
    try {
        // The maintain lock is tried without waiting, so a pass never waits for another process's
        // maintenance.
        if (!tryLockRange(fd, LockKind::Exclusive, kMaintainLockOffset, 1))
            return;
    } catch (const Error&) {
        return;
    }
    int slot = 0;
    const std::optional<Stamp> stamp = readStamp(readHeaderPage(fd), &slot);
    // A changed sequence means another process extended the file since this pass loaded it.
    if (!stamp || stamp->sequence != m_stamp.sequence)
        return;

    std::vector<QByteArray> segments;
    std::uint32_t head = 0;
    if (!segmentsSince(fd, *stamp, readable, segments, head))
        return;
    Stamp next = *stamp;
    // appliedChange moves to the ring head the new segments cover, so the next load reads only
    // later entries.
    next.sequence = stamp->sequence + 1;
    next.appliedChange = head;
    next.coveredRows = std::max(readable, stamp->coveredRows);
    appendSegments(fd, slot, next, segments);
}

// Under the shared append lock, builds one list segment from ring-named rows within the covered
// rows, then range segments of at most kSegmentRows rows from coveredRows+1 up to readable. The
// list segment comes first because the same builder is reused for the ranges.
bool SearchColumns::segmentsSince(int fd, const Stamp& stamp, std::uint32_t readable,
                                  std::vector<QByteArray>& segments, std::uint32_t& head)
{
    try {
        ScopedRangeLock lock(m_table.fileDescriptor(), LockKind::Shared, kAppendLockOffset, 1,
                             {m_table.m_clock, kPassLockWaitMs, m_table.fileName()});
        const std::optional<std::uint32_t> ringHead = readRingHead(fd);
        std::vector<std::uint32_t> changed;
        if (!ringHead || !readRingSince(fd, stamp.appliedChange, *ringHead, changed))
            return false;
        head = *ringHead;
        std::sort(changed.begin(), changed.end());
        changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
        SearchSegmentBuilder builder(m_identity.columns, m_table.codePage().foldTable());
        for (const std::uint32_t recno : changed)
            if (recno <= stamp.coveredRows)
                builder.addRow(recno, m_table.m_store.row(recno).constData());
        // The list segment exists only when some changed row lies within the covered rows; newer
        // rows are read in the ranges anyway.
        if (!builder.isEmpty())
            segments.push_back(builder.finish(true));
        m_table.m_store.forEachCopied(stamp.coveredRows + 1, readable,
                                      [&](std::uint32_t recno, const char* row) {
                                          builder.addRow(recno, row);
                                          if (builder.rowCount() == kSegmentRows)
                                              segments.push_back(builder.finish());
                                      });
        if (!builder.isEmpty())
            segments.push_back(builder.finish());
        lock.release();
        return true;
    } catch (const Error&) {
        return false;
    }
}

// Writes each segment at the current valid end and records its start in the directory while slots
// remain. A failed segment write returns before any stamp is written, so the bytes past the old
// valid end are never read. m_extensions counts only a stamp that was written.
void SearchColumns::appendSegments(int fd, int slot, Stamp next,
                                   const std::vector<QByteArray>& segments)
{
    for (const QByteArray& segment : segments) {
        if (!writeAll(fd, qint64(next.validEnd), segment.constData(), segment.size()))
            return;
        if (next.segmentCount < std::uint32_t(kDirectoryEntries)) {
            char start[8];
            writeLe64(start, next.validEnd);
            writeAll(fd, kDirectoryAt + 8 * qint64(next.segmentCount), start, 8);
        }
        next.validEnd += std::uint64_t(segment.size());
        ++next.segmentCount;
    }
    // The new stamp goes into the other slot: cut short, the old one stands.
    const QByteArray bytes = stampBytes(next);
    if (writeAll(fd, kSlotAt[1 - slot], bytes.constData(), bytes.size()))
        ++m_extensions;
}

// Counts the prefix of Range segments holding at least kLargeSegmentRows rows, stopping at the
// first small or list segment. Example: big, big, list, big gives 2.
std::size_t SearchColumns::leadingLargeSegments() const
{
    std::size_t large = 0;
    while (large < m_segments.size() && m_segments[large].kind == SegmentKind::Range &&
           m_segments[large].rowCount >= kLargeSegmentRows)
        ++large;
    return large;
}

// Rewrites the small segments as few into a scratch file that replaces the file. It checks the
// same inode, the maintain lock and an unchanged sequence, reads the small segments back, then
// copies the large ones byte for byte. Any false return leaves the old file as it was.
bool SearchColumns::compact()
{
    const QByteArray target = encodedPath(m_path);
    const int fd = ::open(target.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    FileCloser closer{fd};
    struct stat st
    {
    };
    int slot = 0;
    try {
        if (::fstat(fd, &st) != 0 || st.st_ino != m_fileInode ||
            !tryLockRange(fd, LockKind::Exclusive, kMaintainLockOffset, 1))
            return false;
    } catch (const Error&) {
        return false;
    }
    const std::optional<Stamp> stamp = readStamp(readHeaderPage(fd), &slot);
    if (!stamp || stamp->sequence != m_stamp.sequence)
        return false;

    // The leading large ranges stay as they are; the rest is read back from
    // the file (never from the table) and written as few segments.
    const std::size_t kept = leadingLargeSegments();
    SmallSegmentRows small;
    if (!readBackSmallSegments(kept, small))
        return false;

    struct stat table
    {
    };
    if (::fstat(m_table.fileDescriptor(), &table) != 0)
        return false;
    ScratchFile scratch(target, table);
    const int out = scratch.fd();
    // The scratch file must pass writersCanNote and is cut to where segments begin, leaving room
    // for the header page.
    if (out < 0 || !trusted(out) || ::ftruncate(out, kSegmentsAt) != 0)
        return false;
    qint64 end = kSegmentsAt;
    std::vector<std::uint64_t> starts;
    if (!copyLargeSegments(fd, out, kept, end, starts) ||
        !writeSmallSegments(out, small, end, starts) || ::fdatasync(out) != 0 ||
        !replaceWithCompacted(fd, std::uint64_t(st.st_ino), scratch, *stamp, end, starts))
        return false;
    // The next loadFile sees the new inode and opens it; the copied ring and the kept
    // appliedChange mean no noted change is lost.
    closeFile();
    ++m_compactions;
    return true;
}

// Decodes each small segment into ranged or listed rows; a decode failure marks the file damaged.
// A listed row inside the ranged span overwrites its ranged row; others go into latest, where a
// later j wins. Example: rangeFirst 501, 200 ranged rows, listed row 560 replaces ranged[59].
bool SearchColumns::readBackSmallSegments(std::size_t kept, SmallSegmentRows& rows)
{
    for (std::size_t i = kept; i < m_segments.size(); ++i)
        if (!decode(m_segments[i],
                    m_segments[i].kind == SegmentKind::Range ? rows.ranged : rows.listed)) {
            m_damagedInode = m_fileInode;
            return false;
        }
    // A later segment's row replaces the earlier one.
    const std::uint32_t rangeFirst = rows.ranged.empty() ? 0 : rows.ranged.front().recno;
    for (std::size_t j = 0; j < rows.listed.size(); ++j) {
        const std::uint32_t recno = rows.listed[j].recno;
        // recno >= rangeFirst is checked first, so the unsigned subtraction cannot wrap.
        if (!rows.ranged.empty() && recno >= rangeFirst && recno - rangeFirst < rows.ranged.size())
            rows.ranged[recno - rangeFirst] = rows.listed[j];
        else
            rows.latest[recno] = j;
    }
    return true;
}

// Copies the kept segments in 1 MiB pieces, recording each new start; a 2.5 MiB segment goes as
// pieces of 1, 1 and 0.5 MiB.
bool SearchColumns::copyLargeSegments(int from, int out, std::size_t kept, qint64& end,
                                      std::vector<std::uint64_t>& starts) const
{
    QByteArray chunk(qsizetype(1) << 20, Qt::Uninitialized);
    for (std::size_t i = 0; i < kept; ++i) {
        starts.push_back(std::uint64_t(end));
        for (std::uint64_t done = 0; done < m_segments[i].length;) {
            const auto piece = qint64(
                std::min<std::uint64_t>(std::uint64_t(chunk.size()), m_segments[i].length - done));
            if (!readExactly(from, qint64(m_segments[i].at + done), chunk.data(), piece) ||
                !writeAll(out, end, chunk.constData(), piece))
                return false;
            done += std::uint64_t(piece);
            end += piece;
        }
    }
    return true;
}

// Ranged rows are cut again into range segments of kSegmentRows rows. The latest listed rows
// follow in ascending row number, the map's order, as one list segment. flush advances end even
// when the write fails, but its false result stops the whole compaction.
bool SearchColumns::writeSmallSegments(int out, const SmallSegmentRows& rows, qint64& end,
                                       std::vector<std::uint64_t>& starts) const
{
    SearchSegmentBuilder builder(m_identity.columns, m_table.codePage().foldTable());
    const auto flush = [&](bool asList) {
        const QByteArray segment = builder.finish(asList);
        starts.push_back(std::uint64_t(end));
        const bool ok = writeAll(out, end, segment.constData(), segment.size());
        end += segment.size();
        return ok;
    };
    for (const SearchSegmentBuilder::Values& row : rows.ranged) {
        builder.addValues(row);
        if (builder.rowCount() == kSegmentRows && !flush(false))
            return false;
    }
    if (!builder.isEmpty() && !flush(false))
        return false;
    for (const auto& [recno, j] : rows.latest)
        builder.addValues(rows.listed[j]);
    return builder.isEmpty() || flush(true);
}

// Under the shared append lock, checks that the path still names the inode being compacted, copies
// the whole ring, and writes a header page whose stamp restarts at sequence 1. It keeps
// appliedChange, so the next pass still reads every ring entry since the old stamp. commit then
// puts the scratch file in place.
bool SearchColumns::replaceWithCompacted(int fd, std::uint64_t inode, ScratchFile& scratch,
                                         const Stamp& stamp, qint64 end,
                                         const std::vector<std::uint64_t>& starts)
{
    const int out = scratch.fd();
    try {
        // Writers note changes under the table's lock: with it held the ring
        // is copied whole and the new file takes the old one's place.
        ScopedRangeLock lock(m_table.fileDescriptor(), LockKind::Shared, kAppendLockOffset, 1,
                             {m_table.m_clock, kPassLockWaitMs, m_table.fileName()});
        struct stat current
        {
        };
        const std::optional<std::uint32_t> head = readRingHead(fd);
        QByteArray ring(kRingEntries * kRingEntrySize, Qt::Uninitialized);
        if (::stat(encodedPath(m_path).constData(), &current) != 0 ||
            std::uint64_t(current.st_ino) != inode || !head ||
            !readExactly(fd, kRingAt, ring.data(), ring.size()) ||
            !writeAll(out, kRingAt, ring.constData(), ring.size()))
            return false;
        Stamp next;
        next.sequence = 1;
        next.appliedChange = stamp.appliedChange;
        next.coveredRows = stamp.coveredRows;
        next.validEnd = std::uint64_t(end);
        next.segmentCount = std::uint32_t(starts.size());
        const QByteArray page = headerPage(m_identity, next, *head, starts);
        if (!writeAll(out, 0, page.constData(), page.size()) || !scratch.commit())
            return false;
        lock.release();
        return true;
    } catch (const Error&) {
        return false;
    }
}

// Opens the table's search column file; no file means nothing to note. An unreadable identity, a
// column past the record, or a failed ring append removes the file. A file describing another
// table file or layout is left alone without a note. A note is made only when the deleted flag or
// a copied field's bytes differ.
void SearchColumns::noteRowWrite(const Table& table, std::uint32_t recno, const QByteArray& oldRow,
                                 const QByteArray& newRow)
{
    const QString path = pathFor(table.path());
    const QByteArray encoded = encodedPath(path);
    const int fd = ::open(encoded.constData(), O_RDWR | O_CLOEXEC);
    // Only ENOENT means there is no file to keep current; any other open error removes the file.
    if (fd < 0 && errno == ENOENT)
        return;
    FileCloser closer{fd};
    const auto discard = [&] {
        // A file that cannot take the note must not be trusted again.
        if (::unlink(encoded.constData()) != 0 && errno != ENOENT)
            throw Error(
                QStringLiteral("Cannot write %1: %2")
                    .arg(QFileInfo(path).fileName(), QString::fromLocal8Bit(std::strerror(errno))));
    };
    if (fd < 0) {
        discard();
        return;
    }
    const std::optional<Identity> identity = readIdentity(readHeaderPage(fd));
    if (!identity) {
        discard();
        return;
    }
    // A file made for another table file or layout is built anew before any use.
    if (identity->inode != std::uint64_t(table.inode()) ||
        identity->birthNs != birthNs(table.fileDescriptor()) ||
        identity->headerLength != std::uint32_t(table.header().headerLength) ||
        identity->recordLength != std::uint32_t(table.recordLength()) ||
        oldRow.size() != table.recordLength() || newRow.size() != table.recordLength())
        return;
    // The first byte of a row is its deleted flag; flipping it changes what a pass must answer
    // even when no copied field changes.
    bool changed = (oldRow.at(0) == kDeletedFlag) != (newRow.at(0) == kDeletedFlag);
    for (const Column& column : identity->columns) {
        // Column offsets come from the file's own header, so they are checked against the record
        // length before memcmp reads the rows.
        if (column.offset + column.length > table.recordLength()) {
            discard();
            return;
        }
        changed = changed ||
                  std::memcmp(oldRow.constData() + column.offset,
                              newRow.constData() + column.offset, std::size_t(column.length)) != 0;
    }
    // A write that leaves every copied byte and the deleted flag unchanged needs no ring entry.
    if (!changed)
        return;
    try {
        appendRingEntry(fd, recno, QFileInfo(path).fileName());
    } catch (const Error&) {
        discard();
    }
}

} // namespace kelvo::dbase
