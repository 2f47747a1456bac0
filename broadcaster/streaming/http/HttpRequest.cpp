/*
 * Owns one shared transfer and hands it to the worker at most once; cancelling marks the transfer
 * and drops its handler, so a result already queued finds nothing to call.
 */
#include "broadcaster/streaming/http/HttpRequest.h"

#include "broadcaster/streaming/http/HttpWorker.h"

namespace kelvo {

HttpRequest::HttpRequest(HttpWorker& worker, const QString& url)
    : m_worker(worker), m_transfer(std::make_shared<HttpTransfer>())
{
    m_transfer->url = url;
}

HttpRequest::~HttpRequest()
{
    // Destroying an unfinished request cancels it, so its handler cannot run afterwards.
    cancel();
}

void HttpRequest::setOnDone(DoneHandler handler)
{
    m_transfer->onDone = std::move(handler);
}

void HttpRequest::start()
{
    if (m_started || m_transfer->cancelled)
        return;
    m_started = true;
    m_worker.start(m_transfer);
}

void HttpRequest::cancel()
{
    if (m_transfer->cancelled)
        return;
    m_transfer->cancelled = true;
    m_transfer->onDone = nullptr;
    if (m_started)
        m_worker.abort(m_transfer);
}

} // namespace kelvo
