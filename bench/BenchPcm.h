#pragma once

#include <QByteArray>
#include <QString>

namespace kelvo::bench {

// Minutes of 44.1 kHz 16-bit stereo PCM: two drifting tones over quiet
// noise, so an encoder has work like music.
QByteArray musicLikePcm(int minutes);

// What the stream benches feed, named in their output: audio whose level
// moves as a station's does, so level meters and encoders see it change.
inline constexpr char kVaryingAudioName[] =
    "varying audio: two tones with 5.5 Hz and 0.7 Hz tremolo over pink noise, swelling every 8 s; "
    "peaks -5 dBFS, RMS -16 dBFS";
// Minutes of it, 44.1 kHz 16-bit stereo.
QByteArray varyingAudioPcm(int minutes);

// Writes pcm as a raw file for an outside encoder; false when it cannot.
bool writePcmFile(const QString& path, const QByteArray& pcm);

} // namespace kelvo::bench
