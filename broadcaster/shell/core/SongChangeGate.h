#pragma once

#include "broadcaster/model/ISongInfo.h"
#include "platform/core/Clock.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

namespace kelvo {

// Song changes closer together than the streams can carry are folded into
// one: every new title restarts an Ogg stream and sends metadata, so a
// studio announcing songs many times a second would leave no room for the
// audio. The first change after a quiet interval passes at once; later ones
// within the interval are held, each replacing the one before, and the
// latest passes when the interval is over. A run of held changes is told
// once. An interval of 0 passes every change.
class SongChangeGate
{
public:
    using PassOn = std::function<void(const SongInfoPtr&)>;
    using Note = std::function<void(const QString&)>;

    static constexpr int kDefaultIntervalSeconds = 5;
    static constexpr int kLongestIntervalSeconds = 3600;

    SongChangeGate(Clock& clock, PassOn passOn, Note note);

    int intervalSeconds() const { return m_intervalSeconds; }
    // Kept within 0 and kLongestIntervalSeconds.
    void setIntervalSeconds(std::int64_t seconds);

    void offer(const SongInfoPtr& song);
    // Passes a held change on once its interval is over; the heart beat
    // calls it a few times a second.
    void tick();

private:
    bool due(std::int64_t now) const;
    void pass(const SongInfoPtr& song, std::int64_t now);

    Clock& m_clock;
    PassOn m_passOn;
    Note m_note;
    int m_intervalSeconds = kDefaultIntervalSeconds;
    std::optional<std::int64_t> m_lastPassedMs;
    SongInfoPtr m_held;
    // Set from the first held change until a change passes with none held after it.
    bool m_holding = false;
};

} // namespace kelvo
