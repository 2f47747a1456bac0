#include "platform/capture/PacedSource.h"

#include "platform/core/Clock.h"
#include "platform/core/ThreadName.h"

#include <algorithm>
#include <chrono>

namespace kelvo {

PacedSource::~PacedSource()
{
    stop();
}

void PacedSource::start(const CaptureSettings& settings, Callbacks callbacks)
{
    stop();
    prepare(settings);
    m_stopping = false;
    // Time starts at the call, not whenever the thread gets going.
    m_thread =
        std::thread(&PacedSource::run, this, settings, std::move(callbacks), m_clock.nowMs());
}

void PacedSource::stop()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stopRequested.notify_all();
    m_thread.join();
}

bool PacedSource::waitFor(std::int64_t deadlineMs)
{
    // Sleeps until the deadline as far as it can tell, so the thread wakes
    // once a block; a stop request wakes it at once. A clock that tests move
    // by hand is seen within a block's time.
    std::unique_lock lock(m_mutex);
    for (std::int64_t left = deadlineMs - m_clock.nowMs(); !m_stopping && left > 0;
         left = deadlineMs - m_clock.nowMs())
        m_stopRequested.wait_for(lock, std::chrono::milliseconds(left));
    return !m_stopping;
}

void PacedSource::run(CaptureSettings settings, Callbacks callbacks, std::int64_t startMs)
{
    nameCurrentThread(QStringLiteral("capture"));
    const std::int64_t bytesPerSecond = settings.format.bytesPerSecond();
    QByteArray block;
    for (std::int64_t delivered = 0;; ++delivered) {
        // Deadlines come from the total so far, so rounding never adds up.
        const std::int64_t bytesDone = (delivered + 1) * settings.blockBytes;
        if (!waitFor(startMs + bytesDone * 1000 / bytesPerSecond))
            return;
        block = QByteArray(settings.blockBytes, Qt::Uninitialized);
        fill(block);
        callbacks.block(block);
    }
}

} // namespace kelvo
