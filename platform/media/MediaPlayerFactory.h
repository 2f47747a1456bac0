#pragma once

#include "platform/media/MediaPlayer.h"

#include <memory>

namespace kelvo {

// The one place a program's composition root or a test chooses real or simulated players;
// engines only ever ask this for new players.
class MediaPlayerFactory
{
public:
    virtual ~MediaPlayerFactory() = default;
    virtual std::unique_ptr<MediaPlayer> createPlayer() = 0;
};

} // namespace kelvo
