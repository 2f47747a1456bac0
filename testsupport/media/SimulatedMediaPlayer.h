#pragma once

#include "platform/media/MediaPlayer.h"
#include "testsupport/media/SimulatedMediaCatalogue.h"
#include "testsupport/media/SimulatedMediaLog.h"

#include <cstdint>
#include <optional>

namespace kelvo {

class Clock;

// A player without audio for tests: it behaves as GstMediaPlayer does, but its position moves
// only with the injected clock. Every command is recorded in the log with the clock's time.
// The clock, the catalogue and the log must outlive the player.
class SimulatedMediaPlayer final : public MediaPlayer
{
public:
    SimulatedMediaPlayer(Clock& clock, const SimulatedMediaCatalogue& catalogue,
                         SimulatedMediaLog& log, int number = 1);

    void setUrl(const QString& url) override;
    QString url() const override { return m_url; }
    void play() override;
    void stop() override;
    double position() override;
    void setPosition(double seconds) override;
    double duration() override;
    void setVolume(int volume) override;
    int volume() const override { return m_volume; }
    PlayState playState() override;
    QString lastError() override;

    int number() const { return m_number; }

private:
    enum class Motion
    {
        Still,
        Starting,
        Running
    };

    // Brings the simulation up to the clock's time: a scripted late failure shows, a start that
    // has waited its latency plays, a file that has played to its length ends.
    void catchUp();
    void record(SimulatedMediaCall::Kind kind, const QString& url = {}, double value = 0.0);
    bool usable() const { return !m_url.isEmpty() && m_error.isEmpty(); }

    Clock& m_clock;
    const SimulatedMediaCatalogue& m_catalogue;
    SimulatedMediaLog& m_log;
    int m_number;

    QString m_url;
    QString m_error;
    // A scripted failure that has not shown yet, and when it shows.
    QString m_lateError;
    std::int64_t m_lateErrorAtMs = 0;
    int m_volume = 100;
    double m_length = 0.0;
    std::int64_t m_lengthKnownAtMs = 0;
    std::optional<std::int64_t> m_scriptedStartLatencyMs;
    // Of the current start: the file's own, else the catalogue's at the time of play().
    std::int64_t m_startLatencyMs = 0;
    Motion m_motion = Motion::Still;
    std::int64_t m_playCalledAtMs = 0;
    // Position at m_anchorMs; while running it grows with the clock from there.
    double m_anchorPosition = 0.0;
    std::int64_t m_anchorMs = 0;
};

} // namespace kelvo
