#pragma once

#include "studio_common/PlayLogTable.h"

#include <QString>
#include <cstdint>
#include <deque>

namespace kelvo {

class Clock;
namespace dbase {
class Cursor;
}

// Writes the play log for a studio's starts. A row the log cannot take
// because another program holds the table locked (stopped, or cut off from
// the file server) waits, in order, and goes in before the next row or at a
// retry from the tick, so no start is lost while playout goes on; a row that
// fails for any other reason is dropped. Every failure reaches the caller.
class PlayLogWriter
{
public:
    // Tries of the waiting rows from the tick, at most this often.
    static constexpr std::int64_t kRetryMs = 10000;

    explicit PlayLogWriter(const Clock& clock) : m_clock(clock) {}

    // Null: the program keeps no play log.
    void setLog(dbase::Cursor* log) { m_log = log; }
    bool enabled() const { return m_log != nullptr; }

    // Writes the waiting rows, then this one. Throws kelvo::Error with the
    // text to tell the operator.
    void write(const PlayLogRow& row);
    // The tick: writes the waiting rows when a retry is due. Throws as write().
    void retry();
    std::size_t waiting() const { return m_waiting.size(); }

private:
    void flush();

    const Clock& m_clock;
    dbase::Cursor* m_log = nullptr;
    std::deque<PlayLogRow> m_waiting;
    std::int64_t m_nextRetryMs = 0;
};

} // namespace kelvo
