/*
 * Converts between time-of-day texts and seconds. Parsing accepts two or three colon-separated
 * fields; formatting writes hh:mm:ss with two digits per field.
 */
#include "studio_common/TimeText.h"

#include <QStringList>
#include <cmath>

namespace kelvo {

std::optional<int> timeTextToSeconds(const QString& text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char(':'));
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    int values[3] = {0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        values[i] = parts.at(i).trimmed().toInt(&ok);
        // toInt accepts a leading minus, so without the startsWith test "-0" would pass the range
        // checks.
        if (!ok || parts.at(i).trimmed().startsWith(QLatin1Char('-')))
            return std::nullopt;
    }
    if (values[0] > 23 || values[1] > 59 || values[2] > 59)
        return std::nullopt;
    // "1:02:03" gives 3600 + 120 + 3 = 3723; "1:02" gives 3720, because the seconds stay 0.
    return values[0] * 3600 + values[1] * 60 + values[2];
}

QString secondsToTimeText(double seconds)
{
    // In the default rounding mode, nearbyint takes 2.5 to 2 and 3.5 to 4; negative values and NaN
    // fail the test and give 0.
    const long long s = seconds > 0 ? static_cast<long long>(std::nearbyint(seconds)) : 0;
    const long long hours = s / 3600;
    const QString hourText = hours == 24 ? QStringLiteral("00")
                                         : QStringLiteral("%1").arg(hours, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2:%3")
        .arg(hourText)
        .arg((s % 3600) / 60, 2, 10, QLatin1Char('0'))
        .arg(s % 60, 2, 10, QLatin1Char('0'));
}

} // namespace kelvo
