// A web server's answer to a streamer's title update, as the peer's bytes:
// the request goes out through the program's HTTP worker to a listener on
// 127.0.0.1, which reads the request, answers with the input and closes. The
// result must reach the request's handler.
#include "broadcaster/streaming/http/GetWeb.h"
#include "broadcaster/streaming/http/HttpWorker.h"
#include "platform/core/MainLoop.h"
#include "testsupport/LoopbackPeer.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>

namespace {

// The main thread's queue: the fuzzer sleeps until the worker posts a result.
class WaitingLoop final : public kelvo::MainLoop
{
public:
    void post(std::function<void()> work) override
    {
        std::lock_guard lock(m_mutex);
        m_work.push_back(std::move(work));
        m_posted.notify_all();
    }

    // Runs posted work until done() holds; a result that never comes is
    // caught by the fuzzer's own time limit.
    void runUntil(const std::function<bool()>& done)
    {
        while (!done()) {
            std::function<void()> work;
            {
                std::unique_lock lock(m_mutex);
                m_posted.wait(lock, [this] { return !m_work.empty(); });
                work = std::move(m_work.front());
                m_work.pop_front();
            }
            work();
        }
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_work;
};

constexpr auto kPeerWait = std::chrono::seconds(10);
constexpr int kPollMs = 100;

// The fuzzer's own timer signal cuts waits short: every wait here is retried until its deadline.
bool waitFor(const std::function<bool()>& ready)
{
    const auto deadline = std::chrono::steady_clock::now() + kPeerWait;
    while (!ready())
        if (std::chrono::steady_clock::now() > deadline)
            return false;
    return true;
}

// Reads the request up to the blank line that ends its head (a GET has no body).
void readRequestHead(int fd)
{
    QByteArray request;
    while (!request.contains("\r\n\r\n")) {
        pollfd readable{fd, POLLIN, 0};
        if (!waitFor([&] { return ::poll(&readable, 1, kPollMs) == 1; }))
            return;
        char buffer[1024];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        request.append(buffer, n);
    }
}

void answer(int fd, const QByteArray& bytes)
{
    readRequestHead(fd);
    try {
        kelvo::test::writeAll(fd, bytes);
    } catch (const std::runtime_error&) {
        // The worker stopped reading first (an answer it gave up on).
    }
    kelvo::test::closeFd(fd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static WaitingLoop loop;
    static kelvo::HttpWorker http(loop);
    static kelvo::test::LoopbackListener listener;

    kelvo::GetWeb request(
        http, QStringLiteral("http://127.0.0.1:%1/admin/metadata?mode=updinfo&mount=%2Flive&song=A")
                  .arg(listener.port()));
    request.setUser(QStringLiteral("source"));
    request.setPassword(QStringLiteral("hackme"));
    int deliveries = 0;
    int code = 0;
    QString text;
    request.setOnDone([&](int doneCode, const QString& doneText) {
        ++deliveries;
        code = doneCode;
        text = doneText;
    });
    request.start();
    int fd = -1;
    waitFor([&] { return (fd = listener.accept(kPollMs)) >= 0; });
    if (fd >= 0)
        answer(fd, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    loop.runUntil([&] { return deliveries > 0; });
    // A 200 answer always carries a text: its body or "Empty result".
    if (code == 200 && text.isEmpty())
        std::abort();
    return 0;
}
