/*
 * Wrappers over the clock's milliseconds and a signed difference of two date-times.
 */
#include "broadcaster/model/TimeUtils.h"

namespace kelvo {

std::int64_t TickCount64(const Clock& clock)
{
    return clock.nowMs();
}

std::int64_t MsBetween(const QDateTime& a, const QDateTime& b)
{
    return b.msecsTo(a);
}

} // namespace kelvo
