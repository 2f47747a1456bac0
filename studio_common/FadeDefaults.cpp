#include "studio_common/FadeDefaults.h"

#include "platform/core/LineFile.h"
#include "platform/dbase/FileNames.h"

#include <algorithm>

namespace kelvo {
namespace {

// A missing line or text that is not a whole number gives the fallback. Spaces around the number
// are ignored, and numbers are clamped, so "15" for a seconds field becomes 10 and "0" becomes 1.
int lineValue(const QStringList& lines, int index, int fallback, int low, int high)
{
    bool ok = false;
    const int value = index < lines.size() ? lines.at(index).trimmed().toInt(&ok) : 0;
    return ok ? std::clamp(value, low, high) : fallback;
}

} // namespace

std::optional<FadeDefaults> readFadeDefaults(const QString& dataFolder, const QString& fileName,
                                             const FadeDefaults& design)
{
    const QString path = dbase::findEntryIgnoringCase(dataFolder, fileName);
    // Without the file there are no values at all, not even the design defaults.
    if (path.isEmpty())
        return std::nullopt;
    const QStringList lines = linefile::read(path);
    FadeDefaults values;
    values.manFade =
        lineValue(lines, 0, design.manFade, FadeDefaults::kSecondsMin, FadeDefaults::kSecondsMax);
    values.dropFade =
        lineValue(lines, 1, design.dropFade, FadeDefaults::kSecondsMin, FadeDefaults::kSecondsMax);
    values.drop = lineValue(lines, 2, design.drop, FadeDefaults::kDropMin, FadeDefaults::kDropMax);
    return values;
}

} // namespace kelvo
