#pragma once

#include "broadcaster/engine/encoder/TConverter.h"
#include "broadcaster/engine/mp3/Mp3DriverLibrary.h"
#include "broadcaster/engine/pcm/IBuffer.h"
#include "broadcaster/engine/pcm/IPCMStream.h"
#include "broadcaster/model/KeptNumbers.h"
#include "platform/mp3driver/Mp3DriverApi.h"

#include <vector>

namespace kelvo {

// PCM to MP3 frames through the mp3PRO driver. Input in another sample
// rate, or stereo input for a mono format, is converted first.
class TConverter_mp3_PRO final : public TConverter
{
public:
    explicit TConverter_mp3_PRO(const QString& programFolder);
    ~TConverter_mp3_PRO() override;

    void Load(IConfigDoc& section) override;
    void Save(IConfigDoc& section) override;
    bool Encode(const std::uint8_t* data, std::int32_t size, IChunkPtr& out) override;
    QByteArray Drain() override;

    const TMP3ProConfig& configured() const { return m_configured; }
    const TMP3ProConfig& actual() const { return m_actual; }
    bool resampling() const { return m_resampler != nullptr; }
    // The chunk size of the resampler's buffer, 0 without one.
    std::int32_t resamplerChunkSize() const;
    QString driverPath() const { return m_driver.path(); }

protected:
    void DoOpen() override;
    void DoClose() override;

private:
    void closeHandleAndFail(const QString& text);
    void updateName();
    void feedAndEncode(const std::uint8_t* data, std::int32_t size);
    void encodePiece(const std::uint8_t* data, std::int32_t size);

    Mp3DriverLibrary m_driver;
    TMP3ProDriverAPI m_api{};
    TMP3ProConfig m_configured{44100, 3, 1, 64000, 0};
    std::uint8_t m_quality = 1;
    KeptNumbers m_kept;
    TMP3ProConfig m_actual{};
    Mp3ProHandle m_handle = nullptr;
    TPCMFormat m_target;
    IBufferPtr m_output;
    std::vector<std::uint8_t> m_frame;
    IBufferPtr m_resamplerBuffer;
    IPCMStreamPtr m_resampler;
};

} // namespace kelvo
