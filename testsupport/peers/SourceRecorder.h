#pragma once

#include "testsupport/LoopbackPeer.h"

#include <QByteArray>
#include <thread>

namespace kelvo::test {

// A source server on a socket of 127.0.0.1: takes one Icecast 2 login, then
// keeps every byte until the source ends its side, and ends its own as a
// server does. Every wait is bounded.
class SourceRecorder
{
public:
    explicit SourceRecorder(int patienceMs = 30000);
    ~SourceRecorder();
    SourceRecorder(const SourceRecorder&) = delete;
    SourceRecorder& operator=(const SourceRecorder&) = delete;

    int port() const { return m_listener.port(); }
    // Everything after the login, once the source has ended the stream.
    QByteArray ended();

private:
    LoopbackListener m_listener;
    QByteArray m_stream;
    std::thread m_thread;
};

} // namespace kelvo::test
