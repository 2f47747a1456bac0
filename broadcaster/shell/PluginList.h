#pragma once

#include "broadcaster/shell/ConfigDoc.h"
#include "broadcaster/shell/PluginInfo.h"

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

// An ordered list of plug-ins: the found files first, then the built-ins.
class IPluginList
{
public:
    virtual ~IPluginList() = default;
    virtual int Count() const = 0;
    // Throws kelvo::Error for an index out of range.
    virtual IPluginPtr GetItem(int index) const = 0;
    virtual void Add(IPluginPtr plugin) = 0;
    virtual void Remove(const IPluginPtr& plugin) = 0;
    // Exact, case-sensitive; null when none.
    virtual IPluginPtr FindByGUID(const QString& guid) const = 0;
    // Lists the libraries and packages of the folder; loads none of them.
    virtual void Scan() = 0;
    virtual void Clear() = 0;
    virtual void LoadSettings(IConfigDoc& section) = 0;
    virtual void SaveSettings(IConfigDoc& section) = 0;
};
using IPluginListPtr = std::shared_ptr<IPluginList>;

// Offered by a plug-in instance that keeps settings of its own.
class IConfigurable
{
public:
    virtual ~IConfigurable() = default;
    virtual void LoadConfig(IConfigDoc& section) = 0;
    virtual void SaveConfig(IConfigDoc& section) = 0;
};

} // namespace kelvo
