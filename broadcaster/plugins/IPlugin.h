#pragma once

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/model/PluginInfo.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace kelvo {

// One replaceable part of the broadcaster: a library, a package or a kind
// built into the program, known by its cached or read info record.
class IPlugin
{
public:
    virtual ~IPlugin() = default;
    virtual QString GetDescription() const = 0;
    virtual QString GetGUID() const = 0;
    virtual QString GetName() const = 0;
    virtual std::uint8_t GetPriority() const = 0;
    virtual std::uint16_t GetVersion() const = 0;
    // The name of its settings sub-section.
    virtual QString GetKey() const = 0;
    virtual bool GetMustReadInfo() const = 0;
    virtual void SaveInfo(IConfigDoc& section) = 0;
    // Throws kelvo::Error when the library has to be read and cannot be.
    virtual void LoadInfo(IConfigDoc& section) = 0;
    // Throws kelvo::Error when the plug-in cannot be loaded or creates nothing.
    virtual PluginInstancePtr CreateInstance() = 0;
};
using IPluginPtr = std::shared_ptr<IPlugin>;

} // namespace kelvo
