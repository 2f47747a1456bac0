#include "studio_common/SuitePathsFile.h"

#include "platform/core/LineFile.h"
#include "platform/core/SuiteRoot.h"

#include <QFileInfo>
#include <algorithm>

namespace kelvo {

namespace {

// Folder paths hold no control characters; line ends and tabs aside, one
// of them means the file is not the text the connector writes.
bool holdsBinary(const QByteArray& bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte < 0x20 && byte != '\r' && byte != '\n' && byte != '\t') || byte == 0x7F;
    });
}

} // namespace

std::optional<SuitePaths> ReadPathsFile(const SuiteRoot& root)
{
    const QString path = root.file(QString::fromLatin1(kSuitePathsFileName));
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const QByteArray bytes = readWholeFile(path, linefile::kSettingsFileCap);
    SuitePaths paths;
    if (holdsBinary(bytes)) {
        paths.binary = true;
        return paths;
    }
    const QStringList lines = linefile::parse(bytes);
    auto line = [&lines](int index) { return index < lines.size() ? lines.at(index) : QString(); };
    paths.playlistFolder = line(0);
    for (int i = 0; i < 3; ++i)
        paths.audioFolders[i] = line(i + 1);
    return paths;
}

} // namespace kelvo
