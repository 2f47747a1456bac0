/*
 * Builds one skipped-item line stamped with the time of day to the second, puts it first, and
 * trims the list back to kShownSkips lines.
 */
#include "studio_common/SkippedItems.h"

#include <QTime>

namespace kelvo {

void noteSkip(QStringList& lines, const QTime& at, const QString& fileName, const QString& reason)
{
    const QString why = reason.isEmpty() ? QStringLiteral("the player could not play it") : reason;
    const QString time = at.toString(QStringLiteral("HH:mm:ss"));
    lines.prepend(QStringLiteral("%1 Skipped \"%2\": %3").arg(time, fileName, why));
    while (lines.size() > kShownSkips)
        lines.removeLast();
}

} // namespace kelvo
