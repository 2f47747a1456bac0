#pragma once

#include "broadcaster/model/IConfigDoc.h"
#include "broadcaster/model/ISongInfo.h"

namespace kelvo {

class IPluginList;
class THeartBeat;
class TRelayList;

// The statistics relays, the listener graph and the directory client.
class IRelaySide
{
public:
    virtual ~IRelaySide() = default;
    virtual void Load(IConfigDoc& qorSection) = 0;
    virtual void Save(IConfigDoc& qorSection) = 0;
    // Subscribes the relay tick (every 1000 ms).
    virtual void Startup(THeartBeat& heartBeat) = 0;
    // The directory client announces the song at once.
    virtual void SongChange(const SongInfoPtr& song) = 0;
    virtual TRelayList& Relays() = 0;
    // The relay kinds new relays are made of.
    virtual IPluginList& RelayKinds() = 0;
};

} // namespace kelvo
