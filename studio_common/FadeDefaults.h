#pragma once

#include <QString>
#include <optional>

namespace kelvo {

// The three values of the fade-defaults dialog, each kept inside its range.
struct FadeDefaults
{
    static constexpr int kSecondsMin = 1;
    static constexpr int kSecondsMax = 10;
    static constexpr int kDropMin = 1;
    static constexpr int kDropMax = 100;

    int manFade = 3;  // manual fade-out, seconds
    int dropFade = 3; // fade to the drop level, seconds
    int drop = 70;    // drop level, percent

    bool operator==(const FadeDefaults&) const = default;
};

inline constexpr const char* kOnAirDefaultsFileName = "defaultsh.ini";
inline constexpr const char* kDJDefaultsFileName = "djdefaults.ini";

// Lines 1 to 3 of a defaults file in the data folder. Nothing when the file
// does not exist. A line that is not a whole number gives that line's own
// default (from design: the host's own defaults) instead of stopping the
// dialog; numbers are clamped to their range.
std::optional<FadeDefaults> readFadeDefaults(const QString& dataFolder, const QString& fileName,
                                             const FadeDefaults& design = {});

} // namespace kelvo
