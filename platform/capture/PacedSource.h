#pragma once

#include "platform/capture/CaptureSource.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace kelvo {

class Clock;

// A stand-in source that delivers its blocks in real time as measured by
// the injected clock, so programs and demos see sound-card timing without
// a sound card.
class PacedSource : public CaptureSource
{
public:
    explicit PacedSource(Clock& clock) : m_clock(clock) {}
    ~PacedSource() override;

    void start(const CaptureSettings& settings, Callbacks callbacks) override;
    void stop() override;

protected:
    // Checks the settings before the thread starts; throws kelvo::Error.
    virtual void prepare(const CaptureSettings& settings) = 0;
    // Fills the next block (the settings' block size) with audio.
    virtual void fill(QByteArray& block) = 0;

private:
    void run(CaptureSettings settings, Callbacks callbacks, std::int64_t startMs);
    // False when stop was asked for before the deadline came.
    bool waitFor(std::int64_t deadlineMs);

    Clock& m_clock;
    std::mutex m_mutex;
    std::condition_variable m_stopRequested;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace kelvo
