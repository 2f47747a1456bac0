#pragma once

#include <QString>
#include <optional>

namespace kelvo {

// Time texts of the library and playlist tables ("hh:mm:ss").

// Whole seconds of a time text read as a time of day ("h:m" or "h:m:s",
// hours 0-23); nothing when the text is not a time.
std::optional<int> timeTextToSeconds(const QString& text);

// Rounds to whole seconds (halves to even), 0 for values not above 0; an
// hour count of 24 is written "00", larger ones as they are.
QString secondsToTimeText(double seconds);

} // namespace kelvo
