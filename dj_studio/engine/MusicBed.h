#pragma once

#include "dj_studio/engine/SlotRecord.h"

#include <QString>
#include <functional>
#include <memory>

namespace kelvo {

class MediaPlayer;
class MediaPlayerFactory;
struct AudioItem;

// The music bed: one item on a player of its own under the decks. It
// starts at the drop level, fades out on a second press or at its end, and
// counts down what is left in its caption.
class MusicBed
{
public:
    static constexpr int kMaxLevel = 1000;
    static constexpr int kTitleLength = 18;

    // Where the bed finds its file: "" when it is in no audio folder, which
    // the resolver has told. And how a file the player refused is told.
    using Resolve = std::function<QString(const QString& fileName)>;
    using TellSkipped = std::function<void(const QString& fileName, const QString& reason)>;

    MusicBed(MediaPlayerFactory& players, Resolve resolve, TellSkipped tellSkipped);
    ~MusicBed();
    MusicBed(const MusicBed&) = delete;
    MusicBed& operator=(const MusicBed&) = delete;

    const DjSlot& slot() const { return m_slot; }
    int slider() const { return m_slider; }
    bool running() const { return m_running; }
    bool empty() const;
    // Playing or still starting.
    bool busy() const;

    // Slider and player volume together, as the slider's change event did.
    void setSlider(int level);
    void load(const AudioItem& item);
    // What a playlist or the settings file holds.
    void setRecord(const SlotRecord& record);
    // The left button or F11 on a loaded bed: a stopped bed starts at the
    // drop level (0 ... 1000), a playing one fades out.
    void press(int dropLevel);
    // The right button: empties the bed unless it plays.
    void clear();
    // The tick's step; dropFade is the drop fade's seconds.
    void tick(int dropFade);
    void stop();

private:
    void start(int dropLevel);

    std::unique_ptr<MediaPlayer> m_player;
    Resolve m_resolve;
    TellSkipped m_tellSkipped;
    DjSlot m_slot;
    int m_slider = kMaxLevel;
    int m_level = 0;
    bool m_fadingOut = false;
    bool m_running = false;
};

} // namespace kelvo
