/*
 * Rounds progress down to a multiple of kStep and calls show only when that step changes.
 */
#include "database_tools/ledgerton/engine/Progress.h"

#include <algorithm>

namespace kelvo {

ProgressSteps::ProgressSteps(std::function<void(int percent)> show) : m_show(std::move(show)) {}

void ProgressSteps::operator()(qint64 done, qint64 total)
{
    // A zero or negative total counts as finished, 100.
    const qint64 percent = total <= 0 ? 100 : std::clamp<qint64>(done * 100 / total, 0, 100);
    const int step = int(percent / kStep * kStep);
    if (step == m_shown)
        return;
    m_shown = step;
    m_show(step);
}

void ProgressSteps::reset()
{
    m_shown = 0;
    m_show(0);
}

} // namespace kelvo
