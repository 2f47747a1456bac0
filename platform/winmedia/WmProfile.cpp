/*
 * Maps stream media kinds to the GUID texts the profile XML uses for them, and back, and builds
 * audio subtype GUIDs from wave format tags. The reverse lookup searches through the same
 * kind-to-text mapping.
 */
#include "platform/winmedia/WmProfile.h"

namespace kelvo {

namespace {

// The runtime's major types: four-character codes ("auds", "dmcs", "vids")
// in the first field of the standard media GUID.
const char* const kAudioGuid = "{73647561-0000-0010-8000-00AA00389B71}";
const char* const kScriptGuid = "{73636D64-0000-0010-8000-00AA00389B71}";
const char* const kVideoGuid = "{73646976-0000-0010-8000-00AA00389B71}";
const char* const kNullGuid = "{00000000-0000-0000-0000-000000000000}";

} // namespace

QString wmMajorTypeGuid(WmMediaKind kind)
{
    switch (kind) {
    case WmMediaKind::Audio:
        return QString::fromLatin1(kAudioGuid);
    case WmMediaKind::Script:
        return QString::fromLatin1(kScriptGuid);
    case WmMediaKind::Video:
        return QString::fromLatin1(kVideoGuid);
    case WmMediaKind::Other:
        break;
    }
    return QString::fromLatin1(kNullGuid);
}

WmMediaKind wmMediaKindOf(const QString& majorTypeGuid)
{
    const QString guid = majorTypeGuid.trimmed();
    // Other is left out of the search, so the null GUID, like any unmatched or malformed text,
    // yields Other by falling through.
    for (auto kind : {WmMediaKind::Audio, WmMediaKind::Script, WmMediaKind::Video}) {
        if (guid.compare(wmMajorTypeGuid(kind), Qt::CaseInsensitive) == 0)
            return kind;
    }
    return WmMediaKind::Other;
}

QString wmAudioSubtypeGuid(std::uint16_t formatTag)
{
    // The tag fills the first field as eight hex digits, zero-padded and upper-cased, so PCM's tag
    // 1 gives {00000001-0000-0010-8000-00AA00389B71}.
    return QStringLiteral("{%1-0000-0010-8000-00AA00389B71}")
        .arg(formatTag, 8, 16, QLatin1Char('0'))
        .toUpper();
}

QString wmNullGuid()
{
    return QString::fromLatin1(kNullGuid);
}

} // namespace kelvo
