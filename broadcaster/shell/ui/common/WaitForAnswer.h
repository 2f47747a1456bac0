#pragma once

#include "broadcaster/streaming/relays/TGetIcecastSources.h"

#include <QString>

namespace kelvo {

class HttpWorker;
class MainLoop;

// A server's answer that the user waits for: the status code and the text.
struct WaitedAnswer
{
    int code = 0;
    QString text;
    // No answer came: the text says why (code 404 as for a missing page).
    bool failed = false;
};

// GET with Basic authentication when a user is given, with the headers of
// the pages' own blocking client. The user waits with
// the wait cursor; keys and clicks are held back meanwhile, and the worker's
// connect and total limits end the wait.
WaitedAnswer GetAndWait(HttpWorker& http, const QString& url, const QString& user = {},
                        const QString& password = {});

// The Icecast 1 console query, waited for in the same way within its timing.
WaitedAnswer ConsoleQueryAndWait(MainLoop& mainLoop, const QString& host, const QString& port,
                                 const QString& password, TGetIcecastSources::Timing timing);

} // namespace kelvo
