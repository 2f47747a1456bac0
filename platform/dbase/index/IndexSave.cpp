#include "platform/dbase/index/IndexSave.h"

#include "platform/core/Clock.h"
#include "platform/core/OwnedTempFile.h"
#include "platform/dbase/Errors.h"
#include "platform/dbase/files/FileLock.h"
#include "platform/dbase/files/PosixFile.h"
#include "platform/dbase/files/RowStore.h"
#include "platform/dbase/index/IndexOrderLoad.h"
#include "platform/dbase/mdx/MdxReader.h"

#include <QFile>
#include <QFileInfo>
#include <optional>
#include <sys/stat.h>

namespace kelvo::dbase {
namespace {

struct SaveStopped
{
};

// The table as the save found it: rows 1..rows, and the change counter the
// index it builds is stamped with.
struct Snapshot
{
    std::uint32_t rows = 0;
    std::uint32_t changeCount = 0;
};

bool sameFile(const IndexSaveJob& job, const struct stat& st)
{
    return st.st_dev == job.device && st.st_ino == job.inode;
}

bool pathIsTheJobsFile(const IndexSaveJob& job)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(job.tablePath).constData(), &st) == 0 && sameFile(job, st);
}

// The index on disk already holds every row of the snapshot (another save,
// another program's, got there first): it is not replaced by one that holds
// fewer.
bool indexOnDiskCovers(const PosixFile& file, const Snapshot& snapshot)
{
    if (!file.isOpen())
        return false;
    try {
        IndexSlices slices(file);
        const MdxReader reader(
            [&](qint64 offset, qint64 length) { return slices.read(offset, length); },
            QFileInfo(file.path()).fileName());
        const std::optional<MdxStamp>& stamp = reader.header().stamp;
        return stamp && stamp->changeCount == snapshot.changeCount &&
               stamp->recordCount >= snapshot.rows;
    } catch (const Error&) {
        return false;
    }
}

class IndexFileSave
{
public:
    IndexFileSave(const IndexSaveJob& job, const std::atomic<bool>& cancel)
        : m_job(job), m_cancel(cancel), m_wait{*job.clock, kLockWaitMs, job.tableName}
    {
    }

    IndexSaveResult run();

private:
    IndexSaveOutcome takeSnapshot();
    IndexSaveOutcome swapIn(OwnedTempFile& file, IndexSaveResult& result);
    QString busyText() const;

    const IndexSaveJob& m_job;
    const std::atomic<bool>& m_cancel;
    const LockWait m_wait;
    PosixFile m_file;
    Snapshot m_snapshot;
};

IndexSaveOutcome IndexFileSave::takeSnapshot()
{
    m_file = PosixFile(m_job.tablePath, true);
    struct stat st
    {
    };
    if (::fstat(m_file.fd(), &st) != 0 || !sameFile(m_job, st))
        return IndexSaveOutcome::Replaced;
    // Shared: appends wait only for the few bytes read here.
    ScopedRangeLock lock(m_file.fd(), LockKind::Shared, kAppendLockOffset, 1, m_wait);
    const QByteArray prefix = m_file.read(0, kFilePrefixSize);
    const off_t size = m_file.size();
    lock.release();
    if (prefix.size() < kFilePrefixSize ||
        headerLengthFromPrefix(prefix, m_job.tableName) != std::uint32_t(m_job.layout.headerLength))
        return IndexSaveOutcome::Replaced;
    const off_t whole = std::max<off_t>(0, size - m_job.layout.headerLength) /
                        std::max(1, m_job.layout.recordLength);
    m_snapshot.rows = std::uint32_t(std::min<off_t>(readRecordCount(prefix), whole));
    m_snapshot.changeCount = readChangeCount(prefix);
    return IndexSaveOutcome::Saved;
}

// The lock does not say who holds it: this program's holds do.
QString IndexFileSave::busyText() const
{
    const QString here = m_job.holds ? m_job.holds->heldBy(m_job.device, m_job.inode) : QString();
    if (here.isEmpty())
        return QStringLiteral("The index of %1 was not written: the table is in use exclusively "
                              "by another program.")
            .arg(m_job.tableName);
    return QStringLiteral("The index of %1 was not written: the table is in use exclusively by "
                          "this program itself (%2).")
        .arg(m_job.tableName, here);
}

IndexSaveOutcome IndexFileSave::swapIn(OwnedTempFile& file, IndexSaveResult& result)
{
    // Held open across the rename, so that the old file's blocks are freed
    // when it closes, after the lock: freeing them takes a while at this size.
    PosixFile old;
    ScopedRangeLock lock(m_file.fd(), LockKind::Exclusive, kAppendLockOffset, 1, m_wait);
    const std::int64_t locked = m_job.clock->nowMs();
    // Opened under the lock: another program's save may have put a fuller
    // index in place while this one waited, and it must not be replaced.
    try {
        old = PosixFile(m_job.indexPath, false);
    } catch (const Error&) {
        // No index to replace, or none that can be read: the new one goes in.
    }
    IndexSaveOutcome outcome = IndexSaveOutcome::Saved;
    // A pack or reindex holds the table to itself: its own index comes.
    if (!m_job.ownerExclusive && !tryLockRange(m_file.fd(), LockKind::Shared, kUsageLockOffset, 1))
        outcome = IndexSaveOutcome::Busy;
    else if (!pathIsTheJobsFile(m_job))
        outcome = IndexSaveOutcome::Replaced;
    else if (readChangeCount(m_file.read(0, kFilePrefixSize)) != m_snapshot.changeCount)
        outcome = IndexSaveOutcome::Changed;
    else if (indexOnDiskCovers(old, m_snapshot))
        outcome = IndexSaveOutcome::Current;
    else
        file.commit();
    unlockRange(m_file.fd(), kUsageLockOffset, 1);
    result.lockHeldMs = m_job.clock->nowMs() - locked;
    lock.release();
    if (outcome == IndexSaveOutcome::Busy)
        result.failure = busyText();
    return outcome;
}

IndexSaveResult IndexFileSave::run()
{
    IndexSaveResult result;
    try {
        result.outcome = takeSnapshot();
        if (result.outcome != IndexSaveOutcome::Saved)
            return result;
        RowStore store;
        store.attach(m_file, m_job.layout.headerLength, m_job.layout.recordLength);
        store.setRowCount(m_snapshot.rows);
        std::uint32_t live = 0;
        std::vector<MdxKeyList> keys = collectIndexKeys(
            store, m_snapshot.rows, m_job.layout, m_job.tags, m_job.tablePath, live, &m_cancel);
        if (m_cancel.load(std::memory_order_relaxed))
            throw SaveStopped{};
        removeOrphanedTemps(m_job.indexPath);
        OwnedTempFile file(m_job.indexPath, 0644);
        writeIndexFile(file, m_job.tags, std::move(keys), m_job.tablePath, m_job.date,
                       MdxStamp{m_snapshot.changeCount, m_snapshot.rows, live});
        result.outcome = swapIn(file, result);
        if (result.outcome == IndexSaveOutcome::Saved)
            file.syncFolder();
    } catch (const SaveStopped&) {
        result.outcome = IndexSaveOutcome::Cancelled;
    } catch (const TableLocked& locked) {
        result.outcome = IndexSaveOutcome::Busy;
        result.failure = locked.text();
    } catch (const Error& error) {
        result.outcome = IndexSaveOutcome::Failed;
        result.failure = error.text();
    }
    return result;
}

} // namespace

std::vector<MdxKeyList> collectIndexKeys(const RowStore& store, std::uint32_t rows,
                                         const DbfHeader& layout, const IndexTags& tags,
                                         const QString& tablePath, std::uint32_t& live,
                                         const std::atomic<bool>* cancel)
{
    const std::vector<int> fields = tagFields(tags, layout, tablePath);
    std::vector<MdxKeyList> keys(tags.begin(), tags.end());
    for (MdxKeyList& list : keys)
        list.reserve(rows);
    live = 0;
    store.forEachCopied(1, rows, [&](std::uint32_t recno, const char* row) {
        if (cancel && (recno & 0xFFF) == 0 && cancel->load(std::memory_order_relaxed))
            throw SaveStopped{};
        if (*row == kDeletedFlag)
            return;
        ++live;
        for (std::size_t t = 0; t < keys.size(); ++t) {
            const auto field = std::size_t(fields[t]);
            keys[t].appendField(
                QByteArrayView(row + layout.offsets[field], layout.fields[field].length), recno);
        }
    });
    return keys;
}

IndexSaveResult saveIndexFile(const IndexSaveJob& job, const std::atomic<bool>& cancel)
{
    return IndexFileSave(job, cancel).run();
}

BackgroundIndexSave::BackgroundIndexSave(IndexSaveJob job, std::uint64_t generation)
    : m_job(std::move(job)), m_generation(generation),
      m_task(
          QStringLiteral("kelvo-idx-save"),
          [this] {
              m_job.clock = &m_clock;
              return saveIndexFile(m_job, m_cancel);
          },
          [this] { m_cancel = true; })
{
}

} // namespace kelvo::dbase
