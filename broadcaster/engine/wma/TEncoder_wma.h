#pragma once

#include "broadcaster/engine/encoder/EncoderServices.h"
#include "broadcaster/engine/encoder/TEncoder.h"
#include "broadcaster/engine/wma/TConverter_wma9.h"
#include "broadcaster/plugins/BuiltinEncoderRecords.h"

#include <memory>

namespace kelvo {

// The Windows Media Audio encoder: the converter's writer streams and
// archives by itself, so there is no streamer. Adds the automatic start,
// the recovery after writer errors and the "CAPTION" and "data" script
// commands of every song change.
class TEncoder_wma final : public TEncoder
{
public:
    explicit TEncoder_wma(const EncoderServices& services);
    ~TEncoder_wma() override;

    const PluginInfo& GetPluginInfo() override { return *wmaEncoderInfo(); }
    // While a push connection is under way the status says so.
    QString GetStatus() override;
    QString GetStatusText() override;

    // One tick of the one-second timer.
    void TimerTick();

    TConverter_wma9& converter() { return static_cast<TConverter_wma9&>(*m_converter); }

protected:
    void DoStart(const TPCMFormat& format) override;
    void DoStop() override;
    void DoEncode(const std::uint8_t* data, std::int32_t size) override;
    void DoLoad(IConfigDoc& section) override;
    void DoSave(IConfigDoc& section) override;
    void DoSongChange(ISongInfo& song) override;
    void DoWriteScript(const QString& key, const QString& value) override;
    void Cleanup() override;

private:
    bool connecting();
    // Logs why the converter failed, once for each new reason.
    void reportError();

    EncoderTimers& m_timers;
    std::shared_ptr<void> m_timer;

    bool m_captionStream = false;
    bool m_dataStream = false;
    QString m_captionTemplate;
    QString m_dataTemplate;
    TPCMFormat m_startFormat = DefaultPCMFormat;
    QString m_reportedError;
};

} // namespace kelvo
