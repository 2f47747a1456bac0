/*
 * Runs the connection side of a network streamer over a socket thread made by a factory. Connect
 * starts a fresh socket. GetState, when called, applies socket state changes, starts the login
 * once connected, reads reply lines into HandleReply, drops a stalled send and ends a login that
 * takes too long. SendData feeds data into the socket's send queue, pausing above one queue size
 * and clearing the queue above another, and CheckResume lifts the pause once the queue drains.
 */
#include "broadcaster/streaming/NetworkStreamer.h"

#include "broadcaster/streaming/SocketThread.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Error.h"

#include <cstdlib>

namespace kelvo {

NetworkStreamer::NetworkStreamer(Clock& clock, SocketFactory socketFactory)
    : Streamer(clock), m_socketFactory(std::move(socketFactory))
{
    // An empty factory falls back to the real socket thread, so only a caller that passes one gets
    // a different socket.
    if (!m_socketFactory)
        m_socketFactory = [] { return std::make_unique<SocketThread>(); };
}

NetworkStreamer::~NetworkStreamer()
{
    StopSocket();
}

void NetworkStreamer::Connect()
{
    // StartSocket may stop an older socket, which sets the state to disconnected, so the
    // connecting state has to be set after it.
    StartSocket();
    m_state = kConnecting;
    m_lastError.clear();
}

void NetworkStreamer::Disconnect()
{
    StopSocket();
}

void NetworkStreamer::StartSocket()
{
    StopSocket();
    m_replyBuffer.clear();
    m_replyBytes = 0;
    m_lastSocketState = ISocketThread::kNew;
    m_socket = m_socketFactory();
    m_socket->setName(m_threadName);
    m_socket->connect(m_host, m_socketPort);
    m_loginStart = m_clock.nowMs();
    m_bytesSent = 0;
}

void NetworkStreamer::StopSocket()
{
    if (!m_socket)
        return;
    m_socket->stop();
    m_socket->close();
    m_socket.reset();
    m_state = kDisconnected;
}

std::uint8_t NetworkStreamer::GetState()
{
    // Order matters: state changes are handled first so a fresh connection starts its login before
    // replies are read, and the login timeout is checked last so a reply read in this call can end
    // the login first.
    if (m_socket && m_socket->state() != m_lastSocketState)
        SocketStateChanged(m_socket->state());
    if (m_socket && (m_state == kLoggingIn || m_socket->receiveQueue().readableSize() > 0))
        ReadReplies();
    if (m_socket && m_lastError.isEmpty() && m_socket->errorCode() != 0)
        m_lastError = QStringLiteral("Disconnected (%1)").arg(m_socket->errorCode());
    dropIfStalled();
    if (m_socket && m_state == kLoggingIn &&
        std::llabs(m_clock.nowMs() - m_loginStart) > kLoginTimeoutMs) {
        m_state = kDisconnected;
        m_lastError =
            QStringLiteral("Unable to log into server. Response timed out or bad password.");
    }
    return m_state;
}

void NetworkStreamer::SocketStateChanged(std::uint8_t socketState)
{
    const std::uint8_t previous = m_lastSocketState;
    switch (socketState) {
    case ISocketThread::kNew:
    case ISocketThread::kClosed:
        m_state = kDisconnected;
        break;
    case ISocketThread::kConnecting:
        m_state = kConnecting;
        break;
    case ISocketThread::kConnected:
        // A false result means startLogin has already stopped the socket, so the callbacks and
        // state recording below are skipped.
        if (m_state != kConnected && !startLogin())
            return;
        break;
    default:
        break;
    }
    // The connected and disconnected callbacks fire only on transitions, judged against the socket
    // state recorded on the previous change.
    if (previous != ISocketThread::kConnected && socketState == ISocketThread::kConnected &&
        m_onConnected)
        m_onConnected();
    if (previous == ISocketThread::kConnected && m_onDisconnected)
        m_onDisconnected();
    if (m_socket)
        m_lastSocketState = m_socket->state();
}

bool NetworkStreamer::startLogin()
{
    m_connectTick = m_clock.nowMs();
    m_state = kLoggingIn;
    try {
        Login();
    } catch (const std::exception& failure) {
        // Said once: the connection ends here, and only the next attempt
        // may meet the failure again.
        StopSocket();
        m_lastError = QString::fromUtf8(failure.what());
        DoStatus(m_lastError, 0);
        return false;
    }
    // The login timeout is counted from when the login was sent, not from when the socket
    // connected.
    m_loginStart = m_clock.nowMs();
    m_socket->sendQueue().flush();
    return true;
}

bool NetworkStreamer::dropIfStalled()
{
    if (!m_socket || m_state != kConnected)
        return false;
    const std::int64_t now = m_clock.nowMs();
    const std::int64_t written = m_socket->bytesWritten();
    // Progress is any change in bytes written or an empty send queue; either one restarts the
    // stall timer.
    if (written != m_progressBytes || m_socket->sendQueue().readableSize() == 0) {
        m_progressBytes = written;
        m_progressTick = now;
        return false;
    }
    if (now - m_progressTick <= kStallTimeoutMs)
        return false;
    // Stopping interrupts the socket thread's wait for the server at once.
    StopSocket();
    m_lastError = QStringLiteral("Server took no data for %1 seconds. Disconnected.")
                      .arg(kStallTimeoutMs / 1000);
    DoStatus(m_lastError, 0);
    if (m_onDisconnected)
        m_onDisconnected();
    return true;
}

void NetworkStreamer::ReadReplies()
{
    const bool wasReady = m_state == kConnected;
    ChunkQueue& received = m_socket->receiveQueue();
    received.flush();
    // At most one chunk is read per call; any more waiting data is read on later GetState calls.
    const QByteArray bytes = received.read(ChunkQueue::kChunkSize);
    m_replyBytes += bytes.size();
    if (m_replyBytes > kLoginReplyLimit) {
        // Endless replies: stop listening, and a login under way has failed.
        m_socket->setReceiveEnabled(false);
        received.clear();
        m_replyBuffer.clear();
        if (m_state == kLoggingIn) {
            m_state = kDisconnected;
            m_lastError = QStringLiteral("Unable to log into server. Reply too long.");
        }
        return;
    }
    m_replyBuffer += cp1252::decode(bytes);
    // All three line endings become a single CR; for example "OK\r\nX\n" yields the lines OK and
    // X.
    m_replyBuffer.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    m_replyBuffer.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    for (qsizetype end = m_replyBuffer.indexOf(QLatin1Char('\r')); end >= 0;
         end = m_replyBuffer.indexOf(QLatin1Char('\r'))) {
        const QString line = m_replyBuffer.left(end);
        m_replyBuffer.remove(0, end + 1);
        HandleReply(line);
        // HandleReply may stop the socket, which ends the loop at once.
        if (!m_socket)
            return;
    }
    if (m_state != kConnected)
        return;
    // Once connected, replies are no longer read, and stall tracking starts from this moment on
    // the first connected read.
    m_socket->setReceiveEnabled(false);
    if (!wasReady) {
        m_progressTick = m_clock.nowMs();
        m_progressBytes = m_socket->bytesWritten();
    }
}

void NetworkStreamer::SendLine(const QString& text)
{
    if (!m_socket)
        throw Error(QStringLiteral("Socket: Connection not ready to send data"));
    m_socket->sendQueue().write(cp1252::encode(text) + "\r\n");
}

void NetworkStreamer::SendData(const char* data, std::int64_t size)
{
    try {
        if (m_state != kConnected || !m_socket)
            throw Error(QStringLiteral("Socket: Connection not ready to send data"));
        ChunkQueue& queue = m_socket->sendQueue();
        const std::int64_t now = m_clock.nowMs();
        // The pause is announced only once until CheckResume clears it, while the buffer clear can
        // happen on any call over its limit.
        if (!m_paused && queue.readableSize() > kPauseAbove) {
            m_paused = true;
            m_lastError = QStringLiteral(
                "Unable to send data fast enough. Encoding paused until buffer clears...");
            DoStatus(m_lastError, 1);
            m_resumeTick = now;
        }
        if (queue.readableSize() > kClearAbove) {
            queue.clear();
            m_lastError = QStringLiteral("Unable to send data fast enough. Buffer cleared.");
            DoStatus(m_lastError, 1);
            m_resumeTick = now;
        }
        // A pause or clear warning is dropped from the last error once its lifetime has passed
        // since it was raised.
        if (m_resumeTick && now - *m_resumeTick > kWarningLifetimeMs) {
            m_lastError.clear();
            m_resumeTick.reset();
        }
        m_socket->send(data, size);
        queue.flush();
        m_bytesSent = m_socket->bytesWritten();
        if (m_socket->errorCode() != 0)
            m_lastError = QStringLiteral("$%1: %2 (%3)")
                              .arg(m_socket->errorOperation(), m_socket->errorText())
                              .arg(m_socket->errorCode());
    } catch (const std::exception& failure) {
        m_state = kDisconnected;
        m_lastError = QStringLiteral("Unable to send data over network (Err: %1)")
                          .arg(QString::fromUtf8(failure.what()));
        DoStatus(m_lastError, 0);
    }
}

void NetworkStreamer::CheckResume()
{
    if (!m_paused)
        return;
    // A stall disconnect also ends the pause, because no queue is left to drain.
    if (dropIfStalled()) {
        m_paused = false;
        return;
    }
    m_paused = m_socket && m_socket->sendQueue().readableSize() > kResumeAtOrBelow;
    if (m_paused)
        return;
    m_lastError = QStringLiteral("Encoding resumed...");
    DoStatus(m_lastError, 2);
    m_resumeTick = m_clock.nowMs();
}

} // namespace kelvo
