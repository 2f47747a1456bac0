#pragma once

#include "platform/core/AtomicFile.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace kelvo {

inline constexpr int kCartSlotCount = 30;
// Seven lines per slot: caption, title, time, artist, type, comment, file.
inline constexpr int kCartBlockLines = 7;
inline constexpr int kCartSetLines = kCartSlotCount * kCartBlockLines;
inline constexpr char kCartDefaultsFileName[] = "vcdefaults.ini";

// What one slot carries from run to run and in cart-set files: the texts
// of its panel and hidden fields, exactly as they stand.
struct CartSlotTexts
{
    QString caption;
    QString title; // cut to 23 characters and ".." when the slot was filled
    QString time;
    QString artist;
    QString type;
    QString comment;
    QString file; // MPNAME, relative to an audio folder

    bool operator==(const CartSlotTexts&) const = default;
};

using CartSlotSet = std::array<CartSlotTexts, kCartSlotCount>;

// "Cart Slot <n> Empty": only its own number's text makes slot n empty.
QString emptyCartCaption(int slot);

// The 210 lines of thirty slot blocks. A line the list lacks keeps what the
// window shows at start: an empty slot's caption, an empty text in the other
// fields. Lines after the blocks are ignored.
CartSlotSet parseCartSlots(const QStringList& lines);
QStringList renderCartSlots(const CartSlotSet& cartSlots);

// Cart sets and the defaults file: 211 lines of slot texts, each a caption
// or a library field of at most 80 characters; the cap leaves 300 a line.
inline constexpr FileSizeCap kCartFileCap{64 * 1024, "a cart-slot file"};

// A cart-set file (*.dat). Reading throws kelvo::Error when the file cannot
// be read or is larger than the cap; writing is atomic, so a failure keeps
// the old file whole.
CartSlotSet readCartSet(const QString& path);
void writeCartSet(const QString& path, const CartSlotSet& cartSlots);

// "vcdefaults.ini": the slot blocks, then the fade speed on line 211.
struct CartDefaultsRead
{
    CartSlotSet cartSlots;
    // Kept within 1 to 20; nothing when line 211 is missing or is not a
    // whole number.
    std::optional<int> fadeSpeed;
    // Why a line 211 that is there was not taken, in the words the operator
    // sees.
    QString problem;
};

CartDefaultsRead readCartDefaults(const QString& path);
void writeCartDefaults(const QString& path, const CartSlotSet& cartSlots, int fadeSpeed);

} // namespace kelvo
