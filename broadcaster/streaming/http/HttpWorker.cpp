/*
 * Runs every HTTP transfer on one thread over a libcurl multi handle. The main thread queues start
 * and abort commands under a mutex and wakes the poll. The worker loop applies them in order,
 * builds an easy handle with fixed headers and limits for each started transfer, and drives all of
 * them with curl_multi_perform. For each transfer that ends, it posts the code and text to the
 * main loop, where the handler runs unless the request was cancelled.
 */
#include "broadcaster/streaming/http/HttpWorker.h"

#include "broadcaster/streaming/http/HttpTransfer.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Error.h"
#include "platform/core/ThreadName.h"

#include <curl/curl.h>
#include <map>
#include <system_error>

namespace kelvo {

namespace {

// How long a worker with nothing under way sleeps at most; commands wake it.
constexpr int kIdleWaitMs = 60 * 60 * 1000;

// Worker-side record of one running transfer. Its address is the callback data for both
// collectors, so it must not move while the easy handle lives; the unique_ptr in Running keeps it
// in place.
struct Active
{
    std::shared_ptr<HttpTransfer> transfer;
    curl_slist* headers = nullptr;
    std::int64_t maxAnswerBytes = 0;
};

std::size_t collectAnswer(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* active = static_cast<Active*>(user);
    HttpTransfer& transfer = *active->transfer;
    const auto bytes = static_cast<std::int64_t>(size * count);
    // Example: with the 4 MiB limit already reached, any further chunk is refused. Returning 0
    // makes curl stop with a write error, and answerTooLarge lets failureText report it as "Answer
    // too large".
    if (transfer.answer.size() + bytes > active->maxAnswerBytes) {
        transfer.answerTooLarge = true;
        return 0;
    }
    transfer.answer.append(data, static_cast<qsizetype>(bytes));
    return size * count;
}

// Keeps the reason phrase of the last status line ("HTTP/1.0 404 Not Found").
std::size_t collectHeader(char* data, std::size_t size, std::size_t count, void* user)
{
    auto* active = static_cast<Active*>(user);
    const QByteArray line = QByteArray(data, static_cast<qsizetype>(size * count)).trimmed();
    // Example: "HTTP/1.0 404 Not Found" gives "Not Found", and "HTTP/1.1 200" with no phrase gives
    // an empty reason. Each status line overwrites the one before, so after an interim response
    // the final one counts.
    if (line.startsWith("HTTP/")) {
        const qsizetype codeStart = line.indexOf(' ');
        const qsizetype reasonStart = codeStart < 0 ? -1 : line.indexOf(' ', codeStart + 1);
        active->transfer->reason =
            reasonStart < 0 ? QString() : cp1252::decode(line.mid(reasonStart + 1));
    }
    return size * count;
}

QByteArray hostOf(const QByteArray& url)
{
    // The host is empty when curl cannot parse the URL; requestHeaders then adds no Host line,
    // while the leading empty "Host:" still removes curl's own.
    QByteArray host;
    CURLU* parsed = curl_url();
    char* part = nullptr;
    if (curl_url_set(parsed, CURLUPART_URL, url.constData(), 0) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
        host = part;
        curl_free(part);
    }
    curl_url_cleanup(parsed);
    return host;
}

// The request carries exactly these headers in this order; curl's own are
// replaced or removed. Clearing curl's Host first lets ours keep its place.
curl_slist* requestHeaders(const HttpTransfer& transfer, const QByteArray& host)
{
    const bool page = transfer.headers == HttpHeaders::PageClient;
    QList<QByteArray> lines{
        "Host:", page ? "Accept: text/html, */*"
                      : "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*"};
    if (transfer.post)
        lines << "Content-Type: text/xml";
    lines << (page ? "User-Agent: Mozilla/3.0 (compatible; Indy Library)"
                   : "User-Agent: Mozilla/3.0 (compatible)");
    if (!host.isEmpty())
        lines << "Host: " + host;
    if (transfer.post)
        lines << "Content-Length: " + QByteArray::number(transfer.body.size());
    if (!transfer.user.isEmpty())
        lines
            << "Authorization: Basic " +
                   cp1252::encode(transfer.user + QLatin1Char(':') + transfer.password).toBase64();
    // An empty Expect: stops curl from sending its 100-continue header with POST bodies.
    lines << "Expect:";
    curl_slist* list = nullptr;
    for (const QByteArray& line : lines)
        list = curl_slist_append(list, line.constData());
    return list;
}

CURL* newEasy(Active& active, const HttpLimits& limits)
{
    const HttpTransfer& transfer = *active.transfer;
    const QByteArray url = transfer.url.toUtf8();
    CURL* easy = curl_easy_init();
    if (easy == nullptr)
        return nullptr;
    // The header list is kept in Active because curl uses it until the handle is cleaned up;
    // finish frees it.
    active.headers = requestHeaders(transfer, hostOf(url));
    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are not followed, so a 3xx comes back as its own code and reason phrase.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.totalTimeoutMs));
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
                     static_cast<curl_off_t>(limits.maxAnswerBytes));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, active.headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collectAnswer);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &active);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &active);
    if (transfer.post) {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(transfer.body.size()));
        // curl does not copy POSTFIELDS; the body stays valid because Active holds the transfer
        // until finish.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer.body.constData());
    }
    return easy;
}

// The text of a request that got no usable answer. It never holds the URL,
// which may carry a password.
QString failureText(CURL* easy, CURLcode result, const HttpTransfer& transfer)
{
    if (transfer.answerTooLarge || result == CURLE_FILESIZE_EXCEEDED)
        return QStringLiteral("Answer too large");
    // A refused connection that carries an OS error reads as the system's message followed by
    // "(Error #n)"; any other failure uses curl's own description.
    long osError = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osError);
    if (result == CURLE_COULDNT_CONNECT && osError != 0)
        return QStringLiteral("%1 (Error #%2)")
            .arg(QString::fromStdString(std::generic_category().message(static_cast<int>(osError))))
            .arg(osError);
    return QString::fromUtf8(curl_easy_strerror(result));
}

using Running = std::map<CURL*, std::unique_ptr<Active>>;

// Precondition: easy is in running. The handle leaves the multi before it is cleaned up, and its
// header list is freed only once the handle is gone; erasing the entry drops Active's hold on the
// transfer.
void finish(CURLM* multi, Running& running, CURL* easy)
{
    auto found = running.find(easy);
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_slist_free_all(found->second->headers);
    running.erase(found);
}

// The result goes to the main thread, where the request's handler runs once
// unless the request was cancelled meanwhile.
void deliver(MainLoop& mainLoop, std::shared_ptr<HttpTransfer> transfer, int code, QString text)
{
    // The lambda holds its own reference, so the transfer outlives a request object that is
    // destroyed before the main loop runs it.
    mainLoop.post([transfer = std::move(transfer), code, text = std::move(text)] {
        if (transfer->cancelled || !transfer->onDone)
            return;
        // Taken out first: the handler may cancel or drop its own request.
        const HttpTransfer::DoneHandler handler = std::move(transfer->onDone);
        transfer->onDone = nullptr;
        handler(code, text);
    });
}

void addTransfer(CURLM* multi, Running& running, const std::shared_ptr<HttpTransfer>& transfer,
                 const HttpLimits& limits, MainLoop& mainLoop)
{
    auto active = std::make_unique<Active>();
    active->transfer = transfer;
    active->maxAnswerBytes = limits.maxAnswerBytes;
    CURL* easy = newEasy(*active, limits);
    // This path is taken before any headers are built, so the freed list is null. The failure is
    // reported like a network one: code 404 with failed set.
    if (easy == nullptr) {
        curl_slist_free_all(active->headers);
        transfer->failed = true;
        deliver(mainLoop, transfer, 404, QStringLiteral("Out of memory"));
        return;
    }
    curl_multi_add_handle(multi, easy);
    running.emplace(easy, std::move(active));
}

// A transfer that has already finished is no longer in running, so aborting it does nothing here;
// its cancelled flag still stops a result that was already posted.
void dropTransfer(CURLM* multi, Running& running, const std::shared_ptr<HttpTransfer>& transfer)
{
    for (auto it = running.begin(); it != running.end(); ++it) {
        if (it->second->transfer == transfer) {
            finish(multi, running, it->first);
            return;
        }
    }
}

// Hands every transfer that has ended its status code and text.
void deliverFinished(CURLM* multi, Running& running, MainLoop& mainLoop)
{
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg != CURLMSG_DONE)
            continue;
        CURL* easy = message->easy_handle;
        const std::shared_ptr<HttpTransfer> transfer = running.at(easy)->transfer;
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        // Without a response curl reports status 0, so failures keep 404. Examples: a refused
        // connection gives 404 with failed set, an empty 200 body gives "Empty result", and a 500
        // gives 500 with its reason phrase.
        int code = 404;
        QString text;
        if (message->data.result != CURLE_OK) {
            text = failureText(easy, message->data.result, *transfer);
            transfer->failed = true;
        } else if (status == 200) {
            code = 200;
            text = transfer->answer.isEmpty() ? QStringLiteral("Empty result")
                                              : cp1252::decode(transfer->answer);
        } else {
            code = static_cast<int>(status);
            text = transfer->reason;
        }
        // finish erases Active, but the local shared_ptr keeps the transfer alive for deliver.
        finish(multi, running, easy);
        deliver(mainLoop, transfer, code, text);
    }
}

} // namespace

HttpWorker::HttpWorker(MainLoop& mainLoop, HttpLimits limits, QString threadName)
    : m_mainLoop(mainLoop), m_limits(limits), m_threadName(std::move(threadName))
{
    // The global init is paired with the cleanup in the destructor. If the multi handle cannot be
    // made, the cleanup runs here, because no destructor will run.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    m_multi = curl_multi_init();
    if (m_multi == nullptr) {
        curl_global_cleanup();
        throw Error(QStringLiteral("HTTP: unable to start the request thread"));
    }
    m_thread = std::thread([this] { run(); });
}

HttpWorker::~HttpWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        // The wakeup cuts the poll short so the loop reaches the m_stopping check. The join must
        // come before the multi cleanup because the thread uses the handle.
        curl_multi_wakeup(m_multi);
    }
    m_thread.join();
    curl_multi_cleanup(m_multi);
    curl_global_cleanup();
}

void HttpWorker::start(const std::shared_ptr<HttpTransfer>& transfer)
{
    std::lock_guard lock(m_mutex);
    // Commands keep their order, so a start followed by an abort in the same batch adds the
    // transfer and then drops it.
    m_commands.push_back({true, transfer});
    curl_multi_wakeup(m_multi);
}

void HttpWorker::abort(const std::shared_ptr<HttpTransfer>& transfer)
{
    std::lock_guard lock(m_mutex);
    m_commands.push_back({false, transfer});
    curl_multi_wakeup(m_multi);
}

void HttpWorker::run()
{
    nameCurrentThread(m_threadName);
    Running running;
    for (;;) {
        std::deque<Command> commands;
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                break;
            // Swapping out the queue lets the curl work below run without holding the mutex. Once
            // stopping, commands still in the queue are discarded.
            commands.swap(m_commands);
        }
        for (const Command& command : commands) {
            if (command.add)
                addTransfer(m_multi, running, command.transfer, m_limits, m_mainLoop);
            else
                dropTransfer(m_multi, running, command.transfer);
        }
        int stillRunning = 0;
        curl_multi_perform(m_multi, &stillRunning);
        deliverFinished(m_multi, running, m_mainLoop);
        // Commands wake the poll and curl shortens the wait to its own
        // timers, so with nothing under way the thread sleeps until told.
        curl_multi_poll(m_multi, nullptr, 0, running.empty() ? kIdleWaitMs : 1000, nullptr);
    }
    // On stop, every remaining transfer is torn down and none is delivered.
    while (!running.empty())
        finish(m_multi, running, running.begin()->first);
}

} // namespace kelvo
