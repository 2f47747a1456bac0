/*
 * Writes a station's number and short name as one text and reads them back from it.
 */
#include "broadcaster/shell/directory/StationShortName.h"

namespace kelvo {

QString StationShortName::text() const
{
    return QStringLiteral("%1 - %2").arg(stationId).arg(shortname);
}

StationShortName StationShortName::fromText(const QString& text)
{
    StationShortName result;
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    bool isNumber = false;
    const std::int64_t number = text.left(blank < 0 ? text.size() : blank).toLongLong(&isNumber);
    result.stationId = isNumber ? number : 0;
    // From "42 - Jazz" the name is "Jazz", cut to at most kLongestName characters.
    result.shortname = text.mid(text.indexOf(QLatin1Char('-')) + 2, kLongestName);
    return result;
}

} // namespace kelvo
