#pragma once

#include "platform/winmedia/tests/AsfTestStream.h"

#include <QByteArray>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace kelvo::test {

// A publishing-point server on 127.0.0.1 for the push output: answers the
// set-up (asking for a login when told to), then reads the chunked stream.
// It serves one connection at a time; every wait is bounded.
class FakePushServer
{
public:
    struct Options
    {
        QByteArray user = QByteArray(); // non-empty: a Basic login is wanted
        QByteArray password = QByteArray();
        int setupStatus = 204;     // the answer to a set-up with a good login
        int closeAfterChunks = -1; // hang up after this many stream chunks
        bool holdAccepts = false;  // accept nobody until releaseAccepts()
        bool answerTheEnd = true;  // false: the stream's end is never answered
    };
    struct Request
    {
        QByteArray head; // request line and headers
        QByteArray body; // the set-up's body; the decoded stream for a stream
    };

    explicit FakePushServer(Options options);
    ~FakePushServer();
    FakePushServer(const FakePushServer&) = delete;
    FakePushServer& operator=(const FakePushServer&) = delete;

    int port() const { return m_port; }
    void releaseAccepts() { m_holding = false; }

    std::vector<Request> setups() const;
    std::vector<Request> streams() const;
    std::vector<MmshChunk> chunks() const; // of the last stream
    bool streamEnded() const;              // its last chunk came
    bool streamStarted() const;            // a stream's request came

private:
    void run();
    void serve(int fd);
    // True when the stream's last chunk came.
    bool readStream(int fd, Request& request);

    const Options m_options;
    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<bool> m_holding;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;

    mutable std::mutex m_mutex;
    std::vector<Request> m_setups;
    std::vector<Request> m_streams;
    std::vector<MmshChunk> m_chunks;
    bool m_streamEnded = false;
    bool m_streamStarted = false;
};

} // namespace kelvo::test
