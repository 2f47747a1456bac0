/*
 * Builds the list of built-in relay plug-ins. Each entry pairs a relay kind's info record with a
 * maker that constructs that relay type from the shared services. The makers hold a reference to
 * the services and never a copy, so the services must outlive the returned list as well as every
 * relay it makes. The entries keep the order written here.
 */
#include "broadcaster/shell/core/BuiltinRelayPlugins.h"

#include "broadcaster/streaming/relays/RelayPluginRecords.h"
#include "broadcaster/streaming/relays/TRelay_Abacast.h"
#include "broadcaster/streaming/relays/TRelay_Icecast.h"
#include "broadcaster/streaming/relays/TRelay_Icecast2.h"
#include "broadcaster/streaming/relays/TRelay_Live365.h"
#include "broadcaster/streaming/relays/TRelay_OSV.h"
#include "broadcaster/streaming/relays/TRelay_P2PStreamer.h"
#include "broadcaster/streaming/relays/TRelay_Shoutcast.h"
#include "broadcaster/streaming/relays/TRelay_Shoutcast_old.h"
#include "broadcaster/streaming/relays/TRelay_Steamcast.h"

namespace kelvo {
namespace {

template <typename Relay> TBasePlugin::Maker makerOf(const RelayServices& services)
{
    // Each call makes a new relay, so one maker serves any number of relays of its kind.
    return [&services] { return std::make_shared<Relay>(services); };
}

} // namespace

std::vector<BuiltinPlugin> builtinRelayPlugins(const RelayServices& services)
{
    return {{&live365RelayInfo, makerOf<TRelay_Live365>(services)},
            {&osvRelayInfo, makerOf<TRelay_OSV>(services)},
            {&shoutcastRelayInfo, makerOf<TRelay_Shoutcast>(services)},
            {&shoutcastOldRelayInfo, makerOf<TRelay_Shoutcast_old>(services)},
            {&icecastRelayInfo, makerOf<TRelay_Icecast>(services)},
            {&icecast2RelayInfo, makerOf<TRelay_Icecast2>(services)},
            {&steamcastRelayInfo, makerOf<TRelay_Steamcast>(services)},
            {&abacastRelayInfo, makerOf<TRelay_Abacast>(services)},
            {&p2pStreamerRelayInfo, makerOf<TRelay_P2PStreamer>(services)}};
}

} // namespace kelvo
