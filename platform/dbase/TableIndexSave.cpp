// The saves of a table's production index while the table is in use: built
// on a thread of their own, swapped in under a short lock.
#include "platform/dbase/Errors.h"
#include "platform/dbase/Table.h"
#include "platform/dbase/index/IndexOrderLoad.h"
#include "platform/dbase/index/IndexSave.h"

namespace kelvo::dbase {
namespace {

// Writers that keep moving rows may spoil a save again and again; a close
// that must not wait forever gives up then, and the index stays behind
// (its stamp says so) until the next save.
constexpr int kSaveAttempts = 3;

} // namespace

IndexSaveJob Table::indexSaveJob() const
{
    IndexSaveJob job{m_path,  fileName(), m_indexPath, m_device,
                     m_inode, m_header,   m_indexTags, today()};
    job.ownerExclusive = m_mode == OpenMode::Exclusive;
    job.holds = m_holds;
    return job;
}

void Table::startIndexSave()
{
    m_indexSave = std::make_unique<BackgroundIndexSave>(indexSaveJob(), m_keyChanges);
}

void Table::takeIndexSave()
{
    const std::uint64_t generation = m_indexSave->generation();
    m_lastIndexSave = m_indexSave->wait();
    m_indexSave.reset();
    switch (m_lastIndexSave.outcome) {
    case IndexSaveOutcome::Saved:
    case IndexSaveOutcome::Current:
    case IndexSaveOutcome::Replaced:
        // Keys this process changed while the rows were read wait for the next save.
        if (generation == m_keyChanges) {
            m_indexDirty = false;
            m_lastKeyChangeMs.reset();
        }
        return;
    case IndexSaveOutcome::Changed:
        // Whoever moved the rows saves too; this one tries again once they rest.
        m_lastKeyChangeMs = m_clock.nowMs();
        return;
    case IndexSaveOutcome::Busy:
        m_lastKeyChangeMs = m_clock.nowMs();
        throw TableLocked(m_lastIndexSave.failure);
    case IndexSaveOutcome::Failed:
        // A full disk stays full for a while: the whole index is not built again at once.
        m_nextIndexTryMs = m_clock.nowMs() + kIndexRetryMs;
        throw Error(m_lastIndexSave.failure);
    case IndexSaveOutcome::Cancelled:
        return;
    }
}

void Table::saveIndex()
{
    takeIndexLoad();
    for (int attempt = 0; attempt < kSaveAttempts; ++attempt) {
        if (!m_indexSave) {
            if (!m_indexDirty || !m_writable || m_indexTags.empty())
                return;
            startIndexSave();
        }
        takeIndexSave();
    }
}

void Table::finishIndexSave()
{
    if (m_indexSave)
        takeIndexSave();
}

void Table::saveIndexWhenIdle(std::int64_t idleMs)
{
    if (m_indexSave) {
        if (m_indexSave->finished())
            takeIndexSave();
        return;
    }
    const std::int64_t now = m_clock.nowMs();
    if (!m_indexDirty || !m_lastKeyChangeMs || now - *m_lastKeyChangeMs < idleMs ||
        now < m_nextIndexTryMs || !m_writable || m_indexTags.empty())
        return;
    // Orders still being read are left to their thread: the save reads the rows.
    startIndexSave();
}

std::unique_ptr<BackgroundIndexSave> Table::handOffIndexSave()
{
    // Orders still being read are not waited for: nothing is lost.
    m_indexLoad.reset();
    if (m_indexSave && m_indexSave->generation() != m_keyChanges)
        m_indexSave.reset();
    if (!m_indexSave && m_indexDirty && m_writable && !m_indexTags.empty())
        startIndexSave();
    m_indexDirty = false;
    return std::move(m_indexSave);
}

} // namespace kelvo::dbase
