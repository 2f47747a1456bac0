#pragma once

#include "broadcaster/engine/encoder/TConverter.h"
#include "broadcaster/engine/mp3/MP3PlainUtils.h"
#include "broadcaster/engine/mp3/Mp3DriverLibrary.h"
#include "broadcaster/engine/pcm/IBuffer.h"
#include "broadcaster/engine/pcm/IPCMStream.h"
#include "platform/mp3driver/Mp3DriverApi.h"

#include <vector>

namespace kelvo {

// PCM to MP3 through the plain MP3 driver, one driver block per call, as
// many blocks as the buffered input allows. Input in another rate or
// channel count than the configured format is resampled first.
class TConverter_mp3_plain final : public TConverter
{
public:
    explicit TConverter_mp3_plain(const QString& programFolder);
    ~TConverter_mp3_plain() override;

    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;
    bool Encode(const std::uint8_t* data, std::int32_t size, IChunkPtr& out) override;
    QByteArray Drain() override;

    const TMP3Format& configured() const { return m_configured; }
    void setConfigured(const TMP3Format& format);
    std::uint8_t quality() const { return m_quality; }
    const TMP3Format& actual() const { return m_actual; }
    bool resampling() const { return m_resampler != nullptr; }
    QString driverPath() const { return m_driver.path(); }

protected:
    void DoOpen() override;
    void DoClose() override;

private:
    void updateName();
    void feedAndEncode(const std::uint8_t* data, std::int32_t size);
    void encodeBlock(std::int32_t bytes);

    Mp3DriverLibrary m_driver;
    TMP3DriverAPI m_api{};
    TMP3Format m_configured{64000, 44100, 2};
    std::uint8_t m_quality = 1;
    KeptNumbers m_kept;
    TMP3Format m_actual;
    Mp3DrvHandle m_handle = nullptr;
    std::int32_t m_samplesPerCall = 0;
    std::int32_t m_frameBytesMax = 0;
    IBufferPtr m_input;
    IBufferPtr m_output;
    IPCMStreamPtr m_resampler;
    std::vector<std::uint8_t> m_encoded;
    std::vector<std::int16_t> m_pcm;
    std::vector<float> m_floats;
};

} // namespace kelvo
