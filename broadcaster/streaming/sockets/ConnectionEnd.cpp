/*
 * Tells pollers that a connection has ended: signal() sets a flag and adds one to a nonblocking
 * eventfd that nothing here drains.
 */
#include "broadcaster/streaming/sockets/ConnectionEnd.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace kelvo {

ConnectionEnd::ConnectionEnd() : m_fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ConnectionEnd::~ConnectionEnd()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void ConnectionEnd::signal()
{
    m_ended = true;
    const std::uint64_t one = 1;
    [[maybe_unused]] const auto written = ::write(m_fd, &one, sizeof one);
}

} // namespace kelvo
