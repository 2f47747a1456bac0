#pragma once

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/model/ISongInfo.h"
#include "broadcaster/model/PluginInfo.h"
#include "broadcaster/model/TPCMFormat.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

namespace kelvo {

// Where encoders and the encoder list report: the text, who reports
// ("Encoder2", "Encoders") and the level (0 failure, 1 warning, 2 notice).
using EncoderLogger = std::function<void(const QString& text, const QString& source, int level)>;

// One encoder as the rest of the program sees it: a plug-in instance that
// takes PCM, encodes it and streams it. Every operation takes the encoder's
// re-entrant lock for its duration.
class IEncoder : public PluginInstance
{
public:
    virtual bool IsActive() = 0;
    // Refreshes the status, then returns its caption.
    virtual QString GetStatus() = 0;
    // The status text as last computed.
    virtual QString GetStatusText() = 0;
    virtual QString GetFormat() = 0;
    virtual EncoderLogger GetLogger() = 0;
    virtual void SetLogger(EncoderLogger logger) = 0;
    // 1-based place in the list, 0 outside one.
    virtual void SetIndex(int index) = 0;
    virtual const PluginInfo& GetPluginInfo() = 0;
    virtual void Load(IConfigDoc& section) = 0;
    virtual void Save(IConfigDoc& section) = 0;
    virtual void Log(const QString& text, int level) = 0;
    virtual void SongChange(ISongInfo& song) = 0;
    virtual void WriteScript(const QString& key, const QString& value) = 0;
    // Never throws: failures are logged.
    virtual void Encode(const std::uint8_t* data, std::int32_t size) = 0;
    // Throws when the encoder cannot start; it stays inactive then.
    virtual void Start(const TPCMFormat& format) = 0;
    virtual void Stop() = 0;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
};
using IEncoderPtr = std::shared_ptr<IEncoder>;

} // namespace kelvo
