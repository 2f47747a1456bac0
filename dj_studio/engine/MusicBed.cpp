/*
 * Plays one item on a player of its own. It keeps together the slot record, the panel look, the
 * slider level and the fade state. press either starts the bed or begins its fade. tick is called
 * repeatedly; it steps the fade, notices a player that failed or reached the end, and counts down
 * the caption. Emptiness is judged by the caption equalling emptyBedCaption, the same text the
 * settings file writes for an empty bed.
 */
#include "dj_studio/engine/MusicBed.h"

#include "dj_studio/engine/DjSettingsFile.h"
#include "platform/media/MediaPlayer.h"
#include "platform/media/MediaPlayerFactory.h"
#include "studio_common/AudioItem.h"
#include "studio_common/FadeStep.h"

#include <algorithm>

namespace kelvo {
MusicBed::MusicBed(MediaPlayerFactory& players, Resolve resolve, TellSkipped tellSkipped)
    : m_player(players.createPlayer()), m_resolve(std::move(resolve)),
      m_tellSkipped(std::move(tellSkipped))
{
    m_slot.record.caption = emptyBedCaption();
}

MusicBed::~MusicBed() = default;

bool MusicBed::empty() const
{
    return m_slot.record.caption == emptyBedCaption();
}

bool MusicBed::busy() const
{
    return isBusy(*m_player);
}

void MusicBed::setSlider(int level)
{
    m_slider = std::clamp(level, 0, kMaxLevel);
    // Slider runs 0 to 1000 and volume is a tenth of it by integer division, e.g. 805 gives 80.
    m_player->setVolume(m_slider / 10);
}

void MusicBed::load(const AudioItem& item)
{
    loadSlotRecord(m_slot.record, item, kTitleLength, true);
    m_slot.look = SlotLook::Loaded;
}

void MusicBed::setRecord(const SlotRecord& record)
{
    m_slot.record = record;
    m_slot.look = empty() ? SlotLook::Empty : SlotLook::Loaded;
}

void MusicBed::press(int dropLevel)
{
    // An empty bed ignores the press; a busy one fades out starting from its current slider level.
    if (!busy() && !empty()) {
        start(dropLevel);
    } else if (!empty()) {
        m_level = m_slider;
        m_fadingOut = true;
    }
}

void MusicBed::clear()
{
    if (busy())
        return;
    m_slot.record.caption = emptyBedCaption();
    m_slot.look = SlotLook::Empty;
}

void MusicBed::start(int dropLevel)
{
    const QString path = m_resolve(m_slot.record.fileName);
    // An empty path means the resolver has already told the operator, so nothing more is reported.
    if (path.isEmpty())
        return;
    m_player->setUrl(path);
    m_player->play();
    // Not busy right after play means the player refused the file; the bed keeps its loaded look.
    if (!busy()) {
        m_tellSkipped(m_slot.record.fileName, m_player->lastError());
        return;
    }
    m_running = true;
    m_slot.look = SlotLook::Playing;
    m_slot.whiteFont = true;
    m_level = dropLevel;
    setSlider(m_level);
}

void MusicBed::tick(int dropFade)
{
    MediaPlayer& bed = *m_player;
    if (m_fadingOut) {
        // Each tick lowers the level by fadeStep(dropFade) from the slider. It falls straight to 0
        // once the player no longer plays.
        m_level = isPlaying(bed) ? std::max(0, m_slider - fadeStep(dropFade)) : 0;
        setSlider(m_level);
        // At zero the bed stops and its caption shows the item's full length.
        if (m_level == 0) {
            bed.stop();
            m_fadingOut = false;
            m_slot.look = SlotLook::Played;
            m_slot.whiteFont = false;
            m_slot.record.caption = timedCaption(m_slot.record, bed.duration());
            m_running = false;
        }
    }
    if (m_running && bed.playState() == PlayState::Undefined) {
        // The player gave up on the file after the start.
        m_tellSkipped(m_slot.record.fileName, bed.lastError());
        m_running = false;
        m_slot.look = SlotLook::Loaded;
        m_slot.whiteFont = false;
    }
    if (m_running) {
        if (bed.duration() > 0.0)
            m_slot.record.caption = timedCaption(m_slot.record, bed.duration() - bed.position());
        // A natural end is handed to the fade branch above, with the level at 0, on the next tick.
        if (bed.playState() == PlayState::Stopped) {
            m_fadingOut = true;
            m_level = 0;
        }
    }
    // The lamp stays lit for as long as a fade is under way.
    m_slot.led = m_fadingOut;
}

void MusicBed::stop()
{
    m_player->stop();
}

} // namespace kelvo
