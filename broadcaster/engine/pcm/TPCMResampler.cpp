/*
 * Wraps one libswresample context that converts packed integer PCM between two formats. Open
 * checks both formats and picks passthrough when they match; otherwise it builds the context, with
 * fixed mixing weights for stereo-mono changes. Resample feeds only whole source frames through
 * FrameAligner into convert, which sizes each output chunk from swr_get_out_samples. Flush drains
 * the filter at the end, and Close frees the context and drops waiting bytes; Open calls Close
 * first.
 */
#include "broadcaster/engine/pcm/TPCMResampler.h"

#include "broadcaster/engine/pcm/TBuffer.h"
#include "broadcaster/engine/pcm/TChunk.h"
#include "platform/core/Error.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cstring>

namespace kelvo {

namespace {

// Only interleaved integer formats: 8-bit unsigned, 16- and 32-bit signed; any other depth makes
// the format unusable.
AVSampleFormat sampleFormat(const TPCMFormat& format)
{
    switch (format.BitsPerSample) {
    case 8:
        return AV_SAMPLE_FMT_U8;
    case 16:
        return AV_SAMPLE_FMT_S16;
    case 32:
        return AV_SAMPLE_FMT_S32;
    default:
        return AV_SAMPLE_FMT_NONE;
    }
}

bool usable(const TPCMFormat& format)
{
    return format.SampleRate > 0 && format.Channels > 0 && format.Channels <= 8 &&
           sampleFormat(format) != AV_SAMPLE_FMT_NONE;
}

QString formatText(const TPCMFormat& format)
{
    return QStringLiteral("%1 Hz, %2 bit, %3 channels")
        .arg(format.SampleRate)
        .arg(format.BitsPerSample)
        .arg(format.Channels);
}

} // namespace

TPCMResampler::~TPCMResampler()
{
    Close();
}

void TPCMResampler::Open(const TPCMFormat& source, const TPCMFormat& target)
{
    // Reopening frees any earlier context, so nothing of an old conversion carries over.
    Close();
    if (!usable(source) || !usable(target))
        throw Error(QStringLiteral("Resampler: Unable to convert from %1 to %2")
                        .arg(formatText(source), formatText(target)));
    m_source = source;
    m_target = target;
    m_aligner = FrameAligner(source.frameBytes());
    // Matching formats need no context; Resample then reports false and the caller passes the data
    // on.
    m_passThrough = SamePCMFormat(source, target);
    if (m_passThrough)
        return;

    AVChannelLayout inLayout;
    AVChannelLayout outLayout;
    av_channel_layout_default(&inLayout, source.Channels);
    av_channel_layout_default(&outLayout, target.Channels);
    SwrContext* context = nullptr;
    int result =
        swr_alloc_set_opts2(&context, &outLayout, sampleFormat(target), target.SampleRate,
                            &inLayout, sampleFormat(source), source.SampleRate, 0, nullptr);
    // Stereo to mono is the plain average and mono to stereo the same signal
    // on both sides, so levels stay where the studio set them.
    if (result >= 0 && source.Channels == 2 && target.Channels == 1) {
        // One output row weighting the two input channels, hence stride 2.
        const double matrix[] = {0.5, 0.5};
        result = swr_set_matrix(context, matrix, 2);
    } else if (result >= 0 && source.Channels == 1 && target.Channels == 2) {
        // Two output rows of one weight each, hence stride 1.
        const double matrix[] = {1.0, 1.0};
        result = swr_set_matrix(context, matrix, 1);
    }
    if (result >= 0)
        result = swr_init(context);
    // The layouts only serve to set options, so they are released on both the success and the
    // failure path.
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    // A failed option, matrix or init leaves nothing behind: the context is freed before the
    // throw, and m_context is still null from Close.
    if (result < 0) {
        swr_free(&context);
        throw Error(QStringLiteral("Resampler: Unable to convert from %1 to %2")
                        .arg(formatText(source), formatText(target)));
    }
    m_context = context;
}

void TPCMResampler::Close()
{
    swr_free(&m_context);
    m_passThrough = false;
    m_aligner.clear();
}

bool TPCMResampler::Resample(const void* data, std::int32_t size, IChunkPtr& Chunk)
{
    if (!m_context && !m_passThrough)
        throw Error(QStringLiteral("Resampler not active! Unable to resample PCM data..."));
    Chunk.reset();
    if (m_passThrough)
        return false;

    const FrameAligner::Block block = m_aligner.align(data, size);
    // E.g. 4-byte frames, nothing waiting and a 1023-byte block: 255 frames are converted and 3
    // bytes wait.
    Chunk = convert(block.data, block.size / m_source.frameBytes());
    return true;
}

IChunkPtr TPCMResampler::Flush()
{
    // Passthrough has no filter and so nothing to drain.
    if (!m_context)
        return nullptr;
    // A null input with zero frames makes libswresample return the samples it still buffers.
    IChunkPtr chunk = convert(nullptr, 0);
    return chunk->GetSize() > 0 ? chunk : nullptr;
}

IChunkPtr TPCMResampler::convert(const std::uint8_t* input, std::int32_t frames)
{
    // An upper bound on output for this input plus buffered samples, so one call never runs out of
    // room; a negative bound gives an empty chunk.
    const int room = swr_get_out_samples(m_context, frames);
    auto chunk = std::make_shared<TChunk>(std::max(room, 0) * m_target.frameBytes());
    std::uint8_t* out = chunk->GetData();
    const int produced =
        swr_convert(m_context, &out, std::max(room, 0), input ? &input : nullptr, frames);
    if (produced < 0)
        throw Error(
            QStringLiteral("Resampler: Unable to resample PCM data (error %1)").arg(produced));
    // Capacity stays at the bound; the size reports only the bytes produced.
    chunk->SetSize(produced * m_target.frameBytes());
    return chunk;
}

} // namespace kelvo
