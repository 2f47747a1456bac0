#pragma once

#include "broadcaster/engine/pcm/IBuffer.h"
#include "broadcaster/model/TPCMFormat.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace kelvo {

// Peak level meter of 16-bit stereo PCM with a falling display: readings
// are taken every 1/UpdatesPerSecond of audio and kept in a small ring so a
// display can lag behind by Delay. Fed and read on the main thread; no lock.
class TVUMeter
{
public:
    TVUMeter();

    void Reset();
    void Prepare();
    void SetDecayTime(std::int32_t ms);
    void Feed(const void* data, std::int32_t size);
    // Fresh entries hold -255; readings hold positive magnitudes (0 full
    // scale .. 255 silence).
    void GetLevels(double& left, double& right) const;
    void FreeRings();

    // Calls refresh each time a display's worth of audio (RefreshMs of it)
    // was fed: displays repaint as the audio comes, with no clock of their
    // own to wake them. Following ends with the handle, and a handle may
    // outlive the meter.
    std::shared_ptr<void> Follow(std::function<void()> refresh);

    std::int32_t Delay = 0;
    std::int32_t UpdatesPerSecond = 40;
    std::int32_t RefreshMs = 33;
    TPCMFormat WaveFormat = DefaultPCMFormat;

    std::int32_t updateBytes() const { return m_updateBytes; }
    std::int32_t ringLength() const { return m_ringLength; }

private:
    struct Follower
    {
        int id;
        std::function<void()> refresh;
    };
    struct Followers
    {
        std::vector<Follower> list;
        int lastId = 0;
    };

    void takeReading(double leftPeak, double rightPeak);
    void tellFollowers(std::int32_t fed);

    std::int32_t m_ringLength = 0;
    std::int32_t m_ringPos = 0;
    std::int32_t m_updateBytes = 0;
    std::int32_t m_counter = 0;
    double m_leftLevel = -255;
    double m_rightLevel = -255;
    std::int32_t m_decayTime = 1000;
    double m_decayStep = 0;
    IChunkPtr m_leftRing;
    IChunkPtr m_rightRing;
    std::int32_t m_refreshBytes = 0;
    std::int32_t m_sinceRefresh = 0;
    std::shared_ptr<Followers> m_followers = std::make_shared<Followers>();
};

} // namespace kelvo
