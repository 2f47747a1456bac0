#pragma once

#include "platform/core/Error.h"

namespace kelvo {

// The settings file could not be parsed; the caller decides what to do
// with the file.
class ConfigDocUnreadable : public Error
{
public:
    using Error::Error;
};

} // namespace kelvo
