#pragma once

#include <QString>

namespace kelvo {

struct AudioItem;

// How a slot panel looks: teal-grey when empty, teal when loaded, green while
// its deck plays, grey once played.
enum class SlotLook
{
    Empty,
    Loaded,
    Playing,
    Played
};

// One playlist slot or the music bed: the library values copied at loading,
// kept as texts exactly as the settings and playlist files store them.
struct SlotRecord
{
    QString caption;
    QString shortTitle;
    QString time;
    QString artist;
    QString title;
    QString intro;
    QString fadeOutPos; // cue-out point; "00:00:00" plays to the end of the file
    QString fadeOutSp;  // seconds
    QString fadeInPos;  // cue-in point
    QString fadeInSp;   // seconds
    QString type;       // not kept for the bed
    QString comment;    // not kept for the bed
    QString fileName;   // MPNAME, relative to an audio folder

    bool operator==(const SlotRecord&) const = default;
};

// A slot panel or the music bed as the window shows it.
struct DjSlot
{
    SlotRecord record;
    SlotLook look = SlotLook::Empty;
    bool whiteFont = false;
    bool led = false;
    int deck = 0; // 1 ... 3 while it plays; the bed has a player of its own
};

// The title cut to maxLength characters followed by ".." when longer.
QString shortenTitle(const QString& title, int maxLength);

// Seconds of a stored time text; a text that is not a time counts as
// "00:00:00", so it never stops the tick.
int timeTextSeconds(const QString& text);
// A stored speed in whole seconds; a text that is not a number counts as 0.
int speedSeconds(const QString& text);

// The short title followed by a time: what is left of a playing item, or
// the length of a played one.
QString timedCaption(const SlotRecord& record, double seconds);

// Loads a library row into a slot (titleLength 23) or the bed (18). The bed
// keeps its cue-in point, type and comment.
void loadSlotRecord(SlotRecord& record, const AudioItem& item, int titleLength, bool bed);

} // namespace kelvo
