#pragma once

#include <cstdint>

namespace kelvo {

// How long an HTTP request may take and how large its answer may grow.
struct HttpLimits
{
    int connectTimeoutMs = 10000;
    int totalTimeoutMs = 30000;
    std::int64_t maxAnswerBytes = 4 * 1024 * 1024;
};

} // namespace kelvo
