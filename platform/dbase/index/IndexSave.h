#pragma once

#include "platform/core/BackgroundTask.h"
#include "platform/core/Clock.h"
#include "platform/dbase/DbfHeader.h"
#include "platform/dbase/ExclusiveHolds.h"
#include "platform/dbase/index/ProductionIndex.h"

#include <QDate>
#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <sys/types.h>

namespace kelvo::dbase {

class RowStore;

// Everything a save of a table's production index needs, copied, so that it
// runs on a thread of its own while the table is used meanwhile. The save
// opens the table file anew: its locks keep it apart from this process's
// writers as from another program's.
struct IndexSaveJob
{
    QString tablePath;
    QString tableName;
    QString indexPath;
    dev_t device = 0;
    ino_t inode = 0;
    // The layout the keys are taken by: offsets, fields, lengths.
    DbfHeader layout;
    IndexTags tags;
    QDate date;
    // The table is this program's alone (opened exclusively): its own hold
    // of the table, not a pack or reindex of another program, is what the
    // save finds on it.
    bool ownerExclusive = false;
    // This program's exclusive holds (null: none told): a held table is
    // named as held here or by another program.
    std::shared_ptr<const ExclusiveHolds> holds = nullptr;
    // What the lock waits and the hold are timed by.
    const Clock* clock = nullptr;
};

enum class IndexSaveOutcome
{
    // The new index took the old one's place.
    Saved,
    // The index on disk already spoke for every row the save read.
    Current,
    // A row moved in or out of an order while the rows were read: the index
    // built from them was not taken. Try again once the writers rest.
    Changed,
    // The table's file was replaced, or its layout changed: nothing to save.
    Replaced,
    // The table was held (by a pack or a reindex, or a lock for the whole wait).
    Busy,
    Failed,
    Cancelled,
};

struct IndexSaveResult
{
    IndexSaveOutcome outcome = IndexSaveOutcome::Failed;
    // For Failed and Busy: what kept the index from being written.
    QString failure;
    // How long the save held the table's append lock to swap its file in.
    std::int64_t lockHeldMs = 0;
};

// Reads the keys of the live rows 1..rows of store; counts them in live.
// cancelled() is asked every few thousand rows and ends the read when true.
std::vector<MdxKeyList> collectIndexKeys(const RowStore& store, std::uint32_t rows,
                                         const DbfHeader& layout, const IndexTags& tags,
                                         const QString& tablePath, std::uint32_t& live,
                                         const std::atomic<bool>* cancel = nullptr);

// Builds the index from the rows as they stand, outside any lock, into a
// temporary file beside it; then, under a short hold of the append lock,
// swaps it in only when no row moved meanwhile. Runs on any thread.
IndexSaveResult saveIndexFile(const IndexSaveJob& job, const std::atomic<bool>& cancel);

// One save on a worker thread of its own. The owner asks whether it is done
// from its own thread; the destructor stops the save and waits. Its lock
// waits run in real time whatever the job's clock: they wait for other
// programs and other threads, which a test's manual clock does not hold back.
class BackgroundIndexSave
{
public:
    // generation: the owner's count of key changes when the save started.
    BackgroundIndexSave(IndexSaveJob job, std::uint64_t generation);

    std::uint64_t generation() const { return m_generation; }
    bool finished() const { return m_task.finished(); }
    // Waits for the thread; the result.
    IndexSaveResult wait() { return m_task.wait(); }

private:
    SystemClock m_clock;
    IndexSaveJob m_job;
    std::uint64_t m_generation;
    std::atomic<bool> m_cancel{false};
    BackgroundTask<IndexSaveResult> m_task;
};

} // namespace kelvo::dbase
