/*
 * Checks the codec catalogue against libavcodec itself. Each listed format is opened with a real
 * encoder, set up here apart from the catalogue, and its block align, codec data and byte rate
 * must match what the encoder reports. Other tests pin the order of codecs and formats, check that
 * one encoded packet is exactly one block, and check that formats or codecs the encoder refuses
 * are dropped when the catalogue is built from custom candidates and formats.
 */
#include "platform/winmedia/WmCodecCatalogue.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
}

namespace kelvo {
namespace {

// Owns one encoder context and frees it on scope exit, also after a failed open or an ASSERT that
// returns early.
struct Encoder
{
    AVCodecContext* context = nullptr;
    ~Encoder() { avcodec_free_context(&context); }
};

// Opens the real encoder the way a writer would, independently of the catalogue.
bool openEncoder(Encoder& encoder, const char* name, const WmCodecFormat& format)
{
    const AVCodec* codec = avcodec_find_encoder_by_name(name);
    if (!codec)
        return false;
    encoder.context = avcodec_alloc_context3(codec);
    // Float planar samples, the format's rate, the default layout for its channel count and its
    // bit rate; avcodec_open2 reports success with a non-negative result.
    encoder.context->sample_fmt = AV_SAMPLE_FMT_FLTP;
    encoder.context->sample_rate = static_cast<int>(format.wave.samplesPerSec);
    av_channel_layout_default(&encoder.context->ch_layout, format.wave.channels);
    encoder.context->bit_rate = format.bitrate;
    return avcodec_open2(encoder.context, codec, nullptr) >= 0;
}

TEST(WmCodecCatalogue, ListsWindowsMediaAudio2ThenVersion1)
{
    const auto catalogue = WmCodecCatalogue::shared();
    ASSERT_EQ(catalogue->codecs().size(), 2u);
    EXPECT_EQ(catalogue->codecs()[0].name, QStringLiteral("Windows Media Audio 2"));
    EXPECT_EQ(catalogue->codecs()[0].formatTag, 0x161);
    EXPECT_EQ(catalogue->codecs()[1].name, QStringLiteral("Windows Media Audio 1"));
    EXPECT_EQ(catalogue->codecs()[1].formatTag, 0x160);
    // shared() hands back the same pointer on every call.
    EXPECT_EQ(WmCodecCatalogue::shared(), catalogue); // built once
}

TEST(WmCodecCatalogue, EveryFormatIsWhatTheRealEncoderMakes)
{
    const auto catalogue = WmCodecCatalogue::shared();
    for (const WmCodec& codec : catalogue->codecs()) {
        ASSERT_FALSE(codec.formats.empty()) << codec.name.toStdString();
        for (const WmCodecFormat& format : codec.formats) {
            SCOPED_TRACE(format.description.toStdString());
            Encoder encoder;
            ASSERT_TRUE(openEncoder(encoder, codec.encoderName.toLatin1().constData(), format));
            EXPECT_EQ(format.wave.formatTag, codec.formatTag);
            EXPECT_EQ(format.wave.blockAlign, encoder.context->block_align);
            EXPECT_EQ(format.wave.codecData,
                      QByteArray(reinterpret_cast<const char*>(encoder.context->extradata),
                                 encoder.context->extradata_size));
            // For example, 64000 bit/s must give 8000 bytes a second.
            EXPECT_EQ(format.wave.avgBytesPerSec, format.bitrate / 8);
            EXPECT_EQ(format.wave.bitsPerSample, 16);
            EXPECT_FALSE(format.description.contains(QLatin1String("A/V")));
        }
    }
}

TEST(WmCodecCatalogue, APacketOfTheEncoderIsOneBlockOfTheFormat)
{
    const auto catalogue = WmCodecCatalogue::shared();
    int codec = 0;
    int index = 0;
    ASSERT_TRUE(catalogue->find(0x161, 64000, 44100, 2, codec, index));
    const WmCodecFormat& format = catalogue->codecs()[codec].formats[index];
    EXPECT_EQ(format.description, QStringLiteral("64 kbps, 44 kHz, stereo CBR"));

    Encoder encoder;
    ASSERT_TRUE(openEncoder(encoder, "wmav2", format));
    AVFrame* frame = av_frame_alloc();
    // Each frame holds exactly the encoder's frame_size samples per channel; four are sent, with
    // pts counted in samples.
    frame->nb_samples = encoder.context->frame_size;
    frame->format = AV_SAMPLE_FMT_FLTP;
    av_channel_layout_copy(&frame->ch_layout, &encoder.context->ch_layout);
    ASSERT_GE(av_frame_get_buffer(frame, 0), 0);
    AVPacket* packet = av_packet_alloc();
    int packets = 0;
    for (int n = 0; n < 4; ++n) {
        for (int ch = 0; ch < 2; ++ch) {
            auto* samples = reinterpret_cast<float*>(frame->data[ch]);
            for (int i = 0; i < frame->nb_samples; ++i)
                samples[i] = ((i * 7919 + n * 31 + ch) % 2000) / 1000.0f - 1.0f;
        }
        frame->pts = n * frame->nb_samples;
        ASSERT_GE(avcodec_send_frame(encoder.context, frame), 0);
        // All packets ready after each frame are drained, and each must be one block; the total
        // count is not fixed, only that some came.
        while (avcodec_receive_packet(encoder.context, packet) >= 0) {
            EXPECT_EQ(packet->size, format.wave.blockAlign);
            ++packets;
            av_packet_unref(packet);
        }
    }
    EXPECT_GT(packets, 0);
    av_packet_free(&packet);
    av_frame_free(&frame);
}

TEST(WmCodecCatalogue, FormatsGoFromTheHighestBitrateDownAndIncludeModemRates)
{
    const auto& formats = WmCodecCatalogue::shared()->codecs()[0].formats;
    // Non-strict, so neighbouring formats may share a bitrate.
    for (std::size_t i = 1; i < formats.size(); ++i)
        EXPECT_GE(formats[i - 1].bitrate, formats[i].bitrate);
    EXPECT_EQ(formats.front().description, QStringLiteral("192 kbps, 48 kHz, stereo CBR"));
    EXPECT_EQ(formats.back().description, QStringLiteral("24 kbps, 8 kHz, mono CBR"));
    int codec = 0;
    int index = 0;
    // The lowest modem rate, 24 kbps at 22050 Hz mono, is also a listed format.
    EXPECT_TRUE(WmCodecCatalogue::shared()->find(0x161, 24000, 22050, 1, codec, index));
}

TEST(WmCodecCatalogue, FormatsTheEncoderRefusesAreNotListed)
{
    // The encoder takes at most 48 kHz and at least 24 kbps; a codec with
    // no encoder here is left out altogether.
    const WmCodecCatalogue catalogue(
        {{"wmav2", "Windows Media Audio 2", 0x161}, {"no-such-encoder", "Nothing", 0x999}},
        {{64000, 96000, 2}, {16000, 22050, 1}, {32000, 22050, 1}});
    // Of three formats only 32 kbps at 22050 Hz mono survives: 96 kHz is above the encoder's limit
    // and 16 kbps below it.
    ASSERT_EQ(catalogue.codecs().size(), 1u);
    ASSERT_EQ(catalogue.codecs()[0].formats.size(), 1u);
    EXPECT_EQ(catalogue.codecs()[0].formats[0].description,
              QStringLiteral("32 kbps, 22 kHz, mono CBR"));
}

} // namespace
} // namespace kelvo
