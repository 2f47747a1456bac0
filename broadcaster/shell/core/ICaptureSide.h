#pragma once

#include "broadcaster/model/IConfigDoc.h"

#include <cstdint>
#include <functional>

namespace kelvo {

// The main pipeline's sound capture: 16-bit stereo blocks at 44100 Hz,
// delivered on the main thread.
class ICaptureSide
{
public:
    using DataHandler = std::function<void(const std::uint8_t* data, std::int32_t size)>;
    virtual ~ICaptureSide() = default;
    virtual void Load(IConfigDoc& section) = 0;
    virtual void Save(IConfigDoc& section) = 0;
    virtual void SetDataHandler(DataHandler handler) = 0;
    virtual void SetBlockSize(int bytes) = 0;
    // Throws kelvo::Error when the device cannot be opened.
    virtual void Start() = 0;
    virtual void Stop() = 0;
};

} // namespace kelvo
