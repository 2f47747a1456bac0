/*
 * Defines one constant PluginInfo record per built-in relay kind and hands out its address. Each
 * record carries a display name, a description with CRLF line breaks, the shared version, a fixed
 * identifier string and refuse as its create hook. So any attempt to build a relay through a
 * record alone throws.
 */
#include "broadcaster/streaming/relays/RelayPluginRecords.h"

#include "platform/core/Error.h"

namespace kelvo {
namespace {

// Matches the create-function signature but ignores its arguments and always throws kelvo::Error,
// leaving the output pointer untouched.
void refuse(PluginInstancePtr*, std::intptr_t)
{
    throw Error(QStringLiteral("Relay: created by the program only"));
}

// One version value shared by all nine records.
constexpr std::uint16_t kVersion = 0x100;

// Being constexpr, the records live for the whole program, so the pointers the getters return
// never dangle and never change between calls.
constexpr PluginInfo kLive365{
    "Live365 statistic relay",
    "This plugin will grab statistics from your Live365 server.\r\nIt works with the server in "
    "either Relay mode or Live mode.",
    kVersion, "{109038FF-DB51-487E-A196-08144465CEDF}", &refuse};

constexpr PluginInfo kOsv{
    "Ostrel Manager statistic relay",
    "This plugin will grab statistics from a Ostrel Manager service running on a Windows Media "
    "Server.\r\nTo grab stats from a Windows Media Server you need to sign up with an ISP that has "
    "Ostrel Manager installed on their system.",
    kVersion, "{67C898E5-8C16-444D-89A6-9E8E6EF755DF}", &refuse};

constexpr PluginInfo kShoutcast{
    "Shoutcast statistic relay",
    "This plugin will grab statistics from your Shoutcast server.\r\nIt works with the server in "
    "either Relay mode or Live mode.",
    kVersion, "{7E223D44-9D87-4766-9D12-D1A9E9E94975}", &refuse};

// Repeats the Shoutcast description lines behind a first line about older servers; the identifier
// differs from kShoutcast.
constexpr PluginInfo kShoutcastOld{
    "OLD Shoutcast statistic relay",
    "Plugin should be used with Shoutcast servers older than v1.8.9\r\nThis plugin will grab "
    "statistics from your Shoutcast server.\r\nIt works with the server in either Relay mode or "
    "Live mode.",
    kVersion, "{0E550913-FD3A-48F4-A973-4A75F1C113DD}", &refuse};

// Only the display name marks this kind obsolete; the record is built and returned like the
// others.
constexpr PluginInfo kIcecast{
    "OLD Icecast v1 statistic relay (Obsolete)",
    "This plugin will grab statistics from your IceCast server.\r\nIt works with the server in "
    "either Relay mode or Live mode.",
    kVersion, "{066C52C5-F1EE-4D92-97BE-30DB6BEA7B00}", &refuse};

constexpr PluginInfo kIcecast2{
    "Icecast2 statistic relay",
    "This plugin will grab statistics from your IceCast2 server.\r\nIt works with the server in "
    "either Relay mode or Live mode.",
    kVersion, "{FC67FB7E-BDA1-4B92-B8D3-85FD30B4C2BE}", &refuse};

constexpr PluginInfo kSteamcast{
    "Steamcast statistic relay",
    "This plugin will grab statistics from your Steamcast server.\r\nIt works with the server in "
    "either Relay mode or Live mode.",
    kVersion, "{6D2E8BA5-012D-4AC3-994F-7D7AF72B58A8}", &refuse};

constexpr PluginInfo kAbacast{"Abacast statistic relay",
                              "This plugin will grab statistics for your Abacast stream.", kVersion,
                              "{1608A077-3E50-4840-852B-803B81FB06F1}", &refuse};

constexpr PluginInfo kP2PStreamer{"P2P Streamer radio relay",
                                  "This plugin will grab statistics from P2P Streamer relay radio.",
                                  kVersion, "{CA760B1B-19DE-486E-9EBA-A783941302C4}", &refuse};

} // namespace

// Each getter returns the address of its own record, never null, and every caller gets the same
// pointer, so records can be compared by address.
const PluginInfo* live365RelayInfo()
{
    return &kLive365;
}

const PluginInfo* osvRelayInfo()
{
    return &kOsv;
}

const PluginInfo* shoutcastRelayInfo()
{
    return &kShoutcast;
}

const PluginInfo* shoutcastOldRelayInfo()
{
    return &kShoutcastOld;
}

const PluginInfo* icecastRelayInfo()
{
    return &kIcecast;
}

const PluginInfo* icecast2RelayInfo()
{
    return &kIcecast2;
}

const PluginInfo* steamcastRelayInfo()
{
    return &kSteamcast;
}

const PluginInfo* abacastRelayInfo()
{
    return &kAbacast;
}

const PluginInfo* p2pStreamerRelayInfo()
{
    return &kP2PStreamer;
}

} // namespace kelvo
