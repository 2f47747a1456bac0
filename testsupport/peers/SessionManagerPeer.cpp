/*
 * Plays the session-manager side of XSMP over ICE for tests. The constructor registers libSM
 * callbacks for the whole process with this object as their data, then opens ICE listeners on the
 * local transport only and joins their network ids into address(). Nothing runs in the background:
 * each wait calls pumpUntil, which polls the listeners and the one accepted ICE connection,
 * accepts at most one client and lets libICE dispatch its messages. The free callbacks then set
 * the flags and the client handle that pumpUntil and the requests rely on, so saveYourself and die
 * need a client accepted by an earlier wait.
 */
#include "testsupport/peers/SessionManagerPeer.h"

#include <QDeadlineTimer>
#include <X11/ICE/ICElib.h>
#include <X11/ICE/ICEutil.h>
#include <X11/SM/SMlib.h>
#include <csignal>
#include <cstdlib>
#include <poll.h>
#include <vector>

// The transport layer's own switch (exported by libICE, not declared in its
// headers): no TCP listener, the local socket only.
extern "C" int _IceTransNoListen(const char* protocol);

namespace kelvo::test {
namespace {

// Every callback gets the peer back from the manager_data pointer that newClient stored, which is
// this object's address.
SessionManagerPeer& peerOf(SmPointer data)
{
    return *static_cast<SessionManagerPeer*>(data);
}

Bool anyHost(char*)
{
    return True;
}

// The client's earlier id is freed unused, so it is always answered with a freshly generated id;
// the reply goes out before the flag that waitForClient watches is set.
Status registerClient(SmsConn connection, SmPointer data, char* previousId)
{
    std::free(previousId);
    char* id = SmsGenerateClientID(connection);
    const Status done = SmsRegisterClientReply(connection, id);
    std::free(id);
    peerOf(data).registered();
    return done;
}

void saveYourselfDone(SmsConn, SmPointer data, Bool)
{
    peerOf(data).saveDone();
}

// Frees the reasons and libSM's state for the connection, then sets the flag that waitForClose
// watches.
void closeConnection(SmsConn connection, SmPointer data, int count, char** reasons)
{
    SmFreeReasons(count, reasons);
    SmsCleanUp(connection);
    peerOf(data).closed();
}

// Properties are not kept: the callback owns what libSM hands it and frees it at once.
void setProperties(SmsConn, SmPointer, int count, SmProp** properties)
{
    for (int i = 0; i < count; ++i)
        SmFreeProperty(properties[i]);
    std::free(properties);
}

void deleteProperties(SmsConn, SmPointer, int count, char** names)
{
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void ignoreRequest(SmsConn, SmPointer) {}

// ICE's own handler ends the process when a client's connection breaks.
void keepGoing(IceConn) {}

// Called by libSM for each new XSMP client. Only the three callbacks that touch the peer get it as
// data, and the mask names all seven callbacks set here. Returning 1 accepts the client.
Status newClient(SmsConn connection, SmPointer data, unsigned long* mask, SmsCallbacks* callbacks,
                 char**)
{
    *callbacks = {};
    callbacks->register_client.manager_data = data;
    callbacks->save_yourself_done.manager_data = data;
    callbacks->close_connection.manager_data = data;
    callbacks->register_client.callback = registerClient;
    callbacks->save_yourself_done.callback = saveYourselfDone;
    callbacks->close_connection.callback = closeConnection;
    callbacks->set_properties.callback = setProperties;
    callbacks->delete_properties.callback = deleteProperties;
    callbacks->save_yourself_phase2_request.callback = ignoreRequest;
    callbacks->get_properties.callback = ignoreRequest;
    *mask = SmsRegisterClientProcMask | SmsSaveYourselfDoneProcMask | SmsCloseConnectionProcMask |
            SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsSaveYourselfP2RequestProcMask | SmsGetPropertiesProcMask;
    peerOf(data).accepted(connection);
    return 1;
}

} // namespace

SessionManagerPeer::SessionManagerPeer()
{
    // Set before any connection exists, so it also covers the first client.
    IceSetIOErrorHandler(keepGoing);
    // A write to a program that has ended fails instead of ending the test.
    std::signal(SIGPIPE, SIG_IGN);
    // libSM and libICE write their failure text here; it is not reported, and address() stays
    // empty instead.
    char error[256] = {};
    // libSM keeps the first peer's callbacks for the whole process.
    if (!SmsInitialize("kelvo-test", "1.0", newClient, this, anyHost, sizeof error, error))
        return;
    // Must come before IceListenForConnections, so that only the local socket listens.
    _IceTransNoListen("tcp");
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&m_listenCount, &listeners, sizeof error, error))
        return;
    m_listeners = listeners;
    for (int i = 0; i < m_listenCount; ++i)
        IceSetHostBasedAuthProc(listeners[i], anyHost);
    char* ids = IceComposeNetworkIdList(m_listenCount, listeners);
    // address() becomes non-empty only after both steps above succeeded, and waitForClient relies
    // on that.
    m_address = QString::fromLocal8Bit(ids);
    std::free(ids);
}

SessionManagerPeer::~SessionManagerPeer()
{
    // The client connection is closed before the listeners it was accepted on are freed.
    if (m_iceConnection)
        IceCloseConnection(static_cast<IceConn>(m_iceConnection));
    if (m_listeners)
        IceFreeListenObjs(m_listenCount, static_cast<IceListenObj*>(m_listeners));
}

// Polls in 50 ms slices until flag is set or timeoutMs has passed, so a wait can overrun by at
// most about one slice. Returns flag as it then stands.
bool SessionManagerPeer::pumpUntil(bool& flag, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    auto* listeners = static_cast<IceListenObj*>(m_listeners);
    while (!flag && !deadline.hasExpired()) {
        // Rebuilt each round because the connection can appear or vanish between rounds; the
        // listeners come first, so fds[i] matches listeners[i].
        std::vector<pollfd> fds;
        for (int i = 0; i < m_listenCount; ++i)
            fds.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
        if (m_iceConnection)
            fds.push_back({IceConnectionNumber(static_cast<IceConn>(m_iceConnection)), POLLIN, 0});
        if (::poll(fds.data(), fds.size(), 50) <= 0)
            continue;
        for (int i = 0; i < m_listenCount; ++i) {
            // Only one connection is kept: once a client is accepted, further pending connections
            // are left unaccepted.
            if (!(fds[std::size_t(i)].revents & POLLIN) || m_iceConnection)
                continue;
            IceAcceptStatus status;
            m_iceConnection = IceAcceptConnection(listeners[i], &status);
        }
        if (!m_iceConnection)
            continue;
        auto* ice = static_cast<IceConn>(m_iceConnection);
        if (IceConnectionStatus(ice) == IceConnectPending) {
            IceProcessMessages(ice, nullptr, nullptr);
        } else if (IceProcessMessages(ice, nullptr, nullptr) == IceProcessMessagesIOError) {
            IceCloseConnection(ice);
            m_iceConnection = nullptr;
            m_closed = true;
        }
    }
    return flag;
}

bool SessionManagerPeer::waitForClient(int timeoutMs)
{
    // An empty address means listening failed, so there is nothing to wait for.
    return !m_address.isEmpty() && pumpUntil(m_registered, timeoutMs);
}

bool SessionManagerPeer::saveYourself(bool shutdown, int timeoutMs)
{
    if (!m_client)
        return false;
    // Cleared first so that an answer to an earlier request does not count for this one.
    m_saveDone = false;
    // SmSaveBoth asks for both local and global state; with SmInteractStyleNone the client may not
    // ask the user anything.
    SmsSaveYourself(static_cast<SmsConn>(m_client), SmSaveBoth, shutdown ? True : False,
                    SmInteractStyleNone, False);
    return pumpUntil(m_saveDone, timeoutMs);
}

void SessionManagerPeer::die()
{
    // Without an accepted client this does nothing.
    if (m_client)
        SmsDie(static_cast<SmsConn>(m_client));
}

bool SessionManagerPeer::waitForClose(int timeoutMs)
{
    return pumpUntil(m_closed, timeoutMs);
}

} // namespace kelvo::test
