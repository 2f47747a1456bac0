/*
 * Blocks the caller until an asynchronous request reports back, by running a nested event loop
 * that excludes user input, under the wait cursor. GetAndWait sends an HTTP GET and copies the
 * request's failed flag into the answer. ConsoleQueryAndWait waits for the console query the same
 * way and leaves failed false.
 */
#include "broadcaster/shell/ui/common/WaitForAnswer.h"

#include "broadcaster/streaming/http/GetWeb.h"

#include <QApplication>
#include <QEventLoop>

namespace kelvo {
namespace {

// Runs the main loop until the answer arrived, without user input.
template <typename Request> WaitedAnswer waitFor(Request& request)
{
    WaitedAnswer answer;
    bool done = false;
    QEventLoop loop;
    request.setOnDone([&](int code, const QString& text) {
        answer = {code, text};
        done = true;
        loop.quit();
    });
    QApplication::setOverrideCursor(Qt::WaitCursor);
    request.start();
    // A request that finishes inside start() has already set done, and exec() would then wait for
    // a quit that never comes.
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    QApplication::restoreOverrideCursor();
    return answer;
}

} // namespace

WaitedAnswer GetAndWait(HttpWorker& http, const QString& url, const QString& user,
                        const QString& password)
{
    GetWeb request(http, url);
    if (!user.isEmpty()) {
        request.setUser(user);
        request.setPassword(password);
    }
    request.setHeaders(HttpHeaders::PageClient);
    WaitedAnswer answer = waitFor(request);
    answer.failed = request.failed();
    return answer;
}

WaitedAnswer ConsoleQueryAndWait(MainLoop& mainLoop, const QString& host, const QString& port,
                                 const QString& password, TGetIcecastSources::Timing timing)
{
    TGetIcecastSources query(mainLoop, host, port, password, timing);
    return waitFor(query);
}

} // namespace kelvo
