#include "platform/winmedia/WmPushAnswer.h"

#include "platform/winmedia/WmResult.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// The server's answer during the session decides how the session ended,
// whatever its head holds after the status line.
TEST(WmPushAnswerTest, TheSessionAnswerIsJudgedByItsStatusLine)
{
    const struct
    {
        const char* received;
        bool bodyEnded;
        std::optional<std::uint32_t> result;
    } cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n", true, 0},
        // No reason phrase, then headers with blanks in them.
        {"HTTP/1.1 200\r\nServer: Media Services 9\r\n\r\n", true, 0},
        {"HTTP/1.1 204\r\n\r\n", true, 0},
        {"HTTP/1.1 400 Bad Request\r\n\r\n", true, wmhr::kFail},
        {"HTTP/1.1 200 OK\r\n\r\n", false, wmhr::kFail},
        {"HTTP/1.1 401\r\nWWW-Authenticate: Basic realm=\"a b\"\r\n\r\n", false,
         wmhr::kAccessDenied},
        {"ICY 200 OK\r\n\r\n", true, wmhr::kFail},
        {"HTTP/1.1 200 OK\r\nServer: x\r\n", true, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(judgePushSessionAnswer(c.received, c.bodyEnded), c.result) << c.received;
}

// A head is read up to a fixed size, however its bytes arrive.
TEST(WmPushAnswerTest, AHeadLongerThanTheLimitIsUnreadable)
{
    const QByteArray status = "HTTP/1.1 200 OK\r\nX: ";
    const QByteArray fits = status + QByteArray(kMaxPushAnswerHead - status.size(), 'x');
    WmPushAnswer answer;
    EXPECT_EQ(readPushAnswer(fits, answer), WmPushAnswer::Read::Incomplete);
    EXPECT_EQ(readPushAnswer(fits + "\r\n\r\n", answer), WmPushAnswer::Read::Complete);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(readPushAnswer(fits + "x", answer), WmPushAnswer::Read::Unreadable);
    EXPECT_EQ(readPushAnswer(fits + "x\r\n\r\n", answer), WmPushAnswer::Read::Unreadable);
}

} // namespace
} // namespace kelvo
