#pragma once

#include "broadcaster/shell/core/ICaptureSide.h"
#include "broadcaster/shell/core/IEncoderSide.h"
#include "broadcaster/shell/core/IRelaySide.h"

#include <memory>

namespace kelvo {

// The parts the core ties together. Each arrives with its own change;
// until then the core runs without it and says so where a user would meet it.
struct SendrixSides
{
    std::unique_ptr<ICaptureSide> capture;
    std::unique_ptr<IEncoderSide> encoders;
    std::unique_ptr<IRelaySide> relays;
};

} // namespace kelvo
