#pragma once

#include "platform/core/Clock.h"

#include <QDateTime>
#include <cstdint>

namespace kelvo {

// The broadcaster's millisecond clock: the monotonic clock itself, which is
// 64 bits wide and never wraps.
std::int64_t TickCount64(const Clock& clock);

// Milliseconds from b to a (a - b), negative when b is later.
std::int64_t MsBetween(const QDateTime& a, const QDateTime& b);

} // namespace kelvo
