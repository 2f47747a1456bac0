#pragma once

#include "broadcaster/streaming/http/HttpTransfer.h"

#include <memory>

namespace kelvo {

class HttpWorker;

// One HTTP request made for one answer: set the handler, start it, and the
// handler runs once on the main thread with the status code and a text (the
// body of a 200 answer, "Empty result" for an empty one, the reason phrase of
// any other status, or what went wrong). A cancelled request delivers nothing.
class HttpRequest
{
public:
    using DoneHandler = HttpTransfer::DoneHandler;

    virtual ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    void setOnDone(DoneHandler handler);
    void start();
    // Returns at once, also from inside the request's own handler.
    void cancel();
    // After the handler ran: no answer came, the text says why.
    bool failed() const { return m_transfer->failed; }

protected:
    HttpRequest(HttpWorker& worker, const QString& url);

    HttpWorker& m_worker;
    std::shared_ptr<HttpTransfer> m_transfer;
    bool m_started = false;
};
} // namespace kelvo
