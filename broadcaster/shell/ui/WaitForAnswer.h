#pragma once

#include "broadcaster/streaming/TGetIcecastSources.h"

#include <QString>

namespace kelvo {

class HttpWorker;
class MainLoop;

// A server's answer that the user waits for: the status code and the text.
struct WaitedAnswer
{
    int code = 0;
    QString text;
};

// GET with Basic authentication when a user is given. The user waits with
// the wait cursor; keys and clicks are held back meanwhile, and the worker's
// connect and total limits end the wait.
WaitedAnswer GetAndWait(HttpWorker& http, const QString& url, const QString& user = {},
                        const QString& password = {});

// The Icecast 1 console query, waited for in the same way within its timing.
WaitedAnswer ConsoleQueryAndWait(MainLoop& mainLoop, const QString& host, const QString& port,
                                 const QString& password, TGetIcecastSources::Timing timing);

} // namespace kelvo
