/*
 * Encodes PCM into MP3 through the plain MP3 driver. DoOpen loads the driver, opens and
 * initialises an encoder that reports its samples per call, and reads back the rate, channels and
 * largest frame it uses. Input goes into m_input, through a TPCMStream resampler when the
 * configured rate or channels differ from the input's. feedAndEncode cuts whole blocks of
 * m_samplesPerCall 16-bit values, and encodeBlock converts each block to floats and writes the
 * driver's output to m_output. Drain encodes the remaining short block and then flushes the
 * driver.
 */
#include "broadcaster/engine/mp3/TConverter_mp3_plain.h"

#include "broadcaster/engine/pcm/TBuffer.h"
#include "broadcaster/engine/pcm/TPCMStream.h"
#include "broadcaster/model/IConfigDoc.h"
#include "platform/core/Error.h"

#include <algorithm>
#include <cstring>

namespace kelvo {

namespace {
// The smallest size m_encoded is given, even when the driver reports a smaller maximum frame.
constexpr std::int32_t kLeastOutput = 2048;
}

TConverter_mp3_plain::TConverter_mp3_plain(const QString& programFolder)
    : m_driver(programFolder, QStringLiteral("Mp3driver.drv"))
{
}

TConverter_mp3_plain::~TConverter_mp3_plain()
{
    Close();
}

void TConverter_mp3_plain::setConfigured(const TMP3Format& format)
{
    for (const char* key : {"SampleRate", "Channels", "BitRate"})
        m_kept.changed(QLatin1String(key));
    m_configured = format;
    // m_actual matches the configured format until the next open reads back the driver's values.
    m_actual = format;
    updateName();
}

void TConverter_mp3_plain::updateName()
{
    m_name = QStringLiteral("MP3: ") + MP3FormatToText(m_actual) + QStringLiteral(" (Normal)");
}

void TConverter_mp3_plain::Load(IConfigDoc& section)
{
    const bool wasOpen = m_open;
    Close();
    LoadMP3Format(section, m_configured, m_kept);
    // Quality is read without a range.
    m_quality = m_kept.read(section, QStringLiteral("Quality"), m_quality);
    m_actual = m_configured;
    updateName();
    if (wasOpen)
        Open(m_inputFormat);
}

void TConverter_mp3_plain::Save(IConfigDoc& section)
{
    SaveMP3Format(section, m_configured, m_kept);
    m_kept.write(section, QStringLiteral("Quality"), m_quality);
}

void TConverter_mp3_plain::DoOpen()
{
    const void* table = m_driver.load();
    if (!table)
        fail(QStringLiteral("Unable to load MP3 API driver %1. Please make sure you have MP3 "
                            "drivers installed")
                 .arg(m_driver.path()));
    std::memcpy(&m_api, table, sizeof m_api);
    m_actual = m_configured;
    // The driver fills m_handle, and any code other than 0 means failure.
    int code = m_api.MP3DrvOpen(&m_handle, m_actual.SampleRate, m_actual.BitRate, m_actual.Channels,
                                m_quality);
    if (code != 0) {
        // The handle is cleared so the close that follows a failed open does not pass it back to
        // the driver.
        m_handle = nullptr;
        fail(QStringLiteral("Unable to open encoder (%1)").arg(MP3ErrorText(code)));
    }
    m_samplesPerCall = 0;
    code = m_api.MP3DrvInit(m_handle, &m_samplesPerCall);
    if (code != 0) {
        // The open succeeded but init failed, so the handle is closed here before failing.
        m_api.MP3DrvClose(m_handle);
        m_handle = nullptr;
        fail(QStringLiteral("Unable to init encoder (%1)").arg(MP3ErrorText(code)));
    }
    Mp3DrvInfo info{};
    m_api.MP3DrvGetInfo(&info, m_handle);
    m_actual.SampleRate = info.sampleRate;
    // Only the low byte of the channel count is kept.
    m_actual.Channels = std::uint8_t(info.channels & 0xFF);
    m_frameBytesMax = info.maxOutputBytes;
    m_input = std::make_shared<TBuffer>(4, 4608);
    m_output = std::make_shared<TBuffer>(5, 2048);
    // The configured format, not the one the driver reported, is compared with the input.
    if (m_configured.SampleRate != m_inputFormat.SampleRate ||
        m_configured.Channels != m_inputFormat.Channels) {
        // The resampler writes into m_input, so both paths end in the same buffer.
        m_resampler = std::make_shared<TPCMStream>(m_input);
        m_resampler->Open(TPCMFormat{m_configured.SampleRate, 16, m_configured.Channels});
    }
    updateName();
    m_bitrate = m_actual.BitRate / 1000;
}

void TConverter_mp3_plain::DoClose()
{
    if (m_handle) {
        const int code = m_api.MP3DrvClose(m_handle);
        if (code != 0)
            fail(QStringLiteral("Unable to close encoder (%1)").arg(MP3ErrorText(code)));
    }
    m_handle = nullptr;
    m_input.reset();
    m_resampler.reset();
    m_output.reset();
    m_encoded.clear();
    m_pcm.clear();
    m_floats.clear();
}

bool TConverter_mp3_plain::Encode(const std::uint8_t* data, std::int32_t size, IChunkPtr& out)
{
    return encodeBuffered(
        m_output, [&] { feedAndEncode(data, size); }, out);
}

QByteArray TConverter_mp3_plain::Drain()
{
    if (!m_open || !m_handle)
        return {};
    try {
        // The PCM short of a whole driver block, then what the driver holds.
        m_input->Flush();
        // Rounded down to a multiple of 4 bytes. For example, 1027 bytes give 1024.
        const std::int32_t rest = m_input->GetDataSize() / 4 * 4;
        if (rest > 0 && m_samplesPerCall > 0) {
            // m_samplesPerCall is shrunk for this one block so encodeBlock converts only the
            // remaining values, then restored. For example, 1024 bytes give 512 values.
            const std::int32_t whole = m_samplesPerCall;
            m_samplesPerCall = rest / 2;
            encodeBlock(rest);
            m_samplesPerCall = whole;
        }
        if (m_api.MP3DrvFlush) {
            // m_encoded gets at least 8192 bytes for the flush.
            const auto capacity = std::max<std::size_t>(m_encoded.size(), 8192);
            m_encoded.resize(capacity);
            std::int32_t written = 0;
            const int code =
                m_api.MP3DrvFlush(m_handle, std::int32_t(capacity), m_encoded.data(), &written);
            if (code != 0)
                fail(QStringLiteral("Unable to encode frame (%1)").arg(MP3ErrorText(code)));
            if (written > 0)
                m_output->Write(m_encoded.data(), written);
        }
    } catch (const std::exception&) {
        // What was encoded before the failure still goes out.
    }
    return takeAll(*m_output);
}

void TConverter_mp3_plain::feedAndEncode(const std::uint8_t* data, std::int32_t size)
{
    // An empty call writes nothing but still encodes any whole blocks already buffered.
    if (size > 0) {
        if (m_resampler)
            m_resampler->Write(data, size, m_inputFormat);
        else
            m_input->Write(data, size);
        m_input->Flush();
    }
    // A block is m_samplesPerCall values of 2 bytes each. For example, 2304 values need 4608
    // bytes.
    while (m_samplesPerCall > 0 && m_input->GetDataSize() >= m_samplesPerCall * 2)
        encodeBlock(m_samplesPerCall * 2);
}

void TConverter_mp3_plain::encodeBlock(std::int32_t bytes)
{
    // For example, a reported maximum of 1441 bytes still gives an m_encoded of 2048 bytes.
    const auto outputSize = std::size_t(std::max(kLeastOutput, m_frameBytesMax));
    if (m_encoded.size() < outputSize)
        m_encoded.resize(outputSize);
    // m_pcm and m_floats only grow, and are reused from block to block.
    if (m_pcm.size() * 2 < std::size_t(bytes))
        m_pcm.resize(std::size_t(bytes) / 2);
    if (m_input->Read(m_pcm.data(), bytes) != bytes)
        throw Error(QStringLiteral("Unexpected short read on buffer"));
    const auto values = std::size_t(m_samplesPerCall);
    if (m_floats.size() < values)
        m_floats.resize(values);
    // 16-bit values become floats from -1 to just under 1. For example, -32768 gives -1.0 and
    // 16384 gives 0.5.
    for (std::size_t i = 0; i < values; ++i)
        m_floats[i] = float(m_pcm[i]) / 32768.0f;
    std::int32_t count = m_samplesPerCall;
    std::int32_t written = 0;
    // count goes in as the number of values given and comes back as those left over.
    // m_samplesPerCall is passed by address, so the driver can change the next block's size.
    const int code = m_api.MP3DrvEncode(m_handle, m_floats.data(), &count, &m_samplesPerCall,
                                        std::int32_t(m_encoded.size()), m_encoded.data(), &written);
    if (code != 0)
        fail(QStringLiteral("Unable to encode frame (%1)").arg(MP3ErrorText(code)));
    // Samples left over after the call are treated as an error.
    if (count != 0)
        fail(QStringLiteral("Unexpected state: MP3 encoder failed to use all samples"));
    if (written > 0)
        m_output->Write(m_encoded.data(), written);
}

} // namespace kelvo
