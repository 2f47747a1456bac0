// The directory service's answer to an announcement: its status, the member
// and station numbers and the relays' numbers are read into the records.
#include "broadcaster/streaming/relays/TRelayList.h"
#include "broadcaster/streaming/relays/TRelay_Shoutcast.h"
#include "broadcaster/streaming/relays/TTouch.h"
#include "fuzz/RelayFuzzing.h"

namespace {

struct Directory
{
    kelvo::fuzz::RelayServicesForFuzzing services;
    kelvo::ManualClock clock;
    kelvo::TTouch touch{"Kelvo", "2.6.0", clock, services.http, {}, clock.wallTime()};
    kelvo::TRelayList relays;

    Directory()
    {
        // Identity 1, which answers name more often than not.
        relays.AddRelay(std::make_shared<kelvo::TRelay_Shoutcast>(services.services));
        touch.SetRelays(&relays);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Directory directory;
    directory.touch.OnPostDone(200,
                               kelvo::cp1252::decode(QByteArray(reinterpret_cast<const char*>(data),
                                                                static_cast<qsizetype>(size))));
    return 0;
}
