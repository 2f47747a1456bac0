/*
 * Marks the transfer as a POST with this body; the worker then adds Content-Type and
 * Content-Length lines.
 */
#include "broadcaster/streaming/http/PostWeb.h"

#include "broadcaster/streaming/http/HttpTransfer.h"

namespace kelvo {

PostWeb::PostWeb(HttpWorker& worker, const QString& url, const QByteArray& body)
    : HttpRequest(worker, url)
{
    m_transfer->post = true;
    m_transfer->body = body;
}

} // namespace kelvo
