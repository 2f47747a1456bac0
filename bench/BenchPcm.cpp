/*
 * Synthesizes interleaved 16-bit stereo PCM at 44.1 kHz for encoder and stream benchmarks, and
 * writes it to raw files. Both generators size the buffer as frames times four bytes and fill it
 * frame by frame. Their noise sources start from a fixed seed, so each call with the same number
 * of minutes yields identical bytes.
 */
#include "bench/BenchPcm.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace kelvo::bench {

QByteArray musicLikePcm(int minutes)
{
    // Widening to qsizetype before multiplying keeps long durations from overflowing int. One
    // minute is 2,646,000 frames, or 10,584,000 bytes.
    const qsizetype frames = qsizetype(44100) * 60 * minutes;
    QByteArray pcm(frames * 4, Qt::Uninitialized);
    auto* out = reinterpret_cast<std::int16_t*>(pcm.data());
    std::uint32_t noise = 12345;
    for (qsizetype i = 0; i < frames; ++i) {
        const double t = double(i) / 44100.0;
        noise = noise * 1664525u + 1013904223u;
        // The top 16 bits of the linear congruential state give noise within ±0.01 of full scale,
        // about ±327 once scaled.
        const double n = (double(noise >> 16) / 65536.0 - 0.5) * 0.02;
        const double a = std::sin(2 * std::numbers::pi * (220 + 20 * std::sin(t * 0.3)) * t);
        const double b = std::sin(2 * std::numbers::pi * (660 + 50 * std::sin(t * 0.7)) * t);
        // Each sample stays within 9000 + 3000 + 327 = 12327, so the cast needs no clamp. Left
        // favours tone a and right favours tone b.
        out[2 * i] = static_cast<std::int16_t>(9000 * a + 3000 * b + 32767 * n);
        out[2 * i + 1] = static_cast<std::int16_t>(3000 * a + 9000 * b + 32767 * n);
    }
    return pcm;
}

namespace {

// Pink noise from white by Paul Kellet's three-pole filter: equal energy per
// octave, as music has, rather than white noise's hiss.
class PinkNoise
{
public:
    double next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        // The top 24 bits of the state map to white noise in [-0.5, 0.5).
        const double white = double(m_state >> 8) / double(1u << 24) - 0.5;
        m_b0 = 0.99765 * m_b0 + white * 0.0990460;
        m_b1 = 0.96300 * m_b1 + white * 0.2965164;
        m_b2 = 0.57000 * m_b2 + white * 1.0526913;
        return (m_b0 + m_b1 + m_b2 + white * 0.1848) * 0.25;
    }

private:
    std::uint32_t m_state = 12345;
    double m_b0 = 0, m_b1 = 0, m_b2 = 0;
};

// Amplitude moving between 1 - depth and 1 at rate Hz.
double tremolo(double t, double rate, double depth)
{
    // With depth 1 the result sweeps 0 to 1, and with depth 0.8 it sweeps 0.2 to 1.
    return 1 - depth * 0.5 * (1 + std::sin(2 * std::numbers::pi * rate * t));
}

} // namespace

QByteArray varyingAudioPcm(int minutes)
{
    const qsizetype frames = qsizetype(44100) * 60 * minutes;
    QByteArray pcm(frames * 4, Qt::Uninitialized);
    auto* out = reinterpret_cast<std::int16_t*>(pcm.data());
    PinkNoise left, right;
    for (qsizetype i = 0; i < frames; ++i) {
        const double t = double(i) / 44100.0;
        // A phrase every eight seconds: the whole level swells and falls by 10 dB.
        const double phrase = 0.32 + 0.68 * tremolo(t, 0.125, 1);
        const double a = std::sin(2 * std::numbers::pi * 220 * t) * tremolo(t, 5.5, 0.8);
        const double b = std::sin(2 * std::numbers::pi * 660 * t) * tremolo(t, 0.7, 0.9);
        const double l = phrase * (0.42 * a + 0.2 * b) + 0.12 * left.next();
        const double r = phrase * (0.2 * a + 0.42 * b) + 0.12 * right.next();
        // Clamping before scaling keeps a sum of tones and noise that overshoots ±1 within the
        // int16 range.
        out[2 * i] = static_cast<std::int16_t>(std::clamp(l, -1.0, 1.0) * 32767);
        out[2 * i + 1] = static_cast<std::int16_t>(std::clamp(r, -1.0, 1.0) * 32767);
    }
    return pcm;
}

bool writePcmFile(const QString& path, const QByteArray& pcm)
{
    QFile file(path);
    // WriteOnly truncates an existing file, and a short write also yields false.
    return file.open(QIODevice::WriteOnly) && file.write(pcm) == pcm.size();
}

} // namespace kelvo::bench
