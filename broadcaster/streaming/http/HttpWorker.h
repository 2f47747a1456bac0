#pragma once

#include "broadcaster/streaming/http/HttpLimits.h"
#include "platform/core/MainLoop.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

namespace kelvo {

struct HttpTransfer;

// Runs every HTTP request of the program on one thread over libcurl's multi
// interface and hands each result to the main thread exactly once. Requests
// must not outlive their worker.
class HttpWorker
{
public:
    // threadName: what top -H and stack dumps call the worker's thread.
    explicit HttpWorker(MainLoop& mainLoop, HttpLimits limits = HttpLimits{},
                        QString threadName = QStringLiteral("http-worker"));
    ~HttpWorker();
    HttpWorker(const HttpWorker&) = delete;
    HttpWorker& operator=(const HttpWorker&) = delete;

    void start(const std::shared_ptr<HttpTransfer>& transfer);
    // The transfer stops at once if it is still running; nothing is delivered.
    void abort(const std::shared_ptr<HttpTransfer>& transfer);

private:
    struct Command
    {
        bool add;
        std::shared_ptr<HttpTransfer> transfer;
    };
    void run();
    void wake();

    MainLoop& m_mainLoop;
    const HttpLimits m_limits;
    const QString m_threadName;
    std::mutex m_mutex;
    std::deque<Command> m_commands;
    bool m_stopping = false;
    void* m_multi; // libcurl's multi handle: the worker's own, but woken from any thread
    std::thread m_thread;
};

} // namespace kelvo
