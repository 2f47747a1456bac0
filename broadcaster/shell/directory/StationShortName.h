#pragma once

#include <QString>
#include <cstdint>

namespace kelvo {

// The station's registered number and short name as the station page
// shows them in one text: "<number> - <short name>".
struct StationShortName
{
    static constexpr int kLongestName = 100;

    std::int64_t stationId = 0;
    QString shortname;

    QString text() const;
    // The number before the first blank (0 when it is none) and the text from
    // the second character after the first "-" (from the second character
    // when there is no "-").
    static StationShortName fromText(const QString& text);
};

} // namespace kelvo
