#pragma once

#include <QString>
#include <cstdint>

namespace kelvo::fuzz::oracle {

// What a setting of each kind must be saved as after it was loaded from a
// stored text, by the settings' rules, apart from the program.
enum class SettingKind
{
    Text,        // the same text
    Integer,     // 32 bits, signed
    Unsigned,    // 32 bits, unsigned (a colour)
    Byte,        // 0 to 255
    Boolean,     // saved as -1 or 0
    Number,      // a double, fifteen digits written
    WholeFrames, // a 32-bit byte count cut to whole four-byte frames
};

// The whole numbers a settings window offers for a setting, both ends in.
struct Offered
{
    std::int64_t lowest;
    std::int64_t highest;
};

// A value that reads as its kind is saved as that value in the program's
// spelling; a whole number (64 bits at most) the kind cannot hold is kept as
// stored (the same text, or the same number written plainly), never cut to
// fit nor replaced by the object's own value. A text that does not read as
// its kind gives way to the object's own value of that kind, or is kept as
// stored.
bool savedAsStored(SettingKind kind, const QString& stored, const QString& saved);
// The same for a whole number used only within what its window offers: one
// outside is kept as stored.
bool savedAsStored(Offered offered, const QString& stored, const QString& saved);

} // namespace kelvo::fuzz::oracle
