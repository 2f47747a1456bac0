/*
 * Makes test signals, runs the external ffprobe and ffmpeg tools, and builds stream configurations
 * for the Windows Media writer tests. A test makes PCM with sinePcm and encodes or writes it. It
 * then decodes the result with decodeMono and checks the tone with dominantFrequency, while
 * ffprobeJson and bytesOfHexDump read what ffprobe reports about the file. A failing tool adds a
 * non-fatal gtest failure and yields empty output, so later checks in the same test fail on empty
 * data.
 */
#include "platform/winmedia/tests/WmWriterTestTools.h"

#include "platform/winmedia/WmaStreamEncoder.h"

#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QtEndian>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace kelvo::test {

QByteArray sinePcm(int sampleRate, int channels, double seconds, double frequency)
{
    // Frames are truncated to whole frames: 44100 Hz for 1.0 s gives 44100 frames, and 2 channels
    // make 176400 bytes.
    const auto frames = static_cast<qsizetype>(sampleRate * seconds);
    // Left uninitialized because the loop below writes every sample.
    QByteArray pcm(frames * channels * 2, Qt::Uninitialized);
    auto* out = reinterpret_cast<std::int16_t*>(pcm.data());
    for (qsizetype i = 0; i < frames; ++i) {
        const auto value = static_cast<std::int16_t>(
            16000 * std::sin(2 * std::numbers::pi * frequency * double(i) / sampleRate));
        for (int c = 0; c < channels; ++c)
            *out++ = qToLittleEndian(value);
    }
    return pcm;
}

namespace {

double goertzelPower(const std::int16_t* samples, qsizetype count, int sampleRate, double frequency)
{
    // A second-order recursion tuned to one frequency; the value returned is the squared magnitude
    // of that frequency's component in the samples, with the coefficient 2·cos(2πf/rate).
    const double coefficient = 2 * std::cos(2 * std::numbers::pi * frequency / sampleRate);
    double s1 = 0, s2 = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const double s0 = samples[i] + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

} // namespace

double dominantFrequency(const QByteArray& monoPcm, int sampleRate)
{
    const qsizetype total = monoPcm.size() / 2;
    // At most one second is analysed, taken from the middle so the start and end of the sound are
    // skipped: 3 s at 44100 Hz is 132300 samples, and the window of 44100 starts at sample 44100.
    const qsizetype count = std::min<qsizetype>(total, sampleRate);
    const auto* samples =
        reinterpret_cast<const std::int16_t*>(monoPcm.constData()) + (total - count) / 2;
    // Scans from..to in the given step and keeps the first frequency with the highest power. On
    // empty or all-zero input every power is 0, so the first frequency scanned wins: 50 Hz coarse,
    // then 45 Hz fine.
    auto best = [&](double from, double to, double step) {
        double bestFrequency = from, bestPower = -1;
        for (double f = from; f <= to; f += step) {
            const double power = goertzelPower(samples, count, sampleRate, f);
            if (power > bestPower) {
                bestPower = power;
                bestFrequency = f;
            }
        }
        return bestFrequency;
    };
    // A coarse 5 Hz scan, then a 0.1 Hz scan within ±5 Hz of its peak; for a 1000 Hz tone the fine
    // scan covers 995 to 1005 Hz.
    const double coarse = best(50, 5000, 5);
    return best(coarse - 5, coarse + 5, 0.1);
}

bool haveFfprobe()
{
    // Both tools are needed, since the helpers inspect with ffprobe and decode with ffmpeg.
    return !QStandardPaths::findExecutable(QStringLiteral("ffprobe")).isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty();
}

QByteArray runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // Not finishing within 60 s, a crash or a non-zero exit code all count as failure.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        // A process still running after the timeout is killed and waited for briefly so it does
        // not outlive the test.
        process.kill();
        process.waitForFinished(5000);
        return {};
    }
    return process.readAllStandardOutput();
}

QJsonObject ffprobeJson(const QStringList& arguments, const QString& file)
{
    // Quiet logging and JSON output come first, the caller's options next and the file last;
    // output that is not valid JSON gives an empty object.
    QStringList all = {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-of"),
                       QStringLiteral("json")};
    all += arguments;
    all << file;
    return QJsonDocument::fromJson(runTool(QStringLiteral("ffprobe"), all)).object();
}

QByteArray decodeMono(const QString& file, int audioStream)
{
    // Selects the given audio stream of the input, downmixes it to one channel and writes raw
    // signed 16-bit little-endian samples to standard output; no rate is given, so the stream
    // keeps its own.
    return runTool(QStringLiteral("ffmpeg"),
                   {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-i"), file,
                    QStringLiteral("-map"), QStringLiteral("0:a:%1").arg(audioStream),
                    QStringLiteral("-f"), QStringLiteral("s16le"), QStringLiteral("-ac"),
                    QStringLiteral("1"), QStringLiteral("-")});
}

QByteArray bytesOfHexDump(const QString& dump)
{
    // "00000000: 4300 4100 5000 5400  C.A.P.T." — offset, hex groups, text.
    static const QRegularExpression line(QStringLiteral("^[0-9a-f]{8}: ((?:[0-9a-f]{2,4} ?)+)"),
                                         QRegularExpression::MultilineOption);
    QByteArray bytes;
    auto matches = line.globalMatch(dump);
    while (matches.hasNext()) {
        QString hex = matches.next().captured(1);
        // "4300 4100 " becomes "43004100" and then the bytes 43 00 41 00.
        hex.remove(QLatin1Char(' '));
        bytes += QByteArray::fromHex(hex.toLatin1());
    }
    return bytes;
}

WmStreamConfig wmaStream(std::uint16_t number, std::uint32_t sampleRate, std::uint16_t channels,
                         std::uint32_t bitrate, std::uint16_t formatTag)
{
    WmStreamConfig stream;
    stream.kind = WmMediaKind::Audio;
    stream.majorType = QStringLiteral("{73647561-0000-0010-8000-00AA00389B71}");
    stream.streamNumber = number;
    stream.streamName = QStringLiteral("Audio%1").arg(number);
    stream.bitrate = bitrate;
    stream.bufferWindow = 3000;
    stream.wave = WmaStreamEncoder::formatFor(formatTag, sampleRate, channels, bitrate);
    // Each sample is one encoded block, so the sample size is the format's block alignment.
    stream.sampleSize = stream.wave.blockAlign;
    return stream;
}

WmStreamConfig scriptStream(std::uint16_t number)
{
    WmStreamConfig stream;
    stream.kind = WmMediaKind::Script;
    stream.majorType = QStringLiteral("{73636D64-0000-0010-8000-00AA00389B71}");
    stream.streamNumber = number;
    stream.streamName = QStringLiteral("Script%1").arg(number);
    stream.bitrate = 1000;
    stream.bufferWindow = 3000;
    // Script samples vary in length with their text, unlike the audio blocks.
    stream.fixedSizeSamples = false;
    return stream;
}

QByteArray scriptSample(const QString& type, const QString& command)
{
    const QString text = type + QChar(0) + command + QChar(0);
    QByteArray bytes;
    for (const QChar c : text) {
        // Low byte then high byte of each UTF-16 unit: type "A" with command "b" gives the 8 bytes
        // 41 00 00 00 62 00 00 00.
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

} // namespace kelvo::test
