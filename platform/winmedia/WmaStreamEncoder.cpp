/*
 * Wraps libavcodec's WMA 1 and WMA 2 encoders for one profile stream. write takes interleaved
 * 16-bit PCM and keeps any trailing partial sample frame. The rest is converted by libswresample
 * to the encoder's rate and planar float, queued in an audio FIFO, and each full frame goes to the
 * encoder. finish drains the resampler and the encoder. Encoded packets collect until takePackets,
 * timed from sample counts at the encoder's rate starting at 0. The input format may change only
 * before the first write, and each change rebuilds the resampler.
 */
#include "platform/winmedia/WmaStreamEncoder.h"

#include "platform/winmedia/WmResult.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/mathematics.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>

namespace kelvo {

namespace {

// The same 100 ns units the writer uses for sample times.
constexpr std::int64_t kUnitsPerSecond = 10000000;

// Only for messages; an unlisted tag is shown as four zero-padded hex digits.
QString formatName(std::uint16_t formatTag)
{
    switch (formatTag) {
    case 0x0001:
        return QStringLiteral("PCM");
    case 0x000A:
        return QStringLiteral("WMA Voice");
    case 0x0160:
        return QStringLiteral("WMA 1");
    case 0x0161:
        return QStringLiteral("WMA 2");
    case 0x0162:
        return QStringLiteral("WMA Pro");
    case 0x0163:
        return QStringLiteral("WMA Lossless");
    default:
        return QStringLiteral("format tag 0x%1").arg(formatTag, 4, 16, QLatin1Char('0'));
    }
}

QString avError(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return QString::fromUtf8(text);
}

// Only these two tags have an encoder. Every other tag, PCM included, gets nullptr, and
// openEncoder throws kCodecUnavailable for it.
const char* encoderName(std::uint16_t formatTag)
{
    if (formatTag == 0x0161)
        return "wmav2";
    if (formatTag == 0x0160)
        return "wmav1";
    return nullptr;
}

// avcodec_free_context takes the pointer's address, so unique_ptr needs this deleter.
struct CodecContextFree
{
    void operator()(AVCodecContext* context) const { avcodec_free_context(&context); }
};
using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;

// Opens libavcodec's encoder for the format; throws with the reason when it
// does not exist or refuses the parameters.
CodecContextPtr openEncoder(std::uint16_t formatTag, std::uint32_t sampleRate,
                            std::uint16_t channels, std::uint32_t bitrate)
{
    const QString what = WmaStreamEncoder::describe(formatTag, sampleRate, channels, bitrate);
    const char* name = encoderName(formatTag);
    if (!name)
        throw WmFailure(wmhr::kCodecUnavailable,
                        QStringLiteral("%1 cannot be made: libavcodec has no encoder for %2")
                            .arg(what, formatName(formatTag)));
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec)
        throw WmFailure(wmhr::kCodecUnavailable,
                        QStringLiteral("%1 cannot be made: this libavcodec lacks the %2 encoder")
                            .arg(what, QString::fromLatin1(name)));
    // Checked after the codec lookup, so a missing encoder is reported ahead of bad parameters.
    if (channels == 0 || sampleRate == 0 || bitrate == 0)
        throw WmFailure(wmhr::kCodecUnavailable,
                        QStringLiteral("%1 cannot be made: the rate, channels and bitrate must "
                                       "not be 0")
                            .arg(what));
    CodecContextPtr context(avcodec_alloc_context3(codec));
    context->sample_rate = static_cast<int>(sampleRate);
    av_channel_layout_default(&context->ch_layout, channels);
    context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    context->bit_rate = bitrate;
    // With a time base of 1/rate, frame and packet pts are sample counts.
    context->time_base = AVRational{1, static_cast<int>(sampleRate)};
    const int result = avcodec_open2(context.get(), codec, nullptr);
    if (result < 0)
        throw WmFailure(wmhr::kCodecUnavailable,
                        QStringLiteral("%1 cannot be made: libavcodec's %2 encoder refuses "
                                       "these parameters (%3)")
                            .arg(what, QString::fromLatin1(name), avError(result)));
    return context;
}

WmWaveFormat waveFormatOf(const AVCodecContext& context, std::uint16_t formatTag)
{
    WmWaveFormat wave;
    wave.formatTag = formatTag;
    wave.channels = static_cast<std::uint16_t>(context.ch_layout.nb_channels);
    wave.samplesPerSec = static_cast<std::uint32_t>(context.sample_rate);
    // The byte rate comes from the bit rate: 64000 bit/s gives 8000.
    wave.avgBytesPerSec = static_cast<std::uint32_t>(context.bit_rate / 8);
    wave.blockAlign = static_cast<std::uint16_t>(context.block_align);
    wave.bitsPerSample = 16;
    if (context.extradata_size > 0)
        wave.codecData =
            QByteArray(reinterpret_cast<const char*>(context.extradata), context.extradata_size);
    return wave;
}

// A profile bitrate of 0 falls back to the profile's byte rate × 8.
std::uint32_t bitrateOf(const WmStreamConfig& stream)
{
    return stream.bitrate ? stream.bitrate : stream.wave.avgBytesPerSec * 8;
}

QString hexBytes(const QByteArray& bytes)
{
    return bytes.isEmpty() ? QStringLiteral("none") : QString::fromLatin1(bytes.toHex(' '));
}

} // namespace

struct WmaStreamEncoder::Codec
{
    CodecContextPtr context;
    WmWaveFormat wave;
    std::uint16_t streamNumber = 0;
    SwrContext* resampler = nullptr;
    AVAudioFifo* fifo = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = nullptr;
    std::uint32_t inputRate = 0;
    std::uint16_t inputChannels = 0;
    QByteArray partial; // bytes of an incomplete input sample frame
    // Whole input sample frames accepted so far, at the input rate; inputDuration derives from it.
    std::int64_t inputSamples = 0;
    std::int64_t encodedSamples = 0; // samples handed to the encoder (its pts)
    // Set by the first write; from then on setInputFormat throws.
    bool started = false;
    std::vector<WmaPacket> packets;

    // Each free function here accepts a null pointer; the FIFO is freed only if it was allocated.
    ~Codec()
    {
        swr_free(&resampler);
        if (fifo)
            av_audio_fifo_free(fifo);
        av_frame_free(&frame);
        av_packet_free(&packet);
    }

    void openResampler()
    {
        // Freed first so that a later setInputFormat replaces the old converter instead of leaking
        // it.
        swr_free(&resampler);
        AVChannelLayout inLayout;
        av_channel_layout_default(&inLayout, inputChannels);
        const int result = swr_alloc_set_opts2(&resampler, &context->ch_layout, AV_SAMPLE_FMT_FLTP,
                                               context->sample_rate, &inLayout, AV_SAMPLE_FMT_S16,
                                               static_cast<int>(inputRate), 0, nullptr);
        av_channel_layout_uninit(&inLayout);
        if (result < 0 || swr_init(resampler) < 0)
            throw WmFailure(wmhr::kInvalidArg,
                            QStringLiteral("Cannot convert %1 Hz %2-channel PCM to %3 Hz %4 "
                                           "channels")
                                .arg(inputRate)
                                .arg(inputChannels)
                                .arg(context->sample_rate)
                                .arg(context->ch_layout.nb_channels));
    }

    // Resampled planar samples go to the FIFO; whole frames go on to the encoder.
    void convert(const std::uint8_t* input, int samples)
    {
        // The upper bound on output, counting what the resampler already buffers. At finish,
        // samples is 0 and this is how much is left.
        const int room = swr_get_out_samples(resampler, samples);
        if (room <= 0)
            return;
        std::vector<std::vector<float>> planes(context->ch_layout.nb_channels,
                                               std::vector<float>(room));
        std::vector<std::uint8_t*> pointers;
        for (auto& plane : planes)
            pointers.push_back(reinterpret_cast<std::uint8_t*>(plane.data()));
        const std::uint8_t* in[1] = {input};
        const int made =
            swr_convert(resampler, pointers.data(), room, input ? in : nullptr, samples);
        if (made > 0)
            av_audio_fifo_write(fifo, reinterpret_cast<void**>(pointers.data()), made);
    }

    void encodeFrames(bool final)
    {
        const int frameSize = context->frame_size;
        // Non-final passes send only whole frames. A final pass also sends the remainder, padded
        // with silence because the buffer was silenced before the shorter read. Example with
        // frame_size 2048 and 3000 queued: one frame leaves 952; a final pass then sends 952 real
        // samples plus 1096 of silence.
        while (av_audio_fifo_size(fifo) >= frameSize || (final && av_audio_fifo_size(fifo) > 0)) {
            av_frame_unref(frame);
            frame->nb_samples = frameSize;
            frame->format = AV_SAMPLE_FMT_FLTP;
            frame->sample_rate = context->sample_rate;
            av_channel_layout_copy(&frame->ch_layout, &context->ch_layout);
            if (av_frame_get_buffer(frame, 0) < 0)
                throw WmFailure(wmhr::kFail, QStringLiteral("Out of memory while encoding"));
            av_samples_set_silence(frame->extended_data, 0, frameSize,
                                   context->ch_layout.nb_channels, AV_SAMPLE_FMT_FLTP);
            av_audio_fifo_read(fifo, reinterpret_cast<void**>(frame->extended_data), frameSize);
            frame->pts = encodedSamples;
            // Advances by a full frame even for a padded one, so pts keep the encoder's frame
            // spacing.
            encodedSamples += frameSize;
            send(frame);
        }
    }

    void send(const AVFrame* input)
    {
        // A null frame starts the drain; AVERROR_EOF is tolerated so a send after the drain does
        // not throw.
        int result = avcodec_send_frame(context.get(), input);
        if (result < 0 && result != AVERROR_EOF)
            throw WmFailure(wmhr::kFail, QStringLiteral("The %1 encoder failed: %2")
                                             .arg(formatName(wave.formatTag), avError(result)));
        // Takes every ready packet until receive returns a negative code (more input needed, or
        // end of stream).
        while ((result = avcodec_receive_packet(context.get(), packet)) >= 0) {
            WmaPacket out;
            out.data = QByteArray(reinterpret_cast<const char*>(packet->data), packet->size);
            // From the sample counts, so that blocks follow each other exactly.
            out.time = av_rescale(packet->pts, kUnitsPerSecond, context->sample_rate);
            // Both ends are rescaled and then subtracted, so rounding does not accumulate. At
            // 44100 Hz, pts 2048 maps to 464399.
            out.duration =
                av_rescale(packet->pts + packet->duration, kUnitsPerSecond, context->sample_rate) -
                out.time;
            packets.push_back(std::move(out));
            av_packet_unref(packet);
        }
    }
};

// Opens the encoder at the profile's rate, channels and bitrate, checks its output against the
// profile, then defaults the input to the profile's own rate and channels.
WmaStreamEncoder::WmaStreamEncoder(const WmStreamConfig& stream)
    : m_codec(std::make_unique<Codec>())
{
    const WmWaveFormat& wanted = stream.wave;
    const std::uint32_t bitrate = bitrateOf(stream);
    m_codec->context =
        openEncoder(wanted.formatTag, wanted.samplesPerSec, wanted.channels, bitrate);
    m_codec->wave = waveFormatOf(*m_codec->context, wanted.formatTag);
    m_codec->streamNumber = stream.streamNumber;
    const QString what = describe(wanted.formatTag, wanted.samplesPerSec, wanted.channels, bitrate);
    // A decoder reads our blocks by the profile's block align and codec data,
    // so a profile that differs would make a file nothing can play.
    if (m_codec->wave.blockAlign != wanted.blockAlign)
        throw WmFailure(wmhr::kCodecUnavailable,
                        QStringLiteral("%1 cannot be made: libavcodec makes blocks of %2 bytes, "
                                       "the profile's stream %3 wants %4")
                            .arg(what)
                            .arg(m_codec->wave.blockAlign)
                            .arg(stream.streamNumber)
                            .arg(wanted.blockAlign));
    if (m_codec->wave.codecData != wanted.codecData)
        throw WmFailure(wmhr::kCodecUnavailable,
                        QStringLiteral("%1 cannot be made: libavcodec's codec data is %2, the "
                                       "profile's stream %3 has %4")
                            .arg(what, hexBytes(m_codec->wave.codecData))
                            .arg(stream.streamNumber)
                            .arg(hexBytes(wanted.codecData)));
    // The initial capacity is two frames; av_audio_fifo_write grows it when more is queued.
    m_codec->fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, m_codec->context->ch_layout.nb_channels,
                                        m_codec->context->frame_size * 2);
    m_codec->frame = av_frame_alloc();
    m_codec->packet = av_packet_alloc();
    if (!m_codec->fifo || !m_codec->frame || !m_codec->packet)
        throw WmFailure(wmhr::kFail, QStringLiteral("Out of memory while opening %1").arg(what));
    setInputFormat(wanted.samplesPerSec, wanted.channels);
}

WmaStreamEncoder::~WmaStreamEncoder() = default;

// Opens and frees an encoder only to report the format it would produce.
WmWaveFormat WmaStreamEncoder::formatFor(std::uint16_t formatTag, std::uint32_t sampleRate,
                                         std::uint16_t channels, std::uint32_t bitrate)
{
    const CodecContextPtr context = openEncoder(formatTag, sampleRate, channels, bitrate);
    return waveFormatOf(*context, formatTag);
}

// Example: tag 0x0161 at 44100 Hz, 2 channels and 64000 gives "WMA 2, 44.1 kHz, stereo, 64
// kbit/s".
QString WmaStreamEncoder::describe(std::uint16_t formatTag, std::uint32_t sampleRate,
                                   std::uint16_t channels, std::uint32_t bitrate)
{
    const QString layout = channels == 1   ? QStringLiteral("mono")
                           : channels == 2 ? QStringLiteral("stereo")
                                           : QStringLiteral("%1 channels").arg(channels);
    return QStringLiteral("%1, %2 kHz, %3, %4 kbit/s")
        .arg(formatName(formatTag), QString::number(sampleRate / 1000.0, 'g', 6), layout,
             QString::number(bitrate / 1000.0, 'g', 6));
}

void WmaStreamEncoder::setInputFormat(std::uint32_t sampleRate, std::uint16_t channels)
{
    if (m_codec->started)
        throw WmFailure(wmhr::kUnexpected,
                        QStringLiteral("The input format cannot change while writing"));
    if (sampleRate == 0 || channels == 0 || channels > 8)
        throw WmFailure(
            wmhr::kInvalidArg,
            QStringLiteral("Unusable PCM input: %1 Hz, %2 channels").arg(sampleRate).arg(channels));
    m_codec->inputRate = sampleRate;
    m_codec->inputChannels = channels;
    m_codec->openResampler();
}

void WmaStreamEncoder::write(const char* pcm, qsizetype bytes)
{
    Codec& c = *m_codec;
    c.started = true;
    // One sample frame is channels × 2 bytes. In stereo, 2 bytes left over plus 4097 new bytes
    // make 4099: 1024 frames are encoded and 3 bytes are kept.
    const qsizetype frameBytes = qsizetype(c.inputChannels) * 2;
    QByteArray joined;
    if (!c.partial.isEmpty()) {
        // fromRawData wraps the caller's bytes without copying; the concatenation owns its own
        // copy.
        joined = c.partial + QByteArray::fromRawData(pcm, bytes);
        c.partial.clear();
        pcm = joined.constData();
        bytes = joined.size();
    }
    const qsizetype whole = bytes / frameBytes * frameBytes;
    if (whole < bytes)
        c.partial = QByteArray(pcm + whole, bytes - whole);
    const auto samples = static_cast<int>(whole / frameBytes);
    if (samples == 0)
        return;
    c.inputSamples += samples;
    c.convert(reinterpret_cast<const std::uint8_t*>(pcm), samples);
    c.encodeFrames(false);
}

void WmaStreamEncoder::finish()
{
    Codec& c = *m_codec;
    // An incomplete sample frame cannot be converted and is dropped.
    c.partial.clear();
    c.convert(nullptr, 0); // what the resampler still holds
    c.encodeFrames(true);
    // The encoder holds back the overlap of its last block; one more frame
    // of silence brings it out.
    av_audio_fifo_reset(c.fifo);
    std::vector<float> silence(c.context->frame_size);
    std::vector<void*> planes(c.context->ch_layout.nb_channels, silence.data());
    av_audio_fifo_write(c.fifo, planes.data(), c.context->frame_size);
    c.encodeFrames(true);
    // The null frame drains the packets the encoder still holds.
    c.send(nullptr);
}

std::vector<WmaPacket> WmaStreamEncoder::takePackets()
{
    // Leaves an empty list for the next call.
    return std::exchange(m_codec->packets, {});
}

const WmWaveFormat& WmaStreamEncoder::waveFormat() const
{
    return m_codec->wave;
}

std::uint16_t WmaStreamEncoder::streamNumber() const
{
    return m_codec->streamNumber;
}

std::int64_t WmaStreamEncoder::inputDuration() const
{
    // The result truncates: 22050 samples at 44100 Hz give 5,000,000. inputRate is never 0,
    // because setInputFormat rejects 0 and the constructor calls it.
    return m_codec->inputSamples * kUnitsPerSecond / m_codec->inputRate;
}

} // namespace kelvo
