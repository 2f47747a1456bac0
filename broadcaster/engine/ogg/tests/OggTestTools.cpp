#include "broadcaster/engine/ogg/tests/OggTestTools.h"

#include <QFile>
#include <QProcess>
#include <QtEndian>
#include <cmath>
#include <numbers>

namespace kelvo::test {

QByteArray toneBlock(double hz, int frames, std::int64_t startFrame)
{
    QByteArray bytes(frames * 4, Qt::Uninitialized);
    auto* out = reinterpret_cast<std::int16_t*>(bytes.data());
    for (int i = 0; i < frames; ++i) {
        const double t = double(startFrame + i) / 44100.0;
        const auto sample =
            static_cast<std::int16_t>(16384.0 * std::sin(2.0 * std::numbers::pi * hz * t));
        out[2 * i] = qToLittleEndian(sample);
        out[2 * i + 1] = qToLittleEndian(sample);
    }
    return bytes;
}

ToolRun runTool(const QString& program, const QStringList& arguments, int timeoutMs)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.output = QStringLiteral("timed out");
        return run;
    }
    run.output = QString::fromUtf8(process.readAll());
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

double toneFrequency(const QString& wavFile)
{
    QFile file(wavFile);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray wav = file.readAll();
    if (!wav.startsWith("RIFF"))
        return -1;
    int rate = 0, channels = 0;
    qsizetype position = 12;
    while (position + 8 <= wav.size()) {
        const QByteArray id = wav.mid(position, 4);
        const auto size = qFromLittleEndian<std::uint32_t>(wav.constData() + position + 4);
        if (id == "fmt ") {
            channels = qFromLittleEndian<std::uint16_t>(wav.constData() + position + 10);
            rate =
                static_cast<int>(qFromLittleEndian<std::uint32_t>(wav.constData() + position + 12));
        } else if (id == "data" && rate > 0 && channels > 0) {
            const auto* samples =
                reinterpret_cast<const std::int16_t*>(wav.constData() + position + 8);
            const qsizetype frames =
                std::min<qsizetype>(size, wav.size() - position - 8) / (2 * channels);
            // Skip the edges, where a codec may fade in or out.
            const qsizetype from = frames / 10, to = frames - frames / 10;
            if (to - from < rate / 2)
                return -1;
            qsizetype first = -1, last = -1, crossings = 0;
            for (qsizetype i = from + 1; i < to; ++i) {
                const int previous = qFromLittleEndian(samples[(i - 1) * channels]);
                const int current = qFromLittleEndian(samples[i * channels]);
                if (previous < 0 && current >= 0) {
                    if (first < 0)
                        first = i;
                    else
                        ++crossings;
                    last = i;
                }
            }
            return crossings > 0 ? double(crossings) * rate / double(last - first) : -1;
        }
        position += 8 + size + (size & 1);
    }
    return -1;
}

ToolRun ogginfo(const QString& file)
{
    return runTool(QStringLiteral("ogginfo"), {file});
}

bool oggdec(const QString& file, const QString& wavFile)
{
    const ToolRun run = runTool(QStringLiteral("oggdec"),
                                {QStringLiteral("-Q"), QStringLiteral("-o"), wavFile, file});
    return run.exitCode == 0 && !run.output.contains(QLatin1String("hole"), Qt::CaseInsensitive);
}

} // namespace kelvo::test
