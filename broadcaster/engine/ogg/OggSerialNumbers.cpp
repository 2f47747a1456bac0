#include "broadcaster/engine/ogg/OggSerialNumbers.h"

namespace kelvo {

int OggSerialNumbers::next()
{
    std::lock_guard lock(m_mutex);
    // A program would need a million links to use the range up; start over then.
    if (m_issued.size() >= static_cast<std::size_t>(kRange))
        m_issued.clear();
    for (;;) {
        const int serial = m_random.below(kRange);
        if (m_issued.insert(serial).second)
            return serial;
    }
}

} // namespace kelvo
