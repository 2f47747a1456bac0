#pragma once

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/model/PluginInfo.h"
#include "broadcaster/model/PluginInstance.h"

#include <QString>
#include <cstdint>
#include <memory>

namespace kelvo {

class GraphLine;

// One server or service account whose listener statistics are polled.
// Main thread only.
class IRelay : public PluginInstance
{
public:
    virtual QString GetDetails() const = 0;
    virtual int GetRelayID() const = 0;
    virtual void SetRelayID(int id) = 0;
    virtual QString GetAlias() const = 0;
    virtual QString GetHost() const = 0;
    virtual QString GetPort() const = 0;
    virtual bool IsActive() const = 0;
    virtual int GetBitrate() const = 0;
    virtual std::uint32_t GetColor() const = 0;
    virtual QString GetFormat() const = 0;
    virtual QString GetServer() const = 0;
    virtual bool GetShowOnGraph() const = 0;
    virtual QString GetStatus() const = 0;
    virtual QString GetURL() const = 0;
    // The current listeners while active, else 0.
    virtual int GetViewers() const = 0;
    virtual int GetViewersHigh() const = 0;
    // 0 or less: no limit.
    virtual int GetViewersMax() const = 0;
    virtual bool IsPrivate() const = 0;
    virtual void SetColor(std::uint32_t color) = 0;
    virtual void SetShowOnGraph(bool show) = 0;
    virtual GraphLine& GetGraphLine() = 0;
    virtual const PluginInfo* GetPluginInfo() const = 0;
    // Starts the statistics request; its answer arrives on the main thread.
    virtual void Update() = 0;
    virtual void Load(IConfigDoc& section) = 0;
    virtual void Save(IConfigDoc& section) = 0;
    // The identity of the live object (positive, 32 bits).
    virtual std::uint32_t GetInstanceID() const = 0;
};
using IRelayPtr = std::shared_ptr<IRelay>;

} // namespace kelvo
