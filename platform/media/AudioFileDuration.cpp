/*
 * Estimates the playing time in seconds of a WAV, Ogg Vorbis or MPEG audio file from its headers,
 * without decoding audio. readAudioFileDuration picks a reader from the first four bytes. WAV
 * divides the data chunk size by the byte rate, and Ogg divides the last granule position by the
 * sample rate. MPEG uses a Xing or Info frame count when one is present, and otherwise the file's
 * audio bytes at the first frame's bitrate.
 */
#include "platform/media/AudioFileDuration.h"

#include "platform/core/ByteOrder.h"

#include <QFile>
#include <cstdint>

namespace kelvo {
namespace {

std::optional<double> wavDuration(QFile& file)
{
    const QByteArray head = file.read(12);
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE")
        return std::nullopt;
    // byteRate stays 0 until a fmt chunk is seen, so a data chunk that comes before any fmt chunk
    // is rejected.
    std::uint32_t byteRate = 0;
    while (true) {
        const QByteArray chunk = file.read(8);
        if (chunk.size() < 8)
            return std::nullopt;
        const std::uint32_t size = readLe32(chunk, 4);
        if (chunk.startsWith("fmt ")) {
            const QByteArray fmt = file.read(size);
            if (fmt.size() < 16)
                return std::nullopt;
            byteRate = readLe32(fmt, 8);
            // A chunk of odd size is followed by a pad byte, which is skipped here and for unknown
            // chunks below.
            file.seek(file.pos() + size % 2);
        } else if (chunk.startsWith("data")) {
            if (byteRate == 0)
                return std::nullopt;
            // Writers that never finished the header leave the size open: the rest of the file.
            const qint64 available = file.size() - file.pos();
            // Example: a data size of 1,764,000 bytes at 176,400 bytes per second gives 10
            // seconds.
            return double(std::min<qint64>(size, available)) / byteRate;
        } else {
            file.seek(file.pos() + size + size % 2);
        }
    }
}

std::optional<double> oggVorbisDuration(QFile& file)
{
    const QByteArray head = file.read(4096);
    const qsizetype ident = head.indexOf(QByteArray("\x01vorbis", 7));
    if (!head.startsWith("OggS") || ident < 0 || head.size() < ident + 16)
        return std::nullopt;
    // The identification header's sample rate follows the 7-byte signature, the 4-byte version and
    // the one-byte channel count.
    const std::uint32_t rate = readLe32(head, ident + 12);
    if (rate == 0)
        return std::nullopt;

    // The last page with a granule position holds the number of samples of the stream.
    const qint64 tailSize = std::min<qint64>(file.size(), 65536);
    file.seek(file.size() - tailSize);
    const QByteArray tail = file.read(tailSize);
    qsizetype at = tail.lastIndexOf("OggS");
    while (at >= 0) {
        if (at + 14 <= tail.size()) {
            const std::uint64_t granule = readLe64(tail, at + 6);
            // A granule of all ones marks a page on which no packet ends, so the search moves on
            // to an earlier page.
            if (granule != ~std::uint64_t(0))
                return double(granule) / rate;
        }
        // Stops at the tail's start, because a negative start for lastIndexOf would search from
        // the end again.
        if (at == 0)
            break;
        at = tail.lastIndexOf("OggS", at - 1);
    }
    return std::nullopt;
}

struct MpegFrame
{
    int bitrate = 0; // bit/s
    int sampleRate = 0;
    int samplesPerFrame = 0;
    int length = 0; // bytes
    int sideInfoSize = 0;
};

std::optional<MpegFrame> parseMpegHeader(const QByteArray& b, qsizetype at)
{
    if (at + 4 > b.size())
        return std::nullopt;
    const auto b1 = std::uint8_t(b[at + 1]), b2 = std::uint8_t(b[at + 2]),
               b3 = std::uint8_t(b[at + 3]);
    if (std::uint8_t(b[at]) != 0xFF || (b1 & 0xE0) != 0xE0)
        return std::nullopt;
    const int version = (b1 >> 3) & 3; // 3 MPEG-1, 2 MPEG-2, 0 MPEG-2.5
    const int layer = 4 - ((b1 >> 1) & 3);
    const int bitrateIndex = b2 >> 4;
    const int rateIndex = (b2 >> 2) & 3;
    // Refuses reserved version and layer values, free-format and invalid bitrate indices, and the
    // reserved rate index.
    if (version == 1 || layer == 4 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;

    static constexpr int kBitrates[2][3][15] = {
        {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
         {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
         {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}},
        {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
         {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160}}};
    static constexpr int kRates[3] = {44100, 48000, 32000};
    const bool mpeg1 = version == 3;
    const bool mono = (b3 >> 6) == 3;
    const int padding = (b2 >> 1) & 1;

    MpegFrame frame;
    frame.bitrate = kBitrates[mpeg1 ? 0 : 1][layer - 1][bitrateIndex] * 1000;
    frame.sampleRate = kRates[rateIndex] >> (mpeg1 ? 0 : version == 2 ? 1 : 2);
    frame.samplesPerFrame = layer == 1 ? 384 : (layer == 3 && !mpeg1) ? 576 : 1152;
    // Example: MPEG-1 layer 3 at 128 kbit/s and 44100 Hz gives 144 times 128000 over 44100, which
    // is 417 bytes, plus the padding byte.
    frame.length = layer == 1
                       ? (12 * frame.bitrate / frame.sampleRate + padding) * 4
                       : frame.samplesPerFrame / 8 * frame.bitrate / frame.sampleRate + padding;
    frame.sideInfoSize = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
    // A length of 4 or less would keep followedByFrames from stepping past the header, so such a
    // frame is refused.
    return frame.length > 4 ? std::optional(frame) : std::nullopt;
}

// Stray sync patterns abound in other data: a frame counts only when two more of the same
// kind follow where the lengths say.
bool followedByFrames(const QByteArray& data, qsizetype at, const MpegFrame& first)
{
    MpegFrame frame = first;
    for (int more = 0; more < 2; ++more) {
        at += frame.length;
        const auto next = parseMpegHeader(data, at);
        if (!next || next->sampleRate != first.sampleRate ||
            next->samplesPerFrame != first.samplesPerFrame)
            return false;
        frame = *next;
    }
    return true;
}

std::optional<double> mpegDuration(QFile& file)
{
    qint64 start = 0;
    QByteArray head = file.read(10);
    if (head.startsWith("ID3") && head.size() == 10) {
        // The ID3v2 size is four 7-bit bytes, and the footer flag adds a further 10 bytes.
        const qint64 tagSize = (qint64(head[6] & 0x7F) << 21) | (qint64(head[7] & 0x7F) << 14) |
                               (qint64(head[8] & 0x7F) << 7) | qint64(head[9] & 0x7F);
        start = 10 + tagSize + ((head[5] & 0x10) ? 10 : 0);
    }
    file.seek(start);
    const QByteArray data = file.read(65536);

    for (qsizetype at = 0; at + 4 <= data.size(); ++at) {
        const auto frame = parseMpegHeader(data, at);
        if (!frame || !followedByFrames(data, at, *frame))
            continue;
        // A Xing or Info tag, if present, follows the first frame's header and side information.
        // The lowest bit of its flags says that a frame count follows.
        const qsizetype xing = at + 4 + frame->sideInfoSize;
        if (xing + 12 <= data.size() &&
            (data.mid(xing, 4) == "Xing" || data.mid(xing, 4) == "Info") &&
            (readBe32(data, xing + 4) & 1)) {
            const std::uint32_t flags = readBe32(data, xing + 4);
            double samples = double(readBe32(data, xing + 8)) * frame->samplesPerFrame;
            // The encoder's tag says how much silence it added in front and behind.
            const qsizetype lame = xing + 8 + 4 + ((flags & 2) ? 4 : 0) + ((flags & 4) ? 100 : 0) +
                                   ((flags & 8) ? 4 : 0);
            if (lame + 24 <= data.size() && data.mid(lame, 4) == "LAME") {
                const auto d0 = std::uint8_t(data[lame + 21]), d1 = std::uint8_t(data[lame + 22]),
                           d2 = std::uint8_t(data[lame + 23]);
                // Two 12-bit counts share three bytes: 0x24 0x02 0x10 give 576 samples in front
                // and 528 behind.
                samples -= double((d0 << 4) | (d1 >> 4)) + double(((d1 & 0x0F) << 8) | d2);
            }
            return std::max(0.0, samples) / frame->sampleRate;
        }
        // Without a tag, the audio runs from the first frame to the end of the file, less any
        // 128-byte TAG trailer. Example: 1,600,000 bytes at 128000 bit/s gives 100 seconds.
        qint64 audioBytes = file.size() - start - at;
        file.seek(file.size() - 128);
        if (file.read(3) == "TAG")
            audioBytes -= 128;
        return double(audioBytes) * 8.0 / frame->bitrate;
    }
    return std::nullopt;
}

} // namespace

std::optional<double> readAudioFileDuration(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // peek leaves the read position at 0, so each reader starts from the file's first byte.
    const QByteArray magic = file.peek(4);
    if (magic == "RIFF")
        return wavDuration(file);
    if (magic == "OggS")
        return oggVorbisDuration(file);
    return mpegDuration(file);
}

} // namespace kelvo
