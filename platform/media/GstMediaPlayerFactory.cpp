/*
 * Creates GstMediaPlayer instances that all use one output description, taken from
 * KELVO_AUDIO_SINK or else autoaudiosink.
 */
#include "platform/media/GstMediaPlayerFactory.h"

#include "platform/media/GstMediaPlayer.h"

namespace kelvo {

GstMediaPlayerFactory::GstMediaPlayerFactory(QString sinkDescription)
    : m_sinkDescription(std::move(sinkDescription))
{
}

GstMediaPlayerFactory GstMediaPlayerFactory::fromEnvironment()
{
    // A variable that is unset or holds only whitespace falls back to the default output.
    const QString configured = qEnvironmentVariable(kSinkVariable).trimmed();
    return GstMediaPlayerFactory(configured.isEmpty() ? QString::fromLatin1(kDefaultSink)
                                                      : configured);
}

std::unique_ptr<MediaPlayer> GstMediaPlayerFactory::createPlayer()
{
    // The player's constructor checks the output, so a bad description throws here.
    return std::make_unique<GstMediaPlayer>(m_sinkDescription);
}

} // namespace kelvo
