#pragma once

#include "broadcaster/engine/SongInfo.h"
#include "broadcaster/shell/ConfigDoc.h"

#include <functional>
#include <memory>

namespace kelvo {

class THeartBeat;

// The parts the core ties together. Each arrives with its own change;
// until then the core runs without it and says so where a user would meet it.

// The main pipeline's sound capture: 16-bit stereo blocks at 44100 Hz,
// delivered on the main thread.
class ICaptureSide
{
public:
    using DataHandler = std::function<void(const char* data, int bytes)>;
    virtual ~ICaptureSide() = default;
    virtual void Load(IConfigDoc& section) = 0;
    virtual void Save(IConfigDoc& section) = 0;
    virtual void SetDataHandler(DataHandler handler) = 0;
    virtual void SetBlockSize(int bytes) = 0;
    // Throws kelvo::Error when the device cannot be opened.
    virtual void Start() = 0;
    virtual void Stop() = 0;
};

// The encoder plug-ins and the list of encoders they feed.
class IEncoderSide
{
public:
    virtual ~IEncoderSide() = default;
    virtual void Load(IConfigDoc& qorSection) = 0;
    virtual void Save(IConfigDoc& qorSection) = 0;
    virtual void Startup() = 0;
    virtual void PipelineData(const char* data, int bytes) = 0;
    virtual void SongChange(ISongInfo& song) = 0;
    // The input level meter's left and right readings (see TVUMeter).
    virtual void GetLevels(double& left, double& right) = 0;
};

// The statistics relays, the listener graph and the directory client.
class IRelaySide
{
public:
    virtual ~IRelaySide() = default;
    virtual void Load(IConfigDoc& qorSection) = 0;
    virtual void Save(IConfigDoc& qorSection) = 0;
    // Subscribes the relay tick (every 1000 ms).
    virtual void Startup(THeartBeat& heartBeat) = 0;
    virtual void SongChange(ISongInfo& song) = 0;
};

struct SendrixSides
{
    std::unique_ptr<ICaptureSide> capture;
    std::unique_ptr<IEncoderSide> encoders;
    std::unique_ptr<IRelaySide> relays;
};

} // namespace kelvo
