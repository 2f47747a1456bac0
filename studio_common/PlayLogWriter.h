#pragma once

#include "studio_common/PlayLogTable.h"

#include <QString>
#include <cstdint>
#include <deque>
#include <functional>

namespace kelvo {

class Clock;
namespace dbase {
class Cursor;
}

// Writes the play log for a studio's starts. A row the log cannot take
// because another program holds the table locked (stopped, or cut off from
// the file server) waits, in order, and goes in before the next row or at a
// retry from the tick, so no start is lost while playout goes on; a log
// another program copied over takes the row in its new file; a row that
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

    // Tells the operator that the log failed: the error's text.
    using Tell = std::function<void(const QString& error)>;
    // As write() and retry() (the latter only while rows wait), but a
    // failure is told instead of thrown, and once, not at every start while
    // the log keeps failing: told again only after the log took every
    // waiting row.
    void writeOrTell(const PlayLogRow& row, const Tell& tell);
    // The row of an item started now, written as writeOrTell does; nothing
    // when the program keeps no play log.
    void writeItemOrTell(const PlayedItem& item, const Tell& tell);
    void retryOrTell(const Tell& tell);

private:
    void flush();
    void tellingOnce(const std::function<void()>& write, const Tell& tell);

    const Clock& m_clock;
    dbase::Cursor* m_log = nullptr;
    std::deque<PlayLogRow> m_waiting;
    std::int64_t m_nextRetryMs = 0;
    bool m_failing = false;
};

} // namespace kelvo
