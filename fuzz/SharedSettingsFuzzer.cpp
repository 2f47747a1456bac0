// The files every studio reads at start as Wirrel, a hand or a full disk may
// have left them. Parts, split by the mark: a fade-defaults file, the suite
// paths file (Kelvo.ini) and the broadcaster switch file (Plugins.ini).
// Values lie within the dialog's ranges, the paths are the file's first four
// lines, and a switch line is on exactly when it reads "TRUE".
#include "fuzz/FuzzInput.h"
#include "fuzz/ScratchFolder.h"
#include "platform/core/LineFile.h"
#include "platform/core/SuiteRoot.h"
#include "studio_common/BroadcasterLink.h"
#include "studio_common/FadeDefaults.h"
#include "studio_common/SuitePathsFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using namespace kelvo;

bool within(int value, int low, int high)
{
    return value >= low && value <= high;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const fuzz::ScratchFolder scratch;
    const QList<QByteArray> parts = fuzz::splitParts(data, size, 3);
    // A part the input lacks is a file that is not there.
    scratch.putParts({QStringLiteral("djdefaults.ini"), QStringLiteral("Kelvo.ini"),
                      QStringLiteral("Plugins.ini")},
                     parts);
    const QString folder = scratch.path(QString());

    const FadeDefaults design{4, 5, 60};
    const std::optional<FadeDefaults> fades =
        readFadeDefaults(folder, QString::fromLatin1(kDJDefaultsFileName), design);
    if (fades.has_value() != !parts.isEmpty())
        std::abort();
    if (fades && (!within(fades->manFade, FadeDefaults::kSecondsMin, FadeDefaults::kSecondsMax) ||
                  !within(fades->dropFade, FadeDefaults::kSecondsMin, FadeDefaults::kSecondsMax) ||
                  !within(fades->drop, FadeDefaults::kDropMin, FadeDefaults::kDropMax)))
        std::abort();

    const std::optional<SuitePaths> paths = ReadPathsFile(SuiteRoot(folder));
    if (paths.has_value() != (parts.size() >= 2))
        std::abort();
    if (paths && paths->binary) {
        if (!paths->playlistFolder.isEmpty() ||
            std::any_of(paths->audioFolders.begin(), paths->audioFolders.end(),
                        [](const QString& folder) { return !folder.isEmpty(); }))
            std::abort();
    } else if (paths) {
        const QStringList lines = linefile::parse(parts.at(1));
        if (paths->playlistFolder != lines.value(0))
            std::abort();
        for (int i = 0; i < 3; ++i) {
            if (paths->audioFolders.at(std::size_t(i)) != lines.value(i + 1))
                std::abort();
        }
    }

    const QString switchFile = scratch.path(QStringLiteral("Plugins.ini"));
    const QStringList switches = parts.size() >= 3 ? linefile::parse(parts.at(2)) : QStringList();
    for (int line = 0; line <= 22; ++line) {
        const bool on = line >= 1 && switches.value(line - 1) == QLatin1String("TRUE");
        if (BroadcasterLink::switchLineOn(switchFile, line) != on)
            std::abort();
    }
    return 0;
}
