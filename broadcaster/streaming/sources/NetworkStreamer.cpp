#include "broadcaster/streaming/sources/NetworkStreamer.h"

#include "broadcaster/streaming/sockets/SocketThread.h"
#include "broadcaster/streaming/sources/ReplyText.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Error.h"

#include <cerrno>
#include <cstdlib>

namespace kelvo {

namespace {

const QString kLoginTimedOut =
    QStringLiteral("Unable to log into server. Response timed out or bad password.");
const QString kDroppedAtOnce =
    QStringLiteral("Server closed the connection right after accepting the login");
const QString kClosedInLogin = QStringLiteral("Server closed the connection during the login");

} // namespace

NetworkStreamer::NetworkStreamer(Clock& clock, SocketFactory socketFactory,
                                 ClosingConnections* closing)
    : Streamer(clock), m_socketFactory(std::move(socketFactory)),
      m_ownClosing(closing ? nullptr : std::make_unique<ClosingConnections>()),
      m_closing(closing ? *closing : *m_ownClosing)
{
    if (!m_socketFactory)
        m_socketFactory = [] { return std::make_unique<SocketThread>(); };
}

NetworkStreamer::~NetworkStreamer()
{
    StopSocket();
}

void NetworkStreamer::Connect()
{
    StartSocket();
    m_state = kConnecting;
    m_reportedState = m_state;
    m_lastError.clear();
}

void NetworkStreamer::Disconnect()
{
    StopSocket();
    // Stopped on purpose: the next start is told as a first connection.
    m_reportedState = kDisconnected;
    m_reported = Reported::Nothing;
    m_reportedText.clear();
    m_loggedInBefore = false;
    m_loginUntold = false;
}

void NetworkStreamer::DisconnectAfterSending()
{
    // Only a server that took the login has a stream to end. Its connection
    // ends on its own thread: a stalled server holds up no stop and no other
    // stream.
    if (m_socket && m_state == kConnected) {
        m_closing.adopt(std::move(m_socket), kFinishTimeoutMs, m_destination);
        m_state = kDisconnected;
    }
    Disconnect();
}

void NetworkStreamer::StartSocket()
{
    StopSocket();
    m_replyBuffer.clear();
    m_replyBytes = 0;
    m_loginRefused = false;
    m_loginFailed = false;
    m_hungUp = false;
    m_lastSocketState = ISocketThread::kNew;
    m_socket = m_socketFactory();
    m_socket->setName(m_threadName);
    // A start right after a stop, by this streamer or one made in its place
    // with new settings, logs in only once the server has the last stream's
    // end: it would refuse a second source on the mount.
    m_destination = destination().toStdString();
    m_socket->connectAfter(m_closing.pendingEnd(m_destination));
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
    if (m_socket) {
        for (const std::uint8_t socketState : m_socket->takeStateChanges()) {
            if (socketState != m_lastSocketState)
                SocketStateChanged(socketState);
            // A login that failed at once has dropped the socket.
            if (!m_socket)
                break;
        }
    }
    if (m_socket && (m_state == kLoggingIn || m_socket->receiveQueue().readableSize() > 0))
        ReadReplies();
    endLoginIfServerLeft();
    if (m_socket && m_lastError.isEmpty() && m_socket->errorCode() != 0)
        m_lastError = socketFailureText(m_state == kConnecting);
    dropIfStalled();
    if (m_socket && m_state == kLoggingIn &&
        std::llabs(m_clock.nowMs() - m_loginStart) > kLoginTimeoutMs) {
        m_state = kDisconnected;
        m_loginFailed = true;
        // A refusal the server gave says more than the time-out.
        if (!m_loginRefused)
            m_lastError = kLoginTimedOut;
    }
    reportState();
    return m_state;
}

void NetworkStreamer::SocketStateChanged(std::uint8_t socketState)
{
    const std::uint8_t previous = m_lastSocketState;
    switch (socketState) {
    case ISocketThread::kNew:
    case ISocketThread::kClosed:
        socketClosed();
        break;
    case ISocketThread::kConnecting:
        m_state = kConnecting;
        break;
    case ISocketThread::kConnected:
        if (m_state != kConnected && !startLogin())
            return;
        break;
    default:
        break;
    }
    if (previous != ISocketThread::kConnected && socketState == ISocketThread::kConnected &&
        m_onConnected)
        m_onConnected();
    if (previous == ISocketThread::kConnected && m_onDisconnected)
        m_onDisconnected();
    m_lastSocketState = socketState;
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
        RefuseLogin(QString::fromUtf8(failure.what()));
        m_loginFailed = true;
        reportState();
        return false;
    }
    m_loginStart = m_clock.nowMs();
    m_socket->sendQueue().flush();
    return true;
}

void NetworkStreamer::RefuseLogin(const QString& reason)
{
    m_lastError = reason;
    m_loginRefused = true;
}

void NetworkStreamer::EndLogin(const QString& reason)
{
    RefuseLogin(reason);
    m_state = kDisconnected;
    m_loginFailed = true;
    if (m_socket)
        m_socket->setReceiveEnabled(false);
}

void NetworkStreamer::UnexpectedAnswer(const QString& line)
{
    EndLogin(
        QStringLiteral("Unable to log into server. Unexpected answer: %1").arg(QuotedReply(line)));
}

void NetworkStreamer::endLoginIfServerLeft()
{
    if (!m_socket || m_state != kLoggingIn || !m_socket->peerClosed())
        return;
    // The server's last bytes came before its hang-up, but they become
    // readable only once flushed: they are read first.
    m_socket->receiveQueue().flush();
    if (m_socket->receiveQueue().readableSize() > 0)
        return;
    // What the server sent last without a line end is its last word.
    if (!m_replyBuffer.isEmpty()) {
        const QString line = std::exchange(m_replyBuffer, QString());
        HandleReply(line);
        if (!m_socket || m_state != kLoggingIn)
            return;
    }
    m_state = kDisconnected;
    m_loginFailed = true;
    if (!m_loginRefused) {
        RefuseLogin(kClosedInLogin);
        m_hungUp = true;
    }
}

void NetworkStreamer::socketClosed()
{
    // The state may go from connecting to closed between two polls while
    // the connection stood for a moment: only a failed connect is no login.
    // A reset met while the connect completes comes from a server that
    // took the connection and dropped it.
    const QString operation = m_socket->errorOperation();
    const bool connectFailed =
        m_state == kConnecting && (operation.isEmpty() || (operation == QLatin1String("Connect") &&
                                                           m_socket->errorCode() != ECONNRESET));
    const bool inLogin = m_state == kLoggingIn || (m_state == kConnecting && !connectFailed);
    // Why the connection ended replaces a warning of the time before.
    if (m_socket->errorCode() != 0 && !m_loginRefused)
        m_lastError = socketFailureText(connectFailed);
    if (inLogin && !m_loginFailed) {
        m_loginFailed = true;
        m_hungUp = !m_loginRefused;
        if (m_lastError.isEmpty())
            m_lastError = kClosedInLogin;
    }
    m_state = kDisconnected;
}

QString NetworkStreamer::socketFailureText(bool connecting) const
{
    const QString failure =
        QStringLiteral("%1 (%2)").arg(m_socket->errorText()).arg(m_socket->errorCode());
    return connecting ? QStringLiteral("Cannot connect to server: ") + failure
                      : QStringLiteral("Disconnected: ") + failure;
}

QString NetworkStreamer::destination() const
{
    return m_host.toLower() + QLatin1Char(':') + m_socketPort;
}

QString NetworkStreamer::serverText() const
{
    // A host typed with a user name and password shows neither.
    const QString host = m_host.mid(m_host.lastIndexOf(QLatin1Char('@')) + 1);
    return QStringLiteral("%1:%2").arg(host, m_socketPort);
}

bool NetworkStreamer::sessionHeld() const
{
    return m_clock.nowMs() - m_sessionStart >= kShortSessionMs;
}

void NetworkStreamer::reportLoggedIn(bool again)
{
    m_loginUntold = false;
    if (m_reported != Reported::LoggedIn)
        DoStatus((again ? QStringLiteral("Reconnected to server %1")
                        : QStringLiteral("Connected to server %1"))
                     .arg(serverText()),
                 2);
    m_reported = Reported::LoggedIn;
    m_reportedText.clear();
}

void NetworkStreamer::reportFailure(Reported kind, const QString& text)
{
    // A server that hangs up on every login resets the connection one time
    // and closes it the next: one refusal, told once while it lasts.
    if (m_reported != kind || (m_reportedText != text && kind != Reported::HungUp))
        DoStatus(QStringLiteral("%1: %2").arg(serverText(), text), 0);
    m_reported = kind;
    m_reportedText = text;
}

void NetworkStreamer::reportState()
{
    if (m_state == kConnected && m_loginUntold && sessionHeld())
        reportLoggedIn(true);
    if (m_state == m_reportedState)
        return;
    const bool sessionEnded = m_reportedState == kConnected;
    m_reportedState = m_state;
    if (m_state == kConnected) {
        m_sessionStart = m_clock.nowMs();
        const bool again = m_loggedInBefore;
        m_loggedInBefore = true;
        // After a session the server ended at once, the next login is told
        // only once it has lasted: a server that takes every login and drops
        // it adds no lines.
        m_loginUntold = true;
        if (m_reported != Reported::DroppedAtOnce)
            reportLoggedIn(again);
        LoggedIn(again);
        return;
    }
    if (m_state != kDisconnected)
        return;
    m_loginUntold = false;
    if (sessionEnded && !sessionHeld()) {
        // Taken like a refused login: said once while it repeats.
        m_loginFailed = true;
        // Whether the server reset or closed the connection varies from
        // one attempt to the next; that it took no source does not.
        m_lastError = kDroppedAtOnce;
        reportFailure(Reported::DroppedAtOnce, m_lastError);
        return;
    }
    const QString text =
        m_lastError.isEmpty() ? QStringLiteral("Disconnected from server") : m_lastError;
    if (m_loginFailed) {
        reportFailure(m_hungUp ? Reported::HungUp : Reported::Refused, text);
        return;
    }
    // While the server stays away, every retry fails alike: said once.
    if (m_reported != Reported::Unreachable)
        DoStatus(QStringLiteral("%1: %2").arg(serverText(), text), 0);
    m_reported = Reported::Unreachable;
    m_reportedText = text;
}

bool NetworkStreamer::dropIfStalled()
{
    if (!m_socket || m_state != kConnected)
        return false;
    const std::int64_t now = m_clock.nowMs();
    const std::int64_t acknowledged = m_socket->bytesAcknowledged();
    const bool waiting =
        m_socket->sendQueue().readableSize() > 0 || acknowledged < m_socket->bytesWritten();
    if (acknowledged > m_progressBytes || !waiting) {
        m_progressBytes = acknowledged;
        m_progressTick = now;
        return false;
    }
    if (now - m_progressTick <= kStallTimeoutMs)
        return false;
    // Stopping interrupts the socket thread's wait for the server at once.
    StopSocket();
    m_lastError = QStringLiteral("Server took no data for %1 seconds. Disconnected.")
                      .arg(kStallTimeoutMs / 1000);
    reportState();
    if (m_onDisconnected)
        m_onDisconnected();
    return true;
}

void NetworkStreamer::ReadReplies()
{
    const bool wasReady = m_state == kConnected;
    ChunkQueue& received = m_socket->receiveQueue();
    received.flush();
    // A login that failed is over: whatever the server sends now is not read.
    if (m_loginFailed) {
        received.clear();
        m_replyBuffer.clear();
        return;
    }
    const QByteArray bytes = received.read(ChunkQueue::kChunkSize);
    m_replyBytes += bytes.size();
    if (m_replyBytes > kLoginReplyLimit) {
        // Endless replies: stop listening, and a login under way has failed.
        m_socket->setReceiveEnabled(false);
        received.clear();
        m_replyBuffer.clear();
        if (m_state == kLoggingIn) {
            m_state = kDisconnected;
            m_loginFailed = true;
            RefuseLogin(QStringLiteral("Unable to log into server. Reply too long."));
        }
        return;
    }
    m_replyBuffer += cp1252::decode(bytes);
    m_replyBuffer.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    m_replyBuffer.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    for (qsizetype end = m_replyBuffer.indexOf(QLatin1Char('\r')); end >= 0;
         end = m_replyBuffer.indexOf(QLatin1Char('\r'))) {
        const QString line = m_replyBuffer.left(end);
        m_replyBuffer.remove(0, end + 1);
        // Only a login under way is answered: later lines are passed by.
        if (m_state != kLoggingIn)
            continue;
        HandleReply(line);
        if (!m_socket || m_loginFailed)
            return;
    }
    if (m_state != kConnected)
        return;
    m_socket->setReceiveEnabled(false);
    if (!wasReady) {
        m_progressTick = m_clock.nowMs();
        m_progressBytes = m_socket->bytesAcknowledged();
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
        if (m_resumeTick && now - *m_resumeTick > kWarningLifetimeMs) {
            m_lastError.clear();
            m_resumeTick.reset();
        }
        queue.writeAndFlush(data, size);
        m_bytesSent = m_socket->bytesWritten();
        if (m_socket->errorCode() != 0)
            m_lastError = socketFailureText(false);
    } catch (const std::exception& failure) {
        m_state = kDisconnected;
        m_lastError = QStringLiteral("Unable to send data over network (Err: %1)")
                          .arg(QString::fromUtf8(failure.what()));
        reportState();
    }
}

void NetworkStreamer::CheckResume()
{
    if (!m_paused)
        return;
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
