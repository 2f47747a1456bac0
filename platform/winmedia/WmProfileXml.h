#pragma once

#include "platform/winmedia/WmProfile.h"

#include <QString>

namespace kelvo {

// The runtime's profile XML: <profile> with its <streamconfig> and
// <mutualexclusion> elements, as stored in settings and in ".prx" files.

// Reads a profile; the text ends at its first zero character, if any.
// Throws WmFailure (kInvalidProfile) saying what is wrong and where.
WmProfile readWmProfileXml(const QString& xml);
// Writes a profile that checkWmProfile accepts.
QString writeWmProfileXml(const WmProfile& profile);
// Stream numbers 1..63, each once; audio streams with a usable wave format;
// exclusions naming only streams of the profile. Throws WmFailure
// (kInvalidProfile) otherwise.
void checkWmProfile(const WmProfile& profile);

} // namespace kelvo
