#pragma once

#include "broadcaster/streaming/sockets/ClosingConnections.h"
#include "broadcaster/streaming/sockets/ISocketThread.h"
#include "broadcaster/streaming/sources/Streamer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace kelvo {

// A streamer that talks to a server over its own socket thread. The state
// machine (connecting, logging in, ready) runs on the owner's thread and moves
// only when the owner polls GetState() or, while paused, CheckResume(); a
// protocol adds what it sends once the connection stands (Login) and how it
// judges each reply line (HandleReply).
class NetworkStreamer : public Streamer
{
public:
    using SocketFactory = std::function<std::unique_ptr<ISocketThread>()>;

    // Send-queue limits: encoding pauses above the first, the queued audio is
    // dropped above the second, encoding resumes at or below the third.
    static constexpr std::int64_t kPauseAbove = 262144;
    static constexpr std::int64_t kClearAbove = 524288;
    static constexpr std::int64_t kResumeAtOrBelow = 16384;
    static constexpr std::int64_t kLoginTimeoutMs = 15000;
    // A send warning disappears this long after the last pause, clearing or resume.
    static constexpr std::int64_t kWarningLifetimeMs = 30000;
    // A server that sends more than this before a login is accepted is not
    // answering a login.
    static constexpr std::int64_t kLoginReplyLimit = 65536;
    // A server that acknowledges no byte for this long while bytes wait for
    // it has stalled.
    static constexpr std::int64_t kStallTimeoutMs = 30000;
    // A server that ends the connection sooner than this after accepting the
    // login did not take the source: that counts as a failed login.
    static constexpr std::int64_t kShortSessionMs = 5000;
    // How long a stopped stream's connection may take to hand the server
    // its end; the stop itself never waits for it.
    static constexpr int kFinishTimeoutMs = 1000;

    // Without a factory the streamer connects through a SocketThread. A
    // stopped stream's connection ends among `closing`, which outlives the
    // streamer and tells every streamer made with it when a destination's
    // last connection has ended; without it, among connections of the
    // streamer's own, which its end waits for.
    explicit NetworkStreamer(Clock& clock, SocketFactory socketFactory = {},
                             ClosingConnections* closing = nullptr);
    ~NetworkStreamer() override;

    std::uint8_t GetState() override;
    void Connect() override;
    void Disconnect() override;
    void DisconnectAfterSending() override;
    void CheckResume() override;
    void SendData(const char* data, std::int64_t size) override;

    QString host() const { return m_host; }
    void setHost(const QString& host) { m_host = host; }
    QString socketPort() const { return m_socketPort; }
    void setSocketPort(const QString& port) { m_socketPort = port; }
    void setOnDisconnected(std::function<void()> handler) { m_onDisconnected = std::move(handler); }
    void setThreadName(const QString& name) override { m_threadName = name; }

protected:
    // Where a connection goes, as far as the server tells sources apart: a
    // new connection there waits for the end of the last one. Here the host
    // and the port connected to.
    virtual QString destination() const;
    // Writes the protocol's login lines; called once the connection stands.
    // A throw drops the connection, the reconnection rule then applies.
    virtual void Login() = 0;
    // Judges one reply line while the login is under way; accepting the
    // login sets the state to ready and clears the last error.
    virtual void HandleReply(const QString& line) = 0;
    // Runs each time the server accepts a login; again says whether an
    // earlier login of this run was lost.
    virtual void LoggedIn(bool again) { (void)again; }
    // The text and CR LF go to the send queue.
    void SendLine(const QString& text);
    // A protocol's judgement that the server refused the login: the reason
    // stays the status when the login ends.
    void RefuseLogin(const QString& reason);
    // The server's answer can never become a login: the login ends now with
    // the reason, and nothing more the server sends is read.
    void EndLogin(const QString& reason);
    // Ends the login on a line that is no answer of the protocol, quoting it.
    void UnexpectedAnswer(const QString& line);

private:
    // What the log was last told, so that retries meeting the same
    // condition add no lines.
    enum class Reported
    {
        Nothing,
        LoggedIn,
        Unreachable,
        Refused,
        // The server ended the connection right after accepting the login.
        DroppedAtOnce,
        // The server ended the connection before answering the login.
        HungUp
    };

    void StartSocket();
    void StopSocket();
    void SocketStateChanged(std::uint8_t socketState);
    // False when the login failed and the connection was dropped.
    bool startLogin();
    // Drops a ready connection whose server acknowledged nothing for too
    // long while bytes waited; true when it did.
    bool dropIfStalled();
    void ReadReplies();
    // Ends a login the server can no longer answer because it hung up.
    void endLoginIfServerLeft();
    // The socket closed: a connection the server took and ended before it
    // answered the login is a failed login, whatever ended it.
    void socketClosed();
    // The socket's failure in words, with its number.
    QString socketFailureText(bool connecting) const;
    // Tells the log of a change between logged in, unreachable and refused.
    void reportState();
    void reportLoggedIn(bool again);
    // Tells the log of a failure unless it is the one told last.
    void reportFailure(Reported kind, const QString& text);
    // The session since the last accepted login lasted long enough to count.
    bool sessionHeld() const;
    QString serverText() const;

    SocketFactory m_socketFactory;
    std::unique_ptr<ClosingConnections> m_ownClosing;
    ClosingConnections& m_closing;
    std::unique_ptr<ISocketThread> m_socket;
    // Where the connection went, as it was when it was made.
    std::string m_destination;
    QString m_replyBuffer;
    std::int64_t m_replyBytes = 0;
    std::uint8_t m_lastSocketState = ISocketThread::kNew;
    std::function<void()> m_onDisconnected;
    std::optional<std::int64_t> m_resumeTick;
    std::int64_t m_loginStart = 0;
    // The server refused the login (its reason is the last error).
    bool m_loginRefused = false;
    // This connection's login ended without success.
    bool m_loginFailed = false;
    // The server ended this connection before it answered the login.
    bool m_hungUp = false;
    // When the server last acknowledged a byte, or had nothing waiting.
    std::int64_t m_progressTick = 0;
    std::int64_t m_progressBytes = 0;
    std::uint8_t m_reportedState = kDisconnected;
    Reported m_reported = Reported::Nothing;
    QString m_reportedText;
    bool m_loggedInBefore = false;
    // When the server last accepted the login.
    std::int64_t m_sessionStart = 0;
    // An accepted login the log has not been told of yet.
    bool m_loginUntold = false;
    QString m_threadName = QStringLiteral("socket");
    QString m_host = QStringLiteral("localhost");
    QString m_socketPort = QStringLiteral("8000");
};

} // namespace kelvo
