#pragma once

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
    // Readable once the connection has ended.
    int fd() const { return m_fd; }

private:
    int m_fd = -1;
};

} // namespace kelvo
