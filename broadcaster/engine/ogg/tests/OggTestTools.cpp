/*
 * Helpers for the Ogg tests. toneBlock makes continuous stereo sine PCM to feed an encoder.
 * oggPages cuts streamed bytes into whole pages. runTool runs a command-line program with a time
 * limit, and ogginfo and oggdec wrap it to check a file and decode it to WAV. toneFrequency
 * estimates the pitch of that WAV from zero crossings, closing the loop from fed tone to heard
 * tone.
 */
#include "broadcaster/engine/ogg/tests/OggTestTools.h"

#include <QFile>
#include <QProcess>
#include <QtEndian>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace kelvo::test {

QByteArray toneBlock(double hz, int frames, std::int64_t startFrame)
{
    // Four bytes per frame: two channels of 16-bit samples.
    QByteArray bytes(frames * 4, Qt::Uninitialized);
    auto* out = reinterpret_cast<std::int16_t*>(bytes.data());
    for (int i = 0; i < frames; ++i) {
        // Phase comes from the absolute frame index, so block 2 of 4410 frames starts at t = 0.1
        // s, exactly where block 1 ended.
        const double t = double(startFrame + i) / 44100.0;
        // An amplitude of 16384 is half of the 32768 full scale, leaving room for codec overshoot
        // without clipping.
        const auto sample =
            static_cast<std::int16_t>(16384.0 * std::sin(2.0 * std::numbers::pi * hz * t));
        // Both channels get the same sample, in little-endian order as PCM and WAV expect.
        out[2 * i] = qToLittleEndian(sample);
        out[2 * i + 1] = qToLittleEndian(sample);
    }
    return bytes;
}

ToolRun runTool(const QString& program, const QStringList& arguments, int timeoutMs,
                const QByteArray& input)
{
    QProcess process;
    // Merged channels put the tool's error messages in output too, where callers search for words
    // such as WARNING.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!input.isEmpty())
        process.write(input);
    // Closing the write channel lets a tool that reads standard input see its end and finish.
    process.closeWriteChannel();
    ToolRun run;
    // On timeout the process is killed and waited for, and exitCode keeps its -1 so the caller
    // sees a failure.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.output = QStringLiteral("timed out");
        return run;
    }
    run.output = QString::fromUtf8(process.readAll());
    // A crash counts as -1, never as success.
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
    // Chunks start at offset 12, after RIFF, the total size and WAVE.
    qsizetype position = 12;
    while (position + 8 <= wav.size()) {
        const QByteArray id = wav.mid(position, 4);
        const auto size = qFromLittleEndian<std::uint32_t>(wav.constData() + position + 4);
        if (id == "fmt ") {
            // Counted from the chunk start, the channel count sits 10 bytes in and the sample rate
            // 12 bytes in.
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
            // Requires at least half a second of audio between the trimmed edges.
            if (to - from < rate / 2)
                return -1;
            qsizetype first = -1, last = -1, crossings = 0;
            for (qsizetype i = from + 1; i < to; ++i) {
                const int previous = qFromLittleEndian(samples[(i - 1) * channels]);
                const int current = qFromLittleEndian(samples[i * channels]);
                // Counts rising crossings on the left channel. The first only starts the count, so
                // crossings is the number of whole periods from first to last. At 440 Hz and 44100
                // Hz there are 440 periods in about 44100 frames, giving 440.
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
        // RIFF chunks are padded to an even length, so an odd size skips one more byte.
        position += 8 + size + (size & 1);
    }
    return -1;
}

ToolRun ogginfo(const QString& file)
{
    // Uses runTool's 60-second default limit.
    return runTool(QStringLiteral("ogginfo"), {file});
}

bool oggdec(const QString& file, const QString& wavFile)
{
    // Through a pipe: given the file, oggdec reads it seeking, and
    // libvorbisfile then leaves out a link whose audio lies in one page when
    // another link follows it.
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const ToolRun run =
        runTool(QStringLiteral("oggdec"),
                {QStringLiteral("-Q"), QStringLiteral("-o"), wavFile, QStringLiteral("-")}, 60000,
                in.readAll());
    // A decode that reports a hole fails even when oggdec exits with 0.
    return run.exitCode == 0 && !run.output.contains(QLatin1String("hole"), Qt::CaseInsensitive);
}

QList<QByteArray> oggPages(const QByteArray& stream)
{
    QList<QByteArray> pages;
    qsizetype at = 0;
    // Every page begins with the OggS capture pattern and a 27-byte fixed header.
    while (stream.size() - at >= 27 && stream.mid(at, 4) == "OggS") {
        // Byte 26 holds the segment count; that many lacing bytes follow.
        const int segments = std::uint8_t(stream[at + 26]);
        if (stream.size() - at < 27 + segments)
            break;
        qsizetype body = 0;
        for (int i = 0; i < segments; ++i)
            body += std::uint8_t(stream[at + 27 + i]);
        // For example, lacing values 255, 255 and 10 give a 520-byte body, so the page is 27 + 3 +
        // 520 = 550 bytes.
        const qsizetype length = 27 + segments + body;
        if (at + length > stream.size())
            break;
        pages << stream.mid(at, length);
        at += length;
    }
    return pages;
}

} // namespace kelvo::test
