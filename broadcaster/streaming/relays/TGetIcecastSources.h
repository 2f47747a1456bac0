#pragma once

#include "broadcaster/streaming/relays/IcecastConsoleReply.h"

#include <QString>
#include <functional>
#include <memory>
#include <thread>

namespace kelvo {

class MainLoop;

// One conversation with an Icecast 1 server's administration console on a
// thread of its own: log in, ask for the sources, collect the listing. The
// result (200 the listing, 404 no connection, 500 the conversation failed,
// 501 no complete listing in time) reaches the handler on the main thread.
// Every wait of the thread also watches a stop event, so stopping never
// waits for the network; a stopped query reports nothing.
class TGetIcecastSources
{
public:
    using DoneHandler = std::function<void(int code, const QString& text)>;
    // The longest listing taken; a larger one fails the conversation.
    static constexpr qsizetype kMaxListingBytes = IcecastConsoleReply::kMaxBytes;

    struct Timing
    {
        int connectMs = 5000;
        int totalMs = 15000;
        int readMs = 1000;
    };

    TGetIcecastSources(MainLoop& mainLoop, QString host, QString port, QString password,
                       Timing timing);
    // Stops the conversation.
    ~TGetIcecastSources();
    TGetIcecastSources(const TGetIcecastSources&) = delete;
    TGetIcecastSources& operator=(const TGetIcecastSources&) = delete;

    void setOnDone(DoneHandler handler);
    void start();
    void stop();

private:
    struct Shared;

    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
};

} // namespace kelvo
