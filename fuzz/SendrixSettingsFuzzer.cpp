// A section of the broadcaster's settings as a user may have edited it (the
// input is its XML text), loaded by every object that keeps settings:
// relays of each kind, streamers, converters, the archive, the capture, the station, the member,
// the services and the log. Each either refuses the section with a message, or saves what it
// loaded; a fresh object loading that saves it again the same: no value changes on its way through
// the program.
#include "broadcaster/engine/archive/TFileSink.h"
#include "broadcaster/engine/mp3/TConverter_mp3_plain.h"
#include "broadcaster/engine/ogg/OggSerialNumbers.h"
#include "broadcaster/engine/ogg/TConverter_Ogg.h"
#include "broadcaster/engine/pcm/TfoSoundCapture.h"
#include "broadcaster/shell/ServiceSettings.h"
#include "broadcaster/shell/TConfigDoc_XML.h"
#include "broadcaster/shell/TLogger.h"
#include "broadcaster/streaming/relays/TMemberInfo.h"
#include "broadcaster/streaming/relays/TRelay_Abacast.h"
#include "broadcaster/streaming/relays/TRelay_Icecast.h"
#include "broadcaster/streaming/relays/TRelay_Icecast2.h"
#include "broadcaster/streaming/relays/TRelay_Live365.h"
#include "broadcaster/streaming/relays/TRelay_OSV.h"
#include "broadcaster/streaming/relays/TRelay_P2PStreamer.h"
#include "broadcaster/streaming/relays/TRelay_Shoutcast.h"
#include "broadcaster/streaming/relays/TRelay_Shoutcast_old.h"
#include "broadcaster/streaming/relays/TRelay_Steamcast.h"
#include "broadcaster/streaming/relays/TStation.h"
#include "broadcaster/streaming/sources/TStreamer_Icecast.h"
#include "broadcaster/streaming/sources/TStreamer_Live365.h"
#include "fuzz/RelayFuzzing.h"
#include "platform/core/Clock.h"
#include "platform/core/Error.h"
#include "platform/core/Random.h"

#include <cstdlib>
#include <memory>

namespace {

using namespace kelvo;

struct Program
{
    fuzz::RelayServicesForFuzzing relays;
    ManualClock clock;
    OggSerialNumbers serials{Random(1)};
    const QString folder = QStringLiteral("/nonexistent/kelvo");
};

QString savedText(const std::function<void(IConfigDoc&)>& save)
{
    TConfigDoc_XML document{QString()};
    const ConfigDocPtr section = document.GetSection(QStringLiteral("Section"));
    save(*section);
    return section->GetSectionText();
}

// Loads the input with a fresh object; what it saves, a fresh object loads
// and saves the same.
template <class Make> void roundTrip(IConfigDoc& input, Make make)
{
    const auto first = make();
    try {
        first->Load(input);
    } catch (const Error&) {
        return; // refused with a message
    }
    const QString saved = savedText([&](IConfigDoc& s) { first->Save(s); });
    TConfigDoc_XML document{QString()};
    const ConfigDocPtr section = document.GetSection(QStringLiteral("Section"));
    section->SetSectionText(saved);
    const auto second = make();
    second->Load(*section);
    if (savedText([&](IConfigDoc& s) { second->Save(s); }) != saved)
        std::abort();
}

template <class Relay> void relayRoundTrip(Program& p, IConfigDoc& input)
{
    roundTrip(input, [&] { return std::make_unique<Relay>(p.relays.services); });
}

void everyLoader(Program& p, IConfigDoc& input)
{
    relayRoundTrip<TRelay_Shoutcast>(p, input);
    relayRoundTrip<TRelay_Shoutcast_old>(p, input);
    relayRoundTrip<TRelay_Icecast>(p, input);
    relayRoundTrip<TRelay_Icecast2>(p, input);
    relayRoundTrip<TRelay_Live365>(p, input);
    relayRoundTrip<TRelay_Steamcast>(p, input);
    relayRoundTrip<TRelay_OSV>(p, input);
    relayRoundTrip<TRelay_Abacast>(p, input);
    relayRoundTrip<TRelay_P2PStreamer>(p, input);
    HttpWorker& http = p.relays.http;
    roundTrip(input, [&] { return std::make_unique<TStreamer_shoutcast>(p.clock, http); });
    roundTrip(input, [&] { return std::make_unique<TStreamer_Icecast>(p.clock, http); });
    roundTrip(input, [&] {
        return std::make_unique<TStreamer_Live365>(p.clock, http,
                                                   QStringLiteral("http://l.example"));
    });
    roundTrip(input, [&] { return std::make_unique<TConverter_mp3_plain>(p.folder); });
    roundTrip(input, [&] { return std::make_unique<TConverter_Ogg>(p.serials, p.folder); });
    roundTrip(input, [&] { return std::make_unique<TFileSink>(p.clock, p.folder); });
    roundTrip(input, [&] {
        return std::make_unique<TfoSoundCapture>(p.relays.loop, CaptureSourceMaker{}, CaptureLog{});
    });
    roundTrip(input, [] { return std::make_unique<TStation>(); });
    roundTrip(input, [] { return std::make_unique<TMemberInfo>(); });
    roundTrip(input, [&] {
        return std::make_unique<TLogger>(QStringLiteral("Sendrix"), QStringLiteral("1.0"), p.clock,
                                         p.folder + QStringLiteral("/sendrix.log"));
    });
}

} // namespace

// The Vorbis library keeps what it set up for a channel count it then
// refuses (vorbis_encode_setup_init); the converter asks it for the bit rate
// of whatever the settings hold. The library's, not this program's.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:vorbis_encode_setup_init\n";
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Program program;
    TConfigDoc_XML document{QString()};
    const ConfigDocPtr input = document.GetSection(QStringLiteral("Section"));
    try {
        input->SetSectionText(
            QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const Error&) {
        return 0; // no XML: refused with a message
    }
    everyLoader(program, *input);
    // The services read their addresses and write back what they use: read
    // again, the same.
    const ServiceSettings services = ServiceSettings::Load(*input);
    const ServiceSettings again = ServiceSettings::Load(*input);
    if (again.directory != services.directory || again.live365Api != services.live365Api)
        std::abort();
    return 0;
}
