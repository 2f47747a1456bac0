#pragma once

#include <QString>

namespace kelvo::test {

// A desktop's session manager as X programs meet it: XSMP over ICE on a
// local socket only. A program started with address() in SESSION_MANAGER
// registers with it; the test then asks for a checkpoint or ends the
// session (save, then Die), as a logout does. One per process; every wait
// is bounded.
class SessionManagerPeer
{
public:
    SessionManagerPeer();
    ~SessionManagerPeer();
    SessionManagerPeer(const SessionManagerPeer&) = delete;
    SessionManagerPeer& operator=(const SessionManagerPeer&) = delete;

    // For SESSION_MANAGER; empty when the listening failed.
    QString address() const { return m_address; }
    // True once a program registered.
    bool waitForClient(int timeoutMs);
    // Asks the program to save (its data and its state); shutdown says the
    // session ends. True once the program answered it is done.
    bool saveYourself(bool shutdown, int timeoutMs);
    // The session ends: the program is to quit now.
    void die();
    // True once the program closed its connection (it ended).
    bool waitForClose(int timeoutMs);

    // For the protocol's callbacks.
    void registered() { m_registered = true; }
    void saveDone() { m_saveDone = true; }
    void closed() { m_closed = true; }
    void accepted(void* connection) { m_client = connection; }

private:
    bool pumpUntil(bool& flag, int timeoutMs);

    QString m_address;
    int m_listenCount = 0;
    void* m_listeners = nullptr;
    void* m_iceConnection = nullptr;
    void* m_client = nullptr;
    bool m_registered = false;
    bool m_saveDone = false;
    bool m_closed = false;
};

} // namespace kelvo::test
