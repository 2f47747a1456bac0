#pragma once

#include "platform/dbase/FieldDef.h"

#include <QString>
#include <array>

namespace kelvo {

namespace dbase {
class Cursor;
}

// The 15 character fields that the library table and every playlist table
// share, in their physical order, with the library's widths.
inline constexpr std::array<const char*, 15> kAudioItemFields = {
    "ARTIST",  "TITLE",  "TIME",      "TYPE",     "MPNAME",     "ALBUM",     "YEAR",    "COMMENT",
    "ENDTYPE", "INTRO1", "FADEINPOS", "FADEINSP", "FADEOUTPOS", "FADEOUTSP", "INFORMAT"};
inline constexpr std::array<int, 15> kAudioItemWidths = {30, 30, 10, 12, 80, 30, 4,  30,
                                                         1,  10, 10, 10, 10, 10, 200};

// One row of the library or of a playlist as texts.
struct AudioItem
{
    QString artist;
    QString title;
    QString time;
    QString type;
    QString mpname;
    QString album;
    QString year;
    QString comment;
    QString endType;
    QString intro1;
    QString fadeInPos;
    QString fadeInSp;
    QString fadeOutPos;
    QString fadeOutSp;
    QString informat;

    // The values in field order.
    std::array<QString, 15> values() const;
    static AudioItem fromValues(const std::array<QString, 15>& values);

    bool operator==(const AudioItem&) const = default;
};

dbase::FieldDefs audioItemFieldDefs();

// The current row of a library or playlist cursor.
AudioItem readAudioItem(const dbase::Cursor& cursor);
// Sets the 15 fields of the cursor's current (edited or new) row; does not post.
void writeAudioItem(dbase::Cursor& cursor, const AudioItem& item);

} // namespace kelvo
