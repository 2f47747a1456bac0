#pragma once

#include "platform/capture/CaptureSource.h"
#include "platform/core/Error.h"

#include <atomic>
#include <thread>

typedef struct _snd_pcm snd_pcm_t;

namespace kelvo {

// What an open that failed with the given system error number reports.
Error recordHandleError(int code);
// What an open of the named device reports: a missing device is no sound
// card, anything else the open's error.
Error openError(int code, const QString& device);

// Records from an ALSA PCM on a thread of its own. The device is opened
// non-blocking and the thread waits in poll() on it and on a stop event.
class AlsaSource final : public CaptureSource
{
public:
    explicit AlsaSource(QString pcmName) : m_pcmName(std::move(pcmName)) {}
    ~AlsaSource() override;

    void start(const CaptureSettings& settings, Callbacks callbacks) override;
    void stop() override;

    const QString& pcmName() const { return m_pcmName; }

private:
    void configure(const CaptureSettings& settings);
    void run(CaptureSettings settings, Callbacks callbacks);
    void closeDevice();

    QString m_pcmName;
    snd_pcm_t* m_pcm = nullptr;
    int m_stopEvent = -1;
    // Seen even while the device always has data (an unpaced PCM).
    std::atomic<bool> m_stopping = false;
    std::thread m_thread;
};

} // namespace kelvo
