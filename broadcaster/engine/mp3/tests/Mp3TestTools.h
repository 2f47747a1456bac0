#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace kelvo::test {

// 16-bit stereo PCM at 44100 Hz: 440 Hz on the left at -6 dBFS, 1 kHz on
// the right at -12 dBFS, continuing from startFrame.
QByteArray twoToneBlock(int frames, std::int64_t startFrame);

// One channel of a decoded 16-bit WAV file.
struct ChannelTone
{
    double hz = -1;
    double dbfs = -200; // the sine's peak level, from its RMS
};

struct DecodedWav
{
    int rate = 0;
    int channels = 0;
    std::int64_t frames = 0;
    std::vector<ChannelTone> tones;
};

// Reads a 16-bit WAV; the first skipSeconds are left out of the analysis
// (the encoder's start). Zero channels when the file is no such WAV.
DecodedWav analyseWav(const QString& wavFile, double skipSeconds = 0.5);

// The bytes of a file, empty when it cannot be read.
QByteArray fileBytes(const QString& path);

} // namespace kelvo::test
