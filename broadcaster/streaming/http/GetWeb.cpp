/*
 * Each setter writes straight into the shared transfer, which the worker thread reads once the
 * request starts, so the setters belong before start.
 */
#include "broadcaster/streaming/http/GetWeb.h"

#include "broadcaster/streaming/http/HttpTransfer.h"

namespace kelvo {

GetWeb::GetWeb(HttpWorker& worker, const QString& url) : HttpRequest(worker, url) {}

void GetWeb::setUser(const QString& user)
{
    m_transfer->user = user;
}

void GetWeb::setPassword(const QString& password)
{
    m_transfer->password = password;
}

void GetWeb::setHeaders(HttpHeaders headers)
{
    m_transfer->headers = headers;
}

} // namespace kelvo
