/*
 * Encodes PCM into MP3 or mp3PRO frames through the mp3PRO driver's table. Load reads the
 * configured format and quality, then asks the driver what it would produce so the name is right
 * before opening. DoOpen loads the driver, adds a TPCMStream resampler when the input's rate or
 * channels do not fit, and creates and configures the encoder handle. Encode runs feedAndEncode,
 * which resamples when needed and has encodePiece call the driver until the block is used, writing
 * frames into m_output. Drain flushes the driver and returns everything m_output holds, and
 * DoClose frees the handle and the buffers.
 */
#include "broadcaster/engine/mp3/TConverter_mp3_PRO.h"

#include "broadcaster/engine/mp3/Mp3ProFormats.h"
#include "broadcaster/engine/mp3/Mp3ProUtils.h"
#include "broadcaster/engine/pcm/TBuffer.h"
#include "broadcaster/engine/pcm/TPCMStream.h"
#include "broadcaster/model/IConfigDoc.h"
#include "platform/core/Error.h"

#include <cmath>
#include <cstring>

namespace kelvo {

namespace {

// Size of m_frame, the output area each driver call writes into, and the chunk size given to
// m_output.
constexpr std::int32_t kFrameBytes = 8192;

// For example, 44100 Hz, 2 channels and 16 bits give 176400 bytes per second.
std::int64_t bytesPerSecond(const TPCMFormat& format)
{
    return std::int64_t(format.SampleRate) * format.Channels * format.BitsPerSample / 8;
}

} // namespace

TConverter_mp3_PRO::TConverter_mp3_PRO(const QString& programFolder)
    : m_driver(programFolder, QStringLiteral("mp3prodriver.drv"))
{
}

TConverter_mp3_PRO::~TConverter_mp3_PRO()
{
    Close();
}

std::int32_t TConverter_mp3_PRO::resamplerChunkSize() const
{
    return m_resamplerBuffer ? m_resamplerBuffer->GetChunkSize() : 0;
}

void TConverter_mp3_PRO::closeHandleAndFail(const QString& text)
{
    // Forgotten at once: the close after a failed open must not free it again.
    m_api.mp3PROencClose(m_handle);
    m_handle = nullptr;
    fail(text);
}

void TConverter_mp3_PRO::updateName()
{
    // 44100 shows as "44kHz" because 44.1 is printed with no decimals. A rate of 0 shows as
    // "Dynamic kHz".
    const QString rate =
        m_actual.SampleRate == 0
            ? QStringLiteral("Dynamic kHz")
            : QString::number(m_actual.SampleRate / 1000.0, 'f', 0) + QStringLiteral("kHz");
    // For example, "mp3PRO: 64kb/s (CBR), 44kHz, Stereo".
    m_name = QStringLiteral("%1: %2kb/s (CBR), %3, %4")
                 .arg(MP3ProModeName(m_actual.MP3PROMode),
                      QString::number(m_actual.BitRate / 1000.0, 'f', 0), rate,
                      MP3ProChannelModeName(m_actual.ChannelMode));
    // Integer division, so 64000 becomes 64.
    m_bitrate = std::int32_t(m_actual.BitRate / 1000);
}

void TConverter_mp3_PRO::Load(IConfigDoc& section)
{
    // The open state is noted before closing, so the converter reopens with the same input format
    // after the reload.
    const bool wasOpen = m_open;
    Close();
    LoadMP3ProConfig(section, m_configured, m_kept);
    // Fast, Medium or High Quality: the driver refuses any other.
    m_quality = std::uint8_t(m_kept.read(section, QStringLiteral("Quality"), m_quality, 0, 2));
    // The name says what the driver will make of it, before it runs too.
    m_actual = m_configured;
    // If the driver does not load, m_actual stays equal to the configured format.
    if (const void* table = m_driver.load()) {
        std::memcpy(&m_api, table, sizeof m_api);
        m_actual = ProducedMP3ProFormat(m_api, m_configured);
    }
    updateName();
    if (wasOpen)
        Open(m_inputFormat);
}

void TConverter_mp3_PRO::Save(IConfigDoc& section)
{
    SaveMP3ProConfig(section, m_configured, m_kept);
    m_kept.write(section, QStringLiteral("Quality"), m_quality);
}

void TConverter_mp3_PRO::DoOpen()
{
    const void* table = m_driver.load();
    if (!table)
        fail(QStringLiteral("Unable to load MP3 Pro API driver %1. Please make sure you have MP3 "
                            "PRO installed")
                 .arg(m_driver.path()));
    std::memcpy(&m_api, table, sizeof m_api);
    m_output = std::make_shared<TBuffer>(5, kFrameBytes);
    m_frame.assign(kFrameBytes, 0);
    m_target = m_inputFormat;
    const int mode = m_configured.ChannelMode;
    // Resampling is needed only for another sample rate, or for a mono format with multi-channel
    // input. For example, 48000 Hz input with a 44100 Hz format is converted to 44100 Hz, 16 bits.
    if (std::uint32_t(m_inputFormat.SampleRate) != m_configured.SampleRate ||
        (mode == 1 && m_inputFormat.Channels > 1)) {
        // Mono gives 1 channel and modes 2 to 4 give 2. Any other mode keeps the input's channel
        // count.
        const int channels = mode == 1 ? 1 : (mode >= 2 && mode <= 4 ? 2 : m_inputFormat.Channels);
        m_target = TPCMFormat{std::int32_t(m_configured.SampleRate), 16, channels};
        m_resamplerBuffer = std::make_shared<TBuffer>(4, 1024);
        m_resampler = std::make_shared<TPCMStream>(m_resamplerBuffer);
        m_resampler->Open(m_target);
    }
    // The handle is made for m_target, which is the input's own format when there is no resampler.
    m_handle = m_api.mp3PROencCreate(std::uint32_t(m_target.SampleRate),
                                     std::uint32_t(m_target.Channels), 0);
    if (!m_handle)
        fail(QStringLiteral("Unable to create MP3 Encoder handle"));
    char version[kMp3ProVersionBytes] = {};
    // Only the call's success is checked, and the version text is not used.
    if (m_api.mp3PROencGetVersion(m_handle, version) == 0)
        closeHandleAndFail(QStringLiteral("Unable to get library version information"));
    m_actual = m_configured;
    // m_actual starts as the configured format and is then read back from the driver, so the name
    // and bit rate show what the encoder really uses.
    if (m_api.mp3PROencSetOutputFormat(m_handle, &m_actual) == 0)
        closeHandleAndFail(QStringLiteral("Unable to set CBR output format"));
    m_api.mp3PROencGetOutputFormat(m_handle, &m_actual);
    Mp3ProConfiguration* configuration = m_api.mp3PROencGetConfiguration(m_handle);
    if (!configuration)
        closeHandleAndFail(QStringLiteral("mp3PROencSetConfiguration failed!"));
    // The structure the driver returned is changed in place and handed back to it.
    configuration->enabled = 1;
    configuration->quality = m_quality;
    if (m_api.mp3PROencSetConfiguration(m_handle, configuration) == 0)
        closeHandleAndFail(QStringLiteral("mp3PROencSetConfiguration failed!"));
    updateName();
}

void TConverter_mp3_PRO::DoClose()
{
    // The handle is freed only when one is held. Clearing it afterwards stops a second close from
    // freeing it again.
    if (m_handle)
        m_api.mp3PROencClose(m_handle);
    m_handle = nullptr;
    if (m_resampler)
        m_resampler->Close();
    m_resampler.reset();
    m_resamplerBuffer.reset();
    m_frame.clear();
    m_output.reset();
}

bool TConverter_mp3_PRO::Encode(const std::uint8_t* data, std::int32_t size, IChunkPtr& out)
{
    return encodeBuffered(
        m_output, [&] { feedAndEncode(data, size); }, out);
}

QByteArray TConverter_mp3_PRO::Drain()
{
    // Nothing is flushed before opening, or after the handle was dropped.
    if (!m_open || !m_handle)
        return {};
    // The flush entry can be null in the table; then only what is already buffered is returned.
    if (m_api.mp3PROencFlush) {
        const std::int32_t produced =
            m_api.mp3PROencFlush(m_handle, m_frame.data(), std::uint32_t(m_frame.size()));
        if (produced > 0)
            m_output->Write(m_frame.data(), produced);
    }
    return takeAll(*m_output);
}

void TConverter_mp3_PRO::feedAndEncode(const std::uint8_t* data, std::int32_t size)
{
    if (!m_resampler) {
        encodePiece(data, size);
        return;
    }
    // The converted block fits one chunk of the resampler's buffer.
    const auto expected = std::int32_t(std::llround(
        double(size) * double(bytesPerSecond(m_target)) / double(bytesPerSecond(m_inputFormat))));
    // The chunk size only ever grows.
    if (expected > m_resamplerBuffer->GetChunkSize())
        m_resamplerBuffer->SetChunkSize(expected);
    m_resampler->Write(data, size, m_inputFormat);
    // Every chunk the resampler has completed is encoded before returning.
    while (IChunkPtr chunk = m_resamplerBuffer->GetChunk())
        encodePiece(chunk->GetData(), chunk->GetSize());
}

void TConverter_mp3_PRO::encodePiece(const std::uint8_t* data, std::int32_t size)
{
    std::int32_t position = 0;
    std::int32_t produced = 0;
    do {
        std::uint32_t consumed = 0;
        // Each call receives the bytes not yet consumed, read as 16-bit samples. consumed reports
        // how far the position moves.
        produced = m_api.mp3PROencEncodeFrame(
            m_handle, reinterpret_cast<const std::int16_t*>(data + position),
            std::uint32_t(size - position), &consumed, m_frame.data(),
            std::uint32_t(m_frame.size()), 0, 0);
        // A call that neither produces nor consumes anything on non-empty input makes no progress,
        // so the loop stops with an error.
        if (produced == 0 && size != 0 && consumed == 0)
            throw Error(QStringLiteral("mp3PROencEncodeFrame failed!"));
        if (produced > 0)
            m_output->Write(m_frame.data(), produced);
        position += std::int32_t(consumed);
    } while (position < size && produced >= 0);
}

} // namespace kelvo
