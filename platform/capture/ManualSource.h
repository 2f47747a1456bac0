#pragma once

#include "platform/capture/CaptureSource.h"

#include <mutex>

namespace kelvo {

// Tests push the blocks and overruns themselves.
class ManualSource final : public CaptureSource
{
public:
    void start(const CaptureSettings& settings, Callbacks callbacks) override;
    void stop() override;

    bool isStarted() const;
    CaptureSettings settings() const;
    // Deliver on the calling thread; ignored while stopped.
    void push(const QByteArray& block);
    void overrun();
    void fail(const QString& reason);

private:
    mutable std::mutex m_mutex;
    bool m_started = false;
    CaptureSettings m_settings;
    Callbacks m_callbacks;
};

} // namespace kelvo
