#pragma once

#include "platform/capture/CaptureSource.h"

#include <memory>

namespace kelvo {

class Clock;

// Makes the source for a stored device number. An override (the value of
// KELVO_CAPTURE_PCM) wins over the number: an ALSA PCM name, or
// "tone:<left Hz>,<right Hz>" / "file:<path>" for the paced stand-ins.
class CaptureSourceFactory
{
public:
    CaptureSourceFactory(Clock& clock, QString overrideSpec);
    static QString overrideFromEnvironment();

    // Throws kelvo::Error for an unknown device or a malformed override.
    std::unique_ptr<CaptureSource> create(int deviceId) const;

private:
    Clock& m_clock;
    QString m_override;
};

} // namespace kelvo
