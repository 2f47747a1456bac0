/*
 * Helpers for the MP3 tests. twoToneBlock makes 16-bit little-endian stereo at 44100 Hz, a 440 Hz
 * left tone at -6 dBFS and a 1000 Hz right tone at -12 dBFS, continuous across blocks. analyseWav
 * reads a WAV file and measures each channel's tone with toneOf, and fileBytes reads a whole file.
 */
#include "broadcaster/engine/mp3/tests/Mp3TestTools.h"

#include <QFile>
#include <QtEndian>
#include <cmath>
#include <numbers>

namespace kelvo::test {

namespace {

ChannelTone toneOf(const std::int16_t* samples, std::int64_t frames, int channels, int channel,
                   int rate)
{
    ChannelTone tone;
    // Fewer than two frames give no crossing pair, so the tone keeps its defaults.
    if (frames < 2)
        return tone;
    double sumSquares = 0;
    std::int64_t firstCrossing = -1, lastCrossing = -1, crossings = 0;
    for (std::int64_t i = 0; i < frames; ++i) {
        const double value = qFromLittleEndian(samples[i * channels + channel]);
        sumSquares += value * value;
        // Only upward crossings, from below zero to zero or above, count: one per cycle.
        if (i > 0 && qFromLittleEndian(samples[(i - 1) * channels + channel]) < 0 && value >= 0) {
            if (firstCrossing < 0)
                firstCrossing = i;
            lastCrossing = i;
            ++crossings;
        }
    }
    if (crossings > 1)
        tone.hz = double(crossings - 1) * rate / double(lastCrossing - firstCrossing);
    const double rms = std::sqrt(sumSquares / double(frames));
    // RMS times √2 is a sine's peak, so a full-scale sine reads about 0 dBFS; 1e-12 keeps log10
    // off zero on silence.
    tone.dbfs = 20 * std::log10(rms * std::numbers::sqrt2 / 32768.0 + 1e-12);
    return tone;
}

} // namespace

QByteArray twoToneBlock(int frames, std::int64_t startFrame)
{
    // 10^(-6/20) ≈ 0.501 gives a peak near 16423; 10^(-12/20) ≈ 0.251.
    const double left = 32767.0 * std::pow(10.0, -6.0 / 20);
    const double right = 32767.0 * std::pow(10.0, -12.0 / 20);
    QByteArray bytes(frames * 4, Qt::Uninitialized);
    auto* out = reinterpret_cast<std::int16_t*>(bytes.data());
    for (int i = 0; i < frames; ++i) {
        // Time comes from the absolute frame, so the next block starts where this one left off.
        const double t = double(startFrame + i) / 44100.0;
        out[2 * i] = qToLittleEndian(static_cast<std::int16_t>(
            std::lround(left * std::sin(2 * std::numbers::pi * 440 * t))));
        out[2 * i + 1] = qToLittleEndian(static_cast<std::int16_t>(
            std::lround(right * std::sin(2 * std::numbers::pi * 1000 * t))));
    }
    return bytes;
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

DecodedWav analyseWav(const QString& wavFile, double skipSeconds)
{
    DecodedWav result;
    const QByteArray wav = fileBytes(wavFile);
    if (!wav.startsWith("RIFF"))
        return result;
    int rate = 0, channels = 0;
    // Chunks start after the 12-byte RIFF/WAVE header; each has a 4-byte id and a 4-byte
    // little-endian size.
    for (qsizetype position = 12; position + 8 <= wav.size();) {
        const QByteArray id = wav.mid(position, 4);
        const auto size = qFromLittleEndian<std::uint32_t>(wav.constData() + position + 4);
        if (id == "fmt ") {
            // The channel count sits 2 bytes into the fmt data and the rate 4 bytes in.
            channels = qFromLittleEndian<std::uint16_t>(wav.constData() + position + 10);
            rate = int(qFromLittleEndian<std::uint32_t>(wav.constData() + position + 12));
        } else if (id == "data" && rate > 0 && channels > 0) {
            // The data size is capped at what the file holds, in case the header claims more.
            const qsizetype bytes = std::min<qsizetype>(size, wav.size() - position - 8);
            const auto* samples =
                reinterpret_cast<const std::int16_t*>(wav.constData() + position + 8);
            result.rate = rate;
            result.channels = channels;
            // 2 bytes per sample: 17640 bytes of stereo are 4410 frames.
            result.frames = bytes / (2 * channels);
            // The skip is capped at the frame count, so a long skip leaves zero frames and default
            // tones.
            const auto skip =
                std::min<std::int64_t>(std::int64_t(skipSeconds * rate), result.frames);
            for (int c = 0; c < channels; ++c)
                result.tones.push_back(
                    toneOf(samples + skip * channels, result.frames - skip, channels, c, rate));
            return result;
        }
        // Odd-sized chunks are followed by one pad byte.
        position += 8 + qsizetype(size) + (size & 1);
    }
    // Without a fmt chunk before the data, the result stays empty with no tones.
    return result;
}

} // namespace kelvo::test
