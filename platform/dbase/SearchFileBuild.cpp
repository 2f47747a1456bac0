/*
 * Builds the search file beside a table from a copy of its rows while other programs may keep
 * writing them. Under the table's shared append lock it picks the file writers note changes in and
 * counts the whole rows. Under that file's exclusive maintenance lock it writes the rows to a
 * scratch file in segments and syncs them. Then, under the append lock again, it adds the rows the
 * ring names as changed and writes the header page before committing. BackgroundSearchBuild runs
 * one build on its own thread.
 */
#include "platform/dbase/SearchFileBuild.h"

#include "platform/core/Error.h"
#include "platform/core/ThreadName.h"
#include "platform/dbase/FileLock.h"
#include "platform/dbase/PosixFile.h"
#include "platform/dbase/RowStore.h"
#include "platform/dbase/ScratchFile.h"
#include "platform/dbase/SearchSegmentBuilder.h"

#include <QFile>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelvo::dbase {

using namespace searchfile;

namespace {

// A build waits this long for a program that is appending or writing a row.
constexpr std::int64_t kBuildLockWaitMs = 100;

// The file the table's writers note their changes in while the rows are
// read: the present one when it can take notes, else a new empty one in its
// place. -1 when neither can be had.
int watchedFile(const SearchBuildJob& job, const QByteArray& target, const struct stat& table,
                int tableFd, std::uint32_t& ringStart)
{
    int watched = ::open(target.constData(), O_RDWR | O_CLOEXEC);
    if (watched >= 0) {
        const std::optional<Identity> identity = readIdentity(readHeaderPage(watched));
        const std::optional<std::uint32_t> head = readRingHead(watched);
        // The present file is kept only when it was made for this job's identity, its ring head
        // can be read and it grants writes to every writer of the table. The ring is then read
        // from that head.
        if (identity && *identity == job.identity && head && writersCanNote(tableFd, watched)) {
            ringStart = *head;
            return watched;
        }
        ::close(watched);
    }
    // Otherwise an empty-stamped header page, cut to where segments begin, is committed in the
    // target's place, and its ring starts at 0.
    ScratchFile placeholder(target, table);
    Stamp empty;
    empty.sequence = 1;
    const QByteArray page = headerPage(job.identity, empty, 0, {});
    if (placeholder.fd() < 0 || !writeAll(placeholder.fd(), 0, page.constData(), page.size()) ||
        ::ftruncate(placeholder.fd(), kSegmentsAt) != 0 || !placeholder.commit())
        return -1;
    ringStart = 0;
    return placeholder.release();
}

// Writes segments one after another behind the fixed part of a new file.
struct SegmentWriter
{
    explicit SegmentWriter(int file) : out(file) {}
    int out;
    qint64 end = kSegmentsAt;
    std::vector<std::uint64_t> starts;
    // Turns false at the first failed write and stays false, while end still advances past every
    // segment.
    bool written = true;

    void add(const QByteArray& segment)
    {
        starts.push_back(std::uint64_t(end));
        written = written && writeAll(out, end, segment.constData(), segment.size());
        end += segment.size();
    }
};

} // namespace

bool writersCanNote(int tableFd, int fd)
{
    struct stat table
    {
    };
    struct stat file
    {
    };
    if (::fstat(tableFd, &table) != 0 || ::fstat(fd, &file) != 0)
        return false;
    // The file must grant every write bit the table grants. It needs the same owner when the owner
    // may write the table, and the same group when the group may. Example: a table of mode 0664
    // needs both 0220 bits on the file.
    const mode_t writers = table.st_mode & 0222;
    if ((file.st_mode & writers) != writers)
        return false;
    if ((table.st_mode & S_IWUSR) != 0 && file.st_uid != table.st_uid)
        return false;
    if ((table.st_mode & S_IWGRP) != 0 && file.st_gid != table.st_gid)
        return false;
    return true;
}

SearchBuildOutcome buildSearchFile(const SearchBuildJob& job, SearchBuildProgress& progress)
{
    // Any outcome of the check but Failed is final. After a failed check, progress restarts for a
    // full build.
    if (job.checkFirst) {
        const SearchBuildOutcome checked = checkCopiedFile(job, progress);
        if (checked != SearchBuildOutcome::Failed)
            return checked;
        progress.done = 0;
    }
    PosixFile file;
    struct stat table
    {
    };
    try {
        file = PosixFile(job.tablePath, false);
    } catch (const Error&) {
        return SearchBuildOutcome::Failed;
    }
    // A table replaced on disk meanwhile: the file beside it is for the new one.
    if (::fstat(file.fd(), &table) != 0 || table.st_ino != job.tableInode)
        return SearchBuildOutcome::Failed;
    const QByteArray target = QFile::encodeName(job.target);
    ScratchFile scratch(target, table);
    const int out = scratch.fd();
    if (out < 0 || !writersCanNote(file.fd(), out))
        return SearchBuildOutcome::Unwritable;

    const LockWait wait{*job.clock, kBuildLockWaitMs, job.tableName};
    int watched = -1;
    std::uint32_t ringStart = 0;
    std::uint32_t rows = 0;
    try {
        // Writers note a change before they make it, under this lock.
        ScopedRangeLock lock(file.fd(), LockKind::Shared, kAppendLockOffset, 1, wait);
        watched = watchedFile(job, target, table, file.fd(), ringStart);
        // Only rows the file holds whole, at most job.rows. A 1066-byte file with a 66-byte header
        // and 100-byte rows gives 10 even when the job asks for 12.
        const off_t whole =
            std::max<off_t>(0, file.size() - job.headerLength) / std::max(1, job.recordLength);
        rows = std::uint32_t(std::min<off_t>(whole, job.rows));
        lock.release();
    } catch (const Error&) {
        if (watched >= 0)
            ::close(watched);
        return SearchBuildOutcome::Busy;
    }
    if (watched < 0)
        return SearchBuildOutcome::Failed;
    FileCloser closeWatched{watched};
    // Holding its maintenance lock keeps other programs from building too.
    struct stat watchedStat
    {
    };
    struct stat current
    {
    };
    if (!tryLockRange(watched, LockKind::Exclusive, kMaintainLockOffset, 1))
        return SearchBuildOutcome::Busy;
    ::fstat(watched, &watchedStat);
    // The locked file must still be the one at the target path; when the path now names another
    // file, the build reports Busy.
    if (::stat(target.constData(), &current) != 0 || current.st_ino != watchedStat.st_ino)
        return SearchBuildOutcome::Busy;

    RowStore store;
    store.attach(file, job.headerLength, job.recordLength);
    SearchSegmentBuilder builder(job.identity.columns, job.fold);
    SegmentWriter writer{out};
    progress.total = rows;
    // After each segment the builder reserves what is left, capped at one segment. With one and a
    // half segments of rows, the second reservation is half a segment.
    const auto flush = [&](bool asList) {
        writer.add(builder.finish(asList));
        const std::uint64_t done = std::uint64_t(writer.starts.size()) * kSegmentRows;
        builder.reserve(
            std::uint32_t(std::min<std::uint64_t>(kSegmentRows, rows > done ? rows - done : 0)));
    };
    builder.reserve(std::min(kSegmentRows, rows));
    try {
        store.setRowCount(rows);
        writer.written = ::ftruncate(out, kSegmentsAt) == 0;
        store.forEachCopied(1, rows, [&](std::uint32_t recno, const char* row) {
            progress.note(recno);
            builder.addRow(recno, row);
            if (builder.rowCount() == kSegmentRows)
                flush(false);
        });
    } catch (const SearchBuildCancelled&) {
        return SearchBuildOutcome::Cancelled;
    } catch (const Error&) {
        return SearchBuildOutcome::Failed;
    }
    progress.done = rows;
    if (!builder.isEmpty())
        flush(false);
    // The segments reach the disk before the header page that names them is written.
    if (!writer.written || ::fdatasync(out) != 0)
        return SearchBuildOutcome::Failed;

    try {
        ScopedRangeLock lock(file.fd(), LockKind::Shared, kAppendLockOffset, 1, wait);
        const std::optional<std::uint32_t> head = readRingHead(watched);
        std::vector<std::uint32_t> changed;
        // Ring entries from ringStart to the present head name rows written while rows were
        // copied. When they cannot be read, the build fails.
        if (!head || !readRingSince(watched, ringStart, *head, changed))
            return SearchBuildOutcome::Failed;
        // Rows written while the rows were read: their present bytes.
        std::sort(changed.begin(), changed.end());
        changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
        for (const std::uint32_t recno : changed)
            if (recno <= rows)
                builder.addRow(recno, store.row(recno).constData());
        if (!builder.isEmpty())
            writer.add(builder.finish(true));
        Stamp stamp;
        stamp.sequence = 1;
        stamp.appliedChange = *head;
        stamp.coveredRows = rows;
        stamp.validEnd = std::uint64_t(writer.end);
        stamp.segmentCount = std::uint32_t(writer.starts.size());
        const QByteArray page = headerPage(job.identity, stamp, *head, writer.starts);
        // The page is written and the scratch file committed while the append lock is held, so no
        // writer notes a change between the head read above and the commit.
        if (!writer.written || !writeAll(out, 0, page.constData(), page.size()) ||
            !scratch.commit())
            return SearchBuildOutcome::Failed;
        lock.release();
    } catch (const Error&) {
        // A vain wait for the append lock, or any other error here, reports Busy.
        return SearchBuildOutcome::Busy;
    }
    return SearchBuildOutcome::Built;
}

BackgroundSearchBuild::BackgroundSearchBuild(SearchBuildJob job) : m_job(std::move(job))
{
    m_thread = std::thread([this] {
        nameCurrentThread(QStringLiteral("kelvo-search"));
        m_outcome = buildSearchFile(m_job, m_progress);
        m_finished.store(true, std::memory_order_release);
    });
}

BackgroundSearchBuild::~BackgroundSearchBuild()
{
    // Asks the build to stop before joining.
    m_progress.cancel = true;
    if (m_thread.joinable())
        m_thread.join();
}

SearchBuildOutcome BackgroundSearchBuild::wait()
{
    if (m_thread.joinable())
        m_thread.join();
    return m_outcome;
}

double BackgroundSearchBuild::fraction() const
{
    const std::uint32_t total = m_progress.total.load(std::memory_order_relaxed);
    return total == 0 ? 0.0
                      : double(m_progress.done.load(std::memory_order_relaxed)) / double(total);
}

} // namespace kelvo::dbase
