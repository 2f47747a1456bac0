#pragma once

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/model/ISongInfo.h"

#include <cstdint>

namespace kelvo {

class TEncoderList;

// The encoder plug-ins and the list of encoders they feed.
class IEncoderSide
{
public:
    virtual ~IEncoderSide() = default;
    virtual void Load(IConfigDoc& qorSection) = 0;
    virtual void Save(IConfigDoc& qorSection) = 0;
    virtual void Startup() = 0;
    virtual void PipelineData(const std::uint8_t* data, std::int32_t size) = 0;
    virtual void SongChange(ISongInfo& song) = 0;
    // The input level meter's left and right readings (see TVUMeter).
    virtual void GetLevels(double& left, double& right) = 0;
    // The script command, for every running encoder.
    virtual void WriteScript(const QString& key, const QString& value) = 0;
    // The encoder list's own recording; throws kelvo::Error when it cannot start.
    virtual bool GetRecording() const = 0;
    virtual void SetRecording(bool on) = 0;
    // The encoder list itself, for the encoders window; none without one.
    virtual TEncoderList* EncoderList() { return nullptr; }
};

} // namespace kelvo
