/*
 * Converts between seconds and the editor's H:MM:SS texts, works out a playlist row's playing time
 * from its cue and length fields, and keeps a running total that sticks at the cap once it reaches
 * it.
 */
#include "playlist_editor/engine/PlaylistTime.h"

#include "platform/core/Error.h"
#include "studio_common/AudioItem.h"
#include "studio_common/TimeText.h"

#include <cmath>

namespace kelvo {

QString editorTimeText(double seconds)
{
    // Negative seconds, and NaN (which fails the comparison), show as 00:00:00.
    const long long s = seconds > 0 ? static_cast<long long>(std::nearbyint(seconds)) : 0;
    return QStringLiteral("%1:%2:%3")
        .arg(s / 3600, 2, 10, QLatin1Char('0'))
        .arg((s % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

int editorSeconds(const QString& text)
{
    const std::optional<int> seconds = timeTextToSeconds(text);
    if (!seconds)
        throw Error(QStringLiteral("'%1' is not a valid time").arg(text));
    return *seconds;
}

int rowLengthSeconds(const AudioItem& row)
{
    const QString zero = QStringLiteral("00:00:00");
    // A cue-out of 00:00:00 counts as unset. Example: cue-in 00:00:05 and cue-out 00:03:00 give
    // 175. A malformed text throws from editorSeconds.
    if (!row.fadeOutPos.isEmpty() && row.fadeOutPos != zero && !row.fadeInPos.isEmpty())
        return editorSeconds(row.fadeOutPos) - editorSeconds(row.fadeInPos);
    if (!row.time.isEmpty() && !row.fadeInPos.isEmpty())
        return editorSeconds(row.time) - editorSeconds(row.fadeInPos);
    return 0;
}

void PlaylistTime::add(int seconds)
{
    // The sum is taken in long long so that two large ints cannot overflow before the check.
    // Example: 86000 + 500 = 86500, which becomes 86399.
    const long long next = static_cast<long long>(m_seconds) + seconds;
    // The old total was compared unsigned: a negative one is over the cap too.
    m_seconds = (next > kCap - 1 || next < 0) ? kCap : int(next);
}

void PlaylistTime::subtract(int seconds)
{
    // Once at the cap, the true total is unknown, so the cap holds. A subtraction that would go
    // below zero also lands on the cap through add.
    if (capped())
        return;
    add(-seconds);
}

} // namespace kelvo
