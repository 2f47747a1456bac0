#pragma once

// What every statistics-answer target shares: one relay of the kind, made
// once with the program's services, reads each input as a 200 answer the
// way the fetch hands it over (Windows-1252 bytes as text).
#include "broadcaster/shell/settings/TConfigDoc_XML.h"
#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/relays/RelayInstanceIds.h"
#include "broadcaster/streaming/relays/RelayServices.h"
#include "broadcaster/streaming/relays/TRelay.h"
#include "platform/core/Cp1252.h"
#include "platform/core/MainLoop.h"

#include <QMap>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace kelvo::fuzz {

// Stands in for the Vorbis library's estimate: like it, it takes whatever
// figures a server sent and answers a bit rate an int holds.
inline int estimateBitrate(int channels, int rate, double quality)
{
    const double held = std::isfinite(quality) ? std::clamp(quality, -2.0, 10.0) : 0.0;
    const double figures = double(channels) + rate / 1000.0 + held;
    return static_cast<int>(std::clamp(figures, double(std::numeric_limits<int>::min()),
                                       double(std::numeric_limits<int>::max())));
}

struct RelayServicesForFuzzing
{
    ManualMainLoop loop;
    HttpWorker http{loop};
    RelayInstanceIds ids;
    RelayServices services{http, loop, ids, estimateBitrate};
};

// The relay is made and loaded with its settings on the first input.
template <typename Relay> Relay& relayOfKind(const QMap<QString, QString>& settings = {})
{
    static RelayServicesForFuzzing services;
    static Relay relay(services.services);
    static const bool loaded = [&] {
        TConfigDoc_XML document{QString()};
        const ConfigDocPtr section = document.GetSection(QStringLiteral("Relay"));
        for (auto it = settings.begin(); it != settings.end(); ++it)
            section->WriteString(it.key(), it.value());
        relay.Load(*section);
        return true;
    }();
    (void)loaded;
    return relay;
}

// A result may fail the relay with a status text; it must never crash, and
// whatever it read must leave the relay's promises intact.
inline int takeResult(TRelay& relay, int code, const QString& text)
{
    relay.OnWebDone(code, text);
    if (relay.GetStatus().isEmpty() || (!relay.IsActive() && relay.GetViewers() != 0) ||
        relay.GetViewersHigh() < 0)
        std::abort();
    return 0;
}

inline int readAnswer(TRelay& relay, const std::uint8_t* data, std::size_t size)
{
    return takeResult(relay, 200,
                      cp1252::decode(QByteArray(reinterpret_cast<const char*>(data),
                                                static_cast<qsizetype>(size))));
}

} // namespace kelvo::fuzz
