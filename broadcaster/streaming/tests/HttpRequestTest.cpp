#include "broadcaster/streaming/http/GetWeb.h"
#include "broadcaster/streaming/http/HttpWorker.h"
#include "broadcaster/streaming/http/PostWeb.h"
#include "testsupport/TestEnvironment.h"
#include "testsupport/peers/HttpTestServer.h"

#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace kelvo {
namespace {

using test::HttpTestServer;

struct Result
{
    int code = 0;
    QString text;
};

std::optional<QByteArray> answerByPath(const QByteArray& request)
{
    const QByteArray path = request.split(' ').value(1);
    if (path == "/empty")
        return QByteArray("HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
    if (path == "/missing")
        return QByteArray("HTTP/1.0 404 Not Found\r\n\r\nnothing here");
    if (path == "/moved")
        return QByteArray("HTTP/1.0 302 Found\r\nLocation: /stats\r\n\r\n");
    if (path == "/big")
        return "HTTP/1.0 200 OK\r\n\r\n" + QByteArray(5000, 'x');
    if (path == "/hold")
        return std::nullopt;
    return QByteArray("HTTP/1.0 200 OK\r\n\r\n<listeners>3</listeners>");
}

class HttpRequestTest : public ::testing::Test
{
protected:
    // Pumps the main loop until the result arrives; bounded by wall time
    // because a real server and a real thread answer.
    static bool waitFor(ManualMainLoop& loop, const std::optional<Result>& result)
    {
        for (int i = 0; i < 2000 && !result; ++i) {
            if (loop.runPending() == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return result.has_value();
    }

    std::optional<Result> get(const QString& url, const QString& user = {},
                              const QString& password = {})
    {
        std::optional<Result> result;
        GetWeb request(m_worker, url);
        request.setUser(user);
        request.setPassword(password);
        request.setOnDone([&](int code, const QString& text) { result = Result{code, text}; });
        request.start();
        waitFor(m_loop, result);
        return result;
    }

    QString url(const char* path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.port()).arg(path);
    }

    ManualMainLoop m_loop;
    HttpTestServer m_server{answerByPath};
    HttpWorker m_worker{m_loop, {2000, 3000, 1000}};
};

TEST_F(HttpRequestTest, GetWithUserSendsExactlyTheBrowserHeadersAndBasicAuth)
{
    ASSERT_TRUE(get(url("/stats?mount=%2Flive"), "admin", "hackme"));
    ASSERT_EQ(m_server.requests().size(), 1);
    EXPECT_EQ(m_server.requests().first(),
              "GET /stats?mount=%2Flive HTTP/1.0\r\n"
              "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
              "User-Agent: Mozilla/3.0 (compatible)\r\n"
              "Host: 127.0.0.1\r\n"
              "Authorization: Basic " +
                  QByteArray("admin:hackme").toBase64() + "\r\n\r\n");
}

// With nothing to fetch the worker's thread sleeps until it is given work.
TEST(HttpWorkerTest, AnIdleWorkerDoesNotWakeOnATimer)
{
    ManualMainLoop loop;
    HttpWorker worker(loop, {}, QStringLiteral("idle-http"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const std::int64_t before = test::voluntarySwitches(QStringLiteral("idle-http"));
    ASSERT_GE(before, 0);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_LT(test::voluntarySwitches(QStringLiteral("idle-http")) - before, 2);
}

TEST_F(HttpRequestTest, GetWithoutUserCarriesNoAuthorization)
{
    ASSERT_TRUE(get(url("/stats")));
    EXPECT_FALSE(m_server.requests().first().toLower().contains("authorization"));
}

TEST_F(HttpRequestTest, PostSendsTheXmlBodyWithItsHeaders)
{
    std::optional<Result> result;
    const QByteArray body = "<touch><listeners>3</listeners></touch>";
    PostWeb request(m_worker, url("/touch"), body);
    request.setOnDone([&](int code, const QString& text) { result = Result{code, text}; });
    request.start();
    ASSERT_TRUE(waitFor(m_loop, result));
    EXPECT_EQ(result->code, 200);
    EXPECT_EQ(m_server.requests().first(),
              "POST /touch HTTP/1.0\r\n"
              "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, */*\r\n"
              "Content-Type: text/xml\r\n"
              "User-Agent: Mozilla/3.0 (compatible)\r\n"
              "Host: 127.0.0.1\r\n"
              "Content-Length: " +
                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
}

TEST_F(HttpRequestTest, AnswersBecomeCodeAndText)
{
    struct Case
    {
        const char* path;
        int code;
        QString text;
    };
    const Case cases[] = {
        {"/stats", 200, "<listeners>3</listeners>"},
        {"/empty", 200, "Empty result"},
        {"/missing", 404, "Not Found"},
        // Redirects are not followed: a password must never reach another place.
        {"/moved", 302, "Found"},
        {"/big", 404, "Answer too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto result = get(url(c.path), "admin", "hackme");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->code, c.code);
        EXPECT_EQ(result->text, c.text);
    }
    EXPECT_EQ(m_server.requests().size(), std::size(cases));
}

TEST_F(HttpRequestTest, FailuresNeverShowTheUrlOrThePassword)
{
    const int port = test::closedPort();
    const auto refused =
        get(QStringLiteral("http://admin:s3cret@127.0.0.1:%1/admin").arg(port), "u", "pw-9f2");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code, 404);
    EXPECT_EQ(refused->text, QStringLiteral("Connection refused (Error #111)"));

    const auto timedOut = get(url("/hold"), "admin", "pw-9f2");
    ASSERT_TRUE(timedOut);
    EXPECT_EQ(timedOut->code, 404);
    EXPECT_FALSE(timedOut->text.isEmpty());

    for (const QString scheme : {"ftp", "file"}) {
        const auto refusedScheme =
            get(QStringLiteral("%1://admin:s3cret@127.0.0.1:%2/x").arg(scheme).arg(port));
        ASSERT_TRUE(refusedScheme);
        EXPECT_EQ(refusedScheme->code, 404);
        for (const auto& r : {*refusedScheme, *timedOut, *refused}) {
            EXPECT_FALSE(r.text.contains("s3cret"));
            EXPECT_FALSE(r.text.contains("pw-9f2"));
            EXPECT_FALSE(r.text.contains("127.0.0.1"));
        }
    }
}

TEST_F(HttpRequestTest, ConnectTimeOutEndsARequestToAServerThatNeverAccepts)
{
    test::NeverAccepting server;
    HttpWorker worker(m_loop, {200, 600000, 1000});
    std::optional<Result> result;
    GetWeb request(worker, QStringLiteral("http://127.0.0.1:%1/").arg(server.listener.port()));
    request.setOnDone([&](int code, const QString& text) { result = Result{code, text}; });
    request.start();
    ASSERT_TRUE(waitFor(m_loop, result));
    EXPECT_EQ(result->code, 404);
    EXPECT_EQ(result->text, QStringLiteral("Timeout was reached"));
}

TEST_F(HttpRequestTest, CancelFromInsideTheHandlerDeliversOnce)
{
    int deliveries = 0;
    auto request = std::make_unique<GetWeb>(m_worker, url("/stats"));
    request->setOnDone([&](int, const QString&) {
        ++deliveries;
        request->cancel();
        request.reset();
    });
    request->start();
    for (int i = 0; i < 2000 && deliveries == 0; ++i) {
        if (m_loop.runPending() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(deliveries, 1);
    EXPECT_EQ(request, nullptr);
    m_loop.runPending();
    EXPECT_EQ(deliveries, 1);
}

TEST_F(HttpRequestTest, CancelledRequestDeliversNothing)
{
    bool heldDelivered = false;
    GetWeb held(m_worker, url("/hold"));
    held.setOnDone([&](int, const QString&) { heldDelivered = true; });
    held.start();
    for (int i = 0; i < 2000 && m_server.requests().isEmpty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    held.cancel();

    bool doneDelivered = false;
    GetWeb done(m_worker, url("/stats"));
    done.setOnDone([&](int, const QString&) { doneDelivered = true; });
    done.start();
    // The worker takes commands in order, so the held request is gone before
    // the next one's answer arrives; its time-out never fires either.
    for (int i = 0; i < 2000 && !doneDelivered; ++i) {
        if (m_loop.runPending() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(doneDelivered);
    EXPECT_FALSE(heldDelivered);
}

TEST_F(HttpRequestTest, ResultPostedBeforeCancelIsDropped)
{
    bool delivered = false;
    GetWeb request(m_worker, url("/stats"));
    request.setOnDone([&](int, const QString&) { delivered = true; });
    request.start();
    for (int i = 0; i < 2000 && m_loop.pendingCount() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(m_loop.pendingCount(), 1u);
    request.cancel();
    m_loop.runPending();
    EXPECT_FALSE(delivered);
}

} // namespace
} // namespace kelvo
