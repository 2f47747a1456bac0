/*
 * Moves one row between the library or playlist tables and an AudioItem by going through
 * kAudioItemFields by index. values and fromValues turn the struct into the fifteen texts in field
 * order and back, and the read and write functions pair each text with the field name at the same
 * index.
 */
#include "studio_common/AudioItem.h"

#include "platform/dbase/Cursor.h"

namespace kelvo {

std::array<QString, 15> AudioItem::values() const
{
    // The order here must match kAudioItemFields exactly, because position i is written to and
    // read from field i.
    return {artist,  title,  time,      type,     mpname,     album,     year,    comment,
            endType, intro1, fadeInPos, fadeInSp, fadeOutPos, fadeOutSp, informat};
}

AudioItem AudioItem::fromValues(const std::array<QString, 15>& v)
{
    return {v[0], v[1], v[2],  v[3],  v[4],  v[5],  v[6], v[7],
            v[8], v[9], v[10], v[11], v[12], v[13], v[14]};
}

dbase::FieldDefs audioItemFieldDefs()
{
    dbase::FieldDefs defs;
    for (std::size_t i = 0; i < kAudioItemFields.size(); ++i)
        defs.push_back({QString::fromLatin1(kAudioItemFields[i]), 'C', kAudioItemWidths[i], 0});
    return defs;
}

AudioItem readAudioItem(const dbase::Cursor& cursor)
{
    std::array<QString, 15> values;
    for (std::size_t i = 0; i < kAudioItemFields.size(); ++i)
        values[i] = cursor.fieldText(QString::fromLatin1(kAudioItemFields[i]));
    return AudioItem::fromValues(values);
}

void writeAudioItem(dbase::Cursor& cursor, const AudioItem& item)
{
    const auto values = item.values();
    // Only sets the field texts; the caller decides when the row is posted.
    for (std::size_t i = 0; i < kAudioItemFields.size(); ++i)
        cursor.setFieldText(QString::fromLatin1(kAudioItemFields[i]), values[i]);
}

} // namespace kelvo
