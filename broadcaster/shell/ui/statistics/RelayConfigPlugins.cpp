/*
 * Builds the configuration plug-ins for the relay kinds that come with the program. Each entry
 * pairs a function returning a static PluginInfo record with a maker that creates a
 * TCustomRelayConfig, whose CreateFrame builds the settings frame of that relay kind. Each record
 * carries its own page name but borrows its relay kind's description and GUID, so a relay's page
 * can be found by the relay's GUID. The makers and the configs they make hold the services by
 * reference, and the records are built once, on first call, as function-local statics.
 */
#include "broadcaster/shell/ui/statistics/RelayConfigPlugins.h"

#include "broadcaster/shell/ui/pluginhost/TPluginConfig.h"
#include "broadcaster/shell/ui/statistics/TfrmRelay_Abacast.h"
#include "broadcaster/shell/ui/statistics/TfrmRelay_Icecast.h"
#include "broadcaster/shell/ui/statistics/TfrmRelay_Icecast2.h"
#include "broadcaster/shell/ui/statistics/TfrmRelay_Live365.h"
#include "broadcaster/shell/ui/statistics/TfrmRelay_OSV.h"
#include "broadcaster/shell/ui/statistics/TfrmRelay_P2PStreamer.h"
#include "broadcaster/shell/ui/statistics/TfrmRelay_Shoutcast.h"
#include "broadcaster/shell/ui/statistics/TfrmRelay_Shoutcast_old.h"
#include "broadcaster/shell/ui/statistics/TfrmRelay_Steamcast.h"
#include "broadcaster/streaming/relays/RelayPluginRecords.h"
#include "platform/core/Error.h"

#include <memory>

namespace kelvo {
namespace {

// The configuration of one relay kind: its page in the host dialog.
template <typename Frame> class TCustomRelayConfig final : public TPluginConfig
{
public:
    // Keeps only a reference to the services, so every frame this config makes gets the same
    // object.
    explicit TCustomRelayConfig(const RelayServices& services) : m_services(services) {}

protected:
    // Builds a new frame of this page's relay kind on each call and hands it the services.
    std::unique_ptr<TfrmPluginConfig> CreateFrame() override
    {
        return std::make_unique<Frame>(m_services);
    }

private:
    const RelayServices& m_services;
};

// The creation entry of every page record always throws, so a page can be made only through the
// maker paired with its record below.
void refuse(PluginInstancePtr*, std::intptr_t)
{
    throw Error(QStringLiteral("Relay configuration: created by the program only"));
}

// A page's record: its own name, its relay kind's description and GUID.
PluginInfo recordOf(const char* name, const PluginInfo* relay)
{
    // The relay record must not be null: it is read here for its description and GUID.
    return {name, relay->Description, 0x100, relay->GUID, &refuse};
}

const PluginInfo* live365Page()
{
    // Built on the first call and then kept, so each call returns the same address.
    static const PluginInfo info = recordOf("Live365 statistic relay", live365RelayInfo());
    return &info;
}

const PluginInfo* shoutcastPage()
{
    static const PluginInfo info = recordOf("Shoutcast statistic relay", shoutcastRelayInfo());
    return &info;
}

const PluginInfo* shoutcastOldPage()
{
    static const PluginInfo info =
        recordOf("OLD Shoutcast statistic relay (Obsolete)", shoutcastOldRelayInfo());
    return &info;
}

const PluginInfo* icecastPage()
{
    static const PluginInfo info =
        recordOf("OLD Icecast v1 statistic relay  (Obsolete)", icecastRelayInfo());
    return &info;
}

const PluginInfo* icecast2Page()
{
    static const PluginInfo info = recordOf("Icecast2 statistic relay", icecast2RelayInfo());
    return &info;
}

const PluginInfo* osvPage()
{
    static const PluginInfo info =
        recordOf("Ostrel Manager (Windows Media) statistic relay", osvRelayInfo());
    return &info;
}

const PluginInfo* steamcastPage()
{
    static const PluginInfo info = recordOf("Steamcast statistic relay", steamcastRelayInfo());
    return &info;
}

const PluginInfo* abacastPage()
{
    static const PluginInfo info = recordOf("Abacast statistic relay", abacastRelayInfo());
    return &info;
}

const PluginInfo* p2pStreamerPage()
{
    static const PluginInfo info = recordOf("P2P Streamer radio relay", p2pStreamerRelayInfo());
    return &info;
}

template <typename Frame> TBasePlugin::Maker makerOf(const RelayServices& services)
{
    // Captures the services by reference, so this maker and every config it makes are valid only
    // while the services passed in still live.
    return [&services] { return std::make_shared<TCustomRelayConfig<Frame>>(services); };
}

} // namespace

std::vector<BuiltinPlugin> builtinRelayConfigPlugins(const RelayServices& services)
{
    // The pages are returned in this order. Each record function is passed by address, so its
    // record is built only when it is first asked for.
    return {{&live365Page, makerOf<TfrmRelay_Live365>(services)},
            {&shoutcastPage, makerOf<TfrmRelay_Shoutcast>(services)},
            {&shoutcastOldPage, makerOf<TfrmRelay_Shoutcast_old>(services)},
            {&icecastPage, makerOf<TfrmRelay_Icecast>(services)},
            {&icecast2Page, makerOf<TfrmRelay_Icecast2>(services)},
            {&osvPage, makerOf<TfrmRelay_OSV>(services)},
            {&steamcastPage, makerOf<TfrmRelay_Steamcast>(services)},
            {&abacastPage, makerOf<TfrmRelay_Abacast>(services)},
            {&p2pStreamerPage, makerOf<TfrmRelay_P2PStreamer>(services)}};
}

} // namespace kelvo
