#pragma once

#include <QByteArray>
#include <QString>

namespace kelvo::bench {

// Minutes of 44.1 kHz 16-bit stereo PCM: two drifting tones over quiet
// noise, so an encoder has work like music.
QByteArray musicLikePcm(int minutes);

// Writes pcm as a raw file for an outside encoder; false when it cannot.
bool writePcmFile(const QString& path, const QByteArray& pcm);

} // namespace kelvo::bench
