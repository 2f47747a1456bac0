#pragma once

#include <QString>
#include <functional>

namespace kelvo {

class HttpWorker;
class MainLoop;
class RelayInstanceIds;

// What the relays need of the program: the HTTP worker for their polls,
// the main loop for the console query's answer, the identities, the Vorbis
// bitrate estimate (bit/s for channels, sample rate and quality 0 to 10;
// throws kelvo::Error "Unable to load Vorbis Encoder library") and the
// addresses of the outside services.
struct RelayServices
{
    HttpWorker& http;
    MainLoop& mainLoop;
    RelayInstanceIds& instanceIds;
    std::function<int(int channels, int sampleRate, double quality)> vorbisBitrate;
    // host[:port] of the Live365 statistics service.
    QString live365StatsHost = QStringLiteral("www.live365.example");
    // The Abacast statistics document and web host.
    QString abacastStatsUrl = QStringLiteral("http://stats.abacast.example/myradio.xml");
    QString abacastWebHost = QStringLiteral("www.abacast.example");
    // The Icecast 1 console query's connection attempt and whole conversation.
    int consoleConnectMs = 5000;
    int consoleTotalMs = 15000;
};

} // namespace kelvo
