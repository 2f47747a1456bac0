#pragma once

#include <QString>

namespace kelvo {

// Key types as the tag table spells them.
enum class MdxKeyType : char
{
    Character = 'C',
    Numeric = 'N',
    Date = 'D',
};

// What a tag indexes. A character key is as long as its field; numeric keys take 12
// bytes and date keys 8, whatever the field.
struct MdxTagDefinition
{
    QString name;       // up to 10 characters
    QString expression; // a field name such as "ARTIST"
    MdxKeyType keyType = MdxKeyType::Character;
    int keyLength = 0; // character keys: the field's width, 1..100
    bool unique = false;
    bool descending = false;

    bool operator==(const MdxTagDefinition&) const = default;
};

// What the suite's own writer notes about the table it took the keys from, in
// header bytes dBASE leaves unused: the table's change counter and row count
// at the time, and how many live rows got a key. While the table's header
// shows the same counter, only rows appended after recordCount can be missing
// from the index.
struct MdxStamp
{
    quint32 changeCount = 0;
    quint32 recordCount = 0;
    quint32 liveRows = 0;

    bool operator==(const MdxStamp&) const = default;
};

// A tag as read from a file: its definition and where its tree lives.
struct MdxTagInfo
{
    MdxTagDefinition definition;
    quint32 headerPage = 0;
    quint32 rootPage = 0;
    int maxKeysPerNode = 0;
    int keyItemLength = 0;
};

} // namespace kelvo
