#pragma once

#include "broadcaster/streaming/http/HttpRequest.h"

namespace kelvo {

// POST of an XML document.
class PostWeb final : public HttpRequest
{
public:
    PostWeb(HttpWorker& worker, const QString& url, const QByteArray& body);
};

} // namespace kelvo
