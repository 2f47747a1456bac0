#pragma once

#include <QString>
#include <optional>

namespace kelvo {

// The playing length in seconds of a WAV, Ogg Vorbis or MPEG audio file, read from its
// headers alone; nothing when the file is missing or not one of these.
std::optional<double> readAudioFileDuration(const QString& path);

} // namespace kelvo
