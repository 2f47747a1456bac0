#pragma once

#include <QString>
#include <array>
#include <optional>

namespace kelvo {

class SuiteRoot;

// The suite paths file "Kelvo.ini" in the suite root: line 1 the playlist
// folder, lines 2 to 4 the three audio folders.
struct SuitePaths
{
    QString playlistFolder;
    std::array<QString, 3> audioFolders;
    // The file holds bytes no line of folders has (a binary file saved over
    // it): its lines are not taken, and the folders stay empty.
    bool binary = false;
};

inline constexpr const char* kSuitePathsFileName = "Kelvo.ini";

// Nothing when the file does not exist (the connection-error case); missing
// lines give empty texts; a file that exists but cannot be read throws
// kelvo::Error; a binary file gives empty folders marked binary.
std::optional<SuitePaths> ReadPathsFile(const SuiteRoot& root);

} // namespace kelvo
