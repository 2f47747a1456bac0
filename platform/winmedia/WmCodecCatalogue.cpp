/*
 * Builds the codec list for Windows Media audio from what the linked libavcodec can encode. Each
 * candidate codec whose encoder exists is tried against every candidate format by opening the
 * encoder. Only the formats it accepts are kept, with the wave format it reports. shared() builds
 * one catalogue from the standard candidates on first use. streamConfig and find convert between
 * codec/format indexes and those formats.
 */
#include "platform/winmedia/WmCodecCatalogue.h"

#include <algorithm>
#include <optional>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libavutil/log.h>
}

namespace kelvo {

namespace {

// Opens the encoder for one candidate and reads back what it will make.
std::optional<WmCodecFormat> probe(const AVCodec* encoder, std::uint16_t formatTag,
                                   const WmFormatCandidate& candidate)
{
    // The context is freed on every path that reaches allocation.
    AVCodecContext* context = avcodec_alloc_context3(encoder);
    if (!context)
        return std::nullopt;
    // A refused candidate is expected; its complaint is kept out of the log.
    context->log_level_offset = AV_LOG_TRACE;
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context->sample_rate = static_cast<int>(candidate.samplesPerSec);
    // Uses the default layout for the channel count, such as stereo for 2.
    av_channel_layout_default(&context->ch_layout, candidate.channels);
    context->bit_rate = candidate.bitrate;
    std::optional<WmCodecFormat> format;
    // block_align must fit the 16-bit blockAlign field.
    if (avcodec_open2(context, encoder, nullptr) >= 0 && context->block_align > 0 &&
        context->block_align <= 0xFFFF) {
        WmCodecFormat made;
        made.bitrate = candidate.bitrate;
        made.wave.formatTag = formatTag;
        made.wave.channels = candidate.channels;
        made.wave.samplesPerSec = candidate.samplesPerSec;
        // A constant bitrate divides evenly: 128000 bit/s gives 16000 bytes a second.
        made.wave.avgBytesPerSec = candidate.bitrate / 8;
        made.wave.blockAlign = static_cast<std::uint16_t>(context->block_align);
        made.wave.bitsPerSample = 16;
        // A null extradata gives empty codec data.
        made.wave.codecData = QByteArray(reinterpret_cast<const char*>(context->extradata),
                                         context->extradata ? context->extradata_size : 0);
        made.description = WmCodecCatalogue::describe(candidate.bitrate, candidate.samplesPerSec,
                                                      candidate.channels);
        format = made;
    }
    avcodec_free_context(&context);
    return format;
}

} // namespace

std::shared_ptr<const WmCodecCatalogue> WmCodecCatalogue::shared()
{
    // A function-local static, so the probing runs once, on the first call.
    static const std::shared_ptr<const WmCodecCatalogue> catalogue =
        std::make_shared<const WmCodecCatalogue>(standardCodecs(), standardFormats());
    return catalogue;
}

WmCodecCatalogue::WmCodecCatalogue(const std::vector<WmCodecCandidate>& codecs,
                                   const std::vector<WmFormatCandidate>& formats)
{
    for (const auto& candidate : codecs) {
        const AVCodec* encoder = avcodec_find_encoder_by_name(candidate.encoderName);
        // A codec the linked libavcodec cannot encode is left out entirely, so indexes count only
        // available codecs.
        if (!encoder)
            continue;
        WmCodec codec;
        codec.name = QString::fromLatin1(candidate.name);
        codec.encoderName = QString::fromLatin1(candidate.encoderName);
        codec.formatTag = candidate.formatTag;
        for (const auto& format : formats) {
            if (auto made = probe(encoder, candidate.formatTag, format))
                codec.formats.push_back(*made);
        }
        // Highest bitrate first, then higher sample rate, then more channels; the stable sort
        // keeps list order for equal entries.
        std::stable_sort(codec.formats.begin(), codec.formats.end(), [](auto& a, auto& b) {
            if (a.bitrate != b.bitrate)
                return a.bitrate > b.bitrate;
            if (a.wave.samplesPerSec != b.wave.samplesPerSec)
                return a.wave.samplesPerSec > b.wave.samplesPerSec;
            return a.wave.channels > b.wave.channels;
        });
        m_codecs.push_back(std::move(codec));
    }
}

std::vector<WmCodecCandidate> WmCodecCatalogue::standardCodecs()
{
    return {{"wmav2", "Windows Media Audio 2", 0x0161}, {"wmav1", "Windows Media Audio 1", 0x0160}};
}

std::vector<WmFormatCandidate> WmCodecCatalogue::standardFormats()
{
    // What a station streams, from speech over modems to near-CD quality.
    // The encoder here refuses less than 24 kbps, so lower rates would not
    // be listed even if asked for.
    return {
        {192000, 48000, 2}, {192000, 44100, 2}, {160000, 48000, 2}, {160000, 44100, 2},
        {128000, 48000, 2}, {128000, 44100, 2}, {96000, 48000, 2},  {96000, 44100, 2},
        {96000, 44100, 1},  {80000, 44100, 2},  {64000, 48000, 2},  {64000, 44100, 2},
        {64000, 32000, 2},  {64000, 44100, 1},  {48000, 44100, 2},  {48000, 32000, 2},
        {48000, 44100, 1},  {48000, 32000, 1},  {40000, 44100, 2},  {40000, 32000, 2},
        {32000, 44100, 2},  {32000, 32000, 2},  {32000, 22050, 2},  {32000, 44100, 1},
        {32000, 32000, 1},  {32000, 22050, 1},  {24000, 22050, 2},  {24000, 16000, 2},
        {24000, 32000, 1},  {24000, 22050, 1},  {24000, 16000, 1},  {24000, 11025, 1},
        {24000, 8000, 1},
    };
}

WmStreamConfig WmCodecCatalogue::streamConfig(int codec, int format) const
{
    // at() throws for an index outside the catalogue.
    const WmCodec& c = m_codecs.at(static_cast<std::size_t>(codec));
    const WmCodecFormat& f = c.formats.at(static_cast<std::size_t>(format));
    WmStreamConfig stream;
    stream.kind = WmMediaKind::Audio;
    stream.majorType = wmMajorTypeGuid(WmMediaKind::Audio);
    stream.subType = wmAudioSubtypeGuid(c.formatTag);
    stream.bitrate = f.bitrate;
    stream.bufferWindow = kWmDefaultBufferWindow;
    stream.fixedSizeSamples = true;
    stream.temporalCompression = false;
    // Samples are fixed-size blocks, so the sample size is one block.
    stream.sampleSize = f.wave.blockAlign;
    stream.wave = f.wave;
    return stream;
}

bool WmCodecCatalogue::find(std::uint16_t formatTag, std::uint32_t bitrate,
                            std::uint32_t samplesPerSec, std::uint16_t channels, int& codec,
                            int& format) const
{
    // Returns the first exact match; on failure codec and format are left unchanged.
    for (std::size_t c = 0; c < m_codecs.size(); ++c) {
        if (m_codecs[c].formatTag != formatTag)
            continue;
        const auto& formats = m_codecs[c].formats;
        for (std::size_t f = 0; f < formats.size(); ++f) {
            if (formats[f].bitrate == bitrate && formats[f].wave.samplesPerSec == samplesPerSec &&
                formats[f].wave.channels == channels) {
                codec = static_cast<int>(c);
                format = static_cast<int>(f);
                return true;
            }
        }
    }
    return false;
}

QString WmCodecCatalogue::describe(std::uint32_t bitrate, std::uint32_t samplesPerSec,
                                   std::uint16_t channels)
{
    const QString layout = channels == 1   ? QStringLiteral("mono")
                           : channels == 2 ? QStringLiteral("stereo")
                                           : QStringLiteral("%1 channels").arg(channels);
    // Integer division truncates: 128000, 22050, 2 gives "128 kbps, 22 kHz, stereo CBR".
    return QStringLiteral("%1 kbps, %2 kHz, %3 CBR")
        .arg(bitrate / 1000)
        .arg(samplesPerSec / 1000)
        .arg(layout);
}

} // namespace kelvo
