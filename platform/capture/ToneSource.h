#pragma once

#include "platform/capture/PacedSource.h"

namespace kelvo {

// A sine on each channel at half of full scale (-6 dB).
class ToneSource final : public PacedSource
{
public:
    ToneSource(Clock& clock, double leftHz, double rightHz);

protected:
    void prepare(const CaptureSettings& settings) override;
    void fill(QByteArray& block) override;

private:
    double m_leftHz;
    double m_rightHz;
    CaptureFormat m_format;
    std::int64_t m_frame = 0;
};

} // namespace kelvo
