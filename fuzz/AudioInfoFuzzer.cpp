// Any bytes as an MP3 file: the analysis must end, find its first frame
// inside the region, and give a negative duration only for a header that is
// no frame (its estimate from a forbidden bitrate).
#include "audio_manager/engine/AudioInfo.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    kelvo::AudioInfo info;
    info.loadFromStream(buffer, buffer.size());
    if (info.durationMs() % 1000 != 0 || (info.durationMs() < 0 && info.header().valid()))
        std::abort();
    if (info.firstFrame() >= qint64(size) || info.firstFrame() < -1)
        std::abort();
    const kelvo::MpegFrameHeader& header = info.header();
    if (header.valid() && (header.bitrate() < 0 || header.sampleRate() <= 0))
        std::abort();
    // Every text the tag editor shows.
    (void)header.versionText();
    (void)header.layerText();
    (void)header.channelModeText();
    (void)header.modeExtensionText();
    return 0;
}
