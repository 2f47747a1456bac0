/*
 * Collects the console's bytes and maps what was collected to a result code.
 */
#include "broadcaster/streaming/relays/IcecastConsoleReply.h"

namespace kelvo {

bool IcecastConsoleReply::take(const char* bytes, qsizetype size)
{
    if (m_complete || m_tooLong)
        return false;
    // A chunk that would pass kMaxBytes is dropped whole, so the text never exceeds the limit.
    if (m_text.size() + size > kMaxBytes) {
        m_tooLong = true;
        return false;
    }
    m_text.append(bytes, size);
    m_complete = m_text.contains("End of source listing");
    return !m_complete;
}

IcecastConsoleReply::Result IcecastConsoleReply::result() const
{
    if (m_complete)
        return {200, m_text};
    if (m_tooLong || m_hungUp)
        return {500, m_text};
    return {501, "Result timed out or was terminated early"};
}

} // namespace kelvo
