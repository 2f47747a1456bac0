#pragma once

#include <atomic>

namespace kelvo {

// Says that a connection has ended, to whoever waits for it in a poll: its
// descriptor becomes readable at the end and stays so.
class ConnectionEnd
{
public:
    ConnectionEnd();
    ~ConnectionEnd();
    ConnectionEnd(const ConnectionEnd&) = delete;
    ConnectionEnd& operator=(const ConnectionEnd&) = delete;

    void signal();
    // Whether signal() was called.
    bool ended() const { return m_ended.load(); }
    // Readable once the connection has ended.
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
    std::atomic<bool> m_ended = false;
};

} // namespace kelvo
