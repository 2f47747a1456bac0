#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <cstdint>
#include <optional>

namespace kelvo {

// A media server's answer to one of the push output's requests: the status
// and headers of its head.
struct WmPushAnswer
{
    enum class Read
    {
        Incomplete, // no blank line ends the head yet
        Complete,
        Unreadable // too long, or no HTTP/1 status line
    };

    int status = 0;
    QList<QPair<QByteArray, QByteArray>> headers; // names in lower case

    QByteArray header(const QByteArray& name) const;
};

// A head longer than this is not read.
inline constexpr qsizetype kMaxPushAnswerHead = 16 * 1024;

// Reads the head from the bytes received so far.
WmPushAnswer::Read readPushAnswer(const QByteArray& received, WmPushAnswer& answer);

// What the answer to the set-up request comes to.
struct WmPushSetUp
{
    std::uint32_t hr = 0; // 0: the publishing point stands
    QByteArray cookie;    // goes with the stream
    // A Basic login was asked for (hr 0): the set-up is tried once more with it.
    bool loginAsked = false;
    QString realm;
};
WmPushSetUp judgePushSetUp(const WmPushAnswer& answer, bool loggedIn, bool withTemplate);

// The result of a session from what the server sent while it streamed:
// none while the head of its answer is incomplete. The server answers only
// once the body has ended; an answer before that ends the session.
std::optional<std::uint32_t> judgePushSessionAnswer(const QByteArray& received, bool bodyEnded);

} // namespace kelvo
