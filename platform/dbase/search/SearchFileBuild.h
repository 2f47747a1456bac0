#pragma once

#include "platform/core/BackgroundTask.h"
#include "platform/dbase/search/SearchColumnFile.h"

#include <QString>
#include <array>
#include <atomic>
#include <cstdint>
#include <sys/types.h>

namespace kelvo {
class Clock;
}

namespace kelvo::dbase {

// Everything a build of a table's search column file needs, copied, so that
// it can run on a thread of its own while the table is used meanwhile: the
// build opens the table file anew (its own locks then keep it apart from
// this process's writers as from another program's).
struct SearchBuildJob
{
    QString tablePath;
    QString tableName;
    ino_t tableInode = 0;
    int headerLength = 0;
    int recordLength = 0;
    // The rows to cover at most: those the table held whole when asked.
    std::uint32_t rows = 0;
    searchfile::Identity identity;
    std::array<unsigned char, 256> fold{};
    QString target;
    const Clock* clock = nullptr;
    // The file beside the table names another table file of the same
    // layout (a copy or a restore brought it): it is checked against the
    // rows first, and built anew only when they differ.
    bool checkFirst = false;
};

enum class SearchBuildOutcome
{
    Built,
    // The file that came with the table holds what its rows hold: taken.
    Checked,
    // Another program builds it, or holds the table meanwhile: try again later.
    Busy,
    // The folder takes no file this program's writers could note changes in.
    Unwritable,
    Failed,
    Cancelled,
};

// Thrown inside a build once its owner asked it to stop.
struct SearchBuildCancelled
{
};

// Rows read so far of how many, and a request to stop, shared with the thread.
struct SearchBuildProgress
{
    std::atomic<std::uint32_t> done{0};
    std::atomic<std::uint32_t> total{0};
    std::atomic<bool> cancel{false};

    // Row recno was read; throws SearchBuildCancelled once asked to stop.
    void note(std::uint32_t recno)
    {
        if (recno % 4096 != 0)
            return;
        if (cancel.load(std::memory_order_relaxed))
            throw SearchBuildCancelled{};
        done.store(recno, std::memory_order_relaxed);
    }
};

// Builds the file from the table's rows, with the table's writers noting
// their changes into it meanwhile; runs on any thread.
SearchBuildOutcome buildSearchFile(const SearchBuildJob& job, SearchBuildProgress& progress);

// The check of checkFirst: every row the file covers has the bytes the file
// holds for it (by its row sums), but for the rows its change ring names,
// which every pass reads from the table anyway. Meanwhile the file has no
// valid stamp, so no pass trusts it; Failed leaves it so.
SearchBuildOutcome checkCopiedFile(const SearchBuildJob& job, SearchBuildProgress& progress);

// Whether every program that may write the table (tableFd) can note its
// changes in the file fd, so that the file never falls behind unseen.
bool writersCanNote(int tableFd, int fd);

// One build on a worker thread of its own. The owner asks whether it is
// done from its own thread; the destructor stops the build and waits.
class BackgroundSearchBuild
{
public:
    explicit BackgroundSearchBuild(SearchBuildJob job);

    bool finished() const { return m_task.finished(); }
    // Waits for the thread; the outcome.
    SearchBuildOutcome wait() { return m_task.wait(); }
    // Share of the rows read, 0..1.
    double fraction() const;

private:
    SearchBuildJob m_job;
    SearchBuildProgress m_progress;
    BackgroundTask<SearchBuildOutcome> m_task;
};

} // namespace kelvo::dbase
