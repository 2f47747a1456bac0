#pragma once

#include "broadcaster/streaming/http/HttpRequest.h"

namespace kelvo {

// GET; with a user set the request carries Basic authentication.
class GetWeb final : public HttpRequest
{
public:
    GetWeb(HttpWorker& worker, const QString& url);
    void setUser(const QString& user);
    void setPassword(const QString& password);
    void setHeaders(HttpHeaders headers);
};

} // namespace kelvo
