#pragma once

#include "platform/winmedia/WmStatus.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>

namespace kelvo {

struct WmPushAnswer;

// Where a push session goes, checked by the sink before it starts.
struct WmPushTarget
{
    QString host; // as the socket resolves it (IPv6 without brackets)
    std::uint16_t port = 80;
    QByteArray hostHeader;  // host[:port] as the request names it
    QByteArray path;        // the publishing point, percent-encoded
    QByteArray templateUrl; // empty = none
    bool autoDestroy = false;
};

// One push session on a thread of its own: sets the publishing point up
// (with a login when the server asks for one), then posts the stream as a
// chunked body. The writer's calls only queue; every wait of the thread is
// bounded and gives way to a stop at once.
class WmPushConnection
{
public:
    WmPushConnection();
    ~WmPushConnection();
    WmPushConnection(const WmPushConnection&) = delete;
    WmPushConnection& operator=(const WmPushConnection&) = delete;

    void setTimeouts(int connectMs, int answerMs);
    void advise(WmStatusCallback status, WmCredentialCallback credentials);
    void unadvise();

    // Throws WmFailure (kUnexpected) while a session runs.
    void start(const WmPushTarget& target);
    void header(const QByteArray& asfHeader);
    void packet(const QByteArray& packet);
    // Ends the body once everything queued is sent.
    void endWriting();
    // Ends the body, waits (bounded) for the server's answer and the thread.
    void endSession();

private:
    enum class Phase
    {
        Idle,
        Connecting,
        Streaming,
        Done
    };
    enum class Outcome
    {
        Done,
        Failed,
        Stopped
    };

    struct Body;

    void run();
    void report(int status, std::uint32_t hr);
    std::uint32_t setUp(QByteArray& cookie, QByteArray& authorization, Outcome& outcome);
    std::uint32_t stream(int fd, Outcome& outcome);
    // Moves what the writer queued into the body; false once the queue overflowed.
    bool takeQueued(Body& body);
    int connectSocket(std::int64_t deadlineMs, Outcome& outcome);
    Outcome sendAll(int fd, const QByteArray& bytes, std::int64_t deadlineMs);
    Outcome readAnswer(int fd, std::int64_t deadlineMs, WmPushAnswer& answer);
    Outcome waitFor(int fd, short events, std::int64_t deadlineMs);
    void stopThread();
    void joinThread();

    int m_stopEvent = -1;
    int m_wakeEvent = -1;
    std::thread m_thread;
    WmPushTarget m_target;
    int m_connectMs = 10000;
    int m_answerMs = 10000;

    std::recursive_mutex m_callbackMutex;
    WmStatusCallback m_status;
    WmCredentialCallback m_credentials;

    std::mutex m_mutex;
    Phase m_phase = Phase::Idle;
    QByteArray m_header;
    std::deque<QByteArray> m_packets;
    qsizetype m_queuedBytes = 0;
    bool m_overflowed = false;
    bool m_ending = false;
};

} // namespace kelvo
