/*
 * Turns library rows and stored texts into what a slot panel holds. loadSlotRecord copies an
 * AudioItem's text fields into a SlotRecord and builds its short title and caption. The two number
 * helpers read stored time and speed texts as whole seconds and give 0 for anything unreadable, so
 * callers never handle a failed parse.
 */
#include "dj_studio/engine/SlotRecord.h"

#include "studio_common/AudioItem.h"
#include "studio_common/LibraryTable.h"
#include "studio_common/TimeText.h"

#include <cmath>

namespace kelvo {

QString shortenTitle(const QString& title, int maxLength)
{
    if (title.size() <= maxLength)
        return title;
    // With maxLength 23, a 24-character title keeps its first 23 characters and gains "..", 25
    // characters in all.
    return title.left(maxLength) + QStringLiteral("..");
}

int timeTextSeconds(const QString& text)
{
    return timeTextToSeconds(text).value_or(0);
}

int speedSeconds(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

QString timedCaption(const SlotRecord& record, double seconds)
{
    return record.shortTitle + QLatin1Char(' ') + secondsToTimeText(seconds);
}

void loadSlotRecord(SlotRecord& record, const AudioItem& item, int titleLength, bool bed)
{
    record.artist = item.artist;
    record.title = item.title;
    record.intro = item.intro1;
    record.fadeOutPos = item.fadeOutPos;
    record.fadeOutSp = item.fadeOutSp;
    record.fadeInSp = item.fadeInSp;
    record.fileName = item.mpname;
    if (!bed) {
        record.fadeInPos = item.fadeInPos;
        record.type = item.type;
        record.comment = item.comment;
    }
    record.shortTitle = shortenTitle(item.title, titleLength);
    record.time = item.time;
    // Any other type gets the short title and the stored length, e.g. "Morning Light 00:00:30" for
    // a 30-second item.
    if (item.type == QLatin1String(library::kTypeDynamic)) {
        record.caption = record.shortTitle + QStringLiteral(" (Dynamic)");
        // A Dynamic item plays to the end of its file; the bed keeps what it copied.
        if (!bed)
            record.fadeOutPos = QStringLiteral("00:00:00");
    } else {
        record.caption = record.shortTitle + QLatin1Char(' ') + item.time;
    }
}

} // namespace kelvo
