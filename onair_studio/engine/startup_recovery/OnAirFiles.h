#pragma once

#include <QString>
#include <cstdint>
#include <optional>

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
inline constexpr const char* kOnAirRowFileName = "SafeRecoveryRow.ini";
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

// Beside the recovery file: the current-playlist row of the item that last
// started, so a resumed studio goes on where it stood and never replays what
// has aired. The record number finds the row; ARTIST and TITLE tell whether
// it still holds that item. pastCueOut: the item had reached its cue-out
// and the row after it was next. While rows are reclaimed, the file that
// is about to take the list's place (its inode) and the row's number there:
// a kill before the rename leaves the old list, which recNo names, one
// after it the new list, which reclaimedRecNo names.
struct OnAirRow
{
    std::uint32_t recNo = 0;
    QString artist;
    QString title;
    bool pastCueOut = false;
    std::uint64_t reclaimedList = 0;
    std::uint32_t reclaimedRecNo = 0;

    bool operator==(const OnAirRow&) const = default;
};

// Nothing for a missing file or one that does not read as written.
std::optional<OnAirRow> readOnAirRow(const QString& path);
// Atomically: a crash leaves the old row or the new one, and a temporary
// file that the next write, or a restart, removes (removeOnAirRowTemps()).
void writeOnAirRow(const QString& path, const OnAirRow& row);
void removeOnAirRowTemps(const QString& path);

} // namespace kelvo
