#include "platform/capture/PacedSource.h"

#include "platform/core/Clock.h"
#include "platform/core/ThreadName.h"

#include <algorithm>
#include <chrono>

namespace kelvo {

namespace {

// How often a wait looks at the clock again, so that a stop request or a
// clock that tests move by hand is seen promptly.
constexpr auto kPollInterval = std::chrono::milliseconds(5);

} // namespace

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
    std::unique_lock lock(m_mutex);
    while (!m_stopping && m_clock.nowMs() < deadlineMs)
        m_stopRequested.wait_for(lock, kPollInterval);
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
