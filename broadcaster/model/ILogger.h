#pragma once

#include "broadcaster/model/IConfigDoc.h"

#include <QString>

namespace kelvo {

// The broadcaster's log file writer. Logging never fails towards its caller.
class ILogger
{
public:
    virtual ~ILogger() = default;
    virtual void Load(IConfigDoc& section) = 0;
    virtual void Save(IConfigDoc& section) = 0;
    virtual void Log(const QString& text) = 0;
};

} // namespace kelvo
