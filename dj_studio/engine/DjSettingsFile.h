#pragma once

#include "dj_studio/engine/SlotRecord.h"
#include "platform/core/AtomicFile.h"

#include <QString>
#include <QStringList>
#include <array>

namespace kelvo {

inline constexpr int kDjSlotCount = 10;
inline constexpr int kDjDefaultsLines = 146;
inline constexpr int kDjPlaylistLines = 141;

// The fade settings, clock mode, slots, bed and rotation mode of the DJ
// studio as "djdefaults.ini" keeps them.
struct DjSettings
{
    int manFade = 3;
    int dropFade = 3;
    int drop = 80;
    int clockMode = 1; // 1 = 24-hour, 2 = 12-hour
};

// The ten slots and the bed, as a playlist file holds them.
struct DjSlots
{
    std::array<SlotRecord, kDjSlotCount> cart;
    SlotRecord bed;
};

QString emptySlotCaption(int slot); // "Playlist Slot 1 Empty" ...
QString emptyBedCaption();          // "Music Bed Empty"

// The settings and playlist files: at most 146 lines of numbers and slot
// texts (captions and library fields of at most 80 characters); the cap
// leaves over 400 bytes a line.
inline constexpr FileSizeCap kDjFileCap{64 * 1024, "a DJ settings or playlist file"};

// What a read of "djdefaults.ini" found. A line the file lacks keeps what
// the window shows at start: the setting's default, an empty slot's or the
// bed's caption, an empty text in the other slot fields, Slot Rotation.
struct DjDefaultsRead
{
    DjSettings settings;
    bool hasSlots = false; // line 5 was not empty: slots, bed and rotation follow
    DjSlots cart;
    bool slotRotation = true;
    // Lines 1 to 3 that are there but are not whole numbers, one text for
    // the operator; they took their defaults. Numbers out of range are
    // clamped silently.
    QString problems;
};

// Throws kelvo::Error when the file exists but cannot be read or is larger
// than the cap.
DjDefaultsRead readDjDefaults(const QString& path);
QStringList renderDjDefaults(const DjSettings& settings, const DjSlots& cart, bool slotRotation);
// Atomic, so a crash leaves the old settings or the new ones.
void writeDjDefaults(const QString& path, const DjSettings& settings, const DjSlots& cart,
                     bool slotRotation);

// A playlist file's 141 lines; a short file's missing lines as in the
// settings file.
DjSlots readDjPlaylist(const QString& path);
void writeDjPlaylist(const QString& path, const DjSlots& cart);

} // namespace kelvo
