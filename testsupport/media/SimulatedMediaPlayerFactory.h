#pragma once

#include "platform/media/MediaPlayerFactory.h"
#include "testsupport/media/SimulatedMediaCatalogue.h"
#include "testsupport/media/SimulatedMediaLog.h"

namespace kelvo {

class Clock;

// Simulated players for tests, numbered from 1 in order of creation, sharing one catalogue
// and one log. The factory must outlive its players.
class SimulatedMediaPlayerFactory final : public MediaPlayerFactory
{
public:
    explicit SimulatedMediaPlayerFactory(Clock& clock) : m_clock(clock) {}

    std::unique_ptr<MediaPlayer> createPlayer() override;

    SimulatedMediaCatalogue& catalogue() { return m_catalogue; }
    const SimulatedMediaLog& log() const { return m_log; }
    // A long run keeps only what came after.
    void clearLog() { m_log.clear(); }

private:
    Clock& m_clock;
    SimulatedMediaCatalogue m_catalogue;
    SimulatedMediaLog m_log;
    int m_created = 0;
};

} // namespace kelvo
