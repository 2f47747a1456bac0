/*
 * Looks up the scripted media of a URL, giving nothing when it is not listed.
 */
#include "testsupport/media/SimulatedMediaCatalogue.h"

namespace kelvo {

std::optional<SimulatedMedia> SimulatedMediaCatalogue::find(const QString& url) const
{
    const auto it = m_media.constFind(url);
    if (it == m_media.constEnd())
        return std::nullopt;
    return *it;
}

} // namespace kelvo
