/*
 * Builds the list of built-in relay settings pages, one per relay kind. Each entry pairs a record
 * with a maker. The record holds the page's own name plus the relay kind's description and GUID;
 * the maker yields a TCustomConfig whose frame is that kind's page class. The record's own create
 * function only throws, so configs come from the makers alone. The makers and the configs keep a
 * reference to the RelayServices, which must outlive them all.
 */
#include "broadcaster/shell/ui/RelayConfigPlugins.h"

#include "broadcaster/shell/ui/TPluginConfig.h"
#include "broadcaster/shell/ui/TfrmRelay_Abacast.h"
#include "broadcaster/shell/ui/TfrmRelay_Icecast.h"
#include "broadcaster/shell/ui/TfrmRelay_Icecast2.h"
#include "broadcaster/shell/ui/TfrmRelay_Live365.h"
#include "broadcaster/shell/ui/TfrmRelay_OSV.h"
#include "broadcaster/shell/ui/TfrmRelay_P2PStreamer.h"
#include "broadcaster/shell/ui/TfrmRelay_Shoutcast.h"
#include "broadcaster/shell/ui/TfrmRelay_Shoutcast_old.h"
#include "broadcaster/shell/ui/TfrmRelay_Steamcast.h"
#include "broadcaster/streaming/RelayPluginRecords.h"
#include "platform/core/Error.h"

namespace kelvo {
namespace {

// The configuration of one relay kind: its page in the host dialog.
template <typename Frame> class TCustomConfig final : public TPluginConfig
{
public:
    // Holds a reference, not a copy, so services must outlive this config.
    explicit TCustomConfig(const RelayServices& services) : m_services(services) {}

protected:
    // Each call builds a new frame of the kind's page class and hands it the services.
    TfrmPluginConfig* CreateFrame() override { return new Frame(m_services); }

private:
    const RelayServices& m_services;
};

// Set as the record's create function; it throws, so nothing can be created through the record
// itself.
void refuse(PluginInstancePtr*, std::intptr_t)
{
    throw Error(QStringLiteral("Relay configuration: created by the program only"));
}

// A page's record: its own name, its relay kind's description and GUID.
template <const PluginInfo* (*relay)()> PluginInfoProc recordNamed(const char* name)
{
    static const char* s_name = name;
    return [] {
        static const PluginInfo info{s_name, relay()->Description, 0x100, relay()->GUID, &refuse};
        return &info;
    };
}

template <typename Frame> TBasePlugin::Maker makerOf(const RelayServices& services)
{
    // Captures services by reference, as TCustomConfig does.
    return [&services] { return std::make_shared<TCustomConfig<Frame>>(services); };
}

} // namespace

std::vector<BuiltinPlugin> builtinRelayConfigPlugins(const RelayServices& services)
{
    // Nine pages, in this order; each name is paired with its relay kind's record function and
    // page class.
    return {
        {recordNamed<&live365RelayInfo>("Live365 statistic relay"),
         makerOf<TfrmRelay_Live365>(services)},
        {recordNamed<&shoutcastRelayInfo>("Shoutcast statistic relay"),
         makerOf<TfrmRelay_Shoutcast>(services)},
        {recordNamed<&shoutcastOldRelayInfo>("OLD Shoutcast statistic relay (Obsolete)"),
         makerOf<TfrmRelay_Shoutcast_old>(services)},
        {recordNamed<&icecastRelayInfo>("OLD Icecast v1 statistic relay  (Obsolete)"),
         makerOf<TfrmRelay_Icecast>(services)},
        {recordNamed<&icecast2RelayInfo>("Icecast2 statistic relay"),
         makerOf<TfrmRelay_Icecast2>(services)},
        {recordNamed<&osvRelayInfo>("Ostrel Manager (Windows Media) statistic relay"),
         makerOf<TfrmRelay_OSV>(services)},
        {recordNamed<&steamcastRelayInfo>("Steamcast statistic relay"),
         makerOf<TfrmRelay_Steamcast>(services)},
        {recordNamed<&abacastRelayInfo>("Abacast statistic relay"),
         makerOf<TfrmRelay_Abacast>(services)},
        {recordNamed<&p2pStreamerRelayInfo>("P2P Streamer radio relay"),
         makerOf<TfrmRelay_P2PStreamer>(services)},
    };
}

} // namespace kelvo
