#pragma once

#include "broadcaster/plugins/BuiltinPlugin.h"

#include <QString>
#include <vector>

namespace kelvo {

// The settings pages of the encoder kinds built into the program, in the
// order the chooser shows them: Ogg Vorbis, mp3PRO, Windows Media Audio
// and plain MP3. Each shares its encoder kind's record, so an encoder finds
// its page by GUID. The Windows Media kind has no page in this version: its
// record refuses to create one and says so.
std::vector<BuiltinPlugin> builtinEncoderConfigPlugins(const QString& programFolder);

} // namespace kelvo
