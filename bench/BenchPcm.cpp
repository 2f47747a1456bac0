#include "bench/BenchPcm.h"

#include <QFile>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace kelvo::bench {

QByteArray musicLikePcm(int minutes)
{
    const qsizetype frames = qsizetype(44100) * 60 * minutes;
    QByteArray pcm(frames * 4, Qt::Uninitialized);
    auto* out = reinterpret_cast<std::int16_t*>(pcm.data());
    std::uint32_t noise = 12345;
    for (qsizetype i = 0; i < frames; ++i) {
        const double t = double(i) / 44100.0;
        noise = noise * 1664525u + 1013904223u;
        const double n = (double(noise >> 16) / 65536.0 - 0.5) * 0.02;
        const double a = std::sin(2 * std::numbers::pi * (220 + 20 * std::sin(t * 0.3)) * t);
        const double b = std::sin(2 * std::numbers::pi * (660 + 50 * std::sin(t * 0.7)) * t);
        out[2 * i] = static_cast<std::int16_t>(9000 * a + 3000 * b + 32767 * n);
        out[2 * i + 1] = static_cast<std::int16_t>(3000 * a + 9000 * b + 32767 * n);
    }
    return pcm;
}

bool writePcmFile(const QString& path, const QByteArray& pcm)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(pcm) == pcm.size();
}

} // namespace kelvo::bench
