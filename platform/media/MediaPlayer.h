#pragma once

#include <QString>

namespace kelvo {

// The numbers the studios test; a player that is undefined or stopped counts as free.
enum class PlayState : int
{
    Undefined = 0,
    Stopped = 1,
    Playing = 3,
    Transitioning = 9
};

// One audio player as the studio programs drive it. No call waits for the audio: the owner
// asks again at its next 100 ms tick, and state changes only inside these calls, on the
// caller's (main) thread.
class MediaPlayer
{
public:
    virtual ~MediaPlayer() = default;

    // A local file path or a URI. A new file is stopped at position 0; the empty text unloads.
    virtual void setUrl(const QString& url) = 0;
    virtual QString url() const = 0;

    virtual void play() = 0;
    // Back to the start with the file kept loaded; play() then starts from the beginning.
    virtual void stop() = 0;

    // Seconds from the start of the file. A seek made before play() is where playback begins,
    // and it reads back as its target until it has taken effect.
    virtual double position() = 0;
    virtual void setPosition(double seconds) = 0;

    // Seconds; 0 until the file's length is known, kept after stop and the end of the file.
    virtual double duration() = 0;

    // 0 to 100; values outside are clamped.
    virtual void setVolume(int volume) = 0;
    virtual int volume() const = 0;

    // Stopped also after the end of the file; undefined with nothing loaded or a file that
    // could not be played, in which case lastError() says why.
    virtual PlayState playState() = 0;
    virtual QString lastError() = 0;
};

inline bool isPlaying(MediaPlayer& player)
{
    return player.playState() == PlayState::Playing;
}

// Playing, or still starting: GStreamer takes up to a second to begin.
inline bool isBusy(MediaPlayer& player)
{
    const PlayState state = player.playState();
    return state == PlayState::Playing || state == PlayState::Transitioning;
}

// Stopped at the end of its file, or it could not play the file at all.
inline bool hasEnded(MediaPlayer& player)
{
    const PlayState state = player.playState();
    return state == PlayState::Stopped || state == PlayState::Undefined;
}

} // namespace kelvo
