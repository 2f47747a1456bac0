#include "platform/dbase/search/SearchFileBuild.h"

#include "platform/core/Error.h"
#include "platform/dbase/files/FileLock.h"
#include "platform/dbase/files/PosixFile.h"
#include "platform/dbase/files/RowStore.h"
#include "platform/dbase/search/ScratchFile.h"
#include "platform/dbase/search/SearchSegmentBuilder.h"

#include <QFile>
#include <algorithm>
#include <fcntl.h>
#include <optional>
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
        struct stat st
        {
        };
        // A file cut short in its change ring could never tell the changes.
        if (identity && *identity == job.identity && head && ::fstat(watched, &st) == 0 &&
            st.st_size >= kSegmentsAt && writersCanNote(tableFd, watched)) {
            ringStart = *head;
            return watched;
        }
        ::close(watched);
    }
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
    const mode_t writers = table.st_mode & 0222;
    if ((file.st_mode & writers) != writers)
        return false;
    if ((table.st_mode & S_IWUSR) != 0 && file.st_uid != table.st_uid)
        return false;
    if ((table.st_mode & S_IWGRP) != 0 && file.st_gid != table.st_gid)
        return false;
    return true;
}

namespace {

// One build, a step at a time; each step's outcome other than Built ends it.
class FileBuild
{
public:
    explicit FileBuild(const SearchBuildJob& job)
        : m_job(job), m_target(QFile::encodeName(job.target)), m_wait{*job.clock, kBuildLockWaitMs,
                                                                      job.tableName},
          m_builder(job.identity.columns, job.fold)
    {
    }

    SearchBuildOutcome open();
    SearchBuildOutcome watch();
    SearchBuildOutcome readRows(SearchBuildProgress& progress);
    SearchBuildOutcome finish();

private:
    void flush(bool asList);
    // Whether the file writers note their changes in is still the one in
    // place, naming this table: every change made meanwhile is in its ring.
    bool stillWatched(int watched) const;

    const SearchBuildJob& m_job;
    const QByteArray m_target;
    const LockWait m_wait;
    PosixFile m_file;
    struct stat m_table
    {
    };
    std::optional<ScratchFile> m_scratch;
    std::optional<FileCloser> m_watched;
    std::uint32_t m_ringStart = 0;
    std::uint32_t m_rows = 0;
    RowStore m_store;
    SearchSegmentBuilder m_builder;
    std::optional<SegmentWriter> m_writer;
};

SearchBuildOutcome FileBuild::open()
{
    try {
        m_file = PosixFile(m_job.tablePath, false);
    } catch (const Error&) {
        return SearchBuildOutcome::Failed;
    }
    // A table replaced on disk meanwhile: the file beside it is for the new one.
    if (::fstat(m_file.fd(), &m_table) != 0 || m_table.st_ino != m_job.tableInode)
        return SearchBuildOutcome::Failed;
    m_scratch.emplace(m_target, m_table);
    const int out = m_scratch->fd();
    if (out < 0 || !writersCanNote(m_file.fd(), out))
        return SearchBuildOutcome::Unwritable;
    m_writer.emplace(out);
    return SearchBuildOutcome::Built;
}

SearchBuildOutcome FileBuild::watch()
{
    int watched = -1;
    try {
        // Writers note a change before they make it, under this lock.
        ScopedRangeLock lock(m_file.fd(), LockKind::Shared, kAppendLockOffset, 1, m_wait);
        watched = watchedFile(m_job, m_target, m_table, m_file.fd(), m_ringStart);
        const off_t whole = std::max<off_t>(0, m_file.size() - m_job.headerLength) /
                            std::max(1, m_job.recordLength);
        m_rows = std::uint32_t(std::min<off_t>(whole, m_job.rows));
        lock.release();
    } catch (const Error&) {
        if (watched >= 0)
            ::close(watched);
        return SearchBuildOutcome::Busy;
    }
    if (watched < 0)
        return SearchBuildOutcome::Failed;
    m_watched.emplace(watched);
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
    if (::stat(m_target.constData(), &current) != 0 || current.st_ino != watchedStat.st_ino)
        return SearchBuildOutcome::Busy;
    return SearchBuildOutcome::Built;
}

bool FileBuild::stillWatched(int watched) const
{
    struct stat watchedStat
    {
    };
    struct stat current
    {
    };
    const std::optional<Identity> identity = readIdentity(readHeaderPage(watched));
    return ::fstat(watched, &watchedStat) == 0 && ::stat(m_target.constData(), &current) == 0 &&
           current.st_ino == watchedStat.st_ino && identity && *identity == m_job.identity;
}

void FileBuild::flush(bool asList)
{
    m_writer->add(m_builder.finish(asList));
    const std::uint64_t done = std::uint64_t(m_writer->starts.size()) * kSegmentRows;
    m_builder.reserve(
        std::uint32_t(std::min<std::uint64_t>(kSegmentRows, m_rows > done ? m_rows - done : 0)));
}

SearchBuildOutcome FileBuild::readRows(SearchBuildProgress& progress)
{
    m_store.attach(m_file, m_job.headerLength, m_job.recordLength);
    progress.total = m_rows;
    m_builder.reserve(std::min(kSegmentRows, m_rows));
    try {
        m_store.setRowCount(m_rows);
        m_writer->written = ::ftruncate(m_writer->out, kSegmentsAt) == 0;
        m_store.forEachCopied(1, m_rows, [&](std::uint32_t recno, const char* row) {
            progress.note(recno);
            m_builder.addRow(recno, row);
            if (m_builder.rowCount() == kSegmentRows)
                flush(false);
        });
    } catch (const SearchBuildCancelled&) {
        return SearchBuildOutcome::Cancelled;
    } catch (const Error&) {
        return SearchBuildOutcome::Failed;
    }
    progress.done = m_rows;
    if (!m_builder.isEmpty())
        flush(false);
    if (!m_writer->written || ::fdatasync(m_writer->out) != 0)
        return SearchBuildOutcome::Failed;
    return SearchBuildOutcome::Built;
}

SearchBuildOutcome FileBuild::finish()
{
    try {
        ScopedRangeLock lock(m_file.fd(), LockKind::Shared, kAppendLockOffset, 1, m_wait);
        const int watched = m_watched->fd;
        // A writer that could not note its change in the watched file (found
        // it damaged) removed it: its ring lacks that change, and the rows
        // read may too. Such a build is never taken; the next one starts over.
        if (!stillWatched(watched))
            return SearchBuildOutcome::Busy;
        const std::optional<std::uint32_t> head = readRingHead(watched);
        std::vector<std::uint32_t> changed;
        if (!head || !readRingSince(watched, m_ringStart, *head, changed))
            return SearchBuildOutcome::Failed;
        // Rows written while the rows were read: their present bytes.
        std::sort(changed.begin(), changed.end());
        changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
        for (const std::uint32_t recno : changed)
            if (recno <= m_rows)
                m_builder.addRow(recno, m_store.row(recno).constData());
        if (!m_builder.isEmpty())
            m_writer->add(m_builder.finish(true));
        Stamp stamp;
        stamp.sequence = 1;
        stamp.appliedChange = *head;
        stamp.coveredRows = m_rows;
        stamp.validEnd = std::uint64_t(m_writer->end);
        stamp.segmentCount = std::uint32_t(m_writer->starts.size());
        const QByteArray page = headerPage(m_job.identity, stamp, *head, m_writer->starts);
        if (!m_writer->written || !writeAll(m_writer->out, 0, page.constData(), page.size()) ||
            !m_scratch->commit())
            return SearchBuildOutcome::Failed;
        lock.release();
    } catch (const Error&) {
        return SearchBuildOutcome::Busy;
    }
    return SearchBuildOutcome::Built;
}

} // namespace

SearchBuildOutcome buildSearchFile(const SearchBuildJob& job, SearchBuildProgress& progress)
{
    if (job.checkFirst) {
        const SearchBuildOutcome checked = checkCopiedFile(job, progress);
        if (checked != SearchBuildOutcome::Failed)
            return checked;
        progress.done = 0;
    }
    FileBuild build(job);
    SearchBuildOutcome outcome = build.open();
    if (outcome == SearchBuildOutcome::Built)
        outcome = build.watch();
    if (outcome == SearchBuildOutcome::Built)
        outcome = build.readRows(progress);
    if (outcome == SearchBuildOutcome::Built)
        outcome = build.finish();
    return outcome;
}

BackgroundSearchBuild::BackgroundSearchBuild(SearchBuildJob job)
    : m_job(std::move(job)),
      m_task(
          QStringLiteral("kelvo-search"), [this] { return buildSearchFile(m_job, m_progress); },
          [this] { m_progress.cancel = true; })
{
}

double BackgroundSearchBuild::fraction() const
{
    const std::uint32_t total = m_progress.total.load(std::memory_order_relaxed);
    return total == 0 ? 0.0
                      : double(m_progress.done.load(std::memory_order_relaxed)) / double(total);
}

} // namespace kelvo::dbase
