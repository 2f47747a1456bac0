#pragma once

#include <QString>

namespace kelvo {

// The studio's fade and clock settings ("defaultsh.ini" in the data folder).
struct OnAirSettings
{
    int manFadeSecs = 3;
    int dropFadeSecs = 3;
    int dropPercent = 65;
    int clockMode = 1; // 1 = 24 hours, 2 = 12 hours, 3 = analog

    bool operator==(const OnAirSettings&) const = default;
};

inline constexpr const char* kRecoveryFileName = "SafeRecovery.ini";
inline constexpr const char* kRotationFileName = "rotation.dat";
inline constexpr const char* kShuffleTypesFileName = "ShuffleTypes.ini";

// The defaults when the file is missing. A line that is not a whole number
// gives its default; numbers are kept inside the dialog's ranges, so no
// ramp ever divides by zero. A clock line other than "1", "2" or "3" is 1.
OnAirSettings readOnAirSettings(const QString& dataFolder);
void writeOnAirSettings(const QString& dataFolder, const OnAirSettings& settings);

// The crash-recovery file in the suite root: "YES" with the playlist-recovery
// and shuffle flags, or "NO".
struct Recovery
{
    bool resume = false;
    bool playlistRecovery = false;
    bool shuffleMode = false;
};

// Only the three exact "YES" rows resume; anything else (a missing file,
// other spellings, missing lines) resumes nothing.
Recovery readRecoveryFile(const QString& path);
void writeRecoveryFileYes(const QString& path, bool playlistRecovery, bool shuffleMode);
void writeRecoveryFileNo(const QString& path);

} // namespace kelvo
