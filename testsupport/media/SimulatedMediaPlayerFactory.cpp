/*
 * Creates simulated players sharing the factory's clock, catalogue and log, numbered 1, 2, 3 in
 * order of creation.
 */
#include "testsupport/media/SimulatedMediaPlayerFactory.h"

#include "testsupport/media/SimulatedMediaPlayer.h"

namespace kelvo {

std::unique_ptr<MediaPlayer> SimulatedMediaPlayerFactory::createPlayer()
{
    return std::make_unique<SimulatedMediaPlayer>(m_clock, m_catalogue, m_log, ++m_created);
}

} // namespace kelvo
