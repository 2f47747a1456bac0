/*
 * Queues play-log rows in m_waiting and empties the queue in flush, oldest first, on every write
 * and on a due retry from the tick. A lock error leaves its row at the front and sets
 * m_nextRetryMs, which gates retry(); any other error drops its row. The OrTell methods wrap these
 * calls in tellingOnce, whose m_failing flag lets a failure be told once until a success empties
 * the queue.
 */
#include "studio_common/PlayLogWriter.h"

#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/dbase/Cursor.h"
#include "platform/dbase/Errors.h"
#include "platform/dbase/files/FileLock.h"

#include <utility>

namespace kelvo {

void PlayLogWriter::write(const PlayLogRow& row)
{
    // With no log, the row is not even queued.
    if (!m_log)
        return;
    m_waiting.push_back(row);
    flush();
}

void PlayLogWriter::retry()
{
    // m_nextRetryMs moves only on a lock failure, so the tick tries again no sooner than ten
    // seconds after it.
    if (!m_log || m_waiting.empty() || m_clock.nowMs() < m_nextRetryMs)
        return;
    flush();
}

void PlayLogWriter::writeOrTell(const PlayLogRow& row, const Tell& tell)
{
    tellingOnce([&] { write(row); }, tell);
}

void PlayLogWriter::writeItemOrTell(const PlayedItem& item, const Tell& tell)
{
    // Checking here skips reading the wall clock when there is no log.
    if (m_log)
        writeOrTell(playLogRowAt(m_clock.wallTime(), item), tell);
}

void PlayLogWriter::retryOrTell(const Tell& tell)
{
    if (!m_waiting.empty())
        tellingOnce([&] { retry(); }, tell);
}

void PlayLogWriter::tellingOnce(const std::function<void()>& write, const Tell& tell)
{
    try {
        write();
        // A retry that was not yet due returns without writing and leaves rows waiting, so the
        // flag stays set.
        if (m_waiting.empty())
            m_failing = false;
    } catch (const Error& error) {
        // Only the first failure is told; later failures of a log that keeps failing stay quiet.
        if (!m_failing)
            tell(error.text());
        m_failing = true;
    }
}

void PlayLogWriter::flush()
{
    bool replaced = false;
    // The front row is popped only once it is written, so a failure stops the loop with the later
    // rows still waiting behind it.
    while (!m_waiting.empty()) {
        try {
            appendPlayLogRow(*m_log, m_waiting.front());
        } catch (const TableReplaced&) {
            // A log another program copied over is still the log: the cursor
            // opened the new file, and the row goes there, once.
            if (!std::exchange(replaced, true) && m_log->isOpen())
                continue;
            // A second replacement within one flush, or a cursor left closed, drops the row rather
            // than looping.
            m_waiting.pop_front();
            throw;
        } catch (const Error& error) {
            // The half-written row goes; the row itself waits only for a lock.
            if (m_log->isOpen() && m_log->state() != dbase::Cursor::State::Browse)
                m_log->cancel();
            // The row stays at the front, so the next write or due retry puts it in before any
            // later row.
            if (dynamic_cast<const dbase::TableLocked*>(&error)) {
                m_nextRetryMs = m_clock.nowMs() + kRetryMs;
                throw Error(error.text() +
                            QStringLiteral(" The starts are kept and written to the log once it "
                                           "is free."));
            }
            m_waiting.pop_front();
            throw;
        }
        m_waiting.pop_front();
    }
    // Its readers see the new rows.
    m_log->reopen();
}

} // namespace kelvo
