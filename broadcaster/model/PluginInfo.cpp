/*
 * Formats a plug-in's packed 16-bit version number as major.minor.release text.
 */
#include "broadcaster/model/PluginInfo.h"

namespace kelvo {

QString PluginVersionToStr(std::uint16_t version)
{
    return QStringLiteral("%1.%2.%3")
        .arg((version >> 8) & 255)
        .arg((version >> 4) & 15)
        .arg(version & 15);
}

} // namespace kelvo
