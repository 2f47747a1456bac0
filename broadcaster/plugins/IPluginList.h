#pragma once

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/plugins/IPlugin.h"

#include <QString>
#include <memory>

namespace kelvo {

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

} // namespace kelvo
