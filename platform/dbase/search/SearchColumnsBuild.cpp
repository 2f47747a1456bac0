// Building the search column file on a thread of its own, and taking the
// file it built.
#include "platform/dbase/Table.h"
#include "platform/dbase/search/SearchColumns.h"

#include <algorithm>

namespace kelvo::dbase {

using namespace searchfile;

// Runs the building of the search column file in a BackgroundSearchBuild and folds its outcome
// back into this object's state. buildJob copies from the table what a build needs, and startBuild
// hands such a job to a new background build, starting none while m_build still holds one.
// pollBuild collects a finished build without blocking, waitForBuild blocks, and buildNow builds
// on the calling thread; each passes the outcome to takeOutcome, which counts builds and checks,
// marks the columns unusable or the build failed, and closes the open file. startBuildIfNeeded and
// passWaits decide when a build starts.
SearchBuildJob SearchColumns::buildJob() const
{
    SearchBuildJob job;
    job.tablePath = m_table.path();
    job.tableName = m_table.fileName();
    job.tableInode = m_table.inode();
    job.headerLength = int(m_table.header().headerLength);
    job.recordLength = m_table.recordLength();
    // The row count is the smaller of the header's count and what the store can read: with 1000 in
    // the header and 990 readable, the build covers 990 rows.
    job.rows = std::min(m_table.recordCount(), m_table.m_store.readableRows());
    job.identity = m_identity;
    job.fold = m_table.codePage().foldTable();
    job.target = m_path;
    job.clock = &m_table.m_clock;
    return job;
}

void SearchColumns::startBuild(bool checkFirst)
{
    if (!m_usable || m_build)
        return;
    // The open file is closed before a new one is built at m_path.
    closeFile();
    m_buildFailed = false;
    SearchBuildJob job = buildJob();
    job.checkFirst = checkFirst;
    m_build = std::make_unique<BackgroundSearchBuild>(std::move(job));
}

void SearchColumns::takeOutcome(SearchBuildOutcome outcome)
{
    switch (outcome) {
    case SearchBuildOutcome::Built:
        ++m_builds;
        break;
    case SearchBuildOutcome::Checked:
        ++m_checks;
        break;
    case SearchBuildOutcome::Unwritable:
        // A folder this program cannot write: its passes go over the rows.
        m_usable = false;
        break;
    case SearchBuildOutcome::Busy:
    case SearchBuildOutcome::Cancelled:
        break;
    case SearchBuildOutcome::Failed:
        m_buildFailed = true;
        break;
    }
    // The file in place now is read from its start at the next pass.
    closeFile();
}

bool SearchColumns::pollBuild()
{
    if (!m_build || !m_build->finished())
        return false;
    const SearchBuildOutcome outcome = m_build->wait();
    m_build.reset();
    takeOutcome(outcome);
    return true;
}

void SearchColumns::waitForBuild()
{
    if (!m_build)
        return;
    const SearchBuildOutcome outcome = m_build->wait();
    m_build.reset();
    takeOutcome(outcome);
}

std::optional<double> SearchColumns::buildProgress() const
{
    if (!m_build)
        return std::nullopt;
    return m_build->fraction();
}

void SearchColumns::startBuildIfNeeded()
{
    pollBuild();
    if (!m_usable || m_build)
        return;
    refreshIdentity();
    std::vector<std::uint32_t> changed;
    const State state = prepare(changed);
    const std::uint32_t readable = std::min(m_table.recordCount(), m_table.m_store.readableRows());
    // With the file Ready, a build still starts once the readable rows pass coveredRows by more
    // than kMostRowsAddedByPass; only NeedsCheck asks the build to check first.
    if (state == State::NeedsBuild || state == State::NeedsCheck ||
        (state == State::Ready &&
         readable > std::uint64_t(m_stamp.coveredRows) + kMostRowsAddedByPass))
        startBuild(state == State::NeedsCheck);
}

bool SearchColumns::passWaits(const RowPredicate& predicate)
{
    if (!covers(predicate))
        return false;
    pollBuild();
    // After a Failed outcome no build is started from here until startBuild is reached another
    // way.
    if (!m_build && !m_buildFailed)
        startBuildIfNeeded();
    return m_build != nullptr;
}

bool SearchColumns::describesRows()
{
    pollBuild();
    if (!m_usable || m_build)
        return true;
    refreshIdentity();
    std::vector<std::uint32_t> changed;
    return prepare(changed) == State::Ready;
}

bool SearchColumns::buildNow()
{
    // Any background build object is dropped before building on this thread.
    m_build.reset();
    if (!m_usable)
        return false;
    refreshIdentity();
    closeFile();
    SearchBuildProgress progress;
    const SearchBuildOutcome outcome = buildSearchFile(buildJob(), progress);
    takeOutcome(outcome);
    return outcome == SearchBuildOutcome::Built;
}

} // namespace kelvo::dbase
