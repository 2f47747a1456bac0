#pragma once

#include "platform/media/MediaPlayerFactory.h"

#include <QString>

namespace kelvo {

// Real players for the programs: every player gets its own instance of the configured output.
class GstMediaPlayerFactory final : public MediaPlayerFactory
{
public:
    static constexpr const char* kSinkVariable = "KELVO_AUDIO_SINK";
    static constexpr const char* kDefaultSink = "autoaudiosink";

    explicit GstMediaPlayerFactory(QString sinkDescription);
    // The output named by KELVO_AUDIO_SINK, else the system's default audio output.
    static GstMediaPlayerFactory fromEnvironment();

    std::unique_ptr<MediaPlayer> createPlayer() override;
    const QString& sinkDescription() const { return m_sinkDescription; }

private:
    QString m_sinkDescription;
};

} // namespace kelvo
