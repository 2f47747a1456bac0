#include "studio_common/SuitePathsFile.h"

#include "platform/core/LineFile.h"
#include "platform/core/SuiteRoot.h"

#include <QFileInfo>

namespace kelvo {

std::optional<SuitePaths> ReadPathsFile(const SuiteRoot& root)
{
    const QString path = root.file(QString::fromLatin1(kSuitePathsFileName));
    if (!QFileInfo::exists(path))
        return std::nullopt;
    const QStringList lines = linefile::read(path);
    auto line = [&lines](int index) { return index < lines.size() ? lines.at(index) : QString(); };
    SuitePaths paths;
    paths.playlistFolder = line(0);
    for (int i = 0; i < 3; ++i)
        paths.audioFolders[i] = line(i + 1);
    return paths;
}

} // namespace kelvo
